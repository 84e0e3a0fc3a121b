#include "referencemodel.h"

#include "rules/bytes.h"
#include "rules/encoding.h"
#include "rules/gbk.h"
#include "rules/inidocument.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace zerabel::rules {

namespace {

// Text appended to \a text: ASCII straight, the rest decoded first.
void appendDecoded(QString& text, QByteArrayView bytes, Encoding encoding)
{
    if (isAscii(bytes))
        text.append(QLatin1StringView(bytes));
    else
        text.append(decodeAs(bytes, encoding));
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
    // Where each entry's key and value are in text_, until text_ is whole.
    struct Span {
        qsizetype key;
        qsizetype value;
        qsizetype end;
    };
    std::vector<Span> spans;
    // (section, folded key) as a number, for each entry: the entries of a
    // key that stands twice share it.
    struct KeyId {
        quint64 id;
        int entry;
    };
    std::vector<KeyId> keyIds;
    // About one entry in 24 bytes in real files: most of the room is made once.
    text_.reserve(size / 2);
    keyIds.reserve(std::size_t(size / 24));
    entries_.reserve(std::size_t(size / 24));
    spans.reserve(std::size_t(size / 24));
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
                auto hasZero = [](quint64 v) {
                    return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0;
                };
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
            const QString name = decodeAs(trimmedBlanks(text.first(close)), encoding);
            const QString folded = foldName(name);
            if (const auto it = sectionIndex_.constFind(folded); it != sectionIndex_.constEnd()) {
                current = *it;
                sections_[std::size_t(current)].blocks.push_back(lineNumber);
            } else {
                current = int(sections_.size());
                sectionIndex_.insert(folded, current);
                sections_.push_back(Section{name, lineNumber, {}, {}});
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
        const QByteArrayView keyBytes = trimmedBlanks(text.first(eq));
        if (keyBytes.isEmpty())
            continue;
        Span span;
        span.key = text_.size();
        appendDecoded(text_, keyBytes, encoding);
        span.value = text_.size();
        appendDecoded(text_, trimmedBlanks(text.sliced(eq + 1)), encoding);
        span.end = text_.size();

        Entry entry;
        entry.line = lineNumber;
        entry.section = current;
        const QStringView key = QStringView(text_).sliced(span.key, span.value - span.key);
        const quint64 id = (quint64(quint32(current)) << 32) | foldedNameHash(key);
        const int index = int(entries_.size());
        keyIds.push_back(KeyId{id, index});
        sections_[std::size_t(current)].entries.push_back(index);
        entries_.push_back(entry);
        spans.push_back(span);
    }
    // text_ is whole now: the views can be made.
    text_.squeeze();
    const QStringView all(text_);
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        entries_[e].key = all.sliced(spans[e].key, spans[e].value - spans[e].key);
        entries_[e].value = all.sliced(spans[e].value, spans[e].end - spans[e].value);
    }
    // A key read before in its section: sorted by number, the entries of one
    // key of one section stand together in file order (another key with the
    // same number, which is rare, among them).
    std::sort(keyIds.begin(), keyIds.end(),
              [](const KeyId& a, const KeyId& b) { return a.id != b.id ? a.id < b.id : a.entry < b.entry; });
    for (std::size_t i = 0; i < keyIds.size();) {
        std::size_t j = i + 1;
        while (j < keyIds.size() && keyIds[j].id == keyIds[i].id)
            ++j;
        for (std::size_t k = i + 1; k < j; ++k) {
            Entry& later = entries_[std::size_t(keyIds[k].entry)];
            for (std::size_t m = i; m < k; ++m) {
                const Entry& earlier = entries_[std::size_t(keyIds[m].entry)];
                if (earlier.isRead() && earlier.key.compare(later.key, Qt::CaseInsensitive) == 0) {
                    later.firstLine = earlier.line;
                    break;
                }
            }
        }
        i = j;
    }
}

void ReferenceModel::indexKinds()
{
    sectionKinds_.assign(sections_.size(), 0);
    const std::vector<TargetKind>& kinds = table_->kinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const TargetKind& kind = kinds[k];
        KindIndex index;
        auto add = [&](QStringView name, int line, const QString& section) {
            const QString folded = foldName(name);
            if (folded.isEmpty() || index.lines.contains(folded))
                return;
            index.names.append(name.toString());
            index.lines.insert(folded, line);
            index.sections.insert(folded, section);
            if (const int s = sectionIndex_.value(folded, -1); s >= 0)
                sectionKinds_[std::size_t(s)] |= 1u << k;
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
        kinds_.push_back(std::move(index));
    }
}

bool ReferenceModel::definesFolded(quint32 mask, const QString& folded) const
{
    if (folded.isEmpty())
        return false;
    const std::vector<TargetKind>& kinds = table_->kinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!(mask & (1u << k)))
            continue;
        if (kinds_[k].lines.contains(folded) || (kinds[k].anySection && sectionIndex_.contains(folded)))
            return true;
    }
    return false;
}

bool ReferenceModel::inScope(const ReferenceKey& key, int section) const
{
    if (key.anyScope || (key.scopeKinds & sectionKinds_[std::size_t(section)]))
        return true;
    const QString& name = sections_[std::size_t(section)].name;
    for (const QString& scope : key.scopeSections)
        if (scope.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ReferenceModel::collectReferences()
{
    for (int e = 0; e < int(entries_.size()); ++e) {
        const Entry& entry = entries_[std::size_t(e)];
        if (entry.value.isEmpty())
            continue;
        const ReferenceKey* key = table_->findEntry(
            entry.key, [&](const ReferenceKey& candidate) { return inScope(candidate, entry.section); });
        if (!key)
            continue;
        auto take = [&](QStringView part) {
            part = trimBlanks(part);
            if (key->namesNothing(part))
                return;
            referenced_.emplace_back(foldedNameHash(part), int(references_.size()));
            references_.push_back(Reference{e, key, part});
        };
        if (!key->isList()) {
            take(entry.value);
            continue;
        }
        for (QStringView part : entry.value.split(key->separator))
            take(part);
    }
    std::sort(referenced_.begin(), referenced_.end());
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
        const QString folded = foldName(name);
        if (!seen.contains(folded)) {
            seen.insert(folded, true);
            out.append(name);
        }
    };
    const quint32 mask = table_->expandedMask(table_->kindIndexOf(kind));
    const std::vector<TargetKind>& kinds = table_->kinds();
    quint32 bySection = 0; // the kinds whose objects are sections
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!(mask & (1u << k)))
            continue;
        for (const QString& name : kinds_[k].names)
            add(name);
        if (kinds[k].anySection)
            bySection |= 1u << k;
    }
    if (bySection)
        for (const Reference& ref : references_)
            if (table_->expandedMask(ref.key->targetIndex) & bySection)
                if (const int s = findSection(ref.name); s >= 0)
                    add(sections_[std::size_t(s)].name);
    return out;
}

bool ReferenceModel::defines(QStringView kind, QStringView name) const
{
    return definesFolded(table_->expandedMask(table_->kindIndexOf(kind)), foldName(name));
}

QStringList ReferenceModel::kindsOf(QStringView name) const
{
    QStringList out;
    const QString folded = foldName(name);
    for (std::size_t k = 0; k < kinds_.size(); ++k)
        if (kinds_[k].lines.contains(folded))
            out.append(table_->kinds()[k].id);
    return out;
}

std::optional<ReferenceModel::Definition> ReferenceModel::definition(QStringView name, QStringView kind) const
{
    const QString folded = foldName(name);
    if (folded.isEmpty())
        return std::nullopt;
    const std::vector<TargetKind>& kinds = table_->kinds();
    const quint32 mask = kind.isEmpty() ? ~0u : table_->expandedMask(table_->kindIndexOf(kind));
    const int s = sectionIndex_.value(folded, -1);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!(mask & (1u << k)))
            continue;
        const KindIndex& index = kinds_[k];
        const bool listed = index.lines.contains(folded);
        if (!listed && !(kinds[k].anySection && s >= 0))
            continue;
        if (s >= 0)
            return Definition{kinds[k].id, sections_[std::size_t(s)].name, sections_[std::size_t(s)].line};
        return Definition{kinds[k].id, index.sections.value(folded), index.lines.value(folded)};
    }
    return std::nullopt;
}

const ReferenceKey* ReferenceModel::referenceKey(QStringView section, QStringView key) const
{
    const int s = findSection(section);
    if (s < 0)
        return nullptr;
    return table_->findEntry(trimBlanks(key), [&](const ReferenceKey& candidate) { return inScope(candidate, s); });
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
    name = trimBlanks(name);
    const quint32 hash = foldedNameHash(name);
    auto it = std::lower_bound(referenced_.begin(), referenced_.end(), std::pair<quint32, int>(hash, -1));
    for (; it != referenced_.end() && it->first == hash; ++it) {
        const Reference& ref = references_[std::size_t(it->second)];
        if (ref.name.compare(name, Qt::CaseInsensitive) == 0)
            out.push_back(ref);
    }
    return out;
}

} // namespace zerabel::rules
