// Saves across the editors, driven through the real windows: only what the
// user changed is written, values are checked first, the file is backed up
// once per run, and unsaved changes are not left without asking.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "ui/appcontext.h"
#include "app/mainwindow.h"
#include "catalogue/catalogue.h"
#include "editors/advanced/advancedwindow.h"
#include "editors/buildings/buildingeditor.h"
#include "editors/units/uniteditor.h"
#include "rules/gbk.h"
#include "rules/profile.h"
#include "rules/values.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

// A list of 600 bytes with a comment, longer than a profile read returns.
const QString LongPrerequisite = [] {
    QStringList ids;
    for (int i = 0; ids.join(u',').size() < 600; ++i)
        ids << QStringLiteral("GAPOWR%1").arg(i, 3, 10, QLatin1Char('0'));
    return ids.join(u',');
}();
const QString LongComment =
    QStringLiteral("    ; needs every power plant of the map, and a comment as long as the list's");

// Flags and settings with comments as the stock files have them, a long
// value, and a building listed in BuildingTypes without a section of its own.
const QString RulesText = QStringLiteral("; rules for the save tests\r\n"
                                         "[General]\r\n"
                                         "Name=Yuri's Revenge Rules\r\n"
                                         "BuildSpeed=.7 ; minutes\r\n"
                                         "\r\n"
                                         "[MultiplayerDialogSettings]\r\n"
                                         "MaxMoney=30000\r\n"
                                         "MinMoney=2500\r\n"
                                         "UnitCount=10\r\n"
                                         "\r\n"
                                         "[CrateRules]\r\n"
                                         "CrateMinimum=1  ;crates are normally one per human player\r\n"
                                         "SoloCrateMoney=5000  ;money to give for money crate\r\n"
                                         "\r\n"
                                         "[LightningStormSpecial]\r\nRechargeTime=11\r\n"
                                         "[AmericanParaDropSpecial]\r\nRechargeTime=12\r\n"
                                         "[ChronoSphereSpecial]\r\nRechargeTime=13\r\n"
                                         "[IronCurtainSpecial]\r\nRechargeTime=14\r\n"
                                         "[MultiSpecial]\r\nRechargeTime=15\r\n"
                                         "[NukeSpecial]\r\nRechargeTime=16\r\n"
                                         "[ParaDropSpecial]\r\nRechargeTime=17\r\n"
                                         "[GeneticConverterSpecial]\r\nRechargeTime=18\r\n"
                                         "[PsychicDominatorSpecial]\r\nRechargeTime=19\r\n"
                                         "\r\n"
                                         "[BuildingTypes]\r\n"
                                         "1=NAPSIS\r\n"
                                         "2=GAGAP\r\n"
                                         "3=GAPILE\r\n"
                                         "\r\n"
                                         "[InfantryTypes]\r\n1=E1\r\n"
                                         "[VehicleTypes]\r\n1=MTNK\r\n2=HTNK\r\n"
                                         "[AircraftTypes]\r\n1=ORCA\r\n"
                                         "\r\n"
                                         "[NAPSIS]\r\n"
                                         "Strength=1000\r\n"
                                         "AIBuildThis=yes;comment\r\n"
                                         "Owner=Russians,Confederation,Africans\r\n"
                                         "\r\n"
                                         "[GAGAP]\r\n"
                                         "Cost=1500\r\n"
                                         "Strength=1000 ; strong\r\n"
                                         "AIBuildThis=yes ; the computer builds it\r\n"
                                         "Owner=British,Americans\r\n"
                                         "UndeploysInto=AMCV\r\n"
                                         "\r\n"
                                         "[MTNK]\r\n"
                                         "Owner=Americans,Alliance\r\n"
                                         "Cost=700\r\n"
                                         "Crusher=yes ; crushes infantry\r\n"
                                         "Primary=105mm      ;main gun\r\n"
                                         "DeploysInto=GAGAP ; becomes the gap generator\r\n"
                                         "\r\n"
                                         "[HTNK]\r\n"
                                         "Owner=Russians,Special ; a mod's own country\r\n"
                                         "Cost= 1750 \t ; price\r\n"
                                         "Prerequisite=") +
    LongPrerequisite + LongComment +
    QStringLiteral("\r\n"
                   "[120mm]\r\nDamage=90\r\n"
                   "[E1]\r\nCost=200\r\n");

const std::pair<const char*, const char16_t*> Catalogues[] = {
    {"buiding.dat", u"NAPSIS=心灵探测器\r\nGAGAP=裂缝产生器\r\nGAPILE=盟军兵营\r\n"},
    {"ybuiding.dat", u"[type]\r\nNAPSIS=心灵探测器\r\nGAGAP=裂缝产生器\r\nGAPILE=盟军兵营\r\n"},
    {"weapons.dat", u"105mm\r\n120mm\r\n"},
    {"yweapons.dat", u"105mm\r\n120mm\r\n"},
    {"car.dat", u"MTNK=灰熊坦克\r\nHTNK=天启坦克\r\n"},
    {"sol.dat", u"E1=美国大兵\r\n"},
    {"pla.dat", u"ORCA=入侵者战机\r\n"},
    {"new.dat", u""},
    {"ycar.dat", u"[type]\r\nMTNK=灰熊坦克\r\nHTNK=天启坦克\r\n"},
    {"ysol.dat", u"[type]\r\nE1=美国大兵\r\n"},
    {"ypla.dat", u"[type]\r\nORCA=入侵者战机\r\n"},
};

const QString BuildingCaption = QStringLiteral("更改配置文件--将鼠标移到项目上，屏幕下边有提示！！！");
const QString UnitCaption = QStringLiteral("修改兵种和坦克车辆");

void clickBox(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

/// Replaces what a text box or a combo shows by typing, as a user would.
void type(QWidget* window, const QString& name, const QString& text)
{
    QWidget* control = child(window, name);
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        edit = combo->lineEdit();
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

/// The row the list shows as chosen: current and the only one selected (-1 when they differ).
int selectedRow(QWidget* window)
{
    auto* list = child<QListWidget>(window, QStringLiteral("List1"));
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.size() != 1 || list->row(selected.first()) != list->currentRow())
        return -1;
    return list->currentRow();
}

QStringList lines(const QByteArray& bytes)
{
    return rules::fromGbk(bytes).split(QStringLiteral("\r\n"));
}

/// What a text box or a combo shows.
QString shownText(QWidget* window, const QString& name)
{
    QWidget* control = child(window, name);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    return qobject_cast<QLineEdit*>(control)->text();
}

/// A window of the program opened on the rules file, on one object.
struct Opened {
    QWidget* window = nullptr;
    QString save; // the save button
    QString hint; // the line that tells what a save did
};

/// A program folder with small catalogues and the rules file above.
struct Setup {
    TestApp app;
    QString rules;

    explicit Setup(const QString& text = RulesText)
    {
        for (const auto& [name, content] : Catalogues)
            writeGbk(app.file(QString::fromLatin1(name)), QString::fromUtf16(content));
        rules = app.file(QStringLiteral("rulesmd.ini"));
        writeGbk(rules, text);
        app.context().setRulesPath(rules);
    }

    QWidget* shown(WindowId id)
    {
        QWidget* w = app.context().windows().window(id);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qFatal("window not active");
        return w;
    }

    /// \a window: Form2, Formx2, Form3, Formx3, or Form7 from Formx2 / Formx3;
    /// \a object: a list ID, or "settings" for the building editor's panel.
    Opened open(const QString& window, const QString& object)
    {
        Opened o;
        if (window == u"Form2" || window == u"Formx2") {
            if (window == u"Formx2") {
                app.open(rules);
                o.window = shown(WindowId::Formx2);
            } else {
                o.window = shown(WindowId::Form2);
            }
            o.hint = QStringLiteral("Text15");
            if (object == u"settings") {
                if (window == u"Formx2")
                    click(o.window, QStringLiteral("Command10"));
                o.save = QStringLiteral("Command2");
            } else {
                select(o.window, object);
                o.save = QStringLiteral("Command3");
            }
        } else if (window == u"Form3" || window == u"Formx3") {
            o.window = shown(window == u"Form3" ? WindowId::Form3 : WindowId::Formx3);
            select(o.window, object);
            o.save = QStringLiteral("Command1");
            o.hint = QStringLiteral("Text7");
        } else {
            const bool building = window.endsWith(u"Formx2");
            QWidget* editor = shown(building ? WindowId::Formx2 : WindowId::Formx3);
            select(editor, object);
            click(editor, building ? QStringLiteral("Command8") : QStringLiteral("Command3"));
            o.window = app.context().windows().existing(WindowId::Form7);
            if (!o.window || !o.window->isVisible())
                qFatal("Form7 not shown");
            o.save = QStringLiteral("Command1");
            o.hint = QStringLiteral("Text2");
        }
        return o;
    }

    void closeAll()
    {
        for (WindowId id : {WindowId::Form7, WindowId::Form3, WindowId::Formx3, WindowId::Form2, WindowId::Formx2})
            if (QWidget* w = app.context().windows().existing(id))
                w->close();
        if (QWidget* main = app.context().windows().existing(WindowId::Form1))
            main->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class SaveChangesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(liveTopLevelWindows(), QStringList()); }

    void untouchedSaveLeavesTheFile_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("object");
        QTest::newRow("Form2 flag with a comment") << QStringLiteral("Form2") << QStringLiteral("NAPSIS");
        QTest::newRow("Formx2 flag with a spaced comment") << QStringLiteral("Formx2") << QStringLiteral("GAGAP");
        QTest::newRow("Form2 listed without a section") << QStringLiteral("Form2") << QStringLiteral("GAPILE");
        QTest::newRow("Formx2 listed without a section") << QStringLiteral("Formx2") << QStringLiteral("GAPILE");
        QTest::newRow("Form2 settings with comments") << QStringLiteral("Form2") << QStringLiteral("settings");
        QTest::newRow("Formx2 settings with comments") << QStringLiteral("Formx2") << QStringLiteral("settings");
        QTest::newRow("Form3 unit") << QStringLiteral("Form3") << QStringLiteral("MTNK");
        QTest::newRow("Formx3 unit without keys") << QStringLiteral("Formx3") << QStringLiteral("HTNK");
        QTest::newRow("Form7 building") << QStringLiteral("Form7 from Formx2") << QStringLiteral("GAGAP");
        QTest::newRow("Form7 unit") << QStringLiteral("Form7 from Formx3") << QStringLiteral("MTNK");
    }

    void untouchedSaveLeavesTheFile()
    {
        QFETCH(QString, window);
        QFETCH(QString, object);
        Setup s;
        const QByteArray before = readBytes(s.rules);
        const Opened o = s.open(window, object);
        QVERIFY(!o.window->windowTitle().endsWith(u'*'));
        click(o.window, o.save);
        QCOMPARE(readBytes(s.rules), before);
        QVERIFY(s.app.dialogs().messages().isEmpty());
        QVERIFY(backups(s.app.dir()).isEmpty());
        const QString name = object == u"settings" ? QStringLiteral("游戏设置") : object;
        QCOMPARE(child<QLineEdit>(o.window, o.hint)->text(), name + QStringLiteral(" 没有修改，配置文件未改动。"));
        s.closeAll();
    }

    // A changed control whose value is what the file holds already (the same
    // building picked as a list entry, "AMCV=..." for "AMCV") writes nothing:
    // the hint says so and no backup is made.
    void changeToTheFilesOwnValueWritesNothing()
    {
        Setup s;
        const QByteArray before = readBytes(s.rules);
        const Opened o = s.open(QStringLiteral("Form7 from Formx2"), QStringLiteral("GAGAP"));
        QCOMPARE(shownText(o.window, QStringLiteral("Combo3")), QStringLiteral("AMCV"));
        type(o.window, QStringLiteral("Combo3"), QStringLiteral("AMCV=MCV"));
        QVERIFY(o.window->windowTitle().endsWith(QStringLiteral(" *")));
        click(o.window, o.save);
        QCOMPARE(readBytes(s.rules), before);
        QVERIFY(s.app.dialogs().messages().isEmpty());
        QVERIFY(backups(s.app.dir()).isEmpty());
        QCOMPARE(child<QLineEdit>(o.window, o.hint)->text(), QStringLiteral("GAGAP 没有修改，配置文件未改动。"));
        QVERIFY(!o.window->windowTitle().endsWith(u'*'));
        s.closeAll();
    }

    void oneChangeChangesOneLine_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("control"); // typed into, or a check box clicked
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oldLine");
        QTest::addColumn<QString>("newLine");
        QTest::newRow("Form2 strength") << QStringLiteral("Form2") << QStringLiteral("NAPSIS")
                                        << QStringLiteral("Text17") << QStringLiteral("1200")
                                        << QStringLiteral("Strength=1000") << QStringLiteral("Strength=1200");
        // The value the game reads changes; the blanks and the comment after it stay.
        QTest::newRow("Formx2 value with comment")
            << QStringLiteral("Formx2") << QStringLiteral("GAGAP") << QStringLiteral("Text17") << QStringLiteral("1200")
            << QStringLiteral("Strength=1000 ; strong") << QStringLiteral("Strength=1200 ; strong");
        QTest::newRow("Formx2 flag with comment cleared")
            << QStringLiteral("Formx2") << QStringLiteral("GAGAP") << QStringLiteral("Check10") << QString()
            << QStringLiteral("AIBuildThis=yes ; the computer builds it")
            << QStringLiteral("AIBuildThis=no ; the computer builds it");
        QTest::newRow("Form2 flag with comment, no blank")
            << QStringLiteral("Form2") << QStringLiteral("NAPSIS") << QStringLiteral("Check10") << QString()
            << QStringLiteral("AIBuildThis=yes;comment") << QStringLiteral("AIBuildThis=no;comment");
        QTest::newRow("Form2 one owner ticked")
            << QStringLiteral("Form2") << QStringLiteral("GAGAP") << QStringLiteral("Check8") << QString()
            << QStringLiteral("Owner=British,Americans") << QStringLiteral("Owner=British,Americans,Russians");
        QTest::newRow("Formx2 one owner cleared")
            << QStringLiteral("Formx2") << QStringLiteral("NAPSIS") << QStringLiteral("Check9") << QString()
            << QStringLiteral("Owner=Russians,Confederation,Africans") << QStringLiteral("Owner=Russians,Africans");
        QTest::newRow("Form2 crate minimum")
            << QStringLiteral("Form2") << QStringLiteral("settings") << QStringLiteral("Text6") << QStringLiteral("3")
            << QStringLiteral("CrateMinimum=1  ;crates are normally one per human player")
            << QStringLiteral("CrateMinimum=3  ;crates are normally one per human player");
        QTest::newRow("Formx2 crate money")
            << QStringLiteral("Formx2") << QStringLiteral("settings") << QStringLiteral("Text3")
            << QStringLiteral("6000") << QStringLiteral("SoloCrateMoney=5000  ;money to give for money crate")
            << QStringLiteral("SoloCrateMoney=6000  ;money to give for money crate");
        QTest::newRow("Form2 build speed")
            << QStringLiteral("Form2") << QStringLiteral("settings") << QStringLiteral("Text5") << QStringLiteral("1")
            << QStringLiteral("BuildSpeed=.7 ; minutes") << QStringLiteral("BuildSpeed=1 ; minutes");
        QTest::newRow("Formx2 nuke timer")
            << QStringLiteral("Formx2") << QStringLiteral("settings") << QStringLiteral("Text12")
            << QStringLiteral("60") << QStringLiteral("RechargeTime=16") << QStringLiteral("RechargeTime=60");
        QTest::newRow("Form3 cost") << QStringLiteral("Form3") << QStringLiteral("MTNK") << QStringLiteral("Text1")
                                    << QStringLiteral("800") << QStringLiteral("Cost=700")
                                    << QStringLiteral("Cost=800");
        QTest::newRow("Form3 cost after blanks and tabs")
            << QStringLiteral("Form3") << QStringLiteral("HTNK") << QStringLiteral("Text1") << QStringLiteral("1800")
            << QStringLiteral("Cost= 1750 \t ; price") << QStringLiteral("Cost= 1800 \t ; price");
        QTest::newRow("Formx3 weapon with comment")
            << QStringLiteral("Formx3") << QStringLiteral("MTNK") << QStringLiteral("Combo2") << QStringLiteral("120mm")
            << QStringLiteral("Primary=105mm      ;main gun") << QStringLiteral("Primary=120mm      ;main gun");
        QTest::newRow("Formx3 flag with comment cleared")
            << QStringLiteral("Formx3") << QStringLiteral("MTNK") << QStringLiteral("Check2") << QString()
            << QStringLiteral("Crusher=yes ; crushes infantry") << QStringLiteral("Crusher=no ; crushes infantry");
        // A house the boxes do not show stays in the list, and so does the comment.
        QTest::newRow("Formx3 one owner ticked")
            << QStringLiteral("Formx3") << QStringLiteral("HTNK") << QStringLiteral("Check22") << QString()
            << QStringLiteral("Owner=Russians,Special ; a mod's own country")
            << QStringLiteral("Owner=Russians,Special,YuriCountry ; a mod's own country");
        QTest::newRow("Form7 undeploys into")
            << QStringLiteral("Form7 from Formx2") << QStringLiteral("GAGAP") << QStringLiteral("Combo3")
            << QStringLiteral("HTNK") << QStringLiteral("UndeploysInto=AMCV") << QStringLiteral("UndeploysInto=HTNK");
        QTest::newRow("Form7 deploys into")
            << QStringLiteral("Form7 from Formx3") << QStringLiteral("MTNK") << QStringLiteral("Combo4")
            << QStringLiteral("NAPSIS=x") << QStringLiteral("DeploysInto=GAGAP ; becomes the gap generator")
            << QStringLiteral("DeploysInto=NAPSIS ; becomes the gap generator");
    }

    void oneChangeChangesOneLine()
    {
        QFETCH(QString, window);
        QFETCH(QString, object);
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QString, oldLine);
        QFETCH(QString, newLine);
        Setup s;
        const QByteArray before = readBytes(s.rules);
        const Opened o = s.open(window, object);
        if (auto* box = qobject_cast<QCheckBox*>(child(o.window, control)))
            clickBox(box);
        else
            type(o.window, control, text);
        QVERIFY(o.window->windowTitle().endsWith(QStringLiteral(" *")));
        click(o.window, o.save);

        const QStringList was = lines(before);
        const QStringList now = lines(readBytes(s.rules));
        QCOMPARE(now.size(), was.size());
        QStringList changed;
        for (qsizetype i = 0; i < was.size(); ++i)
            if (was[i] != now[i])
                changed << was[i] + QStringLiteral(" -> ") + now[i];
        QCOMPARE(changed, QStringList{oldLine + QStringLiteral(" -> ") + newLine});
        QVERIFY(!o.window->windowTitle().endsWith(u'*'));

        // The first save of the run keeps the file as it was beside it, and says so.
        const QStringList made = backups(s.app.dir());
        QCOMPARE(made.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^rulesmd\\.ini\\.\\d{8}-\\d{6}\\.bak$")).match(made[0]).hasMatch(),
                 qPrintable(made[0]));
        QCOMPARE(readBytes(s.app.file(made[0])), before);
        const QString name = object == u"settings" ? QStringLiteral("游戏设置") : object;
        QCOMPARE(child<QLineEdit>(o.window, o.hint)->text(),
                 QStringLiteral("已保存 %1：写入 1 个键。保存前的原文件已备份为 %2。").arg(name, made[0]));
        QVERIFY(s.app.dialogs().messages().isEmpty());
        s.closeAll();
    }

    // An owner list of the ten game houses and twenty of a mod's, and a
    // prerequisite list of 600 bytes, which the game reads to the 511th byte
    // of its line: shown as the game reads it, and saved, once the user says
    // yes to replacing the part the game does not read, with one house less
    // and one building more, in their order, comments kept.
    void longListsKeptWhole_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("britishBox");
        QTest::newRow("Formx2") << QStringLiteral("Formx2") << QStringLiteral("Check2");
        QTest::newRow("Formx3") << QStringLiteral("Formx3") << QStringLiteral("Check11");
    }
    void longListsKeptWhole()
    {
        QFETCH(QString, window);
        QFETCH(QString, britishBox);
        QStringList houses;
        for (const char* key : {"Americans", "Alliance", "French", "Germans", "British", "Africans", "Arabs",
                                "Confederation", "Russians", "YuriCountry"})
            houses << QString::fromLatin1(key);
        for (int i = 1; i <= 20; ++i)
            houses.insert((i * 7) % (houses.size() + 1), QStringLiteral("ModHouse%1").arg(i));
        QCOMPARE(houses.size(), 30);
        const QString owners = houses.join(u',');
        const QString ownerComment = QStringLiteral("  ; the game's houses and the mod's");
        QString text = RulesText;
        const bool building = window == u"Formx2";
        const QString object = building ? QStringLiteral("GAGAP") : QStringLiteral("MTNK");
        const QString oldOwnerLine =
            building ? QStringLiteral("Owner=British,Americans\r\n") : QStringLiteral("Owner=Americans,Alliance\r\n");
        text.replace(oldOwnerLine,
                     QStringLiteral("Owner=") + owners + ownerComment + QStringLiteral("\r\n") +
                         QStringLiteral("Prerequisite=") + LongPrerequisite + LongComment + QStringLiteral("\r\n"));
        Setup s(text);
        const Opened o = s.open(window, object);
        const QString read = (QStringLiteral("Prerequisite=") + LongPrerequisite).left(511).mid(13);
        QCOMPARE(shownText(o.window, QStringLiteral("Text20")), read);
        QVERIFY(child<QCheckBox>(o.window, britishBox)->isChecked());

        clickBox(child<QCheckBox>(o.window, britishBox));
        child<QComboBox>(o.window, QStringLiteral("Combo6"))->setCurrentIndex(0); // NAPSIS=心灵探测器
        click(o.window, QStringLiteral("Command5"));
        s.app.dialogs().answers << MessageAnswer::Ok;
        click(o.window, o.save);
        QCOMPARE(s.app.dialogs().messages().size(), 1);
        QVERIFY(s.app.dialogs().messages()[0].prompt.contains(QStringLiteral("511")));

        QStringList kept = houses;
        kept.removeOne(QStringLiteral("British"));
        const QString content = readGbk(s.rules);
        QVERIFY(
            content.contains(QStringLiteral("\r\nOwner=") + kept.join(u',') + ownerComment + QStringLiteral("\r\n")));
        QVERIFY(content.contains(QStringLiteral("\r\nPrerequisite=") + read + QStringLiteral(",NAPSIS") + LongComment +
                                 QStringLiteral("\r\n")));
        QCOMPARE(rules::readGameValue(object, QStringLiteral("Owner"), s.rules), kept.join(u','));
        s.closeAll();
    }

    void laterSavesOfTheRunMakeNoBackup()
    {
        Setup s;
        const Opened o = s.open(QStringLiteral("Form2"), QStringLiteral("NAPSIS"));
        type(o.window, QStringLiteral("Text17"), QStringLiteral("1"));
        type(o.window, QStringLiteral("Text9"), QStringLiteral("2"));
        click(o.window, o.save);
        const QStringList made = backups(s.app.dir());
        QCOMPARE(made.size(), 1);
        QVERIFY(child<QLineEdit>(o.window, o.hint)->text().startsWith(QStringLiteral("已保存 NAPSIS：写入 2 个键。")));

        // A section is added only for a key that has to go into it.
        select(o.window, QStringLiteral("GAPILE"));
        type(o.window, QStringLiteral("Text9"), QStringLiteral("300"));
        click(o.window, o.save);
        QCOMPARE(backups(s.app.dir()), made);
        QCOMPARE(child<QLineEdit>(o.window, o.hint)->text(), QStringLiteral("已保存 GAPILE：写入 1 个键。"));
        QVERIFY(readGbk(s.rules).endsWith(QStringLiteral("[E1]\r\nCost=200\r\n\r\n[GAPILE]\r\nCost=300\r\n")));
        s.closeAll();
    }

    void backupThatCannotBeMadeStopsTheSave()
    {
        Setup s;
        const QDateTime stamp(QDate(2026, 12, 22), QTime(9, 30, 0));
        s.app.context().backups().setClock([stamp] { return stamp; });
        s.app.context().backups().setFileMaker([](const QString&, const QByteArray&, const QString&) {
            return rules::platform::FileResult{rules::platform::FileError::DiskFull,
                                               QStringLiteral("No space left on device")};
        });
        const QByteArray before = readBytes(s.rules);
        const Opened o = s.open(QStringLiteral("Form3"), QStringLiteral("MTNK"));
        type(o.window, QStringLiteral("Text1"), QStringLiteral("1"));
        click(o.window, o.save);
        QCOMPARE(readBytes(s.rules), before);
        const QList<DialogCall> messages = s.app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
        QVERIFY2(messages[0].prompt.contains(QStringLiteral("备份")), qPrintable(messages[0].prompt));
        QVERIFY2(messages[0].prompt.contains(QStringLiteral("磁盘已满")), qPrintable(messages[0].prompt));
        QVERIFY(o.window->windowTitle().endsWith(QStringLiteral(" *")));
        s.closeAll();
    }

    void refusedValueWritesNothing_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("also"); // a valid change beside it, not written either
        QTest::newRow("Form2 line break")
            << QStringLiteral("Form2") << QStringLiteral("NAPSIS") << QStringLiteral("Text17")
            << QStringLiteral("12\n34") << QStringLiteral("防御：") << QStringLiteral("换行符")
            << QStringLiteral("Text9");
        QTest::newRow("Formx2 settings CR LF")
            << QStringLiteral("Formx2") << QStringLiteral("settings") << QStringLiteral("Text13")
            << QStringLiteral("1\r\n") << QStringLiteral("苏军伞兵时间：") << QStringLiteral("换行符")
            << QStringLiteral("Text1");
        QTest::newRow("Form3 combo line break")
            << QStringLiteral("Form3") << QStringLiteral("MTNK") << QStringLiteral("Combo2")
            << QStringLiteral("105mm\n") << QStringLiteral("主要武器：") << QStringLiteral("换行符")
            << QStringLiteral("Text1");
        QTest::newRow("Formx3 NUL") << QStringLiteral("Formx3") << QStringLiteral("MTNK") << QStringLiteral("Text2")
                                    << QStringLiteral("7") + QChar(0) << QStringLiteral("生命：")
                                    << QStringLiteral("空字符") << QStringLiteral("Text1");
        QTest::newRow("Form7 not GBK") << QStringLiteral("Form7 from Formx3") << QStringLiteral("MTNK")
                                       << QStringLiteral("Combo4") << QString::fromUtf8("\xF0\x9F\x98\x80")
                                       << QStringLiteral("该车辆可以展开为建筑物") << QStringLiteral("编码")
                                       << QString();
    }

    void refusedValueWritesNothing()
    {
        QFETCH(QString, window);
        QFETCH(QString, object);
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, named);
        QFETCH(QString, reason);
        QFETCH(QString, also);
        Setup s;
        const QByteArray before = readBytes(s.rules);
        const Opened o = s.open(window, object);
        if (!also.isEmpty())
            type(o.window, also, QStringLiteral("5"));
        QWidget* field = child(o.window, control);
        if (auto* combo = qobject_cast<QComboBox*>(field))
            combo->setEditText(value);
        else
            qobject_cast<QLineEdit*>(field)->setText(value);
        click(o.window, o.save);

        QCOMPARE(readBytes(s.rules), before);
        QVERIFY(backups(s.app.dir()).isEmpty());
        const QList<DialogCall> messages = s.app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
        QCOMPARE(messages[0].icon, MessageIcon::Critical);
        QVERIFY2(messages[0].prompt.contains(QStringLiteral("“") + named + QStringLiteral("”")),
                 qPrintable(messages[0].prompt));
        QVERIFY2(messages[0].prompt.contains(reason), qPrintable(messages[0].prompt));
        QVERIFY(o.window->windowTitle().endsWith(QStringLiteral(" *")));
        s.closeAll();
    }

    void pastedLineBreaksAreDropped()
    {
        Setup s;
        const Opened o = s.open(QStringLiteral("Formx3"), QStringLiteral("MTNK"));
        for (const QString& name : {QStringLiteral("Text1"), QStringLiteral("Combo2")}) {
            QWidget* field = child(o.window, name);
            QLineEdit* edit = qobject_cast<QLineEdit*>(field);
            if (auto* combo = qobject_cast<QComboBox*>(field))
                edit = combo->lineEdit();
            edit->setFocus();
            edit->selectAll();
            QGuiApplication::clipboard()->setText(QStringLiteral("12\r\n3\n4"));
            QTest::keySequence(edit, QKeySequence::Paste);
            QCOMPARE(edit->text(), QStringLiteral("1234"));
            QCOMPARE(edit->cursorPosition(), 4);
        }
        s.app.dialogs().answers << MessageAnswer::Ok; // "1234" is no weapon of the file: kept anyway
        click(o.window, o.save);
        QVERIFY(s.app.dialogs().messages().value(0).prompt.contains(QStringLiteral("不是本文件中定义的武器")));
        QCOMPARE(rules::GetFromINI(QStringLiteral("MTNK"), QStringLiteral("Cost"), s.rules), QStringLiteral("1234"));
        QCOMPARE(rules::GetFromINI(QStringLiteral("MTNK"), QStringLiteral("Primary"), s.rules),
                 QStringLiteral("1234      ;main gun"));
        s.closeAll();
    }

    void unsavedChangesAreNotLeftWithoutAsking_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("way");
        QTest::addColumn<MessageAnswer>("answer");
        const QList<QPair<const char*, const char*>> ways{
            {"Form2", "select"},           {"Formx3", "select"},       {"Form3", "category"},
            {"Formx2", "read settings"},   {"Form2", "save settings"}, {"Form2", "exit"},
            {"Formx2", "close box"},       {"Form3", "exit"},          {"Formx3", "close box"},
            {"Form7 from Formx2", "exit"},
        };
        const QList<QPair<const char*, MessageAnswer>> answers{
            {"保存", MessageAnswer::Save}, {"不保存", MessageAnswer::Discard}, {"取消", MessageAnswer::Cancel}};
        for (const auto& [window, way] : ways)
            for (const auto& [caption, answer] : answers)
                QTest::addRow("%s %s, %s", window, way, caption)
                    << QString::fromLatin1(window) << QString::fromLatin1(way) << answer;
    }

    void unsavedChangesAreNotLeftWithoutAsking()
    {
        QFETCH(QString, window);
        QFETCH(QString, way);
        QFETCH(MessageAnswer, answer);
        Setup s;
        const bool buildings = window.endsWith(u"Form2") || window.endsWith(u"Formx2");
        const bool settings = way == u"read settings";
        const bool advanced = window.startsWith(u"Form7");
        const QString object = settings ? QStringLiteral("settings")
            : buildings                 ? QStringLiteral("GAGAP")
                                        : QStringLiteral("MTNK");
        const Opened o = s.open(window, object);
        QPointer<QWidget> w = o.window;
        // The box edited and the key it writes.
        const QString box = advanced ? QStringLiteral("Combo3")
            : settings               ? QStringLiteral("Text1")
            : buildings              ? QStringLiteral("Text9")
                                     : QStringLiteral("Text1");
        const QString section = settings ? QStringLiteral("MultiplayerDialogSettings") : object;
        const QString key = advanced ? QStringLiteral("UndeploysInto")
            : settings               ? QStringLiteral("MaxMoney")
                                     : QStringLiteral("Cost");
        const QString entry = advanced ? QStringLiteral("GAGAP")
            : buildings                ? QStringLiteral("GAGAP=裂缝产生器")
                                       : QStringLiteral("MTNK=灰熊坦克");
        const int row = advanced ? -1 : selectedRow(w);
        // The advanced window's box names a vehicle: one the file lists.
        const QString typed = advanced ? QStringLiteral("HTNK") : QStringLiteral("4242");
        type(w, box, typed);
        const QByteArray before = readBytes(s.rules);
        const QString caption = advanced ? QStringLiteral("建筑物的高级属性")
            : buildings                  ? BuildingCaption
                                         : UnitCaption;
        QCOMPARE(w->windowTitle(),
                 settings ? caption + QStringLiteral(" *")
                          : caption + QStringLiteral(" — ") + entry + QStringLiteral(" *"));

        s.app.dialogs().answers << answer;
        if (way == u"select")
            select(w, buildings ? QStringLiteral("NAPSIS") : QStringLiteral("HTNK"));
        else if (way == u"category")
            chooseCategory(w, QStringLiteral("步兵"));
        else if (way == u"read settings")
            click(w, QStringLiteral("Command10"));
        else if (way == u"save settings")
            click(w, QStringLiteral("Command2"));
        else if (way == u"exit")
            click(w,
                  advanced        ? QStringLiteral("Command2")
                      : buildings ? QStringLiteral("Command9")
                                  : QStringLiteral("Command6"));
        else
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QList<DialogCall> messages = s.app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("确认"));
        QCOMPARE(messages[0].buttons, MessageButtons::SaveDiscardCancel);
        QCOMPARE(messages[0].icon, MessageIcon::Exclamation);
        QVERIFY2(messages[0].prompt.contains(settings ? QStringLiteral("游戏设置") : entry),
                 qPrintable(messages[0].prompt));

        const QString saved = rules::GetFromINI(section, key, s.rules);
        if (answer == MessageAnswer::Save)
            QCOMPARE(saved, typed);
        else
            QCOMPARE(readBytes(s.rules), before);

        if (answer == MessageAnswer::Cancel) {
            // Stays on the object, with its edits, its selection and its mark,
            // also once the list has finished with the click.
            QCoreApplication::processEvents();
            QVERIFY(w && w->isVisible());
            QCOMPARE(shownText(w, box), typed);
            if (!advanced && !settings)
                QCOMPARE(selectedRow(w), row);
            if (way == u"category")
                QCOMPARE(child<QComboBox>(w, QStringLiteral("Combo1"))->currentText(), QStringLiteral("坦克和车船"));
            QVERIFY(w->windowTitle().endsWith(QStringLiteral(" *")));
        } else if (way == u"select") {
            QCOMPARE(w->windowTitle(),
                     caption + QStringLiteral(" — ") +
                         (buildings ? QStringLiteral("NAPSIS=心灵探测器") : QStringLiteral("HTNK=天启坦克")));
        } else if (way == u"category") {
            QCOMPARE(child<QComboBox>(w, QStringLiteral("Combo1"))->currentText(), QStringLiteral("步兵"));
            QCOMPARE(qobject_cast<UnitEditor*>(w.data())->unitId(), QStringLiteral("E1"));
        } else if (way == u"read settings") {
            QCOMPARE(shownText(w, box), saved);
            QVERIFY(!w->windowTitle().endsWith(u'*'));
        } else if (way == u"save settings") {
            QCOMPARE(qobject_cast<BuildingEditor*>(w.data())->selectedSection(), QString());
        } else {
            QVERIFY(!w || !w->isVisible());
        }
        s.closeAll();
    }

    // 保存 that cannot save stays where the user was, with the edits.
    void failedSaveFromTheQuestionStays_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how"); // refused value or read-only file
        QTest::newRow("Form2 refused") << QStringLiteral("Form2") << QStringLiteral("refused");
        QTest::newRow("Formx3 read-only") << QStringLiteral("Formx3") << QStringLiteral("read-only");
    }

    void failedSaveFromTheQuestionStays()
    {
        QFETCH(QString, window);
        QFETCH(QString, how);
        Setup s;
        const bool buildings = window == u"Form2";
        const Opened o = s.open(window, buildings ? QStringLiteral("GAGAP") : QStringLiteral("MTNK"));
        const int row = selectedRow(o.window);
        const QString box = buildings ? QStringLiteral("Text9") : QStringLiteral("Text1");
        if (how == u"refused")
            child<QLineEdit>(o.window, box)->setText(QStringLiteral("1\n2"));
        else
            type(o.window, box, QStringLiteral("4242"));
        const QByteArray before = readBytes(s.rules);
        if (how == u"read-only")
            QVERIFY(QFile::setPermissions(s.rules, QFile::ReadOwner | QFile::ReadGroup));
        s.app.dialogs().answers << MessageAnswer::Save;
        select(o.window, buildings ? QStringLiteral("NAPSIS") : QStringLiteral("HTNK"));
        QCoreApplication::processEvents();
        QVERIFY(QFile::setPermissions(s.rules, QFile::ReadOwner | QFile::WriteOwner));

        const QList<DialogCall> messages = s.app.dialogs().messages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].title, QStringLiteral("确认"));
        QCOMPARE(messages[1].title, QStringLiteral("发生错误"));
        QCOMPARE(readBytes(s.rules), before);
        QVERIFY(backups(s.app.dir()).isEmpty());
        QCOMPARE(selectedRow(o.window), row);
        QCOMPARE(shownText(o.window, box), how == u"refused" ? QStringLiteral("1\n2") : QStringLiteral("4242"));
        QVERIFY(o.window->windowTitle().endsWith(QStringLiteral(" *")));
        s.closeAll();
    }

    // The wizard's end replaces the unit list with the new units: it asks too.
    void wizardEndAsksFirst_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("保存") << MessageAnswer::Save;
        QTest::newRow("不保存") << MessageAnswer::Discard;
        QTest::newRow("取消") << MessageAnswer::Cancel;
    }

    void wizardEndAsksFirst()
    {
        QFETCH(MessageAnswer, answer);
        Setup s;
        const Opened o = s.open(QStringLiteral("Form3"), QStringLiteral("MTNK"));
        auto* units = qobject_cast<UnitEditor*>(o.window);
        type(units, QStringLiteral("Text1"), QStringLiteral("4242"));
        s.app.dialogs().answers << answer;
        units->showNewUnits({QStringLiteral("HTNK=新增兵种 1")});
        QCOMPARE(s.app.dialogs().messages().size(), 1);
        QCOMPARE(rules::GetFromINI(QStringLiteral("MTNK"), QStringLiteral("Cost"), s.rules),
                 answer == MessageAnswer::Save ? QStringLiteral("4242") : QStringLiteral("700"));
        QCOMPARE(units->unitId(), answer == MessageAnswer::Cancel ? QStringLiteral("MTNK") : QStringLiteral("HTNK"));
        QCOMPARE(shownText(units, QStringLiteral("Text1")),
                 answer == MessageAnswer::Cancel ? QStringLiteral("4242") : QStringLiteral("1750"));
        s.closeAll();
    }

    void handOversKeepTheEditsWithoutAsking()
    {
        Setup s;
        const Opened o = s.open(QStringLiteral("Formx2"), QStringLiteral("GAGAP"));
        type(o.window, QStringLiteral("Text9"), QStringLiteral("99"));
        click(o.window, QStringLiteral("Command6"));
        QWidget* units = s.app.context().windows().existing(WindowId::Formx3);
        QVERIFY(units && units->isVisible());
        units->hide();
        o.window->show();
        click(o.window, QStringLiteral("Command8"));
        QWidget* advanced = s.app.context().windows().existing(WindowId::Form7);
        QVERIFY(advanced && advanced->isVisible());
        advanced->close();
        QVERIFY(o.window->isVisible());
        QVERIFY(s.app.dialogs().messages().isEmpty());
        QCOMPARE(child<QLineEdit>(o.window, QStringLiteral("Text9"))->text(), QStringLiteral("99"));
        QVERIFY(o.window->windowTitle().endsWith(QStringLiteral(" *")));
        s.closeAll();
    }

    // A unit editor left hidden, with edits, behind a building editor that was
    // closed: the main window's file commands and the end of the program ask
    // about them before leaving the file.
    void editsOfAHiddenEditorAreNotLeftWithoutAsking_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("open, 保存") << QStringLiteral("open") << MessageAnswer::Save;
        QTest::newRow("open, 取消") << QStringLiteral("open") << MessageAnswer::Cancel;
        QTest::newRow("new file, 不保存") << QStringLiteral("new file") << MessageAnswer::Discard;
        QTest::newRow("new file, 取消") << QStringLiteral("new file") << MessageAnswer::Cancel;
        QTest::newRow("exit, 保存") << QStringLiteral("exit") << MessageAnswer::Save;
        QTest::newRow("exit, 取消") << QStringLiteral("exit") << MessageAnswer::Cancel;
    }

    void editsOfAHiddenEditorAreNotLeftWithoutAsking()
    {
        QFETCH(QString, command);
        QFETCH(MessageAnswer, answer);
        Setup s;
        const Opened buildings = s.open(QStringLiteral("Formx2"), QStringLiteral("GAGAP"));
        click(buildings.window, QStringLiteral("Command6"));
        QPointer<QWidget> units = s.app.context().windows().existing(WindowId::Formx3);
        QVERIFY(units && units->isVisible());
        select(units, QStringLiteral("MTNK"));
        type(units, QStringLiteral("Text1"), QStringLiteral("4242"));
        click(units, QStringLiteral("Command2"));
        QVERIFY(!units->isVisible());
        buildings.window->close();
        MainWindow& main = s.app.mainWindow();
        QVERIFY(main.isVisible());
        QVERIFY(s.app.dialogs().messages().isEmpty());
        const QByteArray before = readBytes(s.rules);

        s.app.dialogs().answers << answer;
        const QString other = s.app.file(QStringLiteral("other.ini"));
        writeGbk(other, QStringLiteral("[General]\r\nName=Yuri's Revenge Rules\r\n"));
        s.app.dialogs().files << other;
        if (command == u"open")
            main.openRulesFile();
        else if (command == u"new file")
            main.newRulesFile(rules::Edition::YurisRevenge);
        else
            main.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QList<DialogCall> messages = s.app.dialogs().messages();
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages[0].title, QStringLiteral("确认"));
        QCOMPARE(messages[0].buttons, MessageButtons::SaveDiscardCancel);
        QVERIFY2(messages[0].prompt.contains(QStringLiteral("MTNK=灰熊坦克")), qPrintable(messages[0].prompt));
        if (answer == MessageAnswer::Save)
            QCOMPARE(rules::GetFromINI(QStringLiteral("MTNK"), QStringLiteral("Cost"), s.rules),
                     QStringLiteral("4242"));
        else
            QCOMPARE(readBytes(s.rules), before);
        if (answer == MessageAnswer::Cancel) {
            // Nothing went on: the file stays open, the edits are kept.
            QVERIFY(main.isVisible());
            QCOMPARE(s.app.context().rulesPath(), s.rules);
            QVERIFY(units);
            QCOMPARE(shownText(units, QStringLiteral("Text1")), QStringLiteral("4242"));
            QCOMPARE(s.app.dialogs().files.size(), 1); // no file dialog was shown
        }
        s.app.dialogs().files.clear();
        s.closeAll();
    }

    // A real rules file, as a player would try it: every save button pressed
    // without a change leaves it byte for byte; one change changes one line.
    void corpusFileStaysAsItWas_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList files = corpusFiles();
        for (const QString& file : files)
            if (file.endsWith(u"ra2-rules.ini") || file.endsWith(u"yr-rules.ini") ||
                file.endsWith(u"yr-lf-line-ends.ini"))
                QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
        if (files.isEmpty())
            QSKIP("no corpus");
    }

    void corpusFileStaysAsItWas()
    {
        QFETCH(QString, path);
        TestApp app(true);
        const QString rules = app.file(QFileInfo(path).fileName());
        QVERIFY(QFile::copy(path, rules));
        QVERIFY(QFile::setPermissions(rules, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray before = readBytes(rules);
        app.open(rules);
        auto* buildings = app.context().windows().existing<BuildingEditor>(WindowId::Formx2);
        QVERIFY(buildings);
        click(buildings, QStringLiteral("Command10"));
        click(buildings, QStringLiteral("Command2"));
        auto* list = child<QListWidget>(buildings, QStringLiteral("List1"));
        for (int i = 0; i < list->count(); i += 7) {
            list->setCurrentRow(i);
            click(buildings, QStringLiteral("Command3"));
        }
        click(buildings, QStringLiteral("Command6"));
        auto* units = app.context().windows().existing<UnitEditor>(WindowId::Formx3);
        QVERIFY(units);
        for (const QString& category : {QStringLiteral("步兵"), QStringLiteral("坦克和车船"), QStringLiteral("飞机")}) {
            chooseCategory(units, category);
            auto* unitList = child<QListWidget>(units, QStringLiteral("List1"));
            for (int i = 0; i < unitList->count(); i += 5) {
                unitList->setCurrentRow(i);
                click(units, QStringLiteral("Command1"));
            }
        }
        QCOMPARE(readBytes(rules) == before, true);
        QVERIFY(backups(app.dir()).isEmpty());
        QVERIFY(app.dialogs().messages().isEmpty());

        // One change: one line differs, and the file as it was lies beside it.
        unitsChangeOneBox(units);
        const QList<QByteArray> was = before.split('\n');
        const QList<QByteArray> now = readBytes(rules).split('\n');
        QCOMPARE(now.size(), was.size());
        int differing = 0;
        for (qsizetype i = 0; i < was.size(); ++i)
            differing += was[i] != now[i];
        QCOMPARE(differing, 1);
        const QStringList made = backups(app.dir());
        QCOMPARE(made.size(), 1);
        QCOMPARE(readBytes(app.file(made[0])), before);

        units->close();
        if (QWidget* w = app.context().windows().existing(WindowId::Formx2))
            w->close();
        app.mainWindow().hide();
    }

private:
    static void unitsChangeOneBox(UnitEditor* units)
    {
        chooseCategory(units, QStringLiteral("坦克和车船"));
        auto* unitList = child<QListWidget>(units, QStringLiteral("List1"));
        unitList->setCurrentRow(0);
        QLineEdit* cost = child<QLineEdit>(units, QStringLiteral("Text1"));
        QVERIFY(!cost->text().isEmpty());
        cost->setText(cost->text() + u'1');
        click(units, QStringLiteral("Command1"));
    }
};

QTEST_MAIN(SaveChangesTest)
#include "tst_savechanges.moc"
