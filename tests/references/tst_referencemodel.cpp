// The reference table and the model of what a rules file defines and names.
#include "references/referencemodel.h"
#include "references/references.h"

#include "files.h"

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
        QVERIFY(table.entriesFor(u"Image").empty());
        QVERIFY(table.entriesFor(u"Weapon").empty());
        QVERIFY(table.entriesFor(u"WeaponX1").empty());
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
        QCOMPARE(model.objects(u"weapon"), (QStringList{u"105mm"_s}));
        QCOMPARE(model.objects(u"warhead"), (QStringList{u"AP"_s}));
        QVERIFY(model.objects(u"aircraft").isEmpty());
        QVERIFY(model.objects(u"armor").contains(u"kevlar"_s));
        QVERIFY(model.objects(u"prerequisite").contains(u"POWER"_s));

        QVERIFY(model.defines(u"building", u"gapile"));
        QVERIFY(model.defines(u"techno", u"mtnk"));
        QVERIFY(!model.defines(u"building", u"MTNK"));
        QVERIFY(model.defines(u"weapon", u"Cannon")); // any section may be a weapon
        QVERIFY(!model.defines(u"weapon", u"Missing"));
        QVERIFY(model.defines(u"armor", u"STEEL"));
        QVERIFY(model.defines(u"prerequisite", u"Power"));
        QCOMPARE(model.kindsOf(u"mtnk"), QStringList{u"vehicle"_s});

        const auto def = model.definition(u"gapile");
        QVERIFY(def);
        QCOMPARE(def->kind, u"building"_s);
        QCOMPARE(def->section, u"GAPILE"_s);
        QCOMPARE(def->line, 24);
        const auto kevlar = model.definition(u"KEVLAR", u"armor");
        QVERIFY(kevlar);
        QCOMPARE(kevlar->section, u"ArmorTypes"_s);
        QCOMPARE(kevlar->line, 20);
        const auto power = model.definition(u"POWER", u"prerequisite");
        QVERIFY(power);
        QCOMPARE(power->line, 0);
        QVERIFY(!model.definition(u"Missing"));
    }

    void valuesNameObjectsAsTheGameReadsThem()
    {
        const ReferenceModel model(Fixture);
        const ReferenceKey* prerequisite = model.referenceKey(u"gapile", u"Prerequisite");
        QVERIFY(prerequisite);
        QCOMPARE(prerequisite->target, u"prerequisite"_s);
        QCOMPARE(model.entry(u"GAPILE", u"prerequisite")->value, u"power,GAPOWR"_s);
        QCOMPARE(ReferenceModel::namesIn(*prerequisite, u" power , GAPOWR ,, "),
                 (QStringList{u"power"_s, u"GAPOWR"_s}));
        // Where a key names nothing: outside its sections, and Image anywhere.
        QVERIFY(!model.referenceKey(u"General", u"Primary"));
        QVERIFY(!model.referenceKey(u"MTNK", u"Image"));
        QVERIFY(model.referenceKey(u"Americans", u"Side"));
        QVERIFY(!model.referenceKey(u"GAPOWR", u"Side"));

        // The second block of [MTNK] adds Secondary (read) and Primary (not read).
        const ReferenceModel::Entry* primary = model.entry(u"mtnk", u"PRIMARY");
        QCOMPARE(primary->value, u"105mm"_s);
        QCOMPARE(model.entry(u"MTNK", u"Secondary")->line, 38);
        const int mtnk = model.findSection(u"MTNK");
        QCOMPARE(model.sections()[std::size_t(mtnk)].blocks, std::vector<int>{37});
        const auto& late = model.entries()[std::size_t(model.sections()[std::size_t(mtnk)].entries.back())];
        QCOMPARE(late.key, u"Primary"_s);
        QCOMPARE(late.firstLine, 28);
    }

    void whoNamesAnObject()
    {
        const ReferenceModel model(Fixture);
        QStringList where;
        for (const ReferenceModel::Reference& ref : model.usages(u"105MM")) {
            const auto& entry = model.entries()[std::size_t(ref.entry)];
            where << u"%1 %2=%3"_s.arg(entry.line).arg(entry.key, ref.name);
        }
        QCOMPARE(where, (QStringList{u"28 Primary=105mm"_s, u"38 Secondary=105mm"_s}));
        QCOMPARE(model.usages(u"Americans").size(), std::size_t(1)); // Owner; [Sides] keys' values are no references
        QCOMPARE(model.usages(u"gapowr").size(), std::size_t(2));
        QVERIFY(model.usages(u"none").empty());
    }
};

QTEST_GUILESS_MAIN(ReferenceModelTest)
#include "tst_referencemodel.moc"
