#include "references.h"

#include "rules/inidocument.h"

#include <QFile>

// The resource lives in this static library; it is registered from outside
// any namespace, as Qt's macro requires.
static void initReferenceResource()
{
    Q_INIT_RESOURCE(references);
}

namespace zerabel::rules {

using namespace Qt::StringLiterals;

namespace {

QStringList splitComma(QStringView text)
{
    QStringList out;
    for (QStringView part : text.split(u',', Qt::SkipEmptyParts))
        out.append(part.toString());
    return out;
}

QStringList foldedAll(const QStringList& names)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString& name : names)
        out.append(foldName(name));
    return out;
}

} // namespace

quint32 foldedNameHash(QStringView name)
{
    quint32 h = 2166136261u;
    for (QChar c : name) {
        char16_t u = c.unicode();
        if (u < 0x80)
            u = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
        else
            u = c.toCaseFolded().unicode();
        h = (h ^ u) * 16777619u;
    }
    return h;
}

bool ReferenceKey::matches(QStringView key) const
{
    key = trimBlanks(key);
    if (name == u"*")
        return !key.isEmpty();
    const qsizetype hash = name.indexOf(u'#');
    if (hash < 0)
        return key.compare(name, Qt::CaseInsensitive) == 0;
    const QStringView prefix = QStringView(name).first(hash);
    const QStringView suffix = QStringView(name).sliced(hash + 1);
    if (key.size() <= prefix.size() + suffix.size() || !key.startsWith(prefix, Qt::CaseInsensitive) ||
        !key.endsWith(suffix, Qt::CaseInsensitive))
        return false;
    for (QChar c : key.sliced(prefix.size(), key.size() - prefix.size() - suffix.size()))
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool ReferenceKey::namesNothing(QStringView value) const
{
    value = trimBlanks(value);
    if (value.isEmpty())
        return true;
    for (const QString& none : nothing)
        if (value.compare(none, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<ReferenceTable> ReferenceTable::parse(QByteArrayView utf8, QString* error)
{
    ReferenceTable table;
    const QString text = QString::fromUtf8(utf8);
    const QStringList lines = text.split(u'\n');
    auto fail = [&](int line, const QString& what) {
        if (error)
            *error = u"line %1: %2"_s.arg(line).arg(what);
        return std::nullopt;
    };
    for (int n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        if (const qsizetype hash = line.indexOf(u'#'); hash == 0 || (hash > 0 && line[hash - 1].isSpace()))
            line = line.first(hash);
        const QList<QStringView> words = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (words[0] == u"kind") {
            if (words.size() < 5)
                return fail(n + 1, u"a kind needs an id, a caption, an English name and a source"_s);
            TargetKind kind;
            kind.id = words[1].toString();
            kind.caption = words[2].toString();
            kind.englishName = words[3].toString().replace(u'_', u' ');
            for (QStringView word : words.sliced(4)) {
                if (word == u"sectioned")
                    kind.sectioned = true;
                else if (word == u"spawned")
                    kind.spawned = true;
                else if (word == u"sections")
                    kind.anySection = true;
                else if (word.startsWith(u"list:"))
                    kind.lists.append(word.sliced(5).toString());
                else if (word.startsWith(u"keys:"))
                    kind.keysOf.append(word.sliced(5).toString());
                else if (word.startsWith(u"names:"))
                    kind.names.append(splitComma(word.sliced(6)));
                else if (word.startsWith(u"kinds:"))
                    kind.kinds.append(splitComma(word.sliced(6)));
                else
                    return fail(n + 1, u"unknown source "_s + word.toString());
            }
            table.kinds_.push_back(std::move(kind));
        } else if (words[0] == u"key") {
            if (words.size() != 6 && !(words.size() == 7 && words[6] == u"makes"))
                return fail(n + 1,
                            u"a key needs a name, a target, where, a form, its nothing values and "
                            "perhaps \"makes\""_s);
            ReferenceKey key;
            key.name = words[1].toString();
            key.target = words[2].toString();
            key.scopes = splitComma(words[3]);
            if (words[4] == u"one")
                key.separator = QChar();
            else if (words[4].startsWith(u"list:") && words[4].size() == 6)
                key.separator = words[4][5];
            else
                return fail(n + 1, u"the form is \"one\" or \"list:\" and a separator"_s);
            if (words[5] != u"-")
                key.nothing = foldedAll(splitComma(words[5]));
            key.makes = words.size() == 7;
            table.keys_.push_back(std::move(key));
        } else {
            return fail(n + 1, u"a line starts with \"kind\" or \"key\""_s);
        }
    }
    for (const TargetKind& kind : table.kinds_)
        for (const QString& included : kind.kinds)
            if (!table.kind(included))
                return fail(0, u"kind %1 includes the unknown kind %2"_s.arg(kind.id, included));
    if (table.kinds_.size() > 32)
        return fail(0, u"more than 32 kinds"_s);
    for (const TargetKind& kind : table.kinds_) {
        quint32 mask = 0;
        for (const QString& id : table.expandedKinds(kind.id))
            mask |= 1u << table.kindIndexOf(id);
        table.expanded_.push_back(mask);
    }
    for (int i = 0; i < int(table.keys_.size()); ++i) {
        ReferenceKey& key = table.keys_[std::size_t(i)];
        key.targetIndex = table.kindIndexOf(key.target);
        for (const QString& scope : key.scopes) {
            if (scope == u"any")
                key.anyScope = true;
            else if (scope.startsWith(u'[') && scope.endsWith(u']'))
                key.scopeSections.append(scope.sliced(1, scope.size() - 2));
            else
                key.scopeKinds |= table.expandedMask(table.kindIndexOf(scope));
        }
        if (!table.kind(key.target))
            return fail(0, u"key %1 names the unknown kind %2"_s.arg(key.name, key.target));
        for (const QString& scope : key.scopes)
            if (scope != u"any" && !(scope.startsWith(u'[') && scope.endsWith(u']')) && !table.kind(scope))
                return fail(0, u"key %1 is read in the unknown kind %2"_s.arg(key.name, scope));
        if (key.name == u"*")
            table.anyKeys_.push_back(i);
        else if (key.name.contains(u'#'))
            table.numberedKeys_.push_back(i);
        else
            table.plainKeys_[foldedNameHash(key.name)].push_back(i);
    }
    return table;
}

const ReferenceTable& ReferenceTable::standard()
{
    static const ReferenceTable table = [] {
        initReferenceResource();
        QFile file(u":/zerabel/references.txt"_s);
        QString error;
        std::optional<ReferenceTable> parsed;
        if (file.open(QIODevice::ReadOnly))
            parsed = parse(file.readAll(), &error);
        else
            error = file.errorString();
        // The built-in table is tested; a broken one is a build fault, not a user's.
        Q_ASSERT_X(parsed, "ReferenceTable::standard", qPrintable(error));
        return parsed ? std::move(*parsed) : ReferenceTable();
    }();
    return table;
}

int ReferenceTable::kindIndexOf(QStringView id) const
{
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i].id == id)
            return int(i);
    return -1;
}

const TargetKind* ReferenceTable::kind(QStringView id) const
{
    for (const TargetKind& kind : kinds_)
        if (kind.id == id)
            return &kind;
    return nullptr;
}

std::vector<const ReferenceKey*> ReferenceTable::entriesFor(QStringView key) const
{
    std::vector<const ReferenceKey*> out;
    findEntry(trimBlanks(key), [&out](const ReferenceKey& entry) {
        out.push_back(&entry);
        return false;
    });
    return out;
}

QStringList ReferenceTable::expandedKinds(QStringView id) const
{
    QStringList out{id.toString()};
    for (qsizetype i = 0; i < out.size(); ++i)
        if (const TargetKind* k = kind(out[i]))
            for (const QString& included : k->kinds)
                if (!out.contains(included))
                    out.append(included);
    return out;
}

} // namespace zerabel::rules
