#include "keydictionary.h"

#include "rules/gbk.h"
#include "rules/inidocument.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace zerabel::catalogue {

namespace {

struct KindName {
    const char16_t* name;
    ValueKind kind;
};
constexpr KindName Kinds[] = {
    {u"text", ValueKind::Text},
    {u"yesno", ValueKind::YesNo},
    {u"int", ValueKind::Integer},
    {u"decimal", ValueKind::Decimal},
    {u"percent", ValueKind::Percent},
    {u"ref", ValueKind::Reference},
    {u"reflist", ValueKind::ReferenceList},
    {u"colour", ValueKind::Colour},
};

unsigned objectsOf(QStringView letters)
{
    unsigned bits = 0;
    for (QChar c : letters)
        if (c.unicode() < 0x80)
            if (const auto kind = rules::objectKindOfLetter(char(c.unicode())))
                bits |= objectBit(*kind);
    return bits;
}

unsigned enginesOf(QStringView names)
{
    unsigned bits = 0;
    for (QStringView name : names.split(u','))
        if (const auto engine = rules::engineNamed(name.trimmed()); engine && *engine != rules::Engine::Game)
            bits |= engineBit(*engine);
    return bits;
}

QStringList placesOf(QStringView names)
{
    QStringList places;
    for (QStringView name : names.split(u','))
        if (!name.trimmed().isEmpty())
            places << name.trimmed().toString();
    return places;
}

bool patternText(QStringView key)
{
    return key.contains(u'#') || key.contains(u'*');
}

} // namespace

bool KeyInfo::isPattern() const
{
    return patternText(key);
}

QString KeyInfo::engineTag() const
{
    QStringList names;
    for (rules::Engine engine : {rules::Engine::Ares, rules::Engine::Phobos})
        if (engines & engineBit(engine))
            names << rules::engineCaption(engine);
    return names.join(u'/');
}

bool matchesPattern(QStringView pattern, QStringView key)
{
    // Backtracking over the last "*" or "#": each wildcard takes at least one
    // character, and patterns hold one or two of them.
    qsizetype p = 0, k = 0;
    qsizetype starP = -1, starK = -1;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    while (k < key.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starK = ++k;
            continue;
        }
        if (p < pattern.size() && pattern[p] == u'#' && digit(key[k])) {
            while (k < key.size() && digit(key[k]))
                ++k;
            ++p;
            continue;
        }
        if (p < pattern.size() && pattern[p] != u'#' && pattern[p] == key[k]) {
            ++p;
            ++k;
            continue;
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        k = ++starK;
    }
    return p == pattern.size();
}

std::optional<ValueKind> valueKindNamed(const QString& name)
{
    for (const KindName& k : Kinds)
        if (name == QStringView(k.name))
            return k.kind;
    return std::nullopt;
}

KeyDictionary KeyDictionary::parse(const QString& text)
{
    KeyDictionary d;
    QHash<QString, qsizetype> last; // folded key -> the last entry of its chain
    QHash<QString, bool> lists;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QList<QStringView> fields = line.split(u'\t');
        if (fields.size() < 4 || fields[0].trimmed().isEmpty())
            continue;
        KeyInfo info;
        info.key = fields[0].trimmed().toString();
        info.kind = valueKindNamed(fields[1].trimmed().toString()).value_or(ValueKind::Text);
        info.objects = objectsOf(fields[2]);
        info.caption = fields[3].trimmed().toString();
        if (fields.size() > 4)
            info.hint = fields[4].trimmed().toString();
        if (fields.size() > 5)
            info.buildingCaption = fields[5].trimmed().toString();
        if (fields.size() > 6)
            info.engines = enginesOf(fields[6]);
        if (fields.size() > 7)
            info.places = placesOf(fields[7]);
        for (const QString& place : std::as_const(info.places)) {
            if (info.carriedBy(rules::ObjectKind::Global))
                d.globalSections_.insert(rules::foldName(place), true);
            if (info.carriedBy(rules::ObjectKind::Other) && !lists.contains(rules::foldName(place))) {
                lists.insert(rules::foldName(place), true);
                d.otherLists_ << place;
            }
        }
        const QString folded = rules::foldName(info.key);
        const qsizetype at = d.entries_.size();
        if (const auto previous = last.find(folded); previous != last.end()) {
            d.next_[std::size_t(*previous)] = at;
            *previous = at;
        } else {
            last.insert(folded, at);
            if (patternText(folded)) {
                const qsizetype fixed = folded.size() - folded.count(u'#') - folded.count(u'*');
                d.patterns_.push_back({folded, at, fixed});
            } else {
                d.index_.insert(folded, at);
            }
        }
        d.entries_.append(std::move(info));
        d.next_.push_back(-1);
    }
    std::stable_sort(d.patterns_.begin(), d.patterns_.end(),
                     [](const Pattern& a, const Pattern& b) { return a.fixed > b.fixed; });
    return d;
}

KeyDictionary KeyDictionary::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return parse(rules::fromGbk(file.readAll()));
}

qsizetype KeyDictionary::chainOf(const QString& folded) const
{
    if (const auto it = index_.constFind(folded); it != index_.constEnd())
        return *it;
    for (const Pattern& pattern : patterns_)
        if (matchesPattern(pattern.folded, folded))
            return pattern.first;
    return -1;
}

const KeyInfo* KeyDictionary::find(const QString& key) const
{
    const qsizetype first = chainOf(rules::foldName(key));
    return first < 0 ? nullptr : &entries_[first];
}

const KeyInfo* KeyDictionary::best(qsizetype first, std::optional<rules::ObjectKind> object, QStringView place) const
{
    if (!object)
        return &entries_[first];
    const KeyInfo* found = nullptr;
    int score = 0;
    for (qsizetype i = first; i >= 0; i = next_[std::size_t(i)]) {
        const KeyInfo& info = entries_[i];
        if (!info.carriedBy(*object))
            continue;
        int s = 1;
        if (info.places.isEmpty())
            s = 2;
        else if (!place.isEmpty() && info.places.contains(place, Qt::CaseInsensitive))
            s = 3;
        if (s > score) {
            found = &info;
            score = s;
        }
    }
    return found;
}

const KeyInfo* KeyDictionary::find(const QString& key, std::optional<rules::ObjectKind> object, QStringView place) const
{
    const QString folded = rules::foldName(key);
    const auto exact = index_.constFind(folded);
    if (exact != index_.constEnd())
        if (const KeyInfo* info = best(*exact, object, place))
            return info;
    // A pattern of the object's kind before the key's entries of other kinds.
    for (const Pattern& pattern : patterns_)
        if (matchesPattern(pattern.folded, folded))
            if (const KeyInfo* info = best(pattern.first, object, place))
                return info;
    const qsizetype first = chainOf(folded);
    return first < 0 ? nullptr : &entries_[first];
}

QList<const KeyInfo*> KeyDictionary::forObjects(std::optional<rules::ObjectKind> kind,
                                                std::optional<rules::Engine> engine) const
{
    QList<const KeyInfo*> out;
    for (const KeyInfo& info : entries_)
        if ((!kind || info.carriedBy(*kind)) && (!engine || info.readBy(*engine)))
            out << &info;
    return out;
}

bool KeyDictionary::isGlobalSection(QStringView section) const
{
    return globalSections_.contains(rules::foldName(section));
}

std::optional<rules::ObjectKind> KeyDictionary::likelyKind(const QStringList& keys) const
{
    std::array<int, rules::ObjectKinds.size()> votes{};
    for (const QString& key : keys) {
        unsigned objects = 0;
        const qsizetype first = chainOf(rules::foldName(key));
        for (qsizetype i = first; i >= 0; i = next_[std::size_t(i)])
            objects |= entries_[i].objects;
        for (const rules::ObjectKindInfo& info : rules::ObjectKinds)
            if (info.kind != rules::ObjectKind::Global && (objects & objectBit(info.kind)))
                ++votes[std::size_t(info.kind)];
    }
    // Ties go to the kind the table lists first.
    const auto most = std::max_element(votes.begin(), votes.end());
    if (*most == 0)
        return std::nullopt;
    return rules::ObjectKinds[std::size_t(most - votes.begin())].kind;
}

bool flagIsSet(const QString& value)
{
    if (value.isEmpty())
        return false;
    const QChar c = value[0].toLower();
    return c == u'y' || c == u't' || c == u'1';
}

std::optional<QString> valueProblem(ValueKind kind, const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    static const QRegularExpression percent(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)%?$"));
    static const QRegularExpression colour(QStringLiteral("^\\s*\\d{1,3}\\s*,\\s*\\d{1,3}\\s*,\\s*\\d{1,3}\\s*$"));
    switch (kind) {
    case ValueKind::YesNo: {
        const QString v = value.toLower();
        if (v == u"yes" || v == u"no" || v == u"true" || v == u"false" || v == u"1" || v == u"0")
            return std::nullopt;
        return QStringLiteral("“%1”不是开关值：请填 yes 或 no").arg(value);
    }
    case ValueKind::Integer:
        if (integer.match(value).hasMatch())
            return std::nullopt;
        return QStringLiteral("“%1”不是整数：只能填数字，可带负号，不能有小数点").arg(value);
    case ValueKind::Decimal:
        if (decimal.match(value).hasMatch())
            return std::nullopt;
        return QStringLiteral("“%1”不是数字：请填整数或小数，如 1.5 或 .5").arg(value);
    case ValueKind::Percent:
        if (percent.match(value).hasMatch())
            return std::nullopt;
        return QStringLiteral("“%1”不是百分比：请填如 50% 或 0.5").arg(value);
    case ValueKind::Colour: {
        if (colour.match(value).hasMatch()) {
            bool inRange = true;
            for (const QString& part : value.split(u','))
                inRange = inRange && part.trimmed().toInt() <= 255;
            if (inRange)
                return std::nullopt;
        }
        return QStringLiteral("“%1”不是颜色：请填三个 0 到 255 的数，用逗号隔开，如 255,0,0").arg(value);
    }
    case ValueKind::Text:
    case ValueKind::Reference:
    case ValueKind::ReferenceList: break;
    }
    return std::nullopt;
}

} // namespace zerabel::catalogue
