// The key dictionary: the shipped allkeys.dat covers every key of the stock
// files' objects, weapons, projectiles and warheads, with the editors' own
// captions where they show the key, and kinds the stock values fit; and the
// kinds' checks accept and refuse as the game reads numbers.
#include "catalogue/keydictionary.h"
#include "files.h"
#include "references/referencemodel.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zerabel::catalogue;

class TestKeyDictionary : public QObject {
    Q_OBJECT
private slots:
    void parsesItsFormat();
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

} // namespace

void TestKeyDictionary::parsesItsFormat()
{
    const KeyDictionary d = KeyDictionary::parse(u"# comment\r\n"
                                                 "\r\n"
                                                 "Cost\tint\tBIV\t生产成本\t要花的钱\t建筑成本\r\n"
                                                 "Odd\tnokind\tW\t怪\t未知的类型按文字\r\n"
                                                 "cost\ttext\tB\t重复\t后一行不算\r\n"
                                                 "Short\tint\n"_s);
    QCOMPARE(d.entries().size(), 2);
    const KeyInfo* cost = d.find(u" COST "_s);
    QVERIFY(cost);
    QCOMPARE(cost->kind, ValueKind::Integer);
    QCOMPARE(cost->captionFor(ObjectKind::Vehicle), u"生产成本"_s);
    QCOMPARE(cost->captionFor(ObjectKind::Building), u"建筑成本"_s);
    QCOMPARE(cost->hint, u"要花的钱"_s);
    QCOMPARE(d.find(u"Odd"_s)->kind, ValueKind::Text);
    QCOMPARE(d.forObjects(ObjectKind::Weapon).size(), 1);
    QCOMPARE(d.forObjects(ObjectKind::Aircraft).size(), 0);
    QCOMPARE(d.forObjects(ObjectKind::None).size(), 2);
    QVERIFY(KeyDictionary::load(u"/nonexistent/allkeys.dat"_s).isEmpty());
}

void TestKeyDictionary::everyStockKeyHasAnEntry_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("sys1") << u"sys1.dat"_s;
    QTest::newRow("sys2") << u"sys2.dat"_s;
}

// The objects as the reference model finds them, independently of the script
// that wrote the dictionary: the type lists' objects, the weapons they name,
// and the projectiles and warheads those name.
void TestKeyDictionary::everyStockKeyHasAnEntry()
{
    QFETCH(QString, file);
    const KeyDictionary d = shipped();
    QVERIFY(d.entries().size() > 600);
    const auto model = zerabel::rules::ReferenceModel::fromFile(zerabel::test::sourceDataDir() + u'/' + file);
    QVERIFY(model);
    struct Kind {
        const char16_t* id;
        ObjectKind flag;
    };
    const Kind kinds[] = {{u"building", ObjectKind::Building}, {u"infantry", ObjectKind::Infantry},
                          {u"vehicle", ObjectKind::Vehicle},   {u"aircraft", ObjectKind::Aircraft},
                          {u"weapon", ObjectKind::Weapon},     {u"projectile", ObjectKind::Projectile},
                          {u"warhead", ObjectKind::Warhead}};
    QStringList missing;
    QStringList misfits;
    int keys = 0;
    for (const Kind& kind : kinds) {
        const QStringList objects = model->objects(QStringView(kind.id));
        QVERIFY2(!objects.isEmpty(), qPrintable(QString::fromUtf16(kind.id)));
        for (const QString& object : objects) {
            const int s = model->findSection(object);
            if (s < 0)
                continue;
            for (int e : model->reading().section(s).lines) {
                const QString key = model->line(e).key.toString();
                const QString value = model->line(e).value.toString();
                ++keys;
                const KeyInfo* info = d.find(key);
                if (!info || info->caption.isEmpty() || info->hint.isEmpty())
                    missing << key;
                // The stock values fit their kind, so that typing one like them is taken.
                else if (valueProblem(info->kind, value) && !(key == u"LightGreenTint" && value == u"0,01"))
                    misfits << key + u'=' + value;
            }
        }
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
