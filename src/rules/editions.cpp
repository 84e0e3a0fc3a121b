#include "editions.h"

#include "profile.h"

namespace zerabel::rules {

Edition editionFromName(const QString& generalName)
{
    return generalName.size() >= 13 && generalName.at(12) == u'-' ? Edition::RedAlert2 : Edition::YurisRevenge;
}

Edition detectEdition(const QString& rulesPath)
{
    return editionFromName(GetFromINI(QStringLiteral("General"), QStringLiteral("Name"), rulesPath));
}

const std::array<House, 10>& houses()
{
    static const std::array<House, 10> table{{
        {"Americans", u"美国", 1, 10, false},
        {"British", u"英国", 2, 11, false},
        {"Africans", u"伊拉克", 3, 12, false},
        {"Arabs", u"利比亚", 4, 13, false},
        {"Alliance", u"韩国", 5, 14, false},
        {"French", u"法国", 6, 15, false},
        {"Germans", u"德国", 7, 16, false},
        {"Russians", u"苏联", 8, 17, false},
        {"Confederation", u"古巴", 9, 18, false},
        {"YuriCountry", u"尤里", 11, 22, true},
    }};
    return table;
}

QStringList requiredHousesChoices(bool withYuriCountry)
{
    QStringList choices{QStringLiteral("Africans"), QStringLiteral("Alliance"), QStringLiteral("Americans"),
                        QStringLiteral("Arabs"),    QStringLiteral("British"),  QStringLiteral("Confederation"),
                        QStringLiteral("French"),   QStringLiteral("Germans"),  QStringLiteral("None"),
                        QStringLiteral("Russians")};
    if (withYuriCountry)
        choices << QStringLiteral("YuriCountry");
    return choices;
}

} // namespace zerabel::rules
