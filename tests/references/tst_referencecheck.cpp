// The reference check: injected faults in a real file, the stock files' own
// findings, and what must not be reported.
#include "references/referencecheck.h"

#include "files.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel::rules;
using namespace Qt::StringLiterals;

namespace {

QByteArray stockFile(const char* name)
{
    return zerabel::test::readBytes(zerabel::test::sourceDataDir() + u'/' + QString::fromLatin1(name));
}

QString severityId(Severity severity)
{
    return severityName(severity, MessageLanguage::English);
}

// The finding as one comparable line: where, how grave, what, and the name at fault.
QString brief(const Finding& f)
{
    return u"%1 %2 %3 [%4] %5 %6"_s.arg(f.line).arg(severityId(f.severity), findingKindName(f.kind), f.section, f.key,
                                                    f.name);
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
                                << "Primary=105mX"_ba << 0 << u"error dangling [MTNK] Primary 105mX"_s;
        QTest::newRow("weapon in other capitals")
            << "MTNK"_ba
            << "Primary="_ba
            << "Primary=105MM"_ba << 0 << u"error capitals [MTNK] Primary 105MM"_s; // nothing else names [105mm]
        QTest::newRow("projectile") << "105mm"_ba
                                    << "Projectile="_ba
                                    << "Projectile=Canon"_ba << 0 << u"error dangling [105mm] Projectile Canon"_s;
        QTest::newRow("warhead") << "105mm"_ba
                                 << "Warhead="_ba
                                 << "Warhead=APP ; typo"_ba << 0 << u"error dangling [105mm] Warhead APP"_s;
        QTest::newRow("owner") << "MTNK"_ba
                               << "Owner="_ba
                               << "Owner=British,Atlantis , Americans"_ba << 0
                               << u"warning dangling [MTNK] Owner Atlantis"_s;
        QTest::newRow("forbidden house") << "ADOG"_ba
                                         << "ForbiddenHouses="_ba
                                         << "ForbiddenHouses=Russains"_ba << 0
                                         << u"warning dangling [ADOG] ForbiddenHouses Russains"_s;
        QTest::newRow("prerequisite") << "GAPILE"_ba
                                      << "Prerequisite="_ba
                                      << "Prerequisite=POWR,GACNST"_ba << 0
                                      << u"warning dangling [GAPILE] Prerequisite POWR"_s;
        QTest::newRow("prerequisite of a unit")
            << "GAPILE"_ba
            << "Prerequisite="_ba
            << "Prerequisite=MTNK"_ba << 0 << u"warning dangling [GAPILE] Prerequisite MTNK"_s;
        QTest::newRow("deploys into") << "AMCV"_ba
                                      << "DeploysInto="_ba
                                      << "DeploysInto=GACNTS"_ba << 0
                                      << u"warning dangling [AMCV] DeploysInto GACNTS"_s;
        QTest::newRow("undeploys into") << "GACNST"_ba
                                        << "UndeploysInto="_ba
                                        << "UndeploysInto=MTNK2"_ba << 0
                                        << u"warning dangling [GACNST] UndeploysInto MTNK2"_s;
        QTest::newRow("super weapon") << "NAMISL"_ba
                                      << "SuperWeapon="_ba
                                      << "SuperWeapon=NukeSpecal"_ba << 0
                                      << u"warning dangling [NAMISL] SuperWeapon NukeSpecal"_s;
        QTest::newRow("armor") << "MTNK"_ba
                               << "Armor="_ba
                               << "Armor=heavvy"_ba << 0 << u"warning dangling [MTNK] Armor heavvy"_s;
        QTest::newRow("damage particle system") << "E1"_ba
                                                << "Strength="_ba
                                                << "Strength=125\r\nDamageParticleSystems=SparkSys,SparkSystem"_ba << 1
                                                << u"warning dangling [E1] DamageParticleSystems SparkSystem"_s;
        QTest::newRow("no section, nothing names it")
            << "BuildingTypes"_ba
            << "1="_ba
            << "1=GAPOWR\r\n999=GANEW"_ba << 1 << u"warning no-section [BuildingTypes] 999 GANEW"_s;
        QTest::newRow("registered twice")
            << "BuildingTypes"_ba
            << "1="_ba
            << "1=GAPOWR\r\n999=GAPOWR"_ba << 1 << u"warning registered-twice [BuildingTypes] 999 GAPOWR"_s;
        QTest::newRow("registered in other capitals")
            << "BuildingTypes"_ba
            << "1="_ba
            << "1=GAPOWR\r\n999=gapowr"_ba << 1 << u"error capitals [BuildingTypes] 999 gapowr"_s;
        QTest::newRow("registered as two kinds")
            << "BuildingTypes"_ba
            << "1="_ba
            << "1=GAPOWR\r\n999=MTNK"_ba << 1 << u"warning registered-twice [BuildingTypes] 999 MTNK"_s;
        // The finding stands on the earlier line, which the game does not read.
        QTest::newRow("key twice") << "MTNK"_ba
                                   << "Strength="_ba
                                   << "Strength=300\r\nStrength = 9000"_ba << 0
                                   << u"warning duplicate-key [MTNK] Strength "_s;
        QTest::newRow("key twice, same value")
            << "MTNK"_ba
            << "Strength="_ba
            << "Strength=300\r\nStrength=300 ; again"_ba << 0 << u"hint duplicate-key [MTNK] Strength "_s;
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
                   u"193 warning dangling [General] WallTower GACTWR"_s, // a Yuri's Revenge building, not in this file
                   u"300 hint capitals [SpecialWeapons] NukeWarhead Nuke"_s, // [Warheads] registers NUKE
                   u"687 warning no-section [AircraftTypes] 1 APACHE"_s,     // a Tiberian Sun leftover nothing uses
                   u"717 warning no-section [BuildingTypes] 20 NAWAST"_s,    // registered, never given a section
                   u"720 warning no-section [BuildingTypes] 23 GARADR"_s,    // likewise (the game uses its defaults)
                   u"756 warning no-section [BuildingTypes] 59 NAHPAD"_s,
                   u"838 warning no-section [BuildingTypes] 141 CAEURO01"_s,
                   u"938 warning registered-twice [BuildingTypes] 241 NAPSYA"_s, // also entry 185
                   u"967 warning no-section [BuildingTypes] 271 CAIRSFGL"_s,
                   u"7568 warning dangling [NACLON] DamageParticleSystems SmallGreySmokeSys"_s, // SmallGreySSys
                   u"14971 warning duplicate-key [CRNeutronRifle] Report "_s, // Report set twice, two lines apart
                   u"15545 hint duplicate-key [Invisible4] Inviso "_s,        // [Invisible4] stands twice
                   u"15546 hint duplicate-key [Invisible4] Image "_s,
                   u"15547 hint duplicate-key [Invisible4] AA "_s,
                   u"15548 warning duplicate-key [Invisible4] AG "_s,        // AG=no, later AG=yes
                   u"19680 warning dangling [METEOR01] Warhead Meteorite"_s, // no [Meteorite], but no value names
                   u"19698 warning dangling [METEOR02] Warhead Meteorite"_s, // the voxel animation either
               };
        QTest::newRow("Yuri's Revenge")
            << "sys2.dat"_ba
            << QStringList{
                   u"391 hint capitals [SpecialWeapons] NukeWarhead Nuke"_s,
                   u"678 error no-section [Countries] 5 Africans"_s, // the two countries lost their sections,
                   u"679 error no-section [Countries] 6 Arabs"_s,    // and many owner lists name them
                   u"788 warning no-section [VehicleTypes] 18 HTK"_s,
                   u"809 error no-section [VehicleTypes] 40 MGTK"_s, // [Alliance] VeteranUnits=MGTK
                   u"845 warning no-section [VehicleTypes] 78 YDUM"_s,
                   u"869 warning no-section [AircraftTypes] 1 APACHE"_s,
                   u"904 warning no-section [BuildingTypes] 20 CASYDN01"_s,
                   u"1125 warning registered-twice [BuildingTypes] 241 NAPSYA"_s,
                   u"1200 warning no-section [BuildingTypes] 319 CATIME"_s,
                   u"1212 warning no-section [BuildingTypes] 331 CALA02"_s,
                   u"1217 warning no-section [BuildingTypes] 336 CALOND02"_s,
                   u"2297 warning duplicate-key [Animations] 1085 "_s,    // number 1085 used twice: YAPADMK is lost
                   u"3855 warning dangling [LUNR] Prerequisite NAPILE"_s, // no building NAPILE (the barracks is NAHAND)
                   u"3909 hint duplicate-key [SPETZ] Assaulter "_s,
                   u"6796 hint duplicate-key [ZTNK] CrateGoodie "_s,
                   u"7997 hint duplicate-key [RDRON] ImmuneToRadiation "_s,
                   u"8826 hint duplicate-key [GRTNK] Accelerates "_s,
                   u"10331 hint duplicate-key [CMISS] CanPassiveAquire "_s,
                   u"10332 hint duplicate-key [CMISS] CanRetaliate "_s,
                   u"12241 hint duplicate-key [NARADR] Powered "_s,
                   u"13058 warning dangling [YAGRND] DamageParticleSystems SmallGreySmokeSys"_s,
                   u"13089 warning dangling [NACLON] DamageParticleSystems SmallGreySmokeSys"_s,
                   // [InvisibleLow] as other weapons write it: found when one of those is read first.
                   u"20455 warning capitals [AGGattling] Projectile Invisiblelow"_s,
                   u"20477 warning capitals [AGGattling2] Projectile Invisiblelow"_s,
                   u"20499 warning capitals [AGGattling3] Projectile Invisiblelow"_s,
                   u"22036 warning duplicate-key [CRNeutronRifle] Report "_s,
                   u"22353 warning capitals [BladeAG1] Projectile Invisiblelow"_s,
                   u"22375 warning capitals [BladeAG2] Projectile Invisiblelow"_s,
                   u"22397 warning capitals [BladeAG3] Projectile Invisiblelow"_s,
                   u"22503 error dangling [DiskHeal] Projectile InvisibleVerticle"_s, // [MDISK]'s weapon; misspelt
                   u"22731 warning capitals [AGGattlingE] Projectile Invisiblelow"_s,
                   u"22753 warning capitals [AGGattling2E] Projectile Invisiblelow"_s,
                   u"22775 warning capitals [AGGattling3E] Projectile Invisiblelow"_s,
                   u"23385 error dangling [UraniumGunE] Projectile CannonArcing"_s, // [URTNK]'s; no such projectile
                   u"23464 warning capitals [BlimpFragment] Projectile Invisiblelow"_s,
                   u"23629 error dangling [RadCannonE] Projectile InvisibleRad"_s, // [IRR]'s
                   u"23798 hint duplicate-key [Sonic2] AS "_s,
                   u"23799 hint duplicate-key [Sonic2] Level "_s,
                   u"29078 warning dangling [METEOR01] Warhead Meteorite"_s,
                   u"29096 warning dangling [METEOR02] Warhead Meteorite"_s,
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

    // The values that name nothing, the names the game knows (in any
    // capitals), the groups a file declares, keys outside the sections they
    // name objects in, weapons nothing names, and comments are no findings.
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
Armor=kevlar
Image=NOSUCHART
DeploysInto=None
[E1]
Primary=Gun ; Secondary=NoSuchGun
Armor=special_2
Prerequisite=MyBarracks ; ,NOSUCH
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
[UnusedGun]
Projectile=NoSuchProjectile
)"_ba);
        QCOMPARE(briefs(checkReferences(model)), QStringList{});
    }

    // Each finding has the severity of what it does to the game.
    void findingsHaveTheirSeverity_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QStringList>("expected");
        // 6 lines: a country and a vehicle (the other lists follow each file).
        const QByteArray unit = "[Countries]\n1=Americans\n[Americans]\n[VehicleTypes]\n1=MTNK\n[MTNK]\n"_ba;
        QTest::newRow("dangling weapon") << int(Engine::Game) << unit + "Primary=Laser\n"_ba
                                         << QStringList{u"7 error dangling [MTNK] Primary Laser"_s};
        QTest::newRow("dangling projectile and warhead")
            << int(Engine::Game) << unit + "Primary=Gun\n[Gun]\nProjectile=Shell\nWarhead=Boom\n"_ba
            << QStringList{u"9 error dangling [Gun] Projectile Shell"_s, u"10 error dangling [Gun] Warhead Boom"_s};
        QTest::newRow("dangling prerequisite and house")
            << int(Engine::Game) << unit + "Prerequisite=GAPOWR\nOwner=Americans,Atlantis\n"_ba
            << QStringList{u"7 warning dangling [MTNK] Prerequisite GAPOWR"_s,
                           u"8 warning dangling [MTNK] Owner Atlantis"_s};
        // A country with a section but no registration is no house the game has.
        QTest::newRow("country registered nowhere") << int(Engine::Game) << unit + "Owner=Atlantis\n[Atlantis]\n"_ba
                                                    << QStringList{u"7 hint dangling [MTNK] Owner Atlantis"_s};
        QTest::newRow("key twice, other value") << int(Engine::Game) << unit + "Strength=1\nStrength=2\n"_ba
                                                << QStringList{u"7 warning duplicate-key [MTNK] Strength "_s};
        QTest::newRow("key twice, same value") << int(Engine::Game) << unit + "Strength=1\nStrength=1 ; again\n"_ba
                                               << QStringList{u"7 hint duplicate-key [MTNK] Strength "_s};
        // Registered and named elsewhere, the object is lost; registered only, it is an unused leftover.
        QTest::newRow("registered, used, no section")
            << int(Engine::Game) << unit + "Primary=none\n[General]\nBaseUnit=HTNK\n[VehicleTypes]\n2=HTNK\n"_ba
            << QStringList{u"11 error no-section [VehicleTypes] 2 HTNK"_s};
        QTest::newRow("registered, unused, no section") << int(Engine::Game) << unit + "[VehicleTypes]\n2=HTNK\n"_ba
                                                        << QStringList{u"8 warning no-section [VehicleTypes] 2 HTNK"_s};
        QTest::newRow("registered twice") << int(Engine::Game) << unit + "[VehicleTypes]\n2=MTNK\n"_ba
                                          << QStringList{u"8 warning registered-twice [VehicleTypes] 2 MTNK"_s};
        QTest::newRow("cut line") << int(Engine::Game) << unit + "UIName=" + QByteArray(520, 'x') + "\n"_ba
                                  << QStringList{u"7 error cut-line [MTNK] UIName "_s};
        QTest::newRow("missing Ares include") << int(Engine::Ares) << "[#include]\n1=nowhere.ini\n"_ba + unit
                                              << QStringList{u"2 warning missing-include [#include] 1 nowhere.ini"_s};
        QTest::newRow("missing Phobos include") << int(Engine::Phobos) << "[$Include]\n1=nowhere.ini\n"_ba + unit
                                                << QStringList{u"2 error missing-include [$Include] 1 nowhere.ini"_s};
        QTest::newRow("missing parent") << int(Engine::Ares) << unit + "[HTNK]:[Tank]\n"_ba
                                        << QStringList{u"7 warning missing-parent [HTNK]  Tank"_s};
        QTest::newRow("missing Phobos parent") << int(Engine::Phobos) << unit + "$Inherits=Tank\n"_ba
                                               << QStringList{u"7 warning missing-parent [MTNK] $Inherits Tank"_s};
        // A voxel animation nothing names never appears: its faults do no harm.
        QTest::newRow("unused voxel animation")
            << int(Engine::Game) << unit + "[VoxelAnims]\n1=METEOR\n[METEOR]\nWarhead=Meteorite\n"_ba
            << QStringList{u"10 warning dangling [METEOR] Warhead Meteorite"_s};
        QTest::newRow("used voxel animation")
            << int(Engine::Game)
            << unit + "DebrisTypes=METEOR\n[VoxelAnims]\n1=METEOR\n[METEOR]\nWarhead=Meteorite\n"_ba
            << QStringList{u"11 error dangling [METEOR] Warhead Meteorite"_s};
    }
    void findingsHaveTheirSeverity()
    {
        QFETCH(int, engine);
        QFETCH(QByteArray, rules);
        QFETCH(QStringList, expected);
        const IncludeSource nothing = [](const QString&) { return std::optional<QByteArray>(); };
        const QByteArray lists = "[BuildingTypes]\n[AircraftTypes]\n[VoxelAnims]\n"_ba;
        const auto reading = std::make_shared<const RulesReading>(
            RulesReading::read(u"/mod/rulesmd.ini"_s, rules + lists, Engine(engine), nothing));
        QCOMPARE(briefs(checkReferences(ReferenceModel(reading))), expected);
    }

    // The keys the game follows beyond the weapons, owners and prerequisites:
    // each names a kind of object in its sections, and an undefined name is found.
    void theGameWideAndEffectKeysAreFollowed_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QString>("expected");
        // 7 lines: a vehicle, an infantry, a weapon with its warhead.
        const QByteArray base = "[VehicleTypes]\n1=MTNK\n[InfantryTypes]\n1=BORIS\n[MTNK]\nPrimary=Gun\n[Gun]\n"_ba;
        auto row = [&](const char* name, const QByteArray& more, const char* expected) {
            QTest::newRow(name) << base + more << QString::fromUtf8(expected);
        };
        row("damage particle systems", "Warhead=AP\n[AP]\n[MTNK]\nDamageParticleSystems=SparkSys\n",
            "11 warning dangling [MTNK] DamageParticleSystems SparkSys particlesystem");
        row("debris", "Warhead=AP\n[AP]\n[MTNK]\nDebrisTypes=TIRE\n",
            "11 warning dangling [MTNK] DebrisTypes TIRE voxelanim");
        row("countries of a side",
            "Warhead=AP\n[AP]\n[Countries]\n1=Americans\n[Americans]\n[Sides]\nGDI=Americans,Russians\n",
            "14 warning dangling [Sides] GDI Russians country");
        row("lightning warhead", "Warhead=AP\n[AP]\n[General]\nLightningWarhead=IonWH\n",
            "11 error dangling [General] LightningWarhead IonWH warhead");
        row("mutation warhead", "Warhead=AP\n[AP]\n[SpecialWeapons]\nMutateWarhead=Mutate\n",
            "11 error dangling [SpecialWeapons] MutateWarhead Mutate warhead");
        row("radiation warhead", "Warhead=AP\n[AP]\n[Radiation]\nRadSiteWarhead=RadSite\n",
            "11 error dangling [Radiation] RadSiteWarhead RadSite warhead");
        row("missile warhead", "Warhead=AP\n[AP]\n[CombatDamage]\nV3Warhead=V3WH\n",
            "11 error dangling [CombatDamage] V3Warhead V3WH warhead");
        row("attached particle system", "Warhead=AP\nAttachedParticleSystem=RailSys\n[AP]\n",
            "9 warning dangling [Gun] AttachedParticleSystem RailSys particlesystem");
        row("warhead's particle", "Warhead=AP\n[AP]\nParticle=GasCloudSys\n",
            "10 warning dangling [AP] Particle GasCloudSys particlesystem");
        row("defences of the computer", "Warhead=AP\n[AP]\n[AI]\nBuildDefense=TESLA\n",
            "11 warning dangling [AI] BuildDefense TESLA building");
        row("air strike", "Warhead=AP\n[AP]\n[BORIS]\nAirstrikeTeamType=BPLN\n",
            "11 warning dangling [BORIS] AirstrikeTeamType BPLN aircraft");
        row("brute of a mutation", "Warhead=AP\n[AP]\n[General]\nAnimToInfantry=BRUTE\n",
            "11 warning dangling [General] AnimToInfantry BRUTE infantry");
    }
    void theGameWideAndEffectKeysAreFollowed()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QString, expected);
        // Every type list, so that each name can be checked.
        const QByteArray lists =
            "[BuildingTypes]\n[AircraftTypes]\n[Countries]\n[ParticleSystems]\n[VoxelAnims]\n[BORIS]\n"_ba;
        QStringList found;
        for (const Finding& f : checkReferences(ReferenceModel(rules + lists)))
            found << brief(f) + u' ' + f.expected;
        QCOMPARE(found.join(u" | "_s), expected);
    }

    // References that make their object are satisfied by a section of that
    // name, registered or not; others need the registration.
    void referencesThatMakeTheirObject_data()
    {
        QTest::addColumn<QByteArray>("more");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("free unit") << "FreeUnit=HARV\n[HARV]\n"_ba << QStringList{};
        QTest::newRow("undeploys into") << "UndeploysInto=AMCV\n[AMCV]\n"_ba << QStringList{};
        QTest::newRow("spawns") << "Spawns=HORNET\n[HORNET]\n"_ba << QStringList{};
        QTest::newRow("enslaves") << "Enslaves=SLAV\n[SLAV]\n"_ba << QStringList{};
        QTest::newRow("dock") << "Dock=GAAIRC\n[GAAIRC]\n"_ba << QStringList{};
        QTest::newRow("super weapon") << "SuperWeapon=NukeSpecial\n[NukeSpecial]\n"_ba << QStringList{};
        QTest::newRow("prism type") << "[General]\nPrismType=ATESLA\n[ATESLA]\n"_ba << QStringList{};
        QTest::newRow("without any section")
            << "FreeUnit=HARV\n"_ba << QStringList{u"4 warning dangling [GAREFN] FreeUnit HARV"_s};
        QTest::newRow("in other capitals")
            << "FreeUnit=harv\n[HARV]\n"_ba << QStringList{u"4 warning capitals [GAREFN] FreeUnit harv"_s};
        // A prerequisite is looked up among the registered buildings.
        QTest::newRow("prerequisite") << "Prerequisite=GAPOWR\n[GAPOWR]\n"_ba
                                      << QStringList{u"4 warning dangling [GAREFN] Prerequisite GAPOWR"_s};
    }
    void referencesThatMakeTheirObject()
    {
        QFETCH(QByteArray, more);
        QFETCH(QStringList, expected);
        const ReferenceModel model("[BuildingTypes]\n1=GAREFN\n[GAREFN]\n"_ba + more +
                                   "[VehicleTypes]\n[InfantryTypes]\n[AircraftTypes]\n[SuperWeaponTypes]\n"_ba);
        QCOMPARE(briefs(checkReferences(model)), expected);
    }

    // A name that matches only in other capitals is no match for the game,
    // and says so; how grave depends on whether the game finds it anyway.
    void namesInOtherCapitals_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("registration") << "[InfantryTypes]\n74=PARASITE\n[Parasite]\nVerses=100%\n"_ba
                                      << u"2 error capitals [InfantryTypes] 74 PARASITE"_s
                                      << u"登记的“PARASITE”没有 [PARASITE] 节：只有大小写不同的 [Parasite]"_s;
        QTest::newRow("weapon nothing else names")
            << "[VehicleTypes]\n1=MTNK\n[MTNK]\nPrimary=laser\n[Laser]\n"_ba
            << u"4 error capitals [MTNK] Primary laser"_s << u"引用的武器“laser”不存在：只有大小写不同的 [Laser]"_s;
        QTest::newRow("weapon others name so")
            << "[VehicleTypes]\n1=MTNK\n2=HTNK\n[MTNK]\nPrimary=laser\n[HTNK]\nPrimary=Laser\n[Laser]\n"_ba
            << u"5 warning capitals [MTNK] Primary laser"_s
            << u"引用的武器“laser”不存在：只有大小写不同的 [Laser]（别的值按这种写法引用它；游戏先读到那个值时才找得到）"_s;
        QTest::newRow("registered warhead")
            << "[Warheads]\n1=NUKE\n[NUKE]\n[SpecialWeapons]\nNukeWarhead=Nuke\n[VehicleTypes]\n1=MTNK\n[MTNK]\n"_ba
            << u"5 hint capitals [SpecialWeapons] NukeWarhead Nuke"_s
            << u"引用的弹头“Nuke”不存在：只有大小写不同的 [NUKE]（它已登记，游戏按名字找已登记的对象时不分大小写）"_s;
        QTest::newRow("house")
            << "[Countries]\n1=Americans\n[Americans]\n[VehicleTypes]\n1=MTNK\n[MTNK]\nOwner=americans\n"_ba
            << u"7 hint capitals [MTNK] Owner americans"_s
            << u"引用的国家“americans”不存在：只有大小写不同的 [Americans]（它已登记，游戏按名字找已登记的对象时不分大小写）"_s;
    }
    void namesInOtherCapitals()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        const ReferenceModel model(rules);
        const std::vector<Finding> findings = checkReferences(model);
        QCOMPARE(briefs(findings), QStringList{expected});
        QCOMPARE(findingMessage(findings.front(), model.table(), MessageLanguage::Chinese), message);
    }

    // A file without [Countries] cannot have its owners checked: one
    // finding says so, not one per house of every owner list.
    void aMissingTypeListIsOneFinding()
    {
        const ReferenceModel model("[VehicleTypes]\n1=MTNK\n2=HTNK\n[MTNK]\nOwner=Americans,British\n"
                                   "[HTNK]\nOwner=Russians\nPrimary=Nowhere\n"_ba);
        const std::vector<Finding> findings = checkReferences(model);
        QCOMPARE(briefs(findings),
                 (QStringList{u"5 warning missing-list [MTNK] Owner Countries"_s,
                              u"8 error dangling [HTNK] Primary Nowhere"_s}));
        QCOMPARE(findings.front().count, 3);
        QCOMPARE(findingMessage(findings.front(), model.table(), MessageLanguage::Chinese),
                 u"文件中没有 [Countries] 节：3 处引用的国家无法核对"_s);
        QCOMPARE(findingMessage(findings.front(), model.table(), MessageLanguage::English),
                 u"the file has no [Countries] section: 3 names of the kind country cannot be checked"_s);
    }

    // A Tiberian Sun file lists houses in [Houses]: none of its owners is a
    // country of this game, and it is not checked at all.
    void aTiberianSunFileIsNamedNotChecked()
    {
        const ReferenceModel model("[Houses]\n0=GDI\n1=Nod\n[Sides]\nGDI=GDI\nNod=Nod\n[InfantryTypes]\n1=E1\n"
                                   "[E1]\nOwner=GDI,Nod\nPrimary=M1Carbine\n[GDI]\nSide=GDI\n"_ba);
        QVERIFY(isTiberianSun(model));
        const CheckReport report = checkRules(model);
        QVERIFY(report.tiberianSun);
        QVERIFY(report.findings.empty());
        // With [Countries] it is this game's.
        QVERIFY(!isTiberianSun(ReferenceModel("[Houses]\n0=GDI\n[Countries]\n0=Americans\n"_ba)));
        QVERIFY(!isTiberianSun(ReferenceModel("[InfantryTypes]\n1=E1\n"_ba)));
    }

    // Include files: what they define counts, their findings stand on their
    // own lines, and a key they set again (as they are meant to) is a hint
    // on the earlier line that names theirs.
    void includeFilesHaveTheirOwnFindings()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        zerabel::test::writeBytes(dir.filePath(u"rulesmd.ini"_s),
                                  "[#include]\n1=part.ini\n[VehicleTypes]\n1=MTNK\n2=HTNK\n[HTNK]\nStrength=400\n"_ba);
        zerabel::test::writeBytes(dir.filePath(u"part.ini"_s),
                                  "[MTNK]\nPrimary=Gun\n[HTNK]\nStrength=500\nPrimary=Laser\n[Gun]\n"_ba);
        const auto model = ReferenceModel::fromFile(dir.filePath(u"rulesmd.ini"_s));
        QVERIFY(model);
        QCOMPARE(model->reading().engine(), Engine::Ares);
        const std::vector<Finding> findings = checkReferences(*model);
        QStringList found;
        for (const Finding& f : findings)
            found << (f.fileName.isEmpty() ? u"rulesmd.ini"_s : f.fileName) + u':' + brief(f);
        QCOMPARE(found,
                 (QStringList{u"rulesmd.ini:7 hint duplicate-key [HTNK] Strength "_s,
                              u"part.ini:5 error dangling [HTNK] Primary Laser"_s}));
        QCOMPARE(findingMessage(findings.front(), model->table(), MessageLanguage::English),
                 u"key Strength is set again on line 4 of part.ini, to 500 (the game reads that line)"_s);
    }

    // Wrong kinds are named in the message, in both languages.
    void messagesNameTheKinds()
    {
        const ReferenceModel model(
            "[BuildingTypes]\n1=GAPOWR\n[VehicleTypes]\n1=MTNK\n[GAPOWR]\nPrerequisite=MTNK\n"
            "Primary=Laser\n[MTNK]\nOwner=Atlantis\nOwner=Russians\n[General]\nBaseUnit=PCV\n[PCV]\n"
            "[Countries]\n1=Americans\n[Americans]\n"_ba);
        const std::vector<Finding> findings = checkReferences(model);
        QCOMPARE(findings.size(), std::size_t(5));
        const ReferenceTable& table = model.table();
        QCOMPARE(findingMessage(findings[0], table, MessageLanguage::Chinese),
                 u"“MTNK”是车辆，这里要的是建筑或通用前提组"_s);
        QCOMPARE(findingMessage(findings[1], table, MessageLanguage::English), u"no weapon \"Laser\" is defined"_s);
        QCOMPARE(findingMessage(findings[1], table, MessageLanguage::Chinese), u"引用的武器“Laser”不存在"_s);
        // The earlier Owner is not read: the finding names the line that is.
        QCOMPARE(findings[2].kind, FindingKind::DuplicateKey);
        QCOMPARE(findings[2].line, 9);
        QCOMPARE(findings[2].otherLine, 10);
        QCOMPARE(findingMessage(findings[2], table, MessageLanguage::Chinese),
                 u"键 Owner 在第 10 行再次设置为 Russians（游戏读取那一行）"_s);
        Finding inAnotherFile = findings[2];
        inAnotherFile.otherFileName = u"ext.ini"_s;
        QCOMPARE(findingMessage(inAnotherFile, table, MessageLanguage::Chinese),
                 u"键 Owner 在 ext.ini 第 10 行再次设置为 Russians（游戏读取那一行）"_s);
        QCOMPARE(findingMessage(inAnotherFile, table, MessageLanguage::English),
                 u"key Owner is set again on line 10 of ext.ini, to Russians (the game reads that line)"_s);
        QCOMPARE(findingMessage(findings[3], table, MessageLanguage::English), u"no country \"Russians\" is defined"_s);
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
        QCOMPARE(briefs(checkReferences(model)), QStringList{u"3 warning duplicate-key [Gun] Warhead "_s});
    }

    // The corpus's stock files: no error but the faults they really have.
    void theStockFilesGiveNoFalseError_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("Red Alert 2") << u"ra2-rules.ini"_s << QStringList{};
        // This copy of Yuri's Revenge lost three sections that its values use,
        // and three of its units' weapons name projectiles it never defines.
        QTest::newRow("Yuri's Revenge") << u"yr-rules.ini"_s
                                        << QStringList{u"no-section Africans"_s,   u"no-section Arabs"_s,
                                                       u"no-section MGTK"_s,       u"dangling InvisibleVerticle"_s,
                                                       u"dangling CannonArcing"_s, u"dangling InvisibleRad"_s};
    }
    void theStockFilesGiveNoFalseError()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, errors);
        const QString path = zerabel::test::corpusDir() + u'/' + file;
        if (!QFileInfo::exists(path))
            QSKIP("no corpus");
        const auto model = ReferenceModel::fromFile(path);
        QVERIFY(model);
        QStringList found;
        for (const Finding& f : checkReferences(*model))
            if (f.severity == Severity::Error)
                found << findingKindName(f.kind) + u' ' + f.name;
        QCOMPARE(found, errors);
    }
};

QTEST_GUILESS_MAIN(ReferenceCheckTest)
#include "tst_referencecheck.moc"
