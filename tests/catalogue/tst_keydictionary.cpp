// The key dictionary: its format (several meanings of a key, the engines that
// read it, the places of game-wide keys, patterns) and its look-ups; the
// shipped allkeys.dat covers every key of every section of the stock files,
// with the editors' own captions where they show the key, and kinds the
// stock values fit; and the kinds' checks accept and refuse as the game reads
// numbers.
#include "catalogue/keydictionary.h"
#include "files.h"
#include "references/referencemodel.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zerabel::catalogue;
using zerabel::rules::Engine;
using zerabel::rules::ObjectKind;

class TestKeyDictionary : public QObject {
    Q_OBJECT
private slots:
    void parsesItsFormat();
    void findsTheEntryOfTheKindAndPlace_data();
    void findsTheEntryOfTheKindAndPlace();
    void patternsMatchWhatTheyShould_data();
    void patternsMatchWhatTheyShould();
    void offersTheKeysOfAKindAndEngine();
    void everyStockKeyHasAnEntry_data();
    void everyStockKeyHasAnEntry();
    void editorsKeysKeepTheirCaptions();
    void valueChecks_data();
    void valueChecks();
};

namespace {

KeyDictionary shipped()
{
    return KeyDictionary::load(zerabel::test::sourceDataDir() + u"/allkeys.dat"_s);
}

// Several entries of one key, extensions' keys, places and patterns.
const QString Sample = u"# comment\r\n"
                       "\r\n"
                       "Cost\tint\tBIV\t生产成本\t要花的钱\t建筑成本\r\n"
                       "Odd\tnokind\tW\t怪\t未知的类型按文字\r\n"
                       "cost\tdecimal\tG\t造价倍数\t难度的造价倍数\t\t\tEasy,Normal\r\n"
                       "Name\ttext\tG\t规则名称\t文件的名称\t\t\tGeneral\r\n"
                       "Name\ttext\tBIVAC\t内部名称\t说明名称\r\n"
                       "Strength\tint\tO\t生命\t地形的生命\t\t\tTerrainTypes,OverlayTypes\r\n"
                       "Strength\tint\tO\t护盾生命\t护盾的生命\t\tPhobos\tShieldTypes\r\n"
                       "Bounty\tyesno\tBIVA\t赏金\t击杀得钱\t\tAres\r\n"
                       "Convert#.From\treflist\tH\t转换来源\t第几组转换的对象\t\tPhobos\r\n"
                       "Insignia.*\ttext\tBIVA\t军衔图标\t各级军衔的图标\t\tAres,Phobos\r\n"
                       "Insignia.Weapon#.*\ttext\tBIVA\t武器军衔图标\t某武器的军衔图标\t\tPhobos\r\n"
                       "Short\tint\n"_s;

} // namespace

void TestKeyDictionary::parsesItsFormat()
{
    const KeyDictionary d = KeyDictionary::parse(Sample);
    QCOMPARE(d.entries().size(), 11);
    const KeyInfo* cost = d.find(u" COST "_s);
    QVERIFY(cost);
    QCOMPARE(cost->kind, ValueKind::Integer);
    QCOMPARE(cost->objects,
             objectBit(ObjectKind::Building) | objectBit(ObjectKind::Infantry) | objectBit(ObjectKind::Vehicle));
    QCOMPARE(cost->captionFor(ObjectKind::Vehicle), u"生产成本"_s);
    QCOMPARE(cost->captionFor(ObjectKind::Building), u"建筑成本"_s);
    QCOMPARE(cost->captionFor(std::nullopt), u"生产成本"_s);
    QCOMPARE(cost->hint, u"要花的钱"_s);
    QCOMPARE(cost->engines, 0u);
    QVERIFY(cost->places.isEmpty());
    QCOMPARE(d.find(u"Odd"_s)->kind, ValueKind::Text);
    // The later fields: engines and places.
    const KeyInfo& easyCost = d.entries()[2];
    QCOMPARE(easyCost.objects, objectBit(ObjectKind::Global));
    QCOMPARE(easyCost.places, QStringList({u"Easy"_s, u"Normal"_s}));
    QVERIFY(easyCost.buildingCaption.isEmpty());
    const KeyInfo* bounty = d.find(u"bounty"_s);
    QCOMPARE(bounty->engines, engineBit(Engine::Ares));
    QCOMPARE(bounty->engineTag(), u"Ares"_s);
    QVERIFY(bounty->readBy(Engine::Ares) && !bounty->readBy(Engine::Phobos) && !bounty->readBy(Engine::Game));
    QVERIFY(cost->readBy(Engine::Game) && cost->readBy(Engine::Phobos));
    QCOMPARE(d.find(u"Insignia.Rookie"_s)->engineTag(), u"Ares/Phobos"_s);
    QVERIFY(d.find(u"Insignia.Rookie"_s)->isPattern() && !bounty->isPattern());
    // What the game-wide and other objects' entries name.
    QVERIFY(d.isGlobalSection(u"general"_s) && d.isGlobalSection(u"Easy"_s) && !d.isGlobalSection(u"E1"_s));
    QCOMPARE(d.otherObjectLists(), QStringList({u"TerrainTypes"_s, u"OverlayTypes"_s, u"ShieldTypes"_s}));
    QVERIFY(KeyDictionary::load(u"/nonexistent/allkeys.dat"_s).isEmpty());
}

void TestKeyDictionary::findsTheEntryOfTheKindAndPlace_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("kind"); // -1: no kind
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("caption"); // "": no entry
    const auto row = [](const char* name, const char16_t* key, int kind, const char16_t* place,
                        const char16_t* caption) {
        QTest::newRow(name) << QString::fromUtf16(key) << kind << QString::fromUtf16(place)
                            << QString::fromUtf16(caption);
    };
    const int global = int(ObjectKind::Global), other = int(ObjectKind::Other);
    row("object's entry", u"Cost", int(ObjectKind::Vehicle), u"", u"生产成本");
    row("game-wide entry", u"COST", global, u"Easy", u"造价倍数");
    row("game-wide, other section", u"Cost", global, u"General", u"造价倍数");
    row("no kind: the first", u"Cost", -1, u"", u"生产成本");
    row("kind without entry: the first", u"Cost", int(ObjectKind::Weapon), u"", u"生产成本");
    row("name of the file", u"Name", global, u"General", u"规则名称");
    row("name of a country", u"Name", int(ObjectKind::Country), u"", u"内部名称");
    row("terrain's strength", u"Strength", other, u"TerrainTypes", u"生命");
    row("shield's strength", u"Strength", other, u"shieldtypes", u"护盾生命");
    row("other, list unknown", u"Strength", other, u"", u"生命");
    row("pattern", u"Convert12.From", int(ObjectKind::Warhead), u"", u"转换来源");
    row("pattern, no kind", u"convert1.from", -1, u"", u"转换来源");
    row("narrower pattern first", u"Insignia.Weapon2.Elite", int(ObjectKind::Vehicle), u"", u"武器军衔图标");
    row("wider pattern", u"Insignia.Elite", int(ObjectKind::Vehicle), u"", u"军衔图标");
    row("unknown", u"ModKey", int(ObjectKind::Vehicle), u"", u"");
    row("pattern needs digits", u"Convert.From", int(ObjectKind::Warhead), u"", u"");
}

void TestKeyDictionary::findsTheEntryOfTheKindAndPlace()
{
    QFETCH(QString, key);
    QFETCH(int, kind);
    QFETCH(QString, place);
    QFETCH(QString, caption);
    const KeyDictionary d = KeyDictionary::parse(Sample);
    const KeyInfo* info = d.find(key, kind < 0 ? std::nullopt : std::optional(ObjectKind(kind)), place);
    QCOMPARE(info ? info->caption : QString(), caption);
    if (kind < 0)
        QCOMPARE(d.find(key), info);
}

void TestKeyDictionary::patternsMatchWhatTheyShould_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("matches");
    const auto row = [](const char* name, const char16_t* pattern, const char16_t* key, bool matches) {
        QTest::newRow(name) << QString::fromUtf16(pattern) << QString::fromUtf16(key) << matches;
    };
    row("digits", u"convert#.from", u"convert1.from", true);
    row("several digits", u"convert#.from", u"convert123.from", true);
    row("no digits", u"convert#.from", u"convert.from", false);
    row("letters for digits", u"convert#.from", u"converta.from", false);
    row("digits then letters", u"convert#.from", u"convert1a.from", false);
    row("at the end", u"weapon#", u"weapon18", true);
    row("nothing after", u"weapon#", u"weapon", false);
    row("more after", u"weapon#", u"weapon1x", false);
    row("star", u"insignia.*", u"insignia.rookie", true);
    row("star takes dots", u"bounty.*", u"bounty.rookie.value", true);
    row("star needs a character", u"insignia.*", u"insignia.", false);
    row("star, no dot", u"insignia.*", u"insignia", false);
    row("star inside", u"spyeffect.*.anim", u"spyeffect.custom.anim", true);
    row("star inside, end differs", u"spyeffect.*.anim", u"spyeffect.custom.sound", false);
    row("star backtracks", u"a*.b", u"a.b.c.b", true);
    row("digits and star", u"insignia.weapon#.*", u"insignia.weapon3.elite", true);
    row("digits and star, no digits", u"insignia.weapon#.*", u"insignia.weapon.elite", false);
    row("exact text", u"bounty", u"bounty", true);
    row("prefix only", u"bounty.*", u"bountyx", false);
}

void TestKeyDictionary::patternsMatchWhatTheyShould()
{
    QFETCH(QString, pattern);
    QFETCH(QString, key);
    QFETCH(bool, matches);
    QCOMPARE(matchesPattern(pattern, key), matches);
}

void TestKeyDictionary::offersTheKeysOfAKindAndEngine()
{
    const KeyDictionary d = KeyDictionary::parse(Sample);
    const auto keys = [&](std::optional<ObjectKind> kind, std::optional<Engine> engine) {
        QStringList out;
        for (const KeyInfo* info : d.forObjects(kind, engine))
            out << info->key;
        return out;
    };
    const QStringList every = {u"Cost"_s, u"Name"_s, u"Bounty"_s, u"Insignia.*"_s, u"Insignia.Weapon#.*"_s};
    QCOMPARE(keys(ObjectKind::Vehicle, std::nullopt), every);
    QCOMPARE(keys(ObjectKind::Vehicle, Engine::Game), QStringList({u"Cost"_s, u"Name"_s}));
    QCOMPARE(keys(ObjectKind::Vehicle, Engine::Ares),
             QStringList({u"Cost"_s, u"Name"_s, u"Bounty"_s, u"Insignia.*"_s}));
    QCOMPARE(keys(ObjectKind::Vehicle, Engine::Phobos),
             QStringList({u"Cost"_s, u"Name"_s, u"Insignia.*"_s, u"Insignia.Weapon#.*"_s}));
    QCOMPARE(keys(ObjectKind::Other, Engine::Game), QStringList({u"Strength"_s}));
    QCOMPARE(keys(std::nullopt, std::nullopt).size(), 11);
    // A section of keys of weapons is a weapon; keys of no kind tell nothing.
    QCOMPARE(d.likelyKind({u"Odd"_s, u"Cost"_s, u"Odd"_s}), ObjectKind::Weapon);
    QCOMPARE(d.likelyKind({u"Strength"_s, u"Strength"_s}), ObjectKind::Other);
    QCOMPARE(d.likelyKind({u"Cost"_s}), ObjectKind::Building);
    QCOMPARE(d.likelyKind({u"Unknown"_s}), std::nullopt);
}

void TestKeyDictionary::everyStockKeyHasAnEntry_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("sys1") << u"sys1.dat"_s;
    QTest::newRow("sys2") << u"sys2.dat"_s;
}

// The objects as the reference model finds them, independently of the script
// that wrote the dictionary: the type lists' objects, the weapons they name,
// and the projectiles and warheads those name, each key with an entry of its
// kind; then every key of every other section, but for the type lists, whose
// keys are the numbers (or, for [Sides], the names) of their entries.
void TestKeyDictionary::everyStockKeyHasAnEntry()
{
    QFETCH(QString, file);
    const KeyDictionary d = shipped();
    QVERIFY(d.entries().size() > 1500);
    const auto model = zerabel::rules::ReferenceModel::fromFile(zerabel::test::sourceDataDir() + u'/' + file);
    QVERIFY(model);
    struct Kind {
        const char16_t* id;
        ObjectKind kind;
    };
    // The kinds of the type lists first: a country that a weapon names as its
    // warhead stays a country.
    const Kind kinds[] = {{u"building", ObjectKind::Building},       {u"infantry", ObjectKind::Infantry},
                          {u"vehicle", ObjectKind::Vehicle},         {u"aircraft", ObjectKind::Aircraft},
                          {u"superweapon", ObjectKind::SuperWeapon}, {u"country", ObjectKind::Country},
                          {u"weapon", ObjectKind::Weapon},           {u"projectile", ObjectKind::Projectile},
                          {u"warhead", ObjectKind::Warhead}};
    QStringList missing;
    QStringList misfits;
    QSet<int> seen;
    int keys = 0;
    const auto check = [&](const zerabel::rules::RulesReading::Section& section, std::optional<ObjectKind> kind) {
        for (int e : section.lines) {
            const QString key = model->line(e).key.toString();
            const QString value = model->line(e).value.toString();
            ++keys;
            const KeyInfo* info = d.find(key, kind, section.name);
            if (!info || info->caption.isEmpty() || info->hint.isEmpty() || (kind && !info->carriedBy(*kind)))
                missing << section.name.toString() + u':' + key;
            // The stock values fit their kind, so that typing one like them is taken.
            else if (valueProblem(info->kind, value) && !(key == u"LightGreenTint" && value == u"0,01"))
                misfits << key + u'=' + value;
        }
    };
    for (const Kind& kind : kinds) {
        const QStringList objects = model->objects(QStringView(kind.id));
        QVERIFY2(!objects.isEmpty(), qPrintable(QString::fromUtf16(kind.id)));
        for (const QString& object : objects) {
            const int s = model->findSection(object);
            if (s >= 0 && !seen.contains(s)) {
                seen.insert(s);
                check(model->reading().section(s), kind.kind);
            }
        }
    }
    QStringList lists = {u"Sides"_s,        u"VariableNames"_s, u"OverlayTypes"_s,
                         u"TerrainTypes"_s, u"SmudgeTypes"_s,   u"Tiberiums"_s};
    for (const zerabel::rules::ObjectKindInfo& info : zerabel::rules::ObjectKinds)
        if (*info.typeList)
            lists << QString::fromLatin1(info.typeList);
    for (std::size_t s = 0; s < model->reading().sections().size(); ++s) {
        const auto& section = model->reading().sections()[s];
        if (!seen.contains(int(s)) && !lists.contains(section.name, Qt::CaseInsensitive))
            check(section, d.isGlobalSection(section.name) ? std::optional(ObjectKind::Global) : std::nullopt);
    }
    missing.removeDuplicates();
    QVERIFY(keys > 10000);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", ")));
    misfits.removeDuplicates();
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(u", ")));
}

void TestKeyDictionary::editorsKeysKeepTheirCaptions()
{
    const KeyDictionary d = shipped();
    // key, the unit editor's caption, the building editor's (where it differs).
    const std::tuple<const char*, const char16_t*, const char16_t*> captions[] = {
        {"Primary", u"主要武器", u"主要武器"},
        {"Secondary", u"辅助武器", u"次要武器"},
        {"ElitePrimary", u"升级武器", u"升级主要武器"},
        {"EliteSecondary", u"辅助升级", u"升级辅助武器"},
        {"DeathWeapon", u"死亡武器", nullptr},
        {"Armor", u"装甲", u"使用装甲"},
        {"TechLevel", u"科技等级", nullptr},
        {"Cost", u"生产成本", u"建筑成本"},
        {"Strength", u"生命", u"防御"},
        {"Sight", u"视野", nullptr},
        {"Speed", u"移动速度", nullptr},
        {"Size", u"大小", nullptr},
        {"Passengers", u"装载乘客", nullptr},
        {"Prerequisite", u"生产前提", u"建造前提"},
        {"RequiredHouses", u"仅谁拥有", nullptr},
        {"Adjacent", u"建筑距离", nullptr},
        {"Power", u"消耗电力", nullptr},
        {"AIBuildThis", u"允许敌人建造", u"允许敌人建造这种建筑"},
        {"Owner", u"拥有此对象的国家", u"拥有此建筑的国家"},
        {"Trainable", u"可以升级", u"该建筑物可以升级"},
        {"UndeploysInto", u"可变为车辆", u"该建筑物可以随时变为车辆"},
        {"DeploysInto", u"可展开为建筑", u"该车辆可以展开为建筑物"},
        {"CrateGoodie", u"可从宝箱获得", nullptr},
        {"Crusher", u"可以碾压步兵", nullptr},
        {"SelfHealing", u"自动回复生命", nullptr},
        {"Explodes", u"毁灭后爆炸", nullptr},
        {"C4", u"可以爆破建筑物", nullptr},
        {"Occupier", u"可以进入建筑物", nullptr},
        {"Deployer", u"可以展开", nullptr},
        {"ImmuneToPsionics", u"不受控制", nullptr},
        {"AllowedToStartInMultiplayer", u"游戏开始就拥有", nullptr},
        {"CanDisguise", u"可以变身", nullptr},
        {"PermaDisguise", u"长时间变身", nullptr},
    };
    for (const auto& [key, unit, building] : captions) {
        const KeyInfo* info = d.find(QString::fromLatin1(key));
        QVERIFY2(info, key);
        QCOMPARE(info->captionFor(ObjectKind::Vehicle), QString::fromUtf16(unit));
        QCOMPARE(info->captionFor(ObjectKind::Building), QString::fromUtf16(building ? building : unit));
    }
}

void TestKeyDictionary::valueChecks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fits");
    const auto row = [](const char* name, ValueKind kind, const char16_t* value, bool fits) {
        QTest::newRow(name) << int(kind) << QString::fromUtf16(value) << fits;
    };
    row("int", ValueKind::Integer, u"-12", true);
    row("int plus", ValueKind::Integer, u"+3", true);
    row("int decimal", ValueKind::Integer, u"1.5", false);
    row("int blank inside", ValueKind::Integer, u"1 2", false);
    row("int word", ValueKind::Integer, u"ten", false);
    row("empty fits all", ValueKind::Integer, u"", true);
    row("decimal leading point", ValueKind::Decimal, u".7", true);
    row("decimal trailing point", ValueKind::Decimal, u"2.", true);
    row("decimal comma", ValueKind::Decimal, u"0,5", false);
    row("decimal exponent", ValueKind::Decimal, u"1e3", false);
    row("percent sign", ValueKind::Percent, u"50%", true);
    row("percent fraction", ValueKind::Percent, u"0.5", true);
    row("percent double", ValueKind::Percent, u"50%%", false);
    row("flag yes", ValueKind::YesNo, u"Yes", true);
    row("flag true", ValueKind::YesNo, u"true", true);
    row("flag other", ValueKind::YesNo, u"maybe", false);
    row("colour", ValueKind::Colour, u"255, 0,128", true);
    row("colour too big", ValueKind::Colour, u"256,0,0", false);
    row("colour two", ValueKind::Colour, u"1,2", false);
    row("text anything", ValueKind::Text, u"任意", true);
}

void TestKeyDictionary::valueChecks()
{
    QFETCH(int, kind);
    QFETCH(QString, value);
    QFETCH(bool, fits);
    const std::optional<QString> problem = valueProblem(ValueKind(kind), value);
    QCOMPARE(!problem.has_value(), fits);
    if (problem)
        QVERIFY(problem->contains(value));
}

QTEST_APPLESS_MAIN(TestKeyDictionary)
#include "tst_keydictionary.moc"
