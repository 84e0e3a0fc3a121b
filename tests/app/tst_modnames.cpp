// A small mod folder opened as a player opens it: its lists show the names
// of its own string tables (an encrypted langmd.mix and a stringtable00.csf),
// in the building editor, the unit editor and the wizard, and the
// hint line says where they came from.
#include "fixtures.h"
#include "gamefiles.h"
#include "widgets.h"

#include "app/mainwindow.h"
#include "catalogue/stringtables.h"
#include "editors/buildings/buildingeditor.h"
#include "ui/appcontext.h"
#include "ui/windowregistry.h"
#include "rules/profile.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

const QString modRules = QStringLiteral("[General]\r\nName=Mod Rules\r\n"
                                        "[BuildingTypes]\r\n1=GAPOWR\r\n2=MYPOWR\r\n3=GAPILE\r\n"
                                        "[VehicleTypes]\r\n1=HTNK\r\n2=MYTANK\r\n3=HARV\r\n"
                                        "[InfantryTypes]\r\n1=E1\r\n"
                                        "[GAPOWR]\r\nUIName=Name:GAPOWR\r\n"
                                        "[MYPOWR]\r\nUIName=Name:MYPOWR\r\n"
                                        "[GAPILE]\r\nUIName=Name:GAPILE\r\n"
                                        "[HTNK]\r\nUIName=Name:HTNK\r\n"
                                        "[MYTANK]\r\nUIName=NOSTR:超级坦克\r\n"
                                        "[HARV]\r\nUIName=Name:HARV\r\n"
                                        "[E1]\r\nUIName=Name:E1\r\n");

} // namespace

class ModNamesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        catalogue::clearStringTables();
        QCOMPARE(liveTopLevelWindows(), QStringList());
    }

    void listsShowTheModsNames()
    {
        TestApp app(true);
        const QString mod = app.file(QStringLiteral("mod"));
        QDir().mkpath(mod);
        const QString rules = QDir(mod).filePath(QStringLiteral("rulesmd.ini"));
        writeGbk(rules, modRules);
        const QByteArray main = csfBytes({{"Name:GAPOWR", QStringLiteral("发电厂")},
                                          {"Name:MYPOWR", QStringLiteral("核电站")},
                                          {"Name:GAPILE", QStringLiteral("兵营")},
                                          {"Name:HTNK", QStringLiteral("犀牛坦克")},
                                          {"Name:E1", QStringLiteral("美国大兵")}});
        writeBytes(QDir(mod).filePath(QStringLiteral("langmd.mix")),
                   mixBytes({{"ra2md.csf", main}}, MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()}));
        writeBytes(QDir(mod).filePath(QStringLiteral("stringtable00.csf")),
                   csfBytes({{"name:htnk", QStringLiteral("天启坦克")}}));

        app.open(rules);
        auto* formx2 = app.context().windows().existing(WindowId::Formx2);
        QVERIFY(formx2 && formx2->isVisible());
        const QStringList buildings{QStringLiteral("GAPOWR=发电厂"), QStringLiteral("MYPOWR=核电站"),
                                    QStringLiteral("GAPILE=兵营")};
        QCOMPARE(entries(child<QListWidget>(formx2, "List1")), buildings);
        QCOMPARE(items(child<QComboBox>(formx2, "Combo6")), buildings);
        const QString hint = QStringLiteral("名称来自 langmd.mix 里的 ra2md.csf、stringtable00.csf");
        QCOMPARE(child<QLineEdit>(formx2, "Text15")->text(), hint);

        click(formx2, "Command6"); // 修改兵种和坦克车辆
        auto* formx3 = app.context().windows().existing(WindowId::Formx3);
        QVERIFY(formx3 && formx3->isVisible());
        // HARV's label is in no table: its name from the shipped catalogue.
        QCOMPARE(entries(child<QListWidget>(formx3, "List1")),
                 (QStringList{QStringLiteral("HTNK=天启坦克"), QStringLiteral("MYTANK=超级坦克"),
                              QStringLiteral("HARV=武装采矿车")}));
        QCOMPARE(child<QLineEdit>(formx3, "Text7")->text(), hint);
        QVERIFY(items(child<QComboBox>(formx3, "Combo6")).contains(QStringLiteral("MYPOWR=核电站")));

        // A table changed by another program is read again by the next command.
        QTest::qWait(20);
        writeBytes(QDir(mod).filePath(QStringLiteral("stringtable00.csf")),
                   csfBytes({{"name:htnk", QStringLiteral("犀牛坦克（模组）")}}));
        QComboBox* category = child<QComboBox>(formx3, "Combo1");
        {
            rules::FreshnessScope command(rules::FreshnessScope::NewCommand);
            category->setCurrentIndex(category->findText(QStringLiteral("坦克和车船")));
            emit category->activated(category->currentIndex());
        }
        QCOMPARE(entries(child<QListWidget>(formx3, "List1")).first(), QStringLiteral("HTNK=犀牛坦克（模组）"));

        // The wizard's appearances (the shipped car.dat) are named the same way.
        click(formx3, "Command7"); // 新增兵种车辆
        QWidget* form4 = app.context().windows().existing(WindowId::Form4);
        QVERIFY(form4 && form4->isVisible());
        child<QRadioButton>(form4, "Option2")->setChecked(true); // 创建车船
        child<QLineEdit>(form4, "Text1")->setText(QStringLiteral("NEWTNK"));
        click(form4, "Command1");
        QWidget* form5 = app.context().windows().existing(WindowId::Form5);
        QVERIFY(form5 && form5->isVisible());
        const QStringList appearances = items(child<QComboBox>(form5, "Combo1"));
        QVERIFY(appearances.contains(QStringLiteral("HTNK=犀牛坦克（模组）")));
        QVERIFY(appearances.contains(QStringLiteral("HARV=武装采矿车")));
        app.mainWindow().close();
    }

    // The Red Alert 2 window lists the shipped buiding.dat: its entries are
    // named from ra2.csf in the game's language.mix, and ra2md.csf is not read.
    void redAlert2WindowNamesItsCatalogue()
    {
        TestApp app(true);
        const QString game = app.file(QStringLiteral("ra2"));
        QDir().mkpath(game);
        const QString rules = QDir(game).filePath(QStringLiteral("rules.ini"));
        writeGbk(rules,
                 QStringLiteral("[General]\r\nName=Red Alert 2 - Rules\r\n"
                                "[GAPOWR]\r\nUIName=Name:GAPOWR\r\n[GAREFN]\r\nUIName=Name:GAREFN\r\n"));
        writeBytes(QDir(game).filePath(QStringLiteral("language.mix")),
                   mixBytes({{"ra2.csf", csfBytes({{"Name:GAPOWR", QStringLiteral("发电厂（红警2）")}})}},
                            MixOptions{MixLayout::Encrypted, false, false, gameMixPrivateKey()}));
        writeBytes(QDir(game).filePath(QStringLiteral("ra2md.csf")),
                   csfBytes({{"Name:GAREFN", QStringLiteral("尤里版矿厂")}}));
        app.context().setRulesPath(rules);
        auto* form2 = app.context().windows().window<BuildingEditor>(WindowId::Form2);
        form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(form2));
        const QStringList buildings = entries(child<QListWidget>(form2, "List1"));
        QCOMPARE(buildings.mid(0, 2),
                 (QStringList{QStringLiteral("GAPOWR=发电厂（红警2）"), QStringLiteral("GAREFN=盟军矿石精炼厂")}));
        QCOMPARE(child<QLineEdit>(form2, "Text15")->text(), QStringLiteral("名称来自 language.mix 里的 ra2.csf"));
        form2->close();
    }
};

QTEST_MAIN(ModNamesTest)
#include "tst_modnames.moc"
