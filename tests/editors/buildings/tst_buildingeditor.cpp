// The building and game-settings editor, both twins (Form2 and Formx2),
// driven offscreen through their controls.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "ui/appcontext.h"
#include "app/mainwindow.h"
#include "catalogue/catalogue.h"
#include "editors/buildings/buildingeditor.h"
#include "rules/profile.h"
#include "rules/profiletesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

// Values chosen so that every setting is told apart from the others; the
// crate money has seven characters and the crate minimum four, all shown.
QString rulesText(bool yuri)
{
    QString text = QStringLiteral("; rules for the building editor tests\r\n"
                                  "[General]\r\n");
    text += yuri ? QStringLiteral("Name=Yuri's Revenge Rules\r\n") : QStringLiteral("Name=Red Alert 2 - Rules\r\n");
    text += QStringLiteral("BuildSpeed=.7\r\n"
                           "\r\n"
                           "[MultiplayerDialogSettings]\r\n"
                           "MaxMoney=30000\r\n"
                           "MinMoney=2500\r\n"
                           "UnitCount=10\r\n"
                           "\r\n"
                           "[CrateRules]\r\n"
                           "SoloCrateMoney=1234567\r\n"
                           "CrateMinimum=4321\r\n"
                           "\r\n"
                           "[LightningStormSpecial]\r\nRechargeTime=11\r\n"
                           "[AmericanParaDropSpecial]\r\nRechargeTime=12\r\n"
                           "[ChronoSphereSpecial]\r\nRechargeTime=13\r\n"
                           "[IronCurtainSpecial]\r\nRechargeTime=14\r\n"
                           "[MultiSpecial]\r\nRechargeTime=15\r\n"
                           "[NukeSpecial]\r\nRechargeTime=16\r\n"
                           "[ParaDropSpecial]\r\nRechargeTime=17\r\n");
    if (yuri)
        text += QStringLiteral("[GeneticConverterSpecial]\r\nRechargeTime=18\r\n"
                               "[PsychicDominatorSpecial]\r\nRechargeTime=19\r\n");
    text += QStringLiteral("\r\n"
                           "[BuildingTypes]\r\n"
                           "1=GAPOWR\r\n"
                           "2=NAPOWR ;soviet power\r\n"
                           "3=GACNST\r\n"
                           "4=GAEMPTY\r\n"
                           "5=NAYURI\r\n"
                           "\r\n"
                           "[GAPOWR]\r\n"
                           "Name=Power Plant\r\n"
                           "Primary=NoSuchWeapon\r\n"
                           "Secondary=RedEye2\r\n"
                           "Armor=wood\r\n"
                           "TechLevel=10\r\n"
                           "Cost=800\r\n"
                           "Sight=4\r\n"
                           "Adjacent=2\r\n"
                           "Strength=750\r\n"
                           "RequiredHouses=Martians\r\n"
                           "Prerequisite=GACNST\r\n"
                           "Power=200\r\n"
                           "AIBuildThis=yes\r\n"
                           "Owner=British,Americans\r\n"
                           "\r\n"
                           "[NAPOWR]\r\n"
                           "AIBuildThis=Yes\r\n"
                           "Owner=Americans, British\r\n"
                           "\r\n"
                           "[GACNST]\r\n"
                           "AIBuildThis=YES\r\n"
                           "Owner=americans\r\n"
                           "Prerequisite=GAPOWR,\r\n"
                           "\r\n"
                           "[GAEMPTY]\r\n"
                           "Name=Empty\r\n"
                           "\r\n"
                           "[NAYURI]\r\n"
                           "AIBuildThis=true\r\n"
                           "Owner=Russians,YuriCountry\r\n"
                           "; end\r\n");
    return text;
}

const QString buildingCatalogue = QStringLiteral("GAPOWR=盟军发电厂\r\nNAPOWR=苏军发电厂\r\nGACNST=盟军基地\r\n"
                                                 "GAEMPTY=空建筑\r\nNAYURI=尤里建筑\r\nBROKEN\r\n");
const QString keyedCatalogue =
    QStringLiteral("[type]\r\nGAPOWR=盟军发电厂\r\nNAPOWR=苏军发电厂\r\nGACNST=盟军基地\r\n");
const QStringList ra2Weapons{QStringLiteral("RedEye2"), QStringLiteral("120mm")};
const QStringList yrWeapons{QStringLiteral("Comet"), QStringLiteral("RedEye2"), QStringLiteral("SuperWeapon")};

QLineEdit* edit(QWidget* w, const char* name)
{
    return child<QLineEdit>(w, QString::fromLatin1(name));
}
QComboBox* combo(QWidget* w, const char* name)
{
    return child<QComboBox>(w, QString::fromLatin1(name));
}
QCheckBox* check(QWidget* w, int number)
{
    return child<QCheckBox>(w, QStringLiteral("Check") + QString::number(number));
}
/// The lines of a section, from its header to the next blank line.
QStringList sectionLines(const QString& path, const QString& section)
{
    const QString text = readGbk(path);
    const qsizetype start = text.indexOf(u'[' + section + u']');
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(QStringLiteral("\r\n\r\n"), start);
    return text.mid(start, end - start).split(QStringLiteral("\r\n"));
}

QStringList checkedOwners(QWidget* w)
{
    QStringList names;
    for (QCheckBox* box : w->findChild<QGroupBox*>(QStringLiteral("Frame1"))->findChildren<QCheckBox*>())
        if (box->isChecked())
            names << box->objectName();
    names.sort();
    return names;
}

/// A program folder with small catalogues and a rules file of one edition.
struct Setup {
    TestApp app;
    QString rules;

    explicit Setup(bool yuri = false, bool withBuildingCatalogue = true)
    {
        if (withBuildingCatalogue)
            writeGbk(app.file(QStringLiteral("buiding.dat")), buildingCatalogue);
        writeGbk(app.file(QStringLiteral("ybuiding.dat")), keyedCatalogue);
        writeGbk(app.file(QStringLiteral("weapons.dat")),
                 ra2Weapons.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        writeGbk(app.file(QStringLiteral("yweapons.dat")),
                 yrWeapons.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        rules = app.file(yuri ? QStringLiteral("rulesmd.ini") : QStringLiteral("rules.ini"));
        writeGbk(rules, rulesText(yuri));
    }

    /// Form2 on the rules file, as the new-file command leaves it.
    BuildingEditor* form2()
    {
        app.context().setRulesPath(rules);
        auto* w = app.context().windows().window<BuildingEditor>(WindowId::Form2);
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            qFatal("Form2 not exposed");
        return w;
    }

    /// Formx2 after the main window's Open, tagged by the file's edition.
    BuildingEditor* formx2()
    {
        app.open(rules);
        auto* w = app.context().windows().existing<BuildingEditor>(WindowId::Formx2);
        if (!w || !QTest::qWaitForWindowExposed(w))
            qFatal("Formx2 not shown");
        return w;
    }

    BuildingEditor* window(bool edition) { return edition ? formx2() : form2(); }
};

} // namespace

class BuildingEditorTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(liveTopLevelWindows(), QStringList()); }

    void form2LoadErrorAfterTheSettings()
    {
        Setup s(false, false);
        BuildingEditor* w = s.form2();
        const QList<DialogCall> messages = s.app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].prompt, catalogue::loadErrorMessage(53));
        QCOMPARE(messages[0].prompt, QStringLiteral("对不起！载入过程中发生一个错误，错误代码为 53。请重新安装！"));
        QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
        QCOMPARE(messages[0].icon, MessageIcon::Critical);
        QVERIFY(w->isVisible());
        QCOMPARE(edit(w, "Text1")->text(), QStringLiteral("30000"));
        QCOMPARE(edit(w, "Text13")->text(), QStringLiteral("17"));
        QCOMPARE(edit(w, "Text12")->text(), QStringLiteral("15"));
        QCOMPARE(child<QListWidget>(w, QStringLiteral("List1"))->count(), 0);
        QCOMPARE(combo(w, "Combo6")->count(), 0);
    }

    void loadFillsTheLists()
    {
        Setup ra2;
        BuildingEditor* w2 = ra2.form2();
        QCOMPARE(entries(child<QListWidget>(w2, QStringLiteral("List1"))),
                 buildingCatalogue.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        QCOMPARE(items(combo(w2, "Combo6")), buildingCatalogue.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        QCOMPARE(combo(w2, "Combo6")->currentText(), QString());
        QVERIFY(ra2.app.dialogs().messages().isEmpty());

        Setup yr(true);
        BuildingEditor* wx = yr.formx2();
        const QStringList expected{QStringLiteral("GAPOWR=盟军发电厂"), QStringLiteral("NAPOWR=苏军发电厂"),
                                   QStringLiteral("GACNST=盟军基地"),
                                   QStringLiteral("GAEMPTY=Empty"), // no catalogue name: its Name=
                                   QStringLiteral("NAYURI=")};
        QCOMPARE(entries(child<QListWidget>(wx, QStringLiteral("List1"))), expected);
        QCOMPARE(items(combo(wx, "Combo6")), expected);
        // The panel stays empty until the user asks for the settings.
        QCOMPARE(edit(wx, "Text1")->text(), QString());
        QVERIFY(!child<QPushButton>(wx, QStringLiteral("Command2"))->isEnabled());
    }

    void twinsDifferAsData()
    {
        Setup s;
        BuildingEditor* w2 = s.form2();
        QCOMPARE(child<QPushButton>(w2, QStringLiteral("Command2"))->text(), QStringLiteral("保存保存"));
        QVERIFY(!w2->findChild<QWidget*>(QStringLiteral("Command10")));
        QVERIFY(!w2->findChild<QWidget*>(QStringLiteral("Check11")));
        QVERIFY(!w2->findChild<QWidget*>(QStringLiteral("Text21")));
        QVERIFY(!w2->findChild<QWidget*>(QStringLiteral("Typee")));
        QCOMPARE(child<QLabel>(w2, QStringLiteral("Label29"))->buddy(), edit(w2, "Text16"));
        QCOMPARE(w2->editionTag(), QString());
        w2->close();

        BuildingEditor* wx = s.formx2();
        QCOMPARE(child<QPushButton>(wx, QStringLiteral("Command2"))->text(), QStringLiteral("保存数据"));
        QCOMPARE(child<QPushButton>(wx, QStringLiteral("Command10"))->text(), QStringLiteral("读入数据"));
        QCOMPARE(child<QLabel>(wx, QStringLiteral("Label30"))->buddy(), edit(wx, "Text22"));
        QCOMPARE(check(wx, 11)->text(), QStringLiteral("尤里"));
        QVERIFY(!edit(wx, "Typee")->isVisible());
        QVERIFY(!edit(wx, "Text14")->isVisible());
        // The Red Alert 2 file disabled the Yuri-only controls.
        QCOMPARE(wx->editionTag(), QStringLiteral("1"));
        QVERIFY(!edit(wx, "Text16")->isEnabled());
        QVERIFY(!edit(wx, "Text21")->isEnabled());
        QVERIFY(!check(wx, 11)->isEnabled());
    }

    void everyFieldNamedAfterItsLabel()
    {
        Setup s;
        for (BuildingEditor* w : {s.form2(), s.formx2()}) {
            for (QWidget* field : w->findChildren<QWidget*>()) {
                if (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QComboBox*>(field) &&
                    !qobject_cast<QListWidget*>(field))
                    continue;
                if (!field->isVisibleTo(w) || qobject_cast<QComboBox*>(field->parentWidget()))
                    continue;
                QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
                QVERIFY2(field->focusPolicy() & Qt::TabFocus, qPrintable(field->objectName()));
            }
            QCOMPARE(edit(w, "Text9")->accessibleName(), QStringLiteral("建筑成本："));
            QCOMPARE(child<QLabel>(w, QStringLiteral("Label23"))->buddy(), edit(w, "Text9"));
            QVERIFY(w->width() <= 1024 && w->height() <= 768);
        }
        s.app.context().windows().existing(WindowId::Form2)->close();
    }

    void settingsReadAndSave_data()
    {
        QTest::addColumn<bool>("editionAware");
        QTest::addColumn<bool>("yuri");
        QTest::addColumn<QString>("nukeSection");
        QTest::newRow("Form2") << false << false << QStringLiteral("MultiSpecial");
        QTest::newRow("Formx2 tag 1") << true << false << QStringLiteral("MultiSpecial");
        QTest::newRow("Formx2 tag 2") << true << true << QStringLiteral("NukeSpecial");
    }

    void settingsReadAndSave()
    {
        QFETCH(bool, editionAware);
        QFETCH(bool, yuri);
        QFETCH(QString, nukeSection);
        Setup s(yuri);
        BuildingEditor* w = s.window(editionAware);
        auto* save = child<QPushButton>(w, QStringLiteral("Command2"));
        if (editionAware) {
            QCOMPARE(w->editionTag(), yuri ? QStringLiteral("2") : QStringLiteral("1"));
            const QByteArray before = readBytes(s.rules);
            QVERIFY(!save->isEnabled());
            click(w, "Command2");
            QCOMPARE(readBytes(s.rules), before);
            click(w, "Command10");
            QVERIFY(save->isEnabled());
        }
        const QList<QPair<const char*, QString>> shown{
            {"Text1", QStringLiteral("30000")},
            {"Text2", QStringLiteral("2500")},
            {"Text3", QStringLiteral("1234567")},
            {"Text4", QStringLiteral("10")},
            {"Text5", QStringLiteral(".7")},
            {"Text6", QStringLiteral("4321")},
            {"Text7", QStringLiteral("11")},
            {"Text8", QStringLiteral("12")},
            {"Text10", QStringLiteral("13")},
            {"Text11", QStringLiteral("14")},
            {"Text12", yuri ? QStringLiteral("16") : QStringLiteral("15")},
            {"Text13", QStringLiteral("17")},
        };
        for (const auto& [box, value] : shown)
            QCOMPARE(edit(w, box)->text(), value);
        if (editionAware) {
            QCOMPARE(edit(w, "Text16")->text(), yuri ? QStringLiteral("18") : QString());
            QCOMPARE(edit(w, "Text21")->text(), yuri ? QStringLiteral("19") : QString());
        }

        select(w, QStringLiteral("GAPOWR"));
        QCOMPARE(w->selectedSection(), QStringLiteral("GAPOWR"));
        edit(w, "Text1")->setText(QStringLiteral("99999"));
        edit(w, "Text12")->setText(QStringLiteral("77"));
        if (editionAware) {
            edit(w, "Text16")->setText(QStringLiteral("81"));
            edit(w, "Text21")->setText(QStringLiteral("82"));
        }
        click(w, "Command2");

        using rules::GetFromINI;
        QCOMPARE(GetFromINI(QStringLiteral("MultiplayerDialogSettings"), QStringLiteral("MaxMoney"), s.rules),
                 QStringLiteral("99999"));
        // The settings not touched keep their values.
        QCOMPARE(GetFromINI(QStringLiteral("CrateRules"), QStringLiteral("SoloCrateMoney"), s.rules),
                 QStringLiteral("1234567"));
        QCOMPARE(GetFromINI(QStringLiteral("CrateRules"), QStringLiteral("CrateMinimum"), s.rules),
                 QStringLiteral("4321"));
        QCOMPARE(GetFromINI(nukeSection, QStringLiteral("RechargeTime"), s.rules), QStringLiteral("77"));
        const QString otherNuke = yuri ? QStringLiteral("MultiSpecial") : QStringLiteral("NukeSpecial");
        QCOMPARE(GetFromINI(otherNuke, QStringLiteral("RechargeTime"), s.rules),
                 yuri ? QStringLiteral("15") : QStringLiteral("16"));
        QCOMPARE(GetFromINI(QStringLiteral("ParaDropSpecial"), QStringLiteral("RechargeTime"), s.rules),
                 QStringLiteral("17"));
        if (yuri) {
            QCOMPARE(GetFromINI(QStringLiteral("GeneticConverterSpecial"), QStringLiteral("RechargeTime"), s.rules),
                     QStringLiteral("81"));
            QCOMPARE(GetFromINI(QStringLiteral("PsychicDominatorSpecial"), QStringLiteral("RechargeTime"), s.rules),
                     QStringLiteral("82"));
        } else {
            // No Yuri-only section finds its way into a Red Alert 2 file.
            QVERIFY(!readGbk(s.rules).contains(QStringLiteral("GeneticConverterSpecial")));
            QVERIFY(!readGbk(s.rules).contains(QStringLiteral("PsychicDominatorSpecial")));
        }
        // Only the keys the user changed.
        QString expected = rulesText(yuri);
        expected.replace(QStringLiteral("MaxMoney=30000"), QStringLiteral("MaxMoney=99999"));
        const QString nukeHeader = QStringLiteral("[") + nukeSection + QStringLiteral("]\r\nRechargeTime=");
        expected.replace(nukeHeader + (yuri ? QStringLiteral("16") : QStringLiteral("15")),
                         nukeHeader + QStringLiteral("77"));
        if (yuri) {
            expected.replace(QStringLiteral("RechargeTime=18"), QStringLiteral("RechargeTime=81"));
            expected.replace(QStringLiteral("RechargeTime=19"), QStringLiteral("RechargeTime=82"));
        }
        QCOMPARE(readGbk(s.rules), expected);

        // The load step ran again: list rebuilt, nothing selected.
        auto* list = child<QListWidget>(w, QStringLiteral("List1"));
        QCOMPARE(list->count(), 5 + (editionAware ? 0 : 1));
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(w->selectedSection(), QString());
        QCOMPARE(edit(w, "Text1")->text(), QStringLiteral("99999"));
        const QByteArray afterSave = readBytes(s.rules);
        click(w, "Command3");
        QCOMPARE(readBytes(s.rules), afterSave);
        QVERIFY(s.app.dialogs().messages().isEmpty());
        w->close();
    }

    void buildingLoad_data()
    {
        QTest::addColumn<bool>("editionAware");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("aiBuilds");
        QTest::addColumn<QStringList>("owners");
        const QStringList usBritain{QStringLiteral("Check1"), QStringLiteral("Check2")};
        for (bool aware : {false, true}) {
            const char* twin = aware ? "Formx2 " : "Form2 ";
            QTest::addRow("%sexact yes, any order", twin) << aware << QStringLiteral("GAPOWR") << true << usBritain;
            // A flag by its first letter, as the game reads it.
            QTest::addRow("%sYes, blank after comma", twin) << aware << QStringLiteral("NAPOWR") << true << usBritain;
            QTest::addRow("%sYES, lower-case owner", twin)
                << aware << QStringLiteral("GACNST") << true << QStringList();
            QTest::addRow("%sno keys", twin) << aware << QStringLiteral("GAEMPTY") << false << QStringList();
        }
        // Check11 follows the file whatever the tag; Form2 has no such box.
        QTest::addRow("Form2 YuriCountry")
            << false << QStringLiteral("NAYURI") << true << QStringList{QStringLiteral("Check8")};
        QTest::addRow("Formx2 tag 1 YuriCountry") << true << QStringLiteral("NAYURI") << true
                                                  << QStringList{QStringLiteral("Check11"), QStringLiteral("Check8")};
    }

    void buildingLoad()
    {
        QFETCH(bool, editionAware);
        QFETCH(QString, id);
        QFETCH(bool, aiBuilds);
        QFETCH(QStringList, owners);
        Setup s;
        BuildingEditor* w = s.window(editionAware);
        // Tick everything first, so that the load must clear what the file lacks.
        for (QCheckBox* box : w->findChildren<QCheckBox*>())
            box->setChecked(true);
        select(w, id);
        QCOMPARE(w->selectedSection().trimmed(), id);
        QCOMPARE(child<QCheckBox>(w, QStringLiteral("Check10"))->isChecked(), aiBuilds);
        QCOMPARE(checkedOwners(w), owners);
        if (id == u"GAEMPTY") {
            for (const char* name : {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5"})
                QCOMPARE(combo(w, name)->currentText(), QString());
            for (const char* name : {"Text9", "Text17", "Text18", "Text19", "Text20"})
                QCOMPARE(edit(w, name)->text(), QString());
        }
        w->close();
    }

    void buildingValuesAndItems_data()
    {
        QTest::addColumn<bool>("editionAware");
        QTest::addColumn<bool>("yuri");
        QTest::addColumn<QStringList>("weapons");
        QTest::addColumn<int>("houseItems");
        QTest::newRow("Form2") << false << false << ra2Weapons << 10;
        QTest::newRow("Formx2 tag 1") << true << false << yrWeapons << 10;
        QTest::newRow("Formx2 tag 2") << true << true << yrWeapons << 11;
    }

    void buildingValuesAndItems()
    {
        QFETCH(bool, editionAware);
        QFETCH(bool, yuri);
        QFETCH(QStringList, weapons);
        QFETCH(int, houseItems);
        Setup s(yuri);
        BuildingEditor* w = s.window(editionAware);
        const char* power = editionAware ? "Text22" : "Text16";
        for (int round = 0; round < 2; ++round) {
            select(w, round ? QStringLiteral("NAPOWR") : QStringLiteral("GACNST"));
            select(w, QStringLiteral("GAPOWR"));
            // Values that are not among the items are shown as they stand.
            QCOMPARE(combo(w, "Combo1")->currentText(), QStringLiteral("NoSuchWeapon"));
            QCOMPARE(combo(w, "Combo2")->currentText(), QStringLiteral("RedEye2"));
            QCOMPARE(combo(w, "Combo3")->currentText(), QStringLiteral("wood"));
            QCOMPARE(combo(w, "Combo4")->currentText(), QStringLiteral("10"));
            QCOMPARE(combo(w, "Combo5")->currentText(), QStringLiteral("Martians"));
            QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("800"));
            QCOMPARE(edit(w, "Text18")->text(), QStringLiteral("4"));
            QCOMPARE(edit(w, "Text19")->text(), QStringLiteral("2"));
            QCOMPARE(edit(w, "Text17")->text(), QStringLiteral("750"));
            QCOMPARE(edit(w, "Text20")->text(), QStringLiteral("GACNST"));
            QCOMPARE(edit(w, power)->text(), QStringLiteral("200"));
            // Each list holds its items once, however often a building is chosen.
            QCOMPARE(items(combo(w, "Combo1")), weapons);
            QCOMPARE(items(combo(w, "Combo2")), weapons);
            QCOMPARE(combo(w, "Combo3")->count(), 11);
            QCOMPARE(items(combo(w, "Combo4")).join(u' '), QStringLiteral("1 2 3 4 5 6 7 8 9 -1"));
            QCOMPARE(combo(w, "Combo5")->count(), houseItems);
            QCOMPARE(combo(w, "Combo5")->itemText(houseItems - 1),
                     houseItems == 11 ? QStringLiteral("YuriCountry") : QStringLiteral("Russians"));
        }
        QCOMPARE(combo(w, "Combo6")->count(), 5 + (editionAware ? 0 : 1));

        // Choosing the same building again reads the file afresh.
        QVERIFY(rules::WriteToINI(QStringLiteral("GAPOWR"), QStringLiteral("Cost"), QStringLiteral("555"), s.rules));
        select(w, QStringLiteral("GAPOWR"));
        QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("555"));

        // A missing weapon catalogue leaves the weapon lists empty, nothing else.
        QFile::remove(s.app.file(editionAware ? QStringLiteral("yweapons.dat") : QStringLiteral("weapons.dat")));
        select(w, QStringLiteral("NAPOWR"));
        select(w, QStringLiteral("GAPOWR"));
        QCOMPARE(combo(w, "Combo1")->count(), 0);
        QCOMPARE(combo(w, "Combo2")->count(), 0);
        QCOMPARE(combo(w, "Combo1")->currentText(), QStringLiteral("NoSuchWeapon"));
        QCOMPARE(combo(w, "Combo3")->count(), 11);
        QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("555"));
        QVERIFY(s.app.dialogs().messages().isEmpty());
        w->close();
    }

    void keyboardChoosesBySelection()
    {
        Setup s;
        BuildingEditor* w = s.form2();
        auto* list = child<QListWidget>(w, QStringLiteral("List1"));
        // Reaching the list with Tab puts the focus on its first row: no building is chosen yet.
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(list->hasFocus());
        QCOMPARE(w->selectedSection(), QString());
        QCOMPARE(edit(w, "Text9")->text(), QString());
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(w->selectedSection(), QStringLiteral("GAPOWR"));
        QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("800"));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(w->selectedSection(), QStringLiteral("NAPOWR"));
        QCOMPARE(edit(w, "Text9")->text(), QString());
        w->close();
    }

    void typedTextStaysAsTyped()
    {
        Setup s;
        BuildingEditor* w = s.form2();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        select(w, QStringLiteral("GAEMPTY"));
        // Each text is the start of an item: "RedEye2", "Americans", "GAPOWR=盟军发电厂".
        const QList<QPair<const char*, QString>> typed{{"Combo1", QStringLiteral("RedEye")},
                                                       {"Combo5", QStringLiteral("Ame")},
                                                       {"Combo6", QStringLiteral("GAPOWR")}};
        for (const auto& [name, text] : typed) {
            QComboBox* box = combo(w, name);
            box->setFocus();
            box->lineEdit()->clear();
            QTest::keyClicks(box->lineEdit(), text);
            QCOMPARE(box->currentText(), text);
        }
        // A bare ID typed into the prerequisite choices that the list knows is added.
        click(w, "Command5");
        QCOMPARE(edit(w, "Text20")->text(), QStringLiteral("GAPOWR"));
        edit(w, "Text20")->clear();
        s.app.dialogs().answers << MessageAnswer::Ok; // "RedEye" is no weapon of the file: kept anyway
        click(w, "Command3");
        QCOMPARE(rules::GetFromINI(QStringLiteral("GAEMPTY"), QStringLiteral("Primary"), s.rules),
                 QStringLiteral("RedEye"));
        QCOMPARE(rules::GetFromINI(QStringLiteral("GAEMPTY"), QStringLiteral("RequiredHouses"), s.rules),
                 QStringLiteral("Ame"));
        w->close();
    }

    void entryWithoutIdSelectsNothing()
    {
        Setup s;
        BuildingEditor* w = s.form2();
        select(w, QStringLiteral("GAPOWR"));
        select(w, QStringLiteral("BROKEN"));
        QCOMPARE(w->selectedSection(), QString());
        QCOMPARE(edit(w, "Text9")->text(), QString());
        QCOMPARE(combo(w, "Combo1")->currentText(), QString());
        QCOMPARE(checkedOwners(w), QStringList());
        QVERIFY(!child<QCheckBox>(w, QStringLiteral("Check10"))->isChecked());
        const QByteArray before = readBytes(s.rules);
        click(w, "Command3");
        QCOMPARE(readBytes(s.rules), before);
        w->close();
    }

    void saveWritesTheKeysInOrder_data()
    {
        QTest::addColumn<bool>("editionAware");
        QTest::newRow("Form2") << false;
        QTest::newRow("Formx2") << true;
    }

    void saveWritesTheKeysInOrder()
    {
        QFETCH(bool, editionAware);
        Setup s;
        // The key dictionary says which keys hold numbers.
        QVERIFY(
            QFile::copy(sourceDataDir() + QStringLiteral("/allkeys.dat"), s.app.file(QStringLiteral("allkeys.dat"))));
        BuildingEditor* w = s.window(editionAware);
        const QByteArray untouched = readBytes(s.rules);
        click(w, "Command3");
        QCOMPARE(readBytes(s.rules), untouched);

        select(w, QStringLiteral("GAEMPTY"));
        combo(w, "Combo1")->setEditText(QStringLiteral("Comet"));
        combo(w, "Combo2")->setEditText(QStringLiteral("Typed Weapon"));
        combo(w, "Combo3")->setEditText(QStringLiteral("steel"));
        combo(w, "Combo4")->setEditText(QStringLiteral("-1"));
        edit(w, "Text9")->setText(QStringLiteral("1000"));
        edit(w, "Text18")->setText(QStringLiteral("6"));
        edit(w, "Text19")->setText(QStringLiteral("3"));
        edit(w, "Text17")->setText(QStringLiteral("abc"));
        combo(w, "Combo5")->setEditText(QStringLiteral("None"));
        edit(w, "Text20")->setText(QStringLiteral("GACNST"));
        edit(w, editionAware ? "Text22" : "Text16")->setText(QStringLiteral("-50"));
        for (QCheckBox* box : w->findChild<QGroupBox*>(QStringLiteral("Frame1"))->findChildren<QCheckBox*>())
            box->setChecked(true);
        // A number field that holds no number is refused, naming the field, and nothing is written.
        click(w, "Command3");
        QCOMPARE(readBytes(s.rules), untouched);
        QCOMPARE(s.app.dialogs().messages().size(), 1);
        QCOMPARE(s.app.dialogs().messages()[0].title, QStringLiteral("发生错误"));
        QVERIFY(s.app.dialogs().messages()[0].prompt.contains(QStringLiteral("“防御：”的值“abc”不是整数")));
        s.app.dialogs().clear();
        // Weapons the file does not define are kept once the user says so.
        edit(w, "Text17")->setText(QStringLiteral("500"));
        s.app.dialogs().answers << MessageAnswer::Ok << MessageAnswer::Ok;
        click(w, "Command3");
        QCOMPARE(s.app.dialogs().messages().size(), 2);
        QVERIFY(s.app.dialogs().messages()[0].prompt.contains(QStringLiteral("“Comet”不是本文件中定义的武器")));

        QString owners =
            QStringLiteral("Americans,British,Africans,Arabs,Alliance,French,Germans,Russians,Confederation");
        if (editionAware)
            owners += QStringLiteral(",YuriCountry");
        const QStringList expected{
            QStringLiteral("[GAEMPTY]"),
            QStringLiteral("Name=Empty"),
            QStringLiteral("Primary=Comet"),
            QStringLiteral("Secondary=Typed Weapon"),
            QStringLiteral("Armor=steel"),
            QStringLiteral("TechLevel=-1"),
            QStringLiteral("Cost=1000"),
            QStringLiteral("Sight=6"),
            QStringLiteral("Adjacent=3"),
            QStringLiteral("Strength=500"),
            QStringLiteral("RequiredHouses=None"),
            QStringLiteral("Prerequisite=GACNST"),
            QStringLiteral("Power=-50"),
            // Check10 stayed as loaded: AIBuildThis is not written.
            QStringLiteral("Owner=") + owners,
        };
        QCOMPARE(sectionLines(s.rules, QStringLiteral("GAEMPTY")), expected);
        // The window stays as it was.
        QCOMPARE(w->selectedSection(), QStringLiteral("GAEMPTY"));
        QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("1000"));
        w->close();
    }

    void saveKeepsOwnerAndAddressesCostAnyCase()
    {
        Setup s;
        BuildingEditor* w = s.form2();
        select(w, QStringLiteral("GAPOWR"));
        for (QCheckBox* box : w->findChild<QGroupBox*>(QStringLiteral("Frame1"))->findChildren<QCheckBox*>())
            box->setChecked(false);
        edit(w, "Text9")->setText(QStringLiteral("900"));
        edit(w, "Text18")->setText(QStringLiteral("7"));
        click(w, "Command3");
        const QStringList lines = sectionLines(s.rules, QStringLiteral("GAPOWR"));
        // Cost and Sight keep their lines; no second entry appears.
        QCOMPARE(lines.filter(QStringLiteral("cost="), Qt::CaseInsensitive), QStringList{QStringLiteral("Cost=900")});
        QCOMPARE(lines.filter(QStringLiteral("sight="), Qt::CaseInsensitive), QStringList{QStringLiteral("Sight=7")});
        QCOMPARE(lines.filter(QStringLiteral("Owner=")), QStringList{QStringLiteral("Owner=British,Americans")});
        QCOMPARE(lines.size(), 15);

        check(w, 8)->setChecked(true);
        check(w, 1)->setChecked(true);
        click(w, "Command3");
        QCOMPARE(rules::GetFromINI(QStringLiteral("GAPOWR"), QStringLiteral("Owner"), s.rules),
                 QStringLiteral("Americans,Russians"));
        select(w, QStringLiteral("GAPOWR"));
        QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("900"));
        w->close();
    }

    void prerequisites_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("result");
        QTest::newRow("first alone") << QString() << QStringLiteral("GAPOWR=盟军发电厂") << QStringLiteral("GAPOWR");
        QTest::newRow("then comma") << QStringLiteral("GAPOWR") << QStringLiteral("NAPOWR=苏军发电厂")
                                    << QStringLiteral("GAPOWR,NAPOWR");
        QTest::newRow("twice listed twice")
            << QStringLiteral("GAPOWR") << QStringLiteral("GAPOWR=盟军发电厂") << QStringLiteral("GAPOWR,GAPOWR");
        QTest::newRow("trailing comma") << QStringLiteral("GAPOWR,") << QStringLiteral("GACNST=盟军基地")
                                        << QStringLiteral("GAPOWR,,GACNST");
        QTest::newRow("typed without =, known")
            << QStringLiteral("GAPOWR") << QStringLiteral("GACNST") << QStringLiteral("GAPOWR,GACNST");
        QTest::newRow("typed without =, unknown")
            << QStringLiteral("GAPOWR") << QStringLiteral("NOSUCH") << QStringLiteral("GAPOWR");
        QTest::newRow("typed, empty name") << QString() << QStringLiteral("XYZ=") << QStringLiteral("XYZ");
    }

    void prerequisites()
    {
        QFETCH(QString, list);
        QFETCH(QString, choice);
        QFETCH(QString, result);
        Setup s;
        BuildingEditor* w = s.form2();
        edit(w, "Text20")->setText(list);
        combo(w, "Combo6")->setEditText(choice);
        click(w, "Command5");
        QCOMPARE(edit(w, "Text20")->text(), result);
        w->close();
    }

    void prerequisitesAgainstTheFile()
    {
        Setup s;
        BuildingEditor* w = s.formx2();
        select(w, QStringLiteral("GACNST"));
        QCOMPARE(edit(w, "Text20")->text(), QStringLiteral("GAPOWR,"));
        auto* choices = combo(w, "Combo6");
        choices->setCurrentIndex(choices->findText(QStringLiteral("GAEMPTY=Empty")));
        click(w, "Command5");
        QCOMPARE(edit(w, "Text20")->text(), QStringLiteral("GAPOWR,,GAEMPTY"));
        // Another building discards the unsaved list.
        select(w, QStringLiteral("GAPOWR"));
        QCOMPARE(edit(w, "Text20")->text(), QStringLiteral("GACNST"));
        click(w, "Command4");
        QCOMPARE(edit(w, "Text20")->text(), QString());
        click(w, "Command3");
        QVERIFY(sectionLines(s.rules, QStringLiteral("GAPOWR")).contains(QStringLiteral("Prerequisite=")));
        QCOMPARE(choices->count(), 5);
        w->close();
    }

    void hints_data()
    {
        QTest::addColumn<bool>("editionAware");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hint");
        const QList<QPair<const char*, const char16_t*>> shared{
            {"Label1", u"数量不要改的过大！"},
            {"Label2", u"更改遭遇战中最小可选金钱数量。"},
            {"Label3", u"捡到宝箱的金钱数量。"},
            {"Label4", u"遭遇战或联网时一开始就拥有的部队数量，不要修改的过大，否则速度很慢！"},
            {"Label5", u"速度最快是0，建议不要超过1！"},
            {"Label6", u"战场上同时出现宝箱的最大数量。在1-255之间。"},
            {"Label7", u"不要改为0!"},
            {"Label8", u"不要改为0!"},
            {"Label9", u"不要改为0!"},
            {"Label11", u"不要改为0!"},
            {"Label12", u"不要改为0!"},
            {"Label15", u"该建筑使用的主要武器，请谨慎修改本身不带攻击能力的建筑！"},
            {"Label16", u"该建筑使用的次要武器，请谨慎修改本身不带攻击能力的建筑！"},
            {"Label17", u"科技等级为-1的是不能建造的。（不过可以修改）"},
            {"Label18", u"该建筑使用的装甲，最好不要修改！"},
            {"Label20", u"调整该建筑的防御能力。"},
            {"Label21", u"数值越高，越能发现较远的目标。范围是1-100"},
            {"Label22", u"设置该建筑离主基地多远仍可以建造，范围是1-255"},
            {"Label23", u"0-65535之间，不要输入小数或负数！"},
            {"Label24", u"要建造该建筑的前提条件，例如要先建好基地才能建兵营。"},
            {"Label25", u"设置该建筑只允许某个国家建造。"},
            {"Check10", u"您修改过来的建筑敌人并不会建造。选中以后就可以啦！"},
            {"List1", u"请选择一个建筑物！"},
            {"Command2", u"保存您修改过的项目。"},
            {"Command3", u"保存您对建筑的修改！"},
        };
        for (bool aware : {false, true})
            for (const auto& [control, hint] : shared)
                QTest::addRow("%s %s", aware ? "Formx2" : "Form2", control)
                    << aware << QString::fromLatin1(control) << QString::fromUtf16(hint);
        QTest::newRow("Form2 Label29") << false << QStringLiteral("Label29")
                                       << QStringLiteral("该建筑消耗的电力。负数为消耗，正数是增加！");
        QTest::newRow("Formx2 Command10")
            << true << QStringLiteral("Command10") << QStringLiteral("点击后才能显示这些信息！");
        // No hint of their own: the previous hint stays.
        for (const char* silent : {"Text1", "Combo1", "Combo6", "Label27", "Label13", "Check1", "Command4", "Command5",
                                   "Command6", "Command8", "Command9", "Label10"})
            QTest::addRow("Form2 %s keeps it", silent)
                << false << QString::fromLatin1(silent) << QStringLiteral("<previous>");
        for (const char* silent : {"Label30", "Label14", "Label19", "Check11", "Text16"})
            QTest::addRow("Formx2 %s keeps it", silent)
                << true << QString::fromLatin1(silent) << QStringLiteral("<previous>");
    }

    void hints()
    {
        QFETCH(bool, editionAware);
        QFETCH(QString, control);
        QFETCH(QString, hint);
        Setup s;
        BuildingEditor* w = s.window(editionAware);
        auto* line = edit(w, "Text15");
        QCOMPARE(line->text(), QString());
        line->setText(QStringLiteral("<previous>"));
        QWidget* target = child<QWidget>(w, control);
        if (auto* list = qobject_cast<QListWidget*>(target))
            target = list->viewport();
        QTest::mouseMove(target, QPoint(2, target->height() / 2));
        QTest::mouseMove(target);
        if (hint == u"<previous>") {
            QTest::qWait(20);
            QCOMPARE(line->text(), hint);
        } else {
            QTRY_COMPARE(line->text(), hint);
        }
        w->close();
    }

    void hintsByClickAndOverTheFrame()
    {
        Setup s;
        BuildingEditor* w = s.form2();
        auto* line = edit(w, "Text15");
        auto* label10 = child<QLabel>(w, QStringLiteral("Label10"));
        auto* label15 = child<QLabel>(w, QStringLiteral("Label15"));

        QTest::mouseMove(label15);
        QTRY_COMPARE(line->text(), QStringLiteral("该建筑使用的主要武器，请谨慎修改本身不带攻击能力的建筑！"));
        // Moving on to the combo beside the label keeps the label's hint.
        QTest::mouseMove(combo(w, "Combo1"));
        QTest::qWait(20);
        QCOMPARE(line->text(), QStringLiteral("该建筑使用的主要武器，请谨慎修改本身不带攻击能力的建筑！"));

        QTest::mouseMove(label10);
        QTest::qWait(20);
        QCOMPARE(line->text(), QStringLiteral("该建筑使用的主要武器，请谨慎修改本身不带攻击能力的建筑！"));
        QTest::mouseClick(label10, Qt::LeftButton);
        QCOMPARE(line->text(), QStringLiteral("不要改为0!"));

        auto* frame = child<QGroupBox>(w, QStringLiteral("Frame1"));
        QTest::mouseMove(check(w, 1));
        QTest::qWait(20);
        QCOMPARE(line->text(), QStringLiteral("不要改为0!"));
        // A point of the frame that no owner box covers.
        QPoint bare;
        for (int y = frame->height() - 2; y > 0 && bare.isNull(); --y)
            for (int x = 2; x < frame->width() - 2 && bare.isNull(); x += 4)
                if (!frame->childAt(x, y))
                    bare = QPoint(x, y);
        QVERIFY(!bare.isNull());
        QTest::mouseMove(frame, bare);
        QTRY_COMPARE(line->text(), QStringLiteral("修改能建造的国家。"));
        w->close();
    }

    void navigation()
    {
        Setup s;
        BuildingEditor* w = s.formx2();
        select(w, QStringLiteral("GACNST"));

        click(w, "Command6");
        QVERIFY(!w->isVisible());
        QWidget* units = s.app.context().windows().existing(WindowId::Formx3);
        QVERIFY(units && units->isVisible());
        units->hide();
        w->show();
        QCOMPARE(w->selectedSection(), QStringLiteral("GACNST"));
        QCOMPARE(child<QListWidget>(w, QStringLiteral("List1"))->currentRow(), 2);

        click(w, "Command8");
        QVERIFY(!w->isVisible());
        QWidget* advanced = s.app.context().windows().existing(WindowId::Form7);
        QVERIFY(advanced && advanced->isVisible());
        advanced->close();
        QVERIFY(s.app.context().windows().existing(WindowId::Formx2) == w);
        if (!w->isVisible())
            w->show();

        // The exit button empties the selection and brings the main window back.
        w->setEditionTag(QStringLiteral("2"));
        w->setYuriControlsEnabled(false);
        QPointer<BuildingEditor> closing = w;
        click(w, "Command9");
        QVERIFY(s.app.mainWindow().isVisible());
        QVERIFY(!closing || closing->selectedSection().isEmpty());
        QVERIFY(!s.app.context().windows().existing(WindowId::Formx2));
        QTRY_VERIFY(!closing);

        // A new window starts afresh, in the edition of the Red Alert 2 file
        // still open: tag "1", its Yuri-only controls disabled.
        auto* again = s.app.context().windows().window<BuildingEditor>(WindowId::Formx2);
        QCOMPARE(again->editionTag(), QStringLiteral("1"));
        QCOMPARE(again->selectedSection(), QString());
        QVERIFY(!edit(again, "Text16")->isEnabled());
        QVERIFY(!edit(again, "Text21")->isEnabled());
        QVERIFY(!check(again, 11)->isEnabled());
        again->close();
        s.app.context().windows().existing(WindowId::Formx3)->close();
        s.app.mainWindow().hide();
    }

    void advancedRefusedWithoutSelection()
    {
        Setup s;
        BuildingEditor* w = s.form2();
        click(w, "Command8");
        QVERIFY(w->isVisible());
        QCOMPARE(s.app.dialogs().messages().size(), 1);
        if (QWidget* advanced = s.app.context().windows().existing(WindowId::Form7))
            QVERIFY(!advanced->isVisible());
        // The close box runs the same closing step as the exit button.
        QPointer<BuildingEditor> closing = w;
        select(w, QStringLiteral("GAPOWR"));
        w->close();
        QVERIFY(!closing || closing->selectedSection().isEmpty());
        QTRY_VERIFY(!closing);
        if (QWidget* advanced = s.app.context().windows().existing(WindowId::Form7))
            advanced->close();
        if (QWidget* main = s.app.context().windows().existing(WindowId::Form1)) {
            QVERIFY(main->isVisible());
            main->hide();
        }
    }

    void readOnlyFileTellsOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("removed");
        QTest::newRow("building save, read-only") << QStringLiteral("Command3") << false;
        QTest::newRow("settings save, read-only") << QStringLiteral("Command2") << false;
        QTest::newRow("building save, file removed") << QStringLiteral("Command3") << true;
    }

    void readOnlyFileTellsOnce()
    {
        QFETCH(QString, button);
        QFETCH(bool, removed);
        Setup s;
        BuildingEditor* w = s.form2();
        select(w, QStringLiteral("GAPOWR"));
        edit(w, "Text9")->setText(QStringLiteral("1"));
        edit(w, "Text1")->setText(QStringLiteral("1"));
        const QByteArray before = readBytes(s.rules);
        if (removed)
            QVERIFY(QFile::remove(s.rules));
        else
            QVERIFY(QFile::setPermissions(s.rules, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // The settings save asks first about the building's edits: saving
        // them fails, and the settings are not saved either.
        if (button == u"Command2")
            s.app.dialogs().answers << MessageAnswer::Save;
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
        // A removed file is not made again holding one building.
        QCOMPARE(QFile::exists(s.rules), !removed);
        if (!removed)
            QCOMPARE(readBytes(s.rules), before);
        // A save that wrote nothing leaves no backup behind.
        QCOMPARE(QDir(s.app.dir()).entryList({QStringLiteral("*.bak")}), QStringList());
        QList<DialogCall> messages = s.app.dialogs().messages();
        if (button == u"Command2")
            QCOMPARE(messages.takeFirst().title, QStringLiteral("确认"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
        QCOMPARE(messages[0].icon, MessageIcon::Critical);
        // The message names the real cause and says that nothing was saved.
        QVERIFY2(messages[0].prompt.contains(removed ? QStringLiteral("不存在") : QStringLiteral("只读")),
                 qPrintable(messages[0].prompt));
        QVERIFY(messages[0].prompt.contains(QStringLiteral("没有保存")));
        if (!removed)
            QVERIFY(QFile::setPermissions(s.rules, QFile::ReadOwner | QFile::WriteOwner));
        w->close();
    }

    // The "筛选：" box over the building list of both twins: it keeps IDs and
    // names, chooses nothing by itself, and a rebuilt list keeps to it.
    void filterOverTheBuildingList_data()
    {
        QTest::addColumn<bool>("editionAware");
        QTest::newRow("Form2") << false;
        QTest::newRow("Formx2") << true;
    }
    void filterOverTheBuildingList()
    {
        QFETCH(bool, editionAware);
        Setup s;
        BuildingEditor* w = s.window(editionAware);
        auto* list = child<QListWidget>(w, QStringLiteral("List1"));
        auto* filter = child<QLineEdit>(w, QStringLiteral("Filter"));
        QCOMPARE(filter->accessibleName(), QStringLiteral("筛选："));
        auto shown = [list] {
            QStringList ids;
            for (int i = 0; i < list->count(); ++i)
                if (!list->item(i)->isHidden())
                    ids << catalogue::idPart(list->item(i)->text()).trimmed();
            return ids;
        };
        const QStringList all = shown();
        select(w, QStringLiteral("NAPOWR"));

        QTest::keyClicks(filter, QStringLiteral("powr"));
        QCOMPARE(shown(), (QStringList{QStringLiteral("GAPOWR"), QStringLiteral("NAPOWR")}));
        filter->setText(QStringLiteral("发电厂"));
        QCOMPARE(shown(), (QStringList{QStringLiteral("GAPOWR"), QStringLiteral("NAPOWR")}));
        filter->setText(QStringLiteral("cnst"));
        QCOMPARE(shown(), QStringList{QStringLiteral("GACNST")});
        QCOMPARE(w->selectedSection().trimmed(), QStringLiteral("NAPOWR"));
        filter->setText(QStringLiteral("GTGCAN"));
        QCOMPARE(shown(), QStringList());
        filter->clear();
        QCOMPARE(shown(), all);
        QCOMPARE(w->selectedSection().trimmed(), QStringLiteral("NAPOWR"));

        filter->setText(QStringLiteral("盟军"));
        QTest::keyClick(filter, Qt::Key_Down);
        QCOMPARE(w->selectedSection(), QStringLiteral("GAPOWR"));
        QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("800"));
        // The settings save rebuilds the list: the filter still holds.
        if (editionAware)
            click(w, "Command10");
        click(w, "Command2");
        QCOMPARE(shown(), (QStringList{QStringLiteral("GAPOWR"), QStringLiteral("GACNST")}));
        w->close();
    }

    // Every box shows its value as the game reads it (without the comment),
    // and shows its start, so that a long value shows its first entries.
    void valuesShowTheirStart_data()
    {
        QTest::addColumn<bool>("editionAware");
        QTest::newRow("Form2") << false;
        QTest::newRow("Formx2") << true;
    }
    void valuesShowTheirStart()
    {
        QFETCH(bool, editionAware);
        Setup s;
        const QString comment = QStringLiteral("           ; a comment long enough to fill the whole box and more");
        QString text = rulesText(editionAware);
        for (const char* key : {"BuildSpeed=.7", "Armor=wood", "Cost=800", "Primary=NoSuchWeapon", "Power=200"})
            text.replace(QString::fromLatin1(key) + QStringLiteral("\r\n"),
                         QString::fromLatin1(key) + comment + QStringLiteral("\r\n"));
        writeGbk(s.rules, text);
        BuildingEditor* w = s.window(editionAware);
        if (editionAware)
            click(w, "Command10");
        select(w, QStringLiteral("GAPOWR"));
        QCOMPARE(edit(w, "Text5")->text(), QStringLiteral(".7"));
        QCOMPARE(combo(w, "Combo3")->currentText(), QStringLiteral("wood"));
        QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("800"));
        QCOMPARE(combo(w, "Combo1")->currentText(), QStringLiteral("NoSuchWeapon"));
        int filled = 0;
        for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
            if (box->text().isEmpty() || !box->isVisibleTo(w))
                continue;
            QVERIFY2(box->cursorPosition() == 0,
                     qPrintable(box->parentWidget()->objectName() + u'/' + box->objectName()));
            ++filled;
        }
        QVERIFY(filled >= 12);
        w->close();
    }

    // A section that stands twice is one section for the game, and of a key
    // set twice it reads the later line: the editor shows that line and a
    // save changes it, in its block; a key the section lacks goes into the
    // last block; the earlier lines stay as they are.
    void repeatedSectionAsTheGameReadsIt()
    {
        Setup s(true);
        const QString before = rulesText(true) +
            QStringLiteral("[BuildingTypes]\r\n6=NAPSIS\r\n"
                           "[NAPSIS]\r\nPower=-50\r\nStrength=100\r\n\r\n[Other]\r\nX=1\r\n\r\n"
                           "[NAPSIS]\r\nPrerequisite=NATECH\r\nPower=-100 ; more\r\n");
        writeGbk(s.rules, before);
        BuildingEditor* w = s.formx2();
        select(w, QStringLiteral("NAPSIS"));
        QCOMPARE(edit(w, "Text20")->text(), QStringLiteral("NATECH"));
        QCOMPARE(edit(w, "Text22")->text(), QStringLiteral("-100"));
        QCOMPARE(edit(w, "Text17")->text(), QStringLiteral("100"));
        edit(w, "Text22")->setText(QStringLiteral("-150"));
        edit(w, "Text9")->setText(QStringLiteral("900"));
        click(w, "Command3");
        QString expected = before;
        expected.replace(QStringLiteral("Power=-100 ; more\r\n"), QStringLiteral("Power=-150 ; more\r\nCost=900\r\n"));
        QCOMPARE(readGbk(s.rules), expected);
        w->close();
    }

    // A value another program changed after the editor showed it is not
    // saved over without the user's yes.
    void valueChangedBehindTheWindowAsksFirst()
    {
        rules::setVirtualWaitsForTests(true);
        Setup s(true);
        BuildingEditor* w = s.formx2();
        select(w, QStringLiteral("GAPOWR"));
        QCOMPARE(edit(w, "Text17")->text(), QStringLiteral("750"));
        QString theirs = readGbk(s.rules);
        theirs.replace(QStringLiteral("Strength=750"), QStringLiteral("Strength=999"));
        writeGbk(s.rules, theirs);
        edit(w, "Text17")->setText(QStringLiteral("800"));
        s.app.dialogs().answers << MessageAnswer::Cancel;
        click(w, "Command3");
        QCOMPARE(s.app.dialogs().messages().size(), 1);
        QCOMPARE(s.app.dialogs().messages()[0].title, QStringLiteral("确认"));
        QVERIFY2(s.app.dialogs().messages()[0].prompt.contains(QStringLiteral("在文件中已被改为 “999”")),
                 qPrintable(s.app.dialogs().messages()[0].prompt));
        QCOMPARE(readGbk(s.rules), theirs);
        s.app.dialogs().answers << MessageAnswer::Ok;
        click(w, "Command3");
        QCOMPARE(rules::readGameValue(QStringLiteral("GAPOWR"), QStringLiteral("Strength"), s.rules),
                 QStringLiteral("800"));
        w->close();
        rules::setVirtualWaitsForTests(false);
    }

    // A flag as the game reads it: a value of neither kind shows the box
    // partly ticked, with a hint naming the value, and a save leaves it;
    // a box the user changes is written in the words the line used.
    void flagsOfEveryKind()
    {
        Setup s(true);
        QString text = rulesText(true);
        text += QStringLiteral("[BuildingTypes]\r\n6=MAYBE\r\n7=TRUTH\r\n"
                               "[MAYBE]\r\nAIBuildThis=sometimes\r\nCost=1\r\n"
                               "[TRUTH]\r\nAIBuildThis=True ; on\r\n");
        writeGbk(s.rules, text);
        BuildingEditor* w = s.formx2();
        select(w, QStringLiteral("MAYBE"));
        QCheckBox* box = child<QCheckBox>(w, QStringLiteral("Check10"));
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
        QVERIFY(box->toolTip().contains(QStringLiteral("sometimes")));
        edit(w, "Text9")->setText(QStringLiteral("2"));
        click(w, "Command3");
        QCOMPARE(rules::readGameValue(QStringLiteral("MAYBE"), QStringLiteral("AIBuildThis"), s.rules),
                 QStringLiteral("sometimes"));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QCOMPARE(box->checkState(), Qt::Checked);
        click(w, "Command3");
        QCOMPARE(rules::readGameValue(QStringLiteral("MAYBE"), QStringLiteral("AIBuildThis"), s.rules),
                 QStringLiteral("yes"));

        select(w, QStringLiteral("TRUTH"));
        QVERIFY(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        click(w, "Command3");
        QVERIFY(readGbk(s.rules).contains(QStringLiteral("AIBuildThis=False ; on\r\n")));
        w->close();
    }
};

QTEST_MAIN(BuildingEditorTest)
#include "tst_buildingeditor.moc"
