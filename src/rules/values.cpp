#include "values.h"

namespace zerabel::rules {

namespace {

/// Where the IDs of a comma list end: before its ";" comment and the blanks
/// in front of it. The game reads a value only up to the ";".
qsizetype endOfIds(QStringView list)
{
    qsizetype end = list.indexOf(u';');
    if (end < 0)
        end = list.size();
    while (end > 0 && (list[end - 1] == u' ' || list[end - 1] == u'\t'))
        --end;
    return end;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

QString gameValue(QStringView stored)
{
    qsizetype begin = 0;
    const qsizetype end = endOfIds(stored);
    while (begin < end && isBlank(stored[begin]))
        ++begin;
    return stored.sliced(begin, end - begin).toString();
}

QString withGameValue(QStringView stored, const QString& value)
{
    qsizetype begin = 0;
    const qsizetype end = endOfIds(stored);
    while (begin < end && isBlank(stored[begin]))
        ++begin;
    QString out;
    out.reserve(stored.size() - (end - begin) + value.size());
    out.append(stored.first(begin)).append(value).append(stored.sliced(end));
    return out;
}

bool ownerListNames(const QString& ownerList, const QString& houseKey)
{
    for (const QString& entry : ownerList.left(endOfIds(ownerList)).split(u','))
        if (entry.trimmed() == houseKey)
            return true;
    return false;
}

QString buildOwnerList(const QStringList& tickedHouseKeys)
{
    return tickedHouseKeys.join(u',');
}

QString buildOwnerList(const QStringList& tickedHouseKeys, const QString& fileList, const QStringList& shownHouseKeys)
{
    if (tickedHouseKeys.isEmpty())
        return QString();
    const qsizetype end = endOfIds(fileList);
    QStringList entries;
    QStringList named;
    if (end > 0) {
        for (const QString& entry : fileList.left(end).split(u',')) {
            const QString key = entry.trimmed();
            if (shownHouseKeys.contains(key) && !tickedHouseKeys.contains(key))
                continue;
            entries << entry;
            named << key;
        }
    }
    // A list that ended with a comma takes the first added house there.
    bool added = false;
    for (const QString& key : tickedHouseKeys) {
        if (named.contains(key))
            continue;
        if (!added && !entries.isEmpty() && entries.last().trimmed().isEmpty())
            entries.removeLast();
        entries << key;
        added = true;
    }
    QString list = entries.join(u',');
    // The entries keep their blanks, but the value does not start with one.
    qsizetype lead = 0;
    while (lead < list.size() && isBlank(list[lead]))
        ++lead;
    return list.mid(lead) + fileList.mid(end);
}

const QStringList& armorItems()
{
    static const QStringList items{QStringLiteral("concrete"), QStringLiteral("flak"),      QStringLiteral("heavy"),
                                   QStringLiteral("light"),    QStringLiteral("medium"),    QStringLiteral("none"),
                                   QStringLiteral("plate"),    QStringLiteral("special_1"), QStringLiteral("special_2"),
                                   QStringLiteral("steel"),    QStringLiteral("wood")};
    return items;
}

const QStringList& techLevelItems()
{
    static const QStringList items{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                   QStringLiteral("9"), QStringLiteral("-1")};
    return items;
}

QString addPrerequisite(const QString& list, const QString& entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    if (eq < 0)
        return list;
    const QString id = entry.left(eq);
    // An ID appended after a comment would be part of the comment: it goes
    // after the last ID instead, and the blanks and the comment follow it.
    const qsizetype end = endOfIds(list);
    const QString ids = list.left(end);
    return (ids.isEmpty() ? id : ids + u',' + id) + list.mid(end);
}

std::optional<bool> gameFlag(QStringView value)
{
    if (value.isEmpty())
        return std::nullopt;
    switch (value.front().toUpper().unicode()) {
    case u'Y':
    case u'T':
    case u'1': return true;
    case u'N':
    case u'F':
    case u'0': return false;
    default: return std::nullopt;
    }
}

QString flagWord(bool set, QStringView replaced)
{
    const QStringView old = replaced.trimmed();
    if (old.compare(u"true", Qt::CaseInsensitive) == 0 || old.compare(u"false", Qt::CaseInsensitive) == 0) {
        QString word = set ? QStringLiteral("true") : QStringLiteral("false");
        if (old.toString() == old.toString().toUpper())
            return word.toUpper();
        if (old.front().isUpper())
            word[0] = word[0].toUpper();
        return word;
    }
    return yesNo(set);
}

} // namespace zerabel::rules
