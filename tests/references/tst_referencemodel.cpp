// The reference table and the model of what a rules file defines and names.
#include "references/referencemodel.h"
#include "references/references.h"
#include "rules/backup.h"
#include "rules/reading.h"
#include "session/rulessession.h"

#include "files.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zerabel::rules;
using namespace Qt::StringLiterals;

namespace {

// A small file with one of each: type lists, a building and a unit with
// weapons, a weapon with projectile and warhead, countries and sides, the
// generic prerequisite groups, an Ares armor list, a duplicated section.
const QByteArray Fixture = R"([General]
PrerequisitePower=GAPOWR
[Countries]
1=Americans
2=Russians ; the second
[Sides]
GDI=Americans
Nod=Russians
[Americans]
Side=GDI
[Russians]
Side=Nod
[BuildingTypes]
1=GAPOWR
2=GAPILE
[VehicleTypes]
1=MTNK
[AircraftTypes]
[ArmorTypes]
kevlar=50%
[GAPOWR]
Owner=Americans,Russians
Armor=wood
[GAPILE]
Prerequisite=power,GAPOWR ; a comment
Primary=none
[MTNK]
Primary=105mm
ElitePrimary=<none>
Armor=Kevlar
DeploysInto=gapile
[105mm]
Projectile=Cannon
Warhead=AP
[Cannon]
[AP]
[MTNK]
Secondary=105mm
Primary=Missing
)";

} // namespace

class ReferenceModelTest : public QObject {
    Q_OBJECT
private slots:
    void theShippedTableIsWhole()
    {
        QFile file(zerabel::test::sourceDataDir() + u"/references.txt"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const auto parsed = ReferenceTable::parse(file.readAll(), &error);
        QVERIFY2(parsed, qPrintable(error));
        const ReferenceTable& table = ReferenceTable::standard();
        QCOMPARE(table.keys().size(), parsed->keys().size());
        // Every key the check must know, and what it names.
        const QList<std::pair<const char16_t*, const char16_t*>> expected{
            {u"Primary", u"weapon"},
            {u"Secondary", u"weapon"},
            {u"ElitePrimary", u"weapon"},
            {u"EliteSecondary", u"weapon"},
            {u"Weapon1", u"weapon"},
            {u"Weapon18", u"weapon"},
            {u"DeathWeapon", u"weapon"},
            {u"OccupyWeapon", u"weapon"},
            {u"Projectile", u"projectile"},
            {u"Warhead", u"warhead"},
            {u"Owner", u"country"},
            {u"RequiredHouses", u"country"},
            {u"ForbiddenHouses", u"country"},
            {u"DeploysInto", u"building"},
            {u"UndeploysInto", u"vehicle"},
            {u"Spawns", u"aircraft"},
            {u"SuperWeapon", u"superweapon"},
            {u"Prerequisite", u"prerequisite"},
            {u"Armor", u"armor"},
            {u"primary", u"weapon"},
        };
        for (const auto& [key, kind] : expected) {
            const auto entries = table.entriesFor(QString::fromUtf16(key));
            QVERIFY2(!entries.empty(), qPrintable(QString::fromUtf16(key)));
            QCOMPARE(entries.front()->target, QString::fromUtf16(kind));
        }
        // Image names art, not a section; Weapon and WeaponX1 are no Weapon#.
        // (Any key of [Sides] names its countries.)
        auto named = [&](QStringView key) {
            QStringList out;
            for (const ReferenceKey* entry : table.entriesFor(key))
                out << entry->name;
            return out;
        };
        QCOMPARE(named(u"Image"), QStringList{u"*"_s});
        QCOMPARE(named(u"Weapon"), QStringList{u"*"_s});
        QCOMPARE(named(u"WeaponX1"), QStringList{u"*"_s});
        QCOMPARE(table.entriesFor(u"GDI").back()->scopes, QStringList{u"[Sides]"_s});
        QVERIFY(table.entriesFor(u"Owner").front()->isList());
        QVERIFY(!table.entriesFor(u"Primary").front()->isList());
    }

    void malformedTablesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("unknown word") << QByteArray("kinds x y list:A\n");
        QTest::newRow("unknown source") << QByteArray("kind a A a what:B\n");
        QTest::newRow("unknown target") << QByteArray("kind a A a list:B\nkey K b any one -\n");
        QTest::newRow("unknown scope") << QByteArray("kind a A a list:B\nkey K a c one -\n");
        QTest::newRow("bad form") << QByteArray("kind a A a list:B\nkey K a any many -\n");
        QTest::newRow("short key") << QByteArray("kind a A a list:B\nkey K a any\n");
    }
    void malformedTablesAreRefused()
    {
        QFETCH(QByteArray, text);
        QString error;
        QVERIFY(!ReferenceTable::parse(text, &error));
        QVERIFY(!error.isEmpty());
    }

    void theFileDefinesObjectsByKind()
    {
        const ReferenceModel model(Fixture);
        QCOMPARE(model.objects(u"building"), (QStringList{u"GAPOWR"_s, u"GAPILE"_s}));
        QCOMPARE(model.objects(u"techno"), (QStringList{u"GAPOWR"_s, u"GAPILE"_s, u"MTNK"_s}));
        QCOMPARE(model.objects(u"country"), (QStringList{u"Americans"_s, u"Russians"_s}));
        QCOMPARE(model.objects(u"side"), (QStringList{u"GDI"_s, u"Nod"_s}));
        // The sections the game reads as weapons: the later Primary of [MTNK]
        // names [Missing], which is none; Secondary names [105mm].
        QCOMPARE(model.objects(u"weapon"), (QStringList{u"105mm"_s}));
        QCOMPARE(model.objects(u"warhead"), (QStringList{u"AP"_s}));
        QVERIFY(model.objects(u"aircraft").isEmpty());
        QVERIFY(model.objects(u"armor").contains(u"kevlar"_s));
        QVERIFY(model.objects(u"prerequisite").contains(u"POWER"_s));

        // Names match with their capitals; the game's own names in any.
        QVERIFY(model.defines(u"building", u"GAPILE"));
        QVERIFY(!model.defines(u"building", u"gapile"));
        QVERIFY(model.defines(u"techno", u"MTNK"));
        QVERIFY(!model.defines(u"building", u"MTNK"));
        QVERIFY(model.defines(u"weapon", u"Cannon")); // any section may be a weapon
        QVERIFY(!model.defines(u"weapon", u"Missing"));
        QVERIFY(model.defines(u"armor", u"STEEL"));
        QVERIFY(model.defines(u"prerequisite", u"Power"));
        QCOMPARE(model.kindsOf(u"MTNK"), QStringList{u"vehicle"_s});
        QVERIFY(model.kindsOf(u"mtnk").isEmpty());

        const auto def = model.definition(u"GAPILE");
        QVERIFY(def);
        QCOMPARE(def->kind, u"building"_s);
        QCOMPARE(def->section, u"GAPILE"_s);
        QCOMPARE(def->key, QString());
        QCOMPARE(def->line, 24);
        QVERIFY(!model.definition(u"gapile"));
        const auto other = model.definitionIgnoringCase(u"gapile");
        QVERIFY(other);
        QCOMPARE(other->section, u"GAPILE"_s);
        QVERIFY(!model.definitionIgnoringCase(u"GAPILE")); // found as written
        const auto kevlar = model.definition(u"kevlar", u"armor");
        QVERIFY(kevlar);
        QCOMPARE(kevlar->section, u"ArmorTypes"_s);
        QCOMPARE(kevlar->key, u"kevlar"_s);
        QCOMPARE(kevlar->line, 20);
        QCOMPARE(model.otherCapitals(model.table().expandedMask(model.table().kindIndexOf(u"armor")), u"Kevlar"),
                 u"kevlar"_s);
        const auto power = model.definition(u"POWER", u"prerequisite");
        QVERIFY(power);
        QCOMPARE(power->line, 0);
        QVERIFY(!model.definition(u"Missing"));
    }

    void valuesNameObjectsAsTheGameReadsThem()
    {
        const ReferenceModel model(Fixture);
        const ReferenceKey* prerequisite = model.referenceKey(u"GAPILE", u"Prerequisite");
        QVERIFY(prerequisite);
        QCOMPARE(prerequisite->target, u"prerequisite"_s);
        QCOMPARE(model.entry(u"GAPILE", u"Prerequisite")->value, u"power,GAPOWR"_s);
        QCOMPARE(ReferenceModel::namesIn(*prerequisite, u" power , GAPOWR ,, "),
                 (QStringList{u"power"_s, u"GAPOWR"_s}));
        // Where a key names nothing: outside its sections, and Image anywhere.
        QVERIFY(!model.referenceKey(u"General", u"Primary"));
        QVERIFY(!model.referenceKey(u"MTNK", u"Image"));
        QVERIFY(model.referenceKey(u"Americans", u"Side"));
        QVERIFY(!model.referenceKey(u"GAPOWR", u"Side"));
        // Projectile names a projectile in a weapon only, and [105mm] is one.
        QVERIFY(model.referenceKey(u"105mm", u"Projectile"));
        QVERIFY(!model.referenceKey(u"Cannon", u"Projectile"));

        // The second block of [MTNK] adds Secondary and sets Primary again:
        // the game reads its later line.
        const auto primary = model.entry(u"MTNK", u"Primary");
        QCOMPARE(primary->value, u"Missing"_s);
        QCOMPARE(primary->number, 39);
        QCOMPARE(model.entry(u"MTNK", u"Secondary")->number, 38);
        QVERIFY(!model.entry(u"mtnk", u"Primary"));
    }

    void whoNamesAnObject()
    {
        const ReferenceModel model(Fixture);
        auto where = [&](QStringView name) {
            QStringList out;
            for (const ReferenceModel::Reference& ref : model.usages(name))
                out << u"%1 %2=%3"_s.arg(model.line(ref.line).number).arg(model.line(ref.line).key, ref.name);
            return out;
        };
        // Line 28 (Primary=105mm) is set again on line 39: the game does not read it.
        QCOMPARE(where(u"105mm"), QStringList{u"38 Secondary=105mm"_s});
        // Owner, and the countries of a side in [Sides].
        QCOMPARE(where(u"Americans"), (QStringList{u"7 GDI=Americans"_s, u"22 Owner=Americans"_s}));
        QCOMPARE(where(u"GAPOWR"), (QStringList{u"2 PrerequisitePower=GAPOWR"_s, u"25 Prerequisite=GAPOWR"_s}));
        QVERIFY(where(u"gapowr").isEmpty());
        QVERIFY(model.usages(u"none").empty());
    }

    // The game reads the include files, the inherited keys and the "+="
    // entries: their objects are defined and their values are references,
    // each of the section that reads it, at the line where it stands.
    void includesAndInheritanceCount_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QStringList>("references"); // "section: file:line key=name"
        QTest::addColumn<QStringList>("vehicles");
        QTest::newRow("Ares include") << int(Engine::Ares) << "[#include]\n1=part.ini\n[VehicleTypes]\n1=MTNK\n"_ba
                                      << "[MTNK]\nPrimary=Gun\n[Gun]\nProjectile=Shell\n"_ba
                                      << QStringList{u"MTNK: 1:2 Primary=Gun"_s, u"Gun: 1:4 Projectile=Shell"_s}
                                      << QStringList{u"MTNK"_s};
        QTest::newRow("Ares parent") << int(Engine::Ares)
                                     << "[VehicleTypes]\n1=MTNK\n2=HTNK\n[Base]\nPrimary=Gun\n"
                                        "[MTNK]:[Base]\n[HTNK]:[Base]\nPrimary=Big\n"_ba
                                     << QByteArray()
                                     << QStringList{u"MTNK: 0:5 Primary=Gun"_s, u"HTNK: 0:8 Primary=Big"_s}
                                     << QStringList{u"MTNK"_s, u"HTNK"_s};
        QTest::newRow("Ares appended") << int(Engine::Ares) << "[VehicleTypes]\n1=MTNK\n+=HTNK\n+=MTNK2\n"_ba
                                       << QByteArray() << QStringList{}
                                       << QStringList{u"MTNK"_s, u"HTNK"_s, u"MTNK2"_s};
        QTest::newRow("Phobos inherits")
            << int(Engine::Phobos)
            << "[$Include]\n0=part.ini\n[VehicleTypes]\n1=MTNK\n[MTNK]\n$Inherits=Base\nSecondary=\n"_ba
            << "[Base]\nPrimary=Gun\nSecondary=Gun2\n"_ba
            // Its own (empty) Secondary first, then what only the parent has.
            << QStringList{u"MTNK: 1:3 Secondary=Gun2"_s, u"MTNK: 1:2 Primary=Gun"_s} << QStringList{u"MTNK"_s};
        // The plain game reads no include file; "+" is a key like any other.
        QTest::newRow("plain game") << int(Engine::Game)
                                    << "[#include]\n1=part.ini\n[VehicleTypes]\n1=MTNK\n+=HTNK\n"_ba
                                    << "[MTNK]\nPrimary=Gun\n"_ba << QStringList{} << QStringList{u"MTNK"_s, u"HTNK"_s};
    }
    void includesAndInheritanceCount()
    {
        QFETCH(int, engine);
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, part);
        QFETCH(QStringList, references);
        QFETCH(QStringList, vehicles);
        const IncludeSource source = [part](const QString& path) -> std::optional<QByteArray> {
            if (path.endsWith(u"/part.ini"))
                return part;
            return std::nullopt;
        };
        const auto reading = std::make_shared<const RulesReading>(
            RulesReading::read(u"/mod/rulesmd.ini"_s, main, Engine(engine), source));
        const ReferenceModel model(reading);
        QStringList found;
        for (const ReferenceModel::Reference& ref : model.references()) {
            const ReferenceModel::Line& line = model.line(ref.line);
            found << u"%1: %2:%3 %4=%5"_s.arg(model.sectionName(ref.section))
                         .arg(line.file)
                         .arg(line.number)
                         .arg(line.key, ref.name);
        }
        QCOMPARE(found, references);
        QCOMPARE(model.objects(u"vehicle"), vehicles);
    }

    // The open file's session makes the model of the files on disk as the
    // game reads them, and makes it again when an include file changes.
    void theSessionReadsTheIncludeFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString main = dir.filePath(u"rulesmd.ini"_s);
        zerabel::test::writeBytes(main, "[#include]\n1=part.ini\n[VehicleTypes]\n1=MTNK\n"_ba);
        zerabel::test::writeBytes(dir.filePath(u"part.ini"_s), "[MTNK]\nPrimary=Gun\n"_ba);
        Backups backups;
        zerabel::session::RulesSession session(main, backups);
        const auto before = session.references();
        QVERIFY(before);
        QCOMPARE(before->reading().engine(), Engine::Ares);
        QVERIFY(before->definition(u"MTNK", u"vehicle"));
        QCOMPARE(before->usages(u"Gun").size(), std::size_t(1));
        QCOMPARE(before->sharedReading(), session.reading());
        QCOMPARE(session.references(), before); // kept while nothing changed
        zerabel::test::writeBytes(dir.filePath(u"part.ini"_s), "[MTNK]\nPrimary=Cannon\nStrength=100\n"_ba);
        const auto after = session.references();
        QVERIFY(after != before);
        QCOMPARE(after->usages(u"Cannon").size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(ReferenceModelTest)
#include "tst_referencemodel.moc"
