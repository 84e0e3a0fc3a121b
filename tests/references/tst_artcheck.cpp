// The check of a rules file's objects against its art file: missing art
// sections, names in other capitals, Image= the game ignores in the art file.
#include "references/artcheck.h"

#include <QTest>

using namespace zerabel::rules;
using namespace Qt::StringLiterals;

namespace {

QString brief(const Finding& f)
{
    return u"%1%2 %3 %4 [%5] %6 %7"_s.arg(f.art ? u"art:"_s : QString())
        .arg(f.line)
        .arg(severityName(f.severity, MessageLanguage::English), findingKindName(f.kind), f.section, f.key, f.name);
}

std::shared_ptr<const RulesReading> read(const QByteArray& bytes, Engine engine)
{
    return std::make_shared<const RulesReading>(RulesReading::ofBytes(bytes, engine));
}

} // namespace

class TestArtCheck : public QObject {
    Q_OBJECT
private slots:
    void findings_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QByteArray>("art");
        QTest::addColumn<int>("engine");
        QTest::addColumn<QStringList>("expected");

        const QByteArray lists = "[VehicleTypes]\n0=HTNK\n1=MTNK\n[InfantryTypes]\n0=E1\n[BuildingTypes]\n0=GAPOWR\n"
                                 "[AircraftTypes]\n0=ORCA\n"; // lines 1-9
        QTest::newRow("every picture there")
            << lists + "[HTNK]\n[MTNK]\nImage=HTNK\n[E1]\n[GAPOWR]\n[ORCA]\n"
            << QByteArray("[HTNK]\n[E1]\n[GAPOWR]\nImage=GAPOWR2\n[ORCA]\n") << int(Engine::Game) << QStringList{};
        QTest::newRow("missing, on the Image line or the header")
            << lists + "[HTNK]\nImage=RHINO\n[MTNK]\n[E1]\n[GAPOWR]\n[ORCA]\n"
            << QByteArray("[E1]\n[GAPOWR]\n[ORCA]\n") << int(Engine::Game)
            << QStringList{u"11 error no-art [HTNK] Image RHINO"_s, u"12 error no-art [MTNK]  MTNK"_s};
        QTest::newRow("other capitals, a building too")
            << lists + "[HTNK]\n[MTNK]\n[E1]\n[GAPOWR]\nImage=gapowr\n[ORCA]\n"
            << QByteArray("[htnk]\n[MTNK]\n[E1]\n[GAPOWR]\n[ORCA]\n") << int(Engine::Game)
            << QStringList{u"10 error art-capitals [HTNK]  HTNK"_s, u"14 error art-capitals [GAPOWR] Image gapowr"_s};
        QTest::newRow("art Image of units ignored, of buildings read")
            << lists + "[HTNK]\n[MTNK]\nImage=HTNK\n[E1]\n[GAPOWR]\n[ORCA]\n"
            << QByteArray("[HTNK]\nImage=MTNK\n[E1]\nImage=E2\n[GAPOWR]\nImage=GAPOWR2\n[ORCA]\nImage=ORCA2\n")
            << int(Engine::Game)
            << QStringList{u"art:2 hint art-image-ignored [HTNK] Image HTNK"_s,
                           u"art:4 hint art-image-ignored [E1] Image E1"_s,
                           u"art:8 hint art-image-ignored [ORCA] Image ORCA"_s};
        // An inherited Image= is the parent's line, reported once for its children.
        QTest::newRow("inherited Image on the parent's line, once")
            << QByteArray("[VehicleTypes]\n0=HTNK\n1=MTNK\n[Base]\nImage=TANKART\n[HTNK]\n$Inherits=Base\n"
                          "[MTNK]\n$Inherits=Base\n")
            << QByteArray("[HTNK]\n[MTNK]\n") << int(Engine::Phobos)
            << QStringList{u"5 error no-art [Base] Image TANKART"_s};
        // Unregistered sections and registrations without a section are not the art check's.
        QTest::newRow("only registered sections") << QByteArray("[VehicleTypes]\n0=HTNK\n[Spare]\nImage=NOTHING\n")
                                                  << QByteArray("[Other]\n") << int(Engine::Game) << QStringList{};
        QTest::newRow("an empty Image is the ID")
            << QByteArray("[VehicleTypes]\n0=HTNK\n[HTNK]\nImage=\n") << QByteArray("[Other]\n") << int(Engine::Game)
            << QStringList{u"3 error no-art [HTNK]  HTNK"_s};
    }
    void findings()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QByteArray, art);
        QFETCH(int, engine);
        QFETCH(QStringList, expected);
        const ReferenceModel model(read(rules, Engine(engine)));
        const auto artReading = read(art, Engine(engine));
        QStringList got;
        for (const Finding& f : checkArt(model, *artReading))
            got << brief(f);
        QCOMPARE(got, expected);
    }

    void messagesNameThePicture()
    {
        const ReferenceModel model(read("[VehicleTypes]\n0=HTNK\n[HTNK]\nImage=Rhino\n", Engine::Game));
        const auto art = read("[RHINO]\n", Engine::Game);
        const std::vector<Finding> findings = checkArt(model, *art);
        QCOMPARE(findings.size(), std::size_t(1));
        const QString zh = findingMessage(findings[0], model.table(), MessageLanguage::Chinese);
        QVERIFY2(zh.contains(u"[Rhino]"_s) && zh.contains(u"[RHINO]"_s), qPrintable(zh));
        const QString en = findingMessage(findings[0], model.table(), MessageLanguage::English);
        QVERIFY2(en.contains(u"other capitals"_s), qPrintable(en));
    }
};

QTEST_GUILESS_MAIN(TestArtCheck)
#include "tst_artcheck.moc"
