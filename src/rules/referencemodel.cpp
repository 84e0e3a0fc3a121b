#include "referencemodel.h"

#include "gbk.h"
#include "inidocument.h"

#include <QFile>

#include <cstring>

namespace zerabel::rules {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.sliced(b, e - b);
}

bool isAscii(QByteArrayView text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QString decodeText(QByteArrayView text, Encoding encoding)
{
    if (isAscii(text))
        return QString::fromLatin1(text);
    return encoding == Encoding::Utf8 ? QString::fromUtf8(text) : fromGbk(text);
}

// The first "]" of a header's text that is a character of its own: in GBK
// the second byte of a character can look like one.
qsizetype headerClose(QByteArrayView text, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return text.indexOf(']');
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isGbkLead(text, i))
            ++i;
        else if (text[i] == ']')
            return i;
    }
    return -1;
}

// The first ";" of a line: no byte of a GBK or UTF-8 character other than
// ";" itself has that value.
qsizetype commentStart(QByteArrayView line)
{
    return line.indexOf(';');
}

} // namespace

ReferenceModel::ReferenceModel(const QByteArray& bytes, const ReferenceTable& table)
    : table_(&table)
{
    parse(bytes);
    indexKinds();
    collectReferences();
}

std::optional<ReferenceModel> ReferenceModel::fromFile(const QString& path, const ReferenceTable& table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return ReferenceModel(bytes, table);
}

void ReferenceModel::parse(const QByteArray& bytes)
{
    const Encoding encoding = detectEncoding(bytes);
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    int lineNumber = 0;
    int current = -1;
    // Per section: folded key -> the line the game reads. Only needed while parsing.
    std::vector<QHash<QString, int>> keyLines;
    while (pos < size) {
        ++lineNumber;
        qsizetype end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r') {
            // Whole runs without a line break, eight bytes at a time.
            if (end + 8 <= size) {
                quint64 word;
                std::memcpy(&word, data + end, 8);
                const quint64 lf = word ^ 0x0A0A0A0A0A0A0A0AULL;
                const quint64 cr = word ^ 0x0D0D0D0D0D0D0D0DULL;
                auto hasZero = [](quint64 v) { return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0; };
                if (!hasZero(lf) && !hasZero(cr)) {
                    end += 8;
                    continue;
                }
            }
            ++end;
        }
        const QByteArrayView line(data + pos, end - pos);
        if (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n')
            pos = end + 2;
        else
            pos = end < size ? end + 1 : end;

        qsizetype p = 0;
        while (p < line.size() && isBlank(line[p]))
            ++p;
        if (p == line.size())
            continue;
        if (line[p] == '[') {
            const QByteArrayView text = line.sliced(p + 1);
            const qsizetype close = headerClose(text, encoding);
            if (close < 0)
                continue;
            const QString name = decodeText(trimmed(text.first(close)), encoding);
            const QString folded = foldName(name);
            if (const auto it = sectionIndex_.constFind(folded); it != sectionIndex_.constEnd()) {
                current = *it;
                sections_[std::size_t(current)].blocks.push_back(lineNumber);
            } else {
                current = int(sections_.size());
                sectionIndex_.insert(folded, current);
                sections_.push_back(Section{name, lineNumber, {}, {}});
                keyLines.emplace_back();
            }
            continue;
        }
        if (current < 0 || line[p] == ';')
            continue;
        QByteArrayView text = line;
        if (const qsizetype semicolon = commentStart(text); semicolon >= 0)
            text = text.first(semicolon);
        const qsizetype eq = text.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArrayView keyBytes = trimmed(text.first(eq));
        if (keyBytes.isEmpty())
            continue;
        Entry entry;
        entry.line = lineNumber;
        entry.section = current;
        entry.key = decodeText(keyBytes, encoding);
        entry.value = decodeText(trimmed(text.sliced(eq + 1)), encoding);
        QHash<QString, int>& lines = keyLines[std::size_t(current)];
        const QString foldedKey = foldName(entry.key);
        if (const auto seen = lines.constFind(foldedKey); seen != lines.constEnd())
            entry.firstLine = *seen;
        else
            lines.insert(foldedKey, lineNumber);
        sections_[std::size_t(current)].entries.push_back(int(entries_.size()));
        entries_.push_back(std::move(entry));
    }
}

void ReferenceModel::indexKinds()
{
    for (const TargetKind& kind : table_->kinds()) {
        KindIndex index;
        auto add = [&index](const QString& name, int line, const QString& section) {
            const QString folded = foldName(name);
            if (folded.isEmpty() || index.lines.contains(folded))
                return;
            index.names.append(name);
            index.lines.insert(folded, line);
            index.sections.insert(folded, section);
        };
        for (const QString& list : kind.lists) {
            const int s = findSection(list);
            if (s < 0)
                continue;
            for (int e : sections_[std::size_t(s)].entries) {
                const Entry& entry = entries_[std::size_t(e)];
                if (entry.isRead())
                    add(entry.value, entry.line, sections_[std::size_t(s)].name);
            }
        }
        for (const QString& keyed : kind.keysOf) {
            const int s = findSection(keyed);
            if (s < 0)
                continue;
            for (int e : sections_[std::size_t(s)].entries) {
                const Entry& entry = entries_[std::size_t(e)];
                if (entry.isRead())
                    add(entry.key, entry.line, sections_[std::size_t(s)].name);
            }
        }
        for (const QString& name : kind.names)
            add(name, 0, QString());
        kinds_.insert(kind.id, std::move(index));
    }
}

const ReferenceModel::KindIndex* ReferenceModel::kindIndex(QStringView id) const
{
    const auto it = kinds_.constFind(id.toString());
    return it == kinds_.constEnd() ? nullptr : &*it;
}

bool ReferenceModel::inScope(const ReferenceKey& key, int section) const
{
    const Section& s = sections_[std::size_t(section)];
    for (const QString& scope : key.scopes) {
        if (scope == u"any")
            return true;
        if (scope.startsWith(u'[')) {
            if (QStringView(scope).sliced(1, scope.size() - 2).compare(s.name, Qt::CaseInsensitive) == 0)
                return true;
            continue;
        }
        // The section is an object of that kind by a list of the file (not
        // merely by being a section).
        const QString folded = foldName(s.name);
        for (const QString& kind : table_->expandedKinds(scope))
            if (const KindIndex* index = kindIndex(kind); index && index->lines.contains(folded))
                return true;
    }
    return false;
}

void ReferenceModel::collectReferences()
{
    for (int e = 0; e < int(entries_.size()); ++e) {
        const Entry& entry = entries_[std::size_t(e)];
        if (entry.value.isEmpty())
            continue;
        const ReferenceKey* key = nullptr;
        for (const ReferenceKey* candidate : table_->entriesFor(entry.key))
            if (inScope(*candidate, entry.section)) {
                key = candidate;
                break;
            }
        if (!key)
            continue;
        for (const QString& name : namesIn(*key, entry.value)) {
            referenced_[foldName(name)].push_back(int(references_.size()));
            references_.push_back(Reference{e, key, name});
        }
    }
}

int ReferenceModel::findSection(QStringView name) const
{
    return sectionIndex_.value(foldName(name), -1);
}

const ReferenceModel::Entry* ReferenceModel::entry(QStringView section, QStringView key) const
{
    const int s = findSection(section);
    if (s < 0)
        return nullptr;
    for (int e : sections_[std::size_t(s)].entries) {
        const Entry& candidate = entries_[std::size_t(e)];
        if (candidate.isRead() && trimBlanks(key).compare(candidate.key, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}

QStringList ReferenceModel::objects(QStringView kind) const
{
    QStringList out;
    QHash<QString, bool> seen;
    auto add = [&](const QString& name) {
        if (!seen.contains(foldName(name))) {
            seen.insert(foldName(name), true);
            out.append(name);
        }
    };
    const QStringList kinds = table_->expandedKinds(kind);
    for (const QString& id : kinds)
        if (const KindIndex* index = kindIndex(id))
            for (const QString& name : index->names)
                add(name);
    for (const QString& id : kinds) {
        const TargetKind* k = table_->kind(id);
        if (!k || !k->anySection)
            continue;
        for (const Reference& ref : references_)
            if (table_->expandedKinds(ref.key->target).contains(id)) {
                const int s = findSection(ref.name);
                if (s >= 0)
                    add(sections_[std::size_t(s)].name);
            }
    }
    return out;
}

bool ReferenceModel::defines(QStringView kind, QStringView name) const
{
    const QString folded = foldName(name);
    if (folded.isEmpty())
        return false;
    for (const QString& id : table_->expandedKinds(kind)) {
        if (const KindIndex* index = kindIndex(id); index && index->lines.contains(folded))
            return true;
        if (const TargetKind* k = table_->kind(id); k && k->anySection && sectionIndex_.contains(folded))
            return true;
    }
    return false;
}

QStringList ReferenceModel::kindsOf(QStringView name) const
{
    QStringList out;
    const QString folded = foldName(name);
    for (const TargetKind& kind : table_->kinds())
        if (const KindIndex* index = kindIndex(kind.id); index && index->lines.contains(folded))
            out.append(kind.id);
    return out;
}

std::optional<ReferenceModel::Definition> ReferenceModel::definition(QStringView name, QStringView kind) const
{
    const QString folded = foldName(name);
    if (folded.isEmpty())
        return std::nullopt;
    QStringList kinds;
    if (kind.isEmpty()) {
        for (const TargetKind& k : table_->kinds())
            kinds.append(k.id);
    } else {
        kinds = table_->expandedKinds(kind);
    }
    const int s = sectionIndex_.value(folded, -1);
    for (const QString& id : kinds) {
        const TargetKind* k = table_->kind(id);
        const KindIndex* index = kindIndex(id);
        const bool listed = index && index->lines.contains(folded);
        if (!listed && !(k && k->anySection && s >= 0))
            continue;
        if (s >= 0)
            return Definition{id, sections_[std::size_t(s)].name, sections_[std::size_t(s)].line};
        return Definition{id, index->sections.value(folded), index->lines.value(folded)};
    }
    return std::nullopt;
}

const ReferenceKey* ReferenceModel::referenceKey(QStringView section, QStringView key) const
{
    const int s = findSection(section);
    if (s < 0)
        return nullptr;
    for (const ReferenceKey* candidate : table_->entriesFor(key))
        if (inScope(*candidate, s))
            return candidate;
    return nullptr;
}

QStringList ReferenceModel::namesIn(const ReferenceKey& key, QStringView value)
{
    QStringList out;
    auto take = [&](QStringView part) {
        part = trimBlanks(part);
        if (!key.namesNothing(part))
            out.append(part.toString());
    };
    if (!key.isList()) {
        take(value);
        return out;
    }
    for (QStringView part : value.split(key.separator))
        take(part);
    return out;
}

std::vector<ReferenceModel::Reference> ReferenceModel::usages(QStringView name) const
{
    std::vector<Reference> out;
    if (const auto it = referenced_.constFind(foldName(name)); it != referenced_.constEnd())
        for (int r : *it)
            out.push_back(references_[std::size_t(r)]);
    return out;
}

} // namespace zerabel::rules
