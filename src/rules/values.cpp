#include "values.h"

namespace zerabel::rules {

QString buildOwnerList(const QStringList& tickedHouseKeys)
{
    return tickedHouseKeys.join(u',');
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
    // The game reads a value only up to its ";": an ID appended after a
    // comment would be part of the comment. It goes after the last ID
    // instead, and the blanks and the comment follow it as they were.
    qsizetype end = list.indexOf(u';');
    if (end < 0)
        end = list.size();
    while (end > 0 && (list[end - 1] == u' ' || list[end - 1] == u'\t'))
        --end;
    const QString ids = list.left(end);
    return (ids.isEmpty() ? id : ids + u',' + id) + list.mid(end);
}

} // namespace zerabel::rules
