#include "keydictionary.h"

#include "rules/gbk.h"
#include "rules/inidocument.h"

#include <QFile>
#include <QRegularExpression>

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
    unsigned flags = 0;
    for (QChar c : letters) {
        switch (c.unicode()) {
        case u'B': flags |= unsigned(ObjectKind::Building); break;
        case u'I': flags |= unsigned(ObjectKind::Infantry); break;
        case u'V': flags |= unsigned(ObjectKind::Vehicle); break;
        case u'A': flags |= unsigned(ObjectKind::Aircraft); break;
        case u'W': flags |= unsigned(ObjectKind::Weapon); break;
        case u'P': flags |= unsigned(ObjectKind::Projectile); break;
        case u'H': flags |= unsigned(ObjectKind::Warhead); break;
        default: break;
        }
    }
    return flags;
}

} // namespace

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
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QList<QStringView> fields = line.split(u'\t');
        if (fields.size() < 4)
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
        const QString folded = rules::foldName(info.key);
        if (info.key.isEmpty() || d.index_.contains(folded))
            continue;
        d.index_.insert(folded, d.entries_.size());
        d.entries_.append(std::move(info));
    }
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

const KeyInfo* KeyDictionary::find(const QString& key) const
{
    const auto it = index_.constFind(rules::foldName(key));
    return it == index_.constEnd() ? nullptr : &entries_[*it];
}

QList<const KeyInfo*> KeyDictionary::forObjects(ObjectKind kind) const
{
    QList<const KeyInfo*> out;
    for (const KeyInfo& info : entries_)
        if (kind == ObjectKind::None || (info.objects & unsigned(kind)))
            out << &info;
    return out;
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
