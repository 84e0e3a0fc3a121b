// The reference check: injected faults in a real file, the stock files' own
// findings, and what must not be reported.
#include "references/referencecheck.h"

#include "files.h"

#include <QFileInfo>
#include <QTest>

using namespace zerabel::rules;
using namespace Qt::StringLiterals;

namespace {

QByteArray stockFile(const char* name)
{
    return zerabel::test::readBytes(zerabel::test::sourceDataDir() + u'/' + QString::fromLatin1(name));
}

// The finding as one comparable line: where, what, and the name at fault.
QString brief(const Finding& f)
{
    return u"%1 %2 [%3] %4 %5"_s.arg(f.line).arg(findingKindName(f.kind), f.section, f.key, f.name);
}

QStringList briefs(const std::vector<Finding>& findings, int shiftAfter = 0, int shift = 0)
{
    QStringList out;
    for (Finding f : findings) {
        if (shift != 0 && f.line > shiftAfter)
            f.line += shift;
        if (shift != 0 && f.otherLine > shiftAfter)
            f.otherLine += shift;
        out << brief(f);
    }
    return out;
}

// Replaces the first line starting with \a old after the header of
// \a section by \a replacement (one or more lines); returns the replaced line.
int replaceLine(QByteArray& bytes, const QByteArray& section, const QByteArray& old, const QByteArray& replacement)
{
    const qsizetype header = bytes.indexOf("\r\n[" + section + "]\r\n");
    if (header < 0)
        return 0;
    const qsizetype at = bytes.indexOf("\r\n" + old, header + 2);
    const qsizetype next = bytes.indexOf("\r\n[", header + 2);
    if (at < 0 || (next >= 0 && at > next))
        return 0;
    const qsizetype end = bytes.indexOf("\r\n", at + 2);
    bytes.replace(at + 2, end - at - 2, replacement);
    return int(bytes.first(at + 2).count('\n')) + 1;
}

} // namespace

class ReferenceCheckTest : public QObject {
    Q_OBJECT
private slots:
    // One fault of each kind put into the stock Yuri's Revenge file is found
    // once, on its line, and nothing else changes.
    void injectedFaultsAreFoundOnTheirLine_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<int>("offset"); // of the faulty line from the replaced one
        QTest::addColumn<QString>("expected");
        QTest::newRow("weapon") << "MTNK"_ba
                                << "Primary="_ba
                                << "Primary=105mX"_ba << 0 << u"dangling [MTNK] Primary 105mX"_s;
        QTest::newRow("projectile") << "105mm"_ba
                                    << "Projectile="_ba
                                    << "Projectile=Canon"_ba << 0 << u"dangling [105mm] Projectile Canon"_s;
        QTest::newRow("warhead") << "105mm"_ba
                                 << "Warhead="_ba
                                 << "Warhead=APP ; typo"_ba << 0 << u"dangling [105mm] Warhead APP"_s;
        QTest::newRow("owner") << "MTNK"_ba
                               << "Owner="_ba
                               << "Owner=British,Atlantis , Americans"_ba << 0 << u"dangling [MTNK] Owner Atlantis"_s;
        QTest::newRow("forbidden house") << "ADOG"_ba
                                         << "ForbiddenHouses="_ba
                                         << "ForbiddenHouses=Russains"_ba << 0
                                         << u"dangling [ADOG] ForbiddenHouses Russains"_s;
        QTest::newRow("prerequisite") << "GAPILE"_ba
                                      << "Prerequisite="_ba
                                      << "Prerequisite=POWR,GACNST"_ba << 0 << u"dangling [GAPILE] Prerequisite POWR"_s;
        QTest::newRow("prerequisite of a unit")
            << "GAPILE"_ba
            << "Prerequisite="_ba
            << "Prerequisite=MTNK"_ba << 0 << u"dangling [GAPILE] Prerequisite MTNK"_s;
        QTest::newRow("deploys into") << "AMCV"_ba
                                      << "DeploysInto="_ba
                                      << "DeploysInto=GACNTS"_ba << 0 << u"dangling [AMCV] DeploysInto GACNTS"_s;
        QTest::newRow("undeploys into") << "GACNST"_ba
                                        << "UndeploysInto="_ba
                                        << "UndeploysInto=MTNK2"_ba << 0 << u"dangling [GACNST] UndeploysInto MTNK2"_s;
        QTest::newRow("super weapon") << "NAMISL"_ba
                                      << "SuperWeapon="_ba
                                      << "SuperWeapon=NukeSpecal"_ba << 0
                                      << u"dangling [NAMISL] SuperWeapon NukeSpecal"_s;
        QTest::newRow("armor") << "MTNK"_ba
                               << "Armor="_ba
                               << "Armor=heavvy"_ba << 0 << u"dangling [MTNK] Armor heavvy"_s;
        QTest::newRow("no section") << "BuildingTypes"_ba
                                    << "1="_ba
                                    << "1=GAPOWR\r\n999=GANEW"_ba << 1 << u"no-section [BuildingTypes] 999 GANEW"_s;
        QTest::newRow("registered twice")
            << "BuildingTypes"_ba
            << "1="_ba
            << "1=GAPOWR\r\n999=gapowr"_ba << 1 << u"registered-twice [BuildingTypes] 999 gapowr"_s;
        QTest::newRow("registered as two kinds")
            << "BuildingTypes"_ba
            << "1="_ba
            << "1=GAPOWR\r\n999=MTNK"_ba << 1 << u"registered-twice [BuildingTypes] 999 MTNK"_s;
        QTest::newRow("key twice") << "MTNK"_ba
                                   << "Strength="_ba
                                   << "Strength=300\r\nstrength = 9000"_ba << 1 << u"duplicate-key [MTNK] strength "_s;
    }
    void injectedFaultsAreFoundOnTheirLine()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, replacement);
        QFETCH(int, offset);
        QFETCH(QString, expected);
        QByteArray bytes = stockFile("sys2.dat");
        if (bytes.isEmpty())
            QSKIP("the stock file is missing");
        const std::vector<Finding> before = checkReferences(ReferenceModel(bytes));
        const int replaced = replaceLine(bytes, section, old, replacement);
        QVERIFY(replaced > 0);
        const QStringList after = briefs(checkReferences(ReferenceModel(bytes)));
        const QStringList shifted = briefs(before, replaced, int(replacement.count('\n')));
        QStringList added;
        for (const QString& f : after)
            if (!shifted.contains(f))
                added << f;
        QCOMPARE(added, QStringList{u"%1 %2"_s.arg(replaced + offset).arg(expected)});
        QCOMPARE(after.size(), shifted.size() + 1);
    }

    // Every finding of the two stock files, and why each is a real fault.
    void stockFilesHaveTheirKnownFindings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Red Alert 2")
            << "sys1.dat"_ba
            << QStringList{
                   u"193 dangling [General] WallTower GACTWR"_s,  // a Yuri's Revenge building, not in this file
                   u"687 no-section [AircraftTypes] 1 APACHE"_s,  // a Tiberian Sun leftover registered without data
                   u"717 no-section [BuildingTypes] 20 NAWAST"_s, // registered, never given a section
                   u"720 no-section [BuildingTypes] 23 GARADR"_s, // likewise (the game uses its defaults)
                   u"756 no-section [BuildingTypes] 59 NAHPAD"_s,
                   u"838 no-section [BuildingTypes] 141 CAEURO01"_s,
                   u"938 registered-twice [BuildingTypes] 241 NAPSYA"_s, // also entry 185
                   u"967 no-section [BuildingTypes] 271 CAIRSFGL"_s,
                   u"14973 duplicate-key [CRNeutronRifle] Report "_s, // Report set twice, two lines apart
                   u"19680 dangling [METEOR01] Warhead Meteorite"_s,  // no [Meteorite] warhead anywhere
                   u"19698 dangling [METEOR02] Warhead Meteorite"_s,
                   u"19919 duplicate-key [Invisible4] Inviso "_s, // [Invisible4] stands twice
                   u"19920 duplicate-key [Invisible4] Image "_s,
                   u"19921 duplicate-key [Invisible4] AA "_s,
                   u"19922 duplicate-key [Invisible4] AG "_s,
               };
        QTest::newRow("Yuri's Revenge")
            << "sys2.dat"_ba
            << QStringList{
                   u"678 no-section [Countries] 5 Africans"_s, // the two countries lost their sections
                   u"679 no-section [Countries] 6 Arabs"_s,
                   u"788 no-section [VehicleTypes] 18 HTK"_s,
                   u"809 no-section [VehicleTypes] 40 MGTK"_s,
                   u"845 no-section [VehicleTypes] 78 YDUM"_s,
                   u"869 no-section [AircraftTypes] 1 APACHE"_s,
                   u"904 no-section [BuildingTypes] 20 CASYDN01"_s,
                   u"1125 registered-twice [BuildingTypes] 241 NAPSYA"_s,
                   u"1200 no-section [BuildingTypes] 319 CATIME"_s,
                   u"1212 no-section [BuildingTypes] 331 CALA02"_s,
                   u"1217 no-section [BuildingTypes] 336 CALOND02"_s,
                   u"2298 duplicate-key [Animations] 1085 "_s,    // number 1085 used twice: YAPAD_A is lost
                   u"3855 dangling [LUNR] Prerequisite NAPILE"_s, // no building NAPILE (the Soviet barracks is NAHAND)
                   u"3915 duplicate-key [SPETZ] Assaulter "_s,
                   u"6800 duplicate-key [ZTNK] CrateGoodie "_s,
                   u"8002 duplicate-key [RDRON] ImmuneToRadiation "_s,
                   u"8834 duplicate-key [GRTNK] Accelerates "_s,
                   u"10380 duplicate-key [CMISS] CanPassiveAquire "_s,
                   u"10381 duplicate-key [CMISS] CanRetaliate "_s,
                   u"12256 duplicate-key [NARADR] Powered "_s,
                   u"22038 duplicate-key [CRNeutronRifle] Report "_s,
                   u"22503 dangling [DiskHeal] Projectile InvisibleVerticle"_s, // misspelt: [InvisibleVertical]? none
                                                                                // either
                   u"23385 dangling [UraniumGunE] Projectile CannonArcing"_s,   // no such projectile
                   u"23629 dangling [RadCannonE] Projectile InvisibleRad"_s,
                   u"23801 duplicate-key [Sonic2] AS "_s,
                   u"23803 duplicate-key [Sonic2] Level "_s,
                   u"29078 dangling [METEOR01] Warhead Meteorite"_s,
                   u"29096 dangling [METEOR02] Warhead Meteorite"_s,
               };
    }
    void stockFilesHaveTheirKnownFindings()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        const QByteArray bytes = stockFile(file.constData());
        if (bytes.isEmpty())
            QSKIP("the stock file is missing");
        QCOMPARE(briefs(checkReferences(ReferenceModel(bytes))), expected);
    }

    // The corpus's near-stock originals (comments and all) have exactly the
    // findings of the stock files.
    void corpusOriginalsMatchTheStockFiles_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QByteArray>("stock");
        QTest::newRow("Red Alert 2") << u"ra2-rules.ini"_s << "sys1.dat"_ba;
        QTest::newRow("Yuri's Revenge") << u"yr-rules.ini"_s << "sys2.dat"_ba;
    }
    void corpusOriginalsMatchTheStockFiles()
    {
        QFETCH(QString, original);
        QFETCH(QByteArray, stock);
        const QString path = zerabel::test::corpusDir() + u'/' + original;
        if (!QFileInfo::exists(path))
            QSKIP("no corpus");
        auto withoutLines = [](const std::vector<Finding>& findings) {
            QStringList out;
            for (const Finding& f : findings)
                out << u"%1 [%2] %3=%4 %5"_s.arg(findingKindName(f.kind), f.section, f.key, f.value, f.name);
            return out;
        };
        const auto model = ReferenceModel::fromFile(path);
        QVERIFY(model);
        QCOMPARE(withoutLines(checkReferences(*model)),
                 withoutLines(checkReferences(ReferenceModel(stockFile(stock)))));
    }

    // The values that name nothing, the names the game knows, the groups a
    // file declares, keys outside the sections they name objects in, and
    // comments are no findings.
    void sentinelsAndGroupsAreNotReported()
    {
        const ReferenceModel model(R"([BuildingTypes]
1=GAPOWR
[InfantryTypes]
1=E1
[GenericPrerequisites]
MyBarracks=GAPOWR
[ArmorTypes]
kevlar=60%
[GAPOWR]
Primary=none
Secondary=<NONE>
ElitePrimary=
Prerequisite=power,Radar , PROC,MyBarracks
Armor=Kevlar
Image=NOSUCHART
DeploysInto=None
[E1]
Primary=Gun ; Secondary=NoSuchGun
Armor=special_2
Prerequisite=mybarracks ; ,NOSUCH
;Owner=Nobody
[Gun]
Projectile=Invisible
Warhead=SA
[Invisible]
[SA]
[General]
Primary=NoSuchGun
[NOTLISTED]
Primary=NoSuchGun
)"_ba);
        QCOMPARE(briefs(checkReferences(model)), QStringList{});
    }

    // Wrong kinds are named in the message, in both languages.
    void messagesNameTheKinds()
    {
        const ReferenceModel model(
            "[BuildingTypes]\n1=GAPOWR\n[VehicleTypes]\n1=MTNK\n[GAPOWR]\nPrerequisite=MTNK\n"
            "Primary=Laser\n[MTNK]\nOwner=Atlantis\nOwner=Russians\nUnloadingClass=PCV\n[PCV]\n"_ba);
        const std::vector<Finding> findings = checkReferences(model);
        QCOMPARE(findings.size(), std::size_t(5));
        const ReferenceTable& table = model.table();
        QCOMPARE(findingMessage(findings[0], table, MessageLanguage::Chinese),
                 u"“MTNK”是车辆，这里要的是建筑或通用前提组"_s);
        QCOMPARE(findingMessage(findings[1], table, MessageLanguage::English), u"no weapon \"Laser\" is defined"_s);
        QCOMPARE(findingMessage(findings[1], table, MessageLanguage::Chinese), u"引用的武器“Laser”不存在"_s);
        QCOMPARE(findingMessage(findings[2], table, MessageLanguage::English), u"no country \"Atlantis\" is defined"_s);
        QCOMPARE(findings[3].kind, FindingKind::DuplicateKey);
        QCOMPARE(findings[3].otherLine, 9);
        QCOMPARE(findingMessage(findings[3], table, MessageLanguage::Chinese),
                 u"键 Owner 在本节中重复（游戏只读第 9 行）"_s);
        // A section that no type list registers is no object of that kind.
        QCOMPARE(findingMessage(findings[4], table, MessageLanguage::Chinese),
                 u"“PCV”有自己的节，但没有登记在 [VehicleTypes] 中，不是车辆"_s);
        QCOMPARE(findingMessage(findings[4], table, MessageLanguage::English),
                 u"\"PCV\" has a section but is registered in no [VehicleTypes], so it is no vehicle"_s);
    }

    // A part of a rules file (no type list) names what the rest defines:
    // only its keys are checked.
    void aFragmentsNamesAreNotChecked()
    {
        const ReferenceModel model("[Gun]\nProjectile=Elsewhere\nWarhead=Elsewhere\nWarhead=Twice\n"_ba);
        QVERIFY(!checksNames(model));
        QCOMPARE(briefs(checkReferences(model)), QStringList{u"4 duplicate-key [Gun] Warhead "_s});
    }
};

QTEST_GUILESS_MAIN(ReferenceCheckTest)
#include "tst_referencecheck.moc"
