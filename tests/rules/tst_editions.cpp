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
        // Whole entries only: a mod's "Russians2" is not Russians; a comment names nobody.
        QVERIFY(!ownerListNames(QStringLiteral("Russians2,Arabs"), QStringLiteral("Russians")));
        QVERIFY(ownerListNames(QStringLiteral("Arabs,\tRussians ;x"), QStringLiteral("Russians")));
        QVERIFY(!ownerListNames(QStringLiteral("Arabs ; not Russians"), QStringLiteral("Russians")));
    }

    // A save edits the owner list the file holds: entries stay where they
    // are, an unticked house goes, a newly ticked one comes last; what the
    // boxes do not show (a mod's own countries, a comment) stays.
    void ownerListKeepsWhatTheBoxesDoNotShow_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("fileList");
        QTest::addColumn<QString>("expected");
        const QStringList ticked{QStringLiteral("British"), QStringLiteral("Russians")};
        QTest::newRow("order kept, unticked removed") << ticked << "Russians,Americans,British"
                                                      << "Russians,British";
        QTest::newRow("ticked added at the end") << ticked << "Americans,Russians"
                                                 << "Russians,British";
        QTest::newRow("a mod's countries stay, in their order") << ticked << "Americans,Special2 , Russians,Special"
                                                                << "Special2 , Russians,Special,British";
        QTest::newRow("the comment stays") << ticked << "Russians,Neutral ; mod houses"
                                           << "Russians,Neutral,British ; mod houses";
        QTest::newRow("a house without a box stays") << ticked << "Americans,YuriCountry"
                                                     << "YuriCountry,British,Russians";
        QTest::newRow("blanks after a removed entry") << ticked << "Americans, British"
                                                      << "British,Russians";
        QTest::newRow("a trailing comma takes the added house") << ticked << "British,"
                                                                << "British,Russians";
        QTest::newRow("twice listed, once kept twice") << ticked << "British,Arabs,British"
                                                       << "British,British,Russians";
        QTest::newRow("no list yet") << ticked << ""
                                     << "British,Russians";
        QTest::newRow("nothing ticked writes nothing") << QStringList{} << "Special"
                                                       << "";
    }
    void ownerListKeepsWhatTheBoxesDoNotShow()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QString, fileList);
        QFETCH(QString, expected);
        // The boxes of a Red Alert 2 window: every house but YuriCountry.
        QStringList shown;
        for (const House& h : houses())
            if (!h.yuriOnly)
                shown << QString::fromLatin1(h.key);
        QCOMPARE(buildOwnerList(ticked, fileList, shown), expected);
    }

    // What the game reads of a stored value, and a new game value put into
    // it with everything after it kept.
    void gameValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("replaced"); // with "850"
        QTest::newRow("plain") << "800"
                               << "800"
                               << "850";
        QTest::newRow("comment after blanks") << "800      ; price"
                                              << "800"
                                              << "850      ; price";
        QTest::newRow("comment after a tab") << "800\t; price"
                                             << "800"
                                             << "850\t; price";
        QTest::newRow("comment without blank") << "800;price"
                                               << "800"
                                               << "850;price";
        QTest::newRow("blanks inside stay") << "GAPOWR, GAPILE ; x"
                                            << "GAPOWR, GAPILE"
                                            << "850 ; x";
        QTest::newRow("only a comment") << "; none"
                                        << ""
                                        << "850; none";
        QTest::newRow("blanks before the value") << " \t.7 ; general"
                                                 << ".7"
                                                 << " \t850 ; general";
        QTest::newRow("second semicolon") << "1;2;3"
                                          << "1"
                                          << "850;2;3";
        QTest::newRow("empty") << ""
                               << ""
                               << "850";
        QTest::newRow("flag") << "yes ; I can Occupy"
                              << "yes"
                              << "850 ; I can Occupy";
    }
    void gameValues()
    {
        QFETCH(QString, stored);
        QFETCH(QString, game);
        QFETCH(QString, replaced);
        QCOMPARE(gameValue(stored), game);
        QCOMPARE(withGameValue(stored, QStringLiteral("850")), replaced);
        QCOMPARE(withGameValue(stored, game), stored);
    }

    void flagsAsTheGameReadsThem_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("set");
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("yes and comment") << "yes ; I can Occupy" << true;
        QTest::newRow("yes, tab, comment") << "yes\t;x" << true;
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("Y alone") << "Y" << true;
        QTest::newRow("no and comment") << "no ; yes" << false;
        QTest::newRow("false") << "False" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("neither") << "maybe" << false;
        QTest::newRow("comment only") << ";yes" << false;
    }
    void flagsAsTheGameReadsThem()
    {
        QFETCH(QString, stored);
        QFETCH(bool, set);
        QCOMPARE(isYes(stored), set);
    }

    void flagWords_data()
    {
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("cleared");
        QTest::newRow("yes") << "yes"
                             << "yes"
                             << "no";
        QTest::newRow("empty") << ""
                               << "yes"
                               << "no";
        QTest::newRow("true") << "true"
                              << "true"
                              << "false";
        QTest::newRow("True") << "True"
                              << "True"
                              << "False";
        QTest::newRow("FALSE") << "FALSE"
                               << "TRUE"
                               << "FALSE";
        QTest::newRow("1") << "1"
                           << "yes"
                           << "no";
    }
    void flagWords()
    {
        QFETCH(QString, replaced);
        QFETCH(QString, set);
        QFETCH(QString, cleared);
        QCOMPARE(flagWord(true, replaced), set);
        QCOMPARE(flagWord(false, replaced), cleared);
        QCOMPARE(gameFlag(u"maybe"), std::optional<bool>());
    }

    void prerequisites_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << "" << QStringLiteral("GAPOWR=盟军发电厂") << "GAPOWR";
        QTest::newRow("second") << "GAPOWR"
                                << "GAPILE=x"
                                << "GAPOWR,GAPILE";
        QTest::newRow("trailing comma stays") << "GAPOWR,"
                                              << "GAPILE="
                                              << "GAPOWR,,GAPILE";
        QTest::newRow("no =") << "GAPOWR"
                              << "GAPILE"
                              << "GAPOWR";
        // The stock files comment their lists; the game stops reading at ";".
        QTest::newRow("before a comment") << "YACNST,PROC; REFN can't be prereq"
                                          << "GATECH=x"
                                          << "YACNST,PROC,GATECH; REFN can't be prereq";
        QTest::newRow("blanks before the comment stay") << "POWER\t ; a"
                                                        << "GATECH=x"
                                                        << "POWER,GATECH\t ; a";
        QTest::newRow("only a comment") << " ;none yet"
                                        << "GATECH=x"
                                        << "GATECH ;none yet";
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
