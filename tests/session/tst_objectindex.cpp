// The index of every object: the kind of each section of the stock templates
// and of small mods that use the engines' inheritance and include files.

#include "session/objectindex.h"

#include "rules/reading.h"
#include "files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace zerabel;
using namespace zerabel::session;
using namespace Qt::StringLiterals;
using rules::ObjectKind;

Q_DECLARE_METATYPE(zerabel::rules::ObjectKind)
Q_DECLARE_METATYPE(zerabel::session::KindOrigin)

namespace {

std::shared_ptr<const rules::RulesReading> templateReading(const QString& name)
{
    return std::make_shared<const rules::RulesReading>(test::readingOf(QDir(test::sourceDataDir()).filePath(name)));
}

std::shared_ptr<const rules::RulesReading> shared(rules::RulesReading reading)
{
    return std::make_shared<const rules::RulesReading>(std::move(reading));
}

// The object of exactly that id (a side and a country may share one: the
// kind tells them apart), or nullptr.
const IndexedObject* objectOf(const ObjectIndex& index, const QString& id, ObjectKind kind)
{
    for (int i = index.begin(kind); i < index.end(kind); ++i)
        if (index.object(i).id == id)
            return &index.object(i);
    return nullptr;
}

} // namespace

class TestObjectIndex : public QObject {
    Q_OBJECT
private slots:
    void stockTemplates_data();
    void stockTemplates();
    void everySectionOnce();
    void kindsOfAMod();
    void includedAndInherited();
    void namesAndFind();
};

void TestObjectIndex::stockTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("id");
    QTest::addColumn<ObjectKind>("kind");
    QTest::addColumn<KindOrigin>("origin");

    const auto yr = u"sys2.dat"_s;
    const auto ra2 = u"sys1.dat"_s;
    QTest::newRow("yr infantry") << yr << u"E1"_s << ObjectKind::Infantry << KindOrigin::List;
    QTest::newRow("yr building") << yr << u"GAPOWR"_s << ObjectKind::Building << KindOrigin::List;
    QTest::newRow("yr vehicle") << yr << u"HTNK"_s << ObjectKind::Vehicle << KindOrigin::List;
    QTest::newRow("yr aircraft") << yr << u"ORCA"_s << ObjectKind::Aircraft << KindOrigin::List;
    QTest::newRow("yr weapon") << yr << u"120mm"_s << ObjectKind::Weapon << KindOrigin::Reference;
    QTest::newRow("yr projectile") << yr << u"Cannon"_s << ObjectKind::Projectile << KindOrigin::Reference;
    QTest::newRow("yr warhead") << yr << u"AP"_s << ObjectKind::Warhead << KindOrigin::List;
    // Two sections whose names differ in their capitals only.
    QTest::newRow("yr VIRUS") << yr << u"VIRUS"_s << ObjectKind::Infantry << KindOrigin::List;
    QTest::newRow("yr Virus") << yr << u"Virus"_s << ObjectKind::Warhead << KindOrigin::List;
    QTest::newRow("yr superweapon") << yr << u"NukeSpecial"_s << ObjectKind::SuperWeapon << KindOrigin::List;
    QTest::newRow("yr animation") << yr << u"KTSTLEXP"_s << ObjectKind::Animation << KindOrigin::List;
    QTest::newRow("yr particle system") << yr << u"GasCloudSys"_s << ObjectKind::ParticleSystem << KindOrigin::List;
    QTest::newRow("yr particle") << yr << u"GasCloud1"_s << ObjectKind::Particle << KindOrigin::List;
    QTest::newRow("yr voxel animation") << yr << u"PIECE"_s << ObjectKind::VoxelAnimation << KindOrigin::List;
    QTest::newRow("yr country") << yr << u"Americans"_s << ObjectKind::Country << KindOrigin::List;
    // GDI is a country and a side: the country is its section, the side its line of [Sides].
    QTest::newRow("yr country GDI") << yr << u"GDI"_s << ObjectKind::Country << KindOrigin::List;
    QTest::newRow("yr side GDI") << yr << u"GDI"_s << ObjectKind::Side << KindOrigin::List;
    QTest::newRow("yr side") << yr << u"ThirdSide"_s << ObjectKind::Side << KindOrigin::List;
    QTest::newRow("yr General") << yr << u"General"_s << ObjectKind::Global << KindOrigin::Global;
    QTest::newRow("yr CombatDamage") << yr << u"CombatDamage"_s << ObjectKind::Global << KindOrigin::Global;
    QTest::newRow("yr a type list") << yr << u"BuildingTypes"_s << ObjectKind::Global << KindOrigin::Global;
    QTest::newRow("yr a mission") << yr << u"Area Guard"_s << ObjectKind::Global << KindOrigin::Global;
    // A weapon nothing names is known by its keys.
    QTest::newRow("yr weapon by keys") << yr << u"Minigun"_s << ObjectKind::Weapon << KindOrigin::Keys;
    QTest::newRow("yr terrain") << yr << u"TREE01"_s << ObjectKind::Other << KindOrigin::None;
    // Tiberium= is a warhead's key too; one key does not make an ore overlay a warhead.
    QTest::newRow("yr overlay") << yr << u"TIB01"_s << ObjectKind::Other << KindOrigin::None;

    QTest::newRow("ra2 infantry") << ra2 << u"E1"_s << ObjectKind::Infantry << KindOrigin::List;
    QTest::newRow("ra2 weapon") << ra2 << u"120mm"_s << ObjectKind::Weapon << KindOrigin::Reference;
    QTest::newRow("ra2 projectile") << ra2 << u"Cannon"_s << ObjectKind::Projectile << KindOrigin::Reference;
    QTest::newRow("ra2 warhead") << ra2 << u"AP"_s << ObjectKind::Warhead << KindOrigin::List;
    QTest::newRow("ra2 country") << ra2 << u"Africans"_s << ObjectKind::Country << KindOrigin::List;
    QTest::newRow("ra2 superweapon") << ra2 << u"MultiSpecial"_s << ObjectKind::SuperWeapon << KindOrigin::List;
    QTest::newRow("ra2 side") << ra2 << u"Civilian"_s << ObjectKind::Side << KindOrigin::List;
    QTest::newRow("ra2 General") << ra2 << u"General"_s << ObjectKind::Global << KindOrigin::Global;
    QTest::newRow("ra2 weapon by keys") << ra2 << u"Grenade"_s << ObjectKind::Weapon << KindOrigin::Keys;
}

void TestObjectIndex::stockTemplates()
{
    QFETCH(QString, file);
    QFETCH(QString, id);
    QFETCH(ObjectKind, kind);
    QFETCH(KindOrigin, origin);
    static std::map<QString, std::pair<std::shared_ptr<const rules::RulesReading>, ObjectIndex>> made;
    if (!made.count(file)) {
        auto reading = templateReading(file);
        ObjectIndex index = ObjectIndex::make(reading);
        made.emplace(file, std::make_pair(std::move(reading), std::move(index)));
    }
    const rules::RulesReading& reading = *made.at(file).first;
    const ObjectIndex& index = made.at(file).second;
    const IndexedObject* object = objectOf(index, id, kind);
    if (!object) {
        const int found = index.find(reading, id);
        QFAIL(qPrintable(u"%1 is %2, not %3"_s.arg(
            id, found < 0 ? u"not there"_s : rules::objectKindCaption(index.object(found).kind),
            rules::objectKindCaption(kind))));
    }
    QCOMPARE(object->origin, origin);
    QVERIFY(object->line > 0);
}

void TestObjectIndex::everySectionOnce()
{
    // Every section is one object, at its header; the sides add their lines of [Sides].
    for (const QString& file : {u"sys1.dat"_s, u"sys2.dat"_s}) {
        const auto read = templateReading(file);
        const rules::RulesReading& reading = *read;
        const ObjectIndex index = ObjectIndex::make(read);
        std::vector<int> seen(reading.sections().size(), 0);
        int withoutSection = 0;
        for (ObjectKind kind : {ObjectKind::Building, ObjectKind::Weapon, ObjectKind::Side, ObjectKind::Other})
            QVERIFY2(index.count(kind) > 0, qPrintable(rules::objectKindCaption(kind)));
        for (const IndexedObject& object : index.objects()) {
            if (object.section < 0) {
                QCOMPARE(object.kind, ObjectKind::Side);
                ++withoutSection;
                continue;
            }
            ++seen[std::size_t(object.section)];
            const auto& header = reading.section(object.section).headers.front();
            QCOMPARE(object.line, header.number);
            QCOMPARE(index.kindOfSection(object.section), object.kind);
        }
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
        QCOMPARE(index.size(), int(reading.sections().size()) + withoutSection);
        // Grouped kind by kind, in the table's order.
        for (int i = 1; i < index.size(); ++i)
            QVERIFY(int(index.object(i - 1).kind) <= int(index.object(i).kind));
    }
}

void TestObjectIndex::kindsOfAMod()
{
    // clang-format off
    const QByteArray mod =
        "[BuildingTypes]\r\n0=TWICE\r\n1=GUN\r\n"
        "[VehicleTypes]\r\n0=TWICE\r\n1=TANK\r\n"
        "[Warheads]\r\n0=WH\r\n"
        "[Sides]\r\nRebels=Rebelland\r\n"
        "[Countries]\r\n0=Rebelland\r\n"
        "[Rebelland]\r\nSide=Rebels\r\n"
        "[Rebels]\r\nCrew=E1\r\n"
        "[TWICE]\r\nStrength=1\r\n"
        "[GUN]\r\nPrimary=CANNON\r\n"
        "[TANK]\r\nPrimary=GUN\r\nSecondary=Gun2\r\nElitePrimary=none\r\n"
        "[Gun2]\r\nProjectile=Shell\r\nWarhead=WH\r\n"
        "[gun2]\r\nDamage=1\r\n"
        "[Shell]\r\nArcing=yes\r\n"
        "[CANNON]\r\nProjectile=Shell\r\nWarhead=HE\r\n"
        "[HE]\r\nVerses=100%\r\n"
        "[WH]\r\nVerses=50%\r\n"
        "[Loose]\r\nPrimary=Unnamed\r\n"
        "[Unnamed]\r\nDamage=5\r\n"
        "[General]\r\nName=x\r\n"_ba;
    // clang-format on
    const auto read = shared(rules::RulesReading::ofBytes(mod));
    const rules::RulesReading& reading = *read;
    const ObjectIndex index = ObjectIndex::make(read);
    struct Case {
        const char16_t* id;
        ObjectKind kind;
        KindOrigin origin;
    };
    // clang-format off
    const Case cases[] = {
        {u"TWICE", ObjectKind::Building, KindOrigin::List},      // two lists: the first kind
        {u"GUN", ObjectKind::Building, KindOrigin::List},        // a Primary= names it, but a list registers it
        {u"TANK", ObjectKind::Vehicle, KindOrigin::List},
        {u"Gun2", ObjectKind::Weapon, KindOrigin::Reference},
        {u"gun2", ObjectKind::Other, KindOrigin::None},          // names match exactly
        {u"Shell", ObjectKind::Projectile, KindOrigin::Reference},
        {u"CANNON", ObjectKind::Weapon, KindOrigin::Reference},  // named by a building's Primary=
        {u"WH", ObjectKind::Warhead, KindOrigin::List},
        {u"HE", ObjectKind::Warhead, KindOrigin::Reference},
        {u"Rebelland", ObjectKind::Country, KindOrigin::List},
        {u"Rebels", ObjectKind::Side, KindOrigin::List},         // a side with a section of its own
        {u"Loose", ObjectKind::Other, KindOrigin::None},         // no techno: its Primary= names nothing
        {u"Unnamed", ObjectKind::Other, KindOrigin::None},
        {u"General", ObjectKind::Global, KindOrigin::Global},
    };
    // clang-format on
    for (const Case& c : cases) {
        const int found = index.find(reading, QString::fromUtf16(c.id));
        QVERIFY2(found >= 0, qPrintable(QString::fromUtf16(c.id)));
        QCOMPARE(index.object(found).id, QString::fromUtf16(c.id));
        QCOMPARE(index.object(found).kind, c.kind);
        QCOMPARE(index.object(found).origin, c.origin);
    }
    QCOMPARE(index.count(ObjectKind::Side), 1);
    QVERIFY(index.object(index.find(reading, u"GUN")).listed());
    QVERIFY(!index.object(index.find(reading, u"Gun2")).listed());
}

void TestObjectIndex::includedAndInherited()
{
    QTemporaryDir dir;
    const QString main = dir.filePath(u"rulesmd.ini"_s);
    // Ares: an include file, a child section copying its parent's keys, and
    // a parent no list registers whose Primary= only the child reads.
    test::writeBytes(main,
                     "[#include]\r\n1=units.ini\r\n"
                     "[VehicleTypes]\r\n0=CHILD\r\n"
                     "[BASE]\r\nPrimary=Laser\r\nStrength=100\r\n"
                     "[CHILD]:[BASE]\r\nCost=5\r\n"_ba);
    test::writeBytes(dir.filePath(u"units.ini"_s),
                     "; units\r\n"
                     "[VehicleTypes]\r\n+=FROMINCLUDE\r\n"
                     "\r\n[FROMINCLUDE]\r\nPrimary=Cannon2\r\n"
                     "[Laser]\r\nDamage=1\r\n"
                     "[Cannon2]\r\nDamage=2\r\n"_ba);
    const auto read = shared(test::readingOf(main, rules::Engine::Ares));
    const rules::RulesReading& reading = *read;
    const ObjectIndex index = ObjectIndex::make(read);
    const IndexedObject* included = objectOf(index, u"FROMINCLUDE"_s, ObjectKind::Vehicle);
    QVERIFY(included);
    QCOMPARE(reading.files()[std::size_t(included->file)].named, u"units.ini"_s);
    QCOMPARE(included->line, 5);
    QVERIFY(objectOf(index, u"Cannon2"_s, ObjectKind::Weapon));
    QVERIFY(objectOf(index, u"Laser"_s, ObjectKind::Weapon));
    QVERIFY(objectOf(index, u"BASE"_s, ObjectKind::Other));

    // Phobos: $Inherits, the parent's Primary= read by the child.
    test::writeBytes(main,
                     "[VehicleTypes]\r\n0=KID\r\n"
                     "[PARENT]\r\nPrimary=Beam\r\n"
                     "[KID]\r\n$Inherits=PARENT\r\n"
                     "[Beam]\r\nDamage=1\r\n"_ba);
    QVERIFY(objectOf(ObjectIndex::make(shared(test::readingOf(main, rules::Engine::Phobos))), u"Beam"_s,
                     ObjectKind::Weapon));
}

void TestObjectIndex::namesAndFind()
{
    const QByteArray mod = "[BuildingTypes]\r\n0=GAPOWR\r\n1=MYBLD\r\n2=NONAME\r\n"
                           "[GAPOWR]\r\nUIName=NOSTR:电厂\r\n"
                           "[MYBLD]\r\nName=My Building\r\n"
                           "[NONAME]\r\nStrength=1\r\n"
                           "[Warheads]\r\n0=AP\r\n[AP]\r\nVerses=1\r\n"_ba;
    const auto read = shared(rules::RulesReading::ofBytes(mod));
    const rules::RulesReading& reading = *read;
    const ObjectIndex index =
        ObjectIndex::make(read, nullptr, {{u"MYBLD"_s, u"我的建筑"_s}, {u"GAPOWR"_s, u"盟军发电厂"_s}});
    // The name the player sees: UIName first, then our catalogue, then Name=.
    QCOMPARE(index.object(index.find(reading, u"GAPOWR")).name, u"电厂"_s);
    QCOMPARE(index.object(index.find(reading, u"MYBLD")).name, u"我的建筑"_s);
    QCOMPARE(index.object(index.find(reading, u"NONAME")).name, QString());
    QCOMPARE(ObjectIndex::make(read).object(index.find(reading, u"MYBLD")).name, u"My Building"_s);
    // Found in other capitals when no id is spelt so.
    QCOMPARE(index.object(index.find(reading, u"gapowr")).id, u"GAPOWR"_s);
    QCOMPARE(index.find(reading, u"NOSUCH"), -1);
    QCOMPARE(index.count(ObjectKind::Building), 3);
    QCOMPARE(index.begin(ObjectKind::Building), 0);
    QCOMPARE(index.object(index.begin(ObjectKind::Warhead)).id, u"AP"_s);
}

QTEST_GUILESS_MAIN(TestObjectIndex)
#include "tst_objectindex.moc"
