// Which edition a rules file belongs to, and the owner-list conventions.
#include "rules/editions.h"
#include "rules/values.h"

#include <QTest>

using namespace zerabel::rules;

class EditionsTest : public QObject {
    Q_OBJECT
private slots:
    void editionFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("redAlert2");
        QTest::newRow("dash 13th") << "Red Alert 2 -Rules" << true;
        QTest::newRow("blank 13th") << "Red Alert 2  Rules" << false;
        QTest::newRow("other dash") << QStringLiteral("Red Alert 2 –Rules") << false;
        QTest::newRow("12 characters") << "Red Alert 2 " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dash 12th") << "Red Alert 2-Rules" << false;
    }
    void editionFromName()
    {
        QFETCH(QString, name);
        QFETCH(bool, redAlert2);
        QCOMPARE(zerabel::rules::editionFromName(name) == Edition::RedAlert2, redAlert2);
    }

    void ownerListKeepsTheHouseOrder()
    {
        QStringList ticked;
        for (const House& h : houses())
            if (QByteArray(h.key) == "Russians" || QByteArray(h.key) == "Americans")
                ticked << QString::fromLatin1(h.key);
        QCOMPARE(buildOwnerList(ticked), QStringLiteral("Americans,Russians"));
        QCOMPARE(buildOwnerList({}), QString());
        QCOMPARE(QString::fromLatin1(houses().back().key), QStringLiteral("YuriCountry"));
        QVERIFY(ownerListNames(QStringLiteral("Americans, British"), QStringLiteral("British")));
        QVERIFY(!ownerListNames(QStringLiteral("americans"), QStringLiteral("Americans")));
    }

    void prerequisites_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << "" << QStringLiteral("GAPOWR=盟军发电厂") << "GAPOWR";
        QTest::newRow("second") << "GAPOWR" << "GAPILE=x" << "GAPOWR,GAPILE";
        QTest::newRow("trailing comma stays") << "GAPOWR," << "GAPILE=" << "GAPOWR,,GAPILE";
        QTest::newRow("no =") << "GAPOWR" << "GAPILE" << "GAPOWR";
        // The stock files comment their lists; the game stops reading at ";".
        QTest::newRow("before a comment") << "YACNST,PROC; REFN can't be prereq" << "GATECH=x"
                                          << "YACNST,PROC,GATECH; REFN can't be prereq";
        QTest::newRow("blanks before the comment stay") << "POWER\t ; a" << "GATECH=x" << "POWER,GATECH\t ; a";
        QTest::newRow("only a comment") << " ;none yet" << "GATECH=x" << "GATECH ;none yet";
    }
    void prerequisites()
    {
        QFETCH(QString, list);
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        QCOMPARE(addPrerequisite(list, entry), expected);
    }
};

QTEST_GUILESS_MAIN(EditionsTest)
#include "tst_editions.moc"
