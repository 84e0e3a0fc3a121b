// The advanced properties window: which item it acts on, what it shows and what it saves.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "ui/appcontext.h"
#include "editors/advanced/advancedwindow.h"
#include "editors/buildings/buildingeditor.h"
#include "editors/units/uniteditor.h"
#include "rules/profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

const QString rulesText = QStringLiteral("[BuildingTypes]\r\n"
                                         "1=GAPOWR\r\n"
                                         "2=GACNST ;yard\r\n"
                                         "3=X\r\n"
                                         "[VehicleTypes]\r\n"
                                         "1=AMCV\r\n"
                                         "2=HTNK;heavy tank\r\n"
                                         "[GACNST]\r\n"
                                         "UndeploysInto=AMCV\r\n"
                                         "Trainable=yes\r\n"
                                         "ElitePrimary=Weapon1\r\n"
                                         "EliteSecondary=Weapon2\r\n"
                                         "[GAPOWR]\r\n"
                                         "Trainable=Yes\r\n"
                                         "ElitePrimary=Old\r\n"
                                         "UndeploysInto=AB\r\n"
                                         "[AMCV]\r\n"
                                         "DeploysInto=GACNST\r\n"
                                         "[HTNK]\r\n"
                                         "Strength=400\r\n");

/// A program folder with the shipped files (the editors load their own
/// catalogues), small catalogues of this window and the rules file above.
struct Fixture {
    TestApp app{true};
    QString rules;

    Fixture()
    {
        writeGbk(app.file(QStringLiteral("yweapons.dat")), QStringLiteral("105mm\r\n120mm=坦克炮\r\n"));
        writeGbk(app.file(QStringLiteral("ycar.dat")), QStringLiteral("[type]\r\nAMCV=盟军基地车\r\n"));
        writeGbk(app.file(QStringLiteral("ybuiding.dat")), QStringLiteral("[type]\r\nGACNST=盟军建造场\r\n"));
        rules = app.file(QStringLiteral("rules.ini"));
        writeGbk(rules, rulesText);
        app.context().setRulesPath(rules);
    }

    /// The editor of \a caller, created, with \a selection in its hidden selection field.
    QWidget* editorWithSelection(AdvancedCaller caller, const QString& selection)
    {
        QWidget* editor = app.context().windows().window(callerWindow(caller));
        const char* field = isBuildingCaller(caller) ? "Text14" : "Text8";
        child<QLineEdit>(editor, field)->setText(selection);
        editor->show();
        return editor;
    }

    /// Opens the advanced window from \a caller as its "高级" button does.
    AdvancedWindow* open(AdvancedCaller caller, const QString& selection)
    {
        QWidget* editor = editorWithSelection(caller, selection);
        click(editor, isBuildingCaller(caller) ? "Command8" : "Command3");
        if (editor->isVisible())
            return nullptr;
        return app.context().windows().existing<AdvancedWindow>(WindowId::Form7);
    }

    QString value(const QString& section, const QString& key) const { return rules::GetFromINI(section, key, rules); }
};

void save(QWidget* window)
{
    QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
}

} // namespace

class AdvancedWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(liveTopLevelWindows().isEmpty()); }

    void presentationFollowsTheCaller_data()
    {
        QTest::addColumn<AdvancedCaller>("caller");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        const QString building = QStringLiteral("建筑物的高级属性 — HTNK");
        const QString unit = QStringLiteral("高级属性 — HTNK");
        QTest::newRow("Form2") << AdvancedCaller::Form2 << QStringLiteral("1") << building;
        QTest::newRow("Formx2") << AdvancedCaller::Formx2 << QStringLiteral("2") << building;
        QTest::newRow("Form3") << AdvancedCaller::Form3 << QStringLiteral("3") << unit;
        QTest::newRow("Formx3") << AdvancedCaller::Formx3 << QStringLiteral("4") << unit;
    }

    void presentationFollowsTheCaller()
    {
        QFETCH(AdvancedCaller, caller);
        QFETCH(QString, code);
        QFETCH(QString, title);
        Fixture f;
        AdvancedWindow* window = f.open(caller, QStringLiteral("HTNK"));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(child<QLineEdit>(window, "Text1")->text(), code);
        QVERIFY(child<QLineEdit>(window, "Text1")->isHidden());
        QCOMPARE(window->targetSection(), QStringLiteral("HTNK"));

        const bool buildings = isBuildingCaller(caller);
        // The promotion weapons' captions go with their boxes.
        for (const char* name : {"Check1", "Check2", "Combo1", "Combo2", "Combo3", "Label1", "Label2"})
            QCOMPARE(child<QWidget>(window, name)->isHidden(), !buildings);
        for (const char* name : {"Check3", "Combo4"})
            QCOMPARE(child<QWidget>(window, name)->isHidden(), buildings);
        for (const char* name : {"Command1", "Command2"})
            QVERIFY(!child<QWidget>(window, name)->isHidden());

        // Nothing set in HTNK: the boxes start unticked, the weapons and the
        // vehicle disabled, the building always usable.
        for (const char* name : {"Check1", "Check2", "Check3"})
            QVERIFY(!child<QCheckBox>(window, name)->isChecked());
        QVERIFY(!child<QComboBox>(window, "Combo1")->isEnabled());
        QVERIFY(!child<QComboBox>(window, "Combo2")->isEnabled());
        QVERIFY(!child<QComboBox>(window, "Combo3")->isEnabled());
        QVERIFY(child<QComboBox>(window, "Combo4")->isEnabled());

        window->close();
    }

    void buildingOpensWithItsRelationsAndSavesThemBack()
    {
        Fixture f;
        AdvancedWindow* window = f.open(AdvancedCaller::Formx2, QStringLiteral("GACNST"));
        QVERIFY(window);
        auto* combo1 = child<QComboBox>(window, "Combo1");
        auto* combo3 = child<QComboBox>(window, "Combo3");
        QVERIFY(child<QCheckBox>(window, "Check1")->isChecked());
        QVERIFY(combo1->isEnabled());
        QCOMPARE(combo1->currentText(), QStringLiteral("Weapon1"));
        QCOMPARE(child<QComboBox>(window, "Combo2")->currentText(), QStringLiteral("Weapon2"));
        const QStringList weapons{QStringLiteral("105mm"), QStringLiteral("120mm=坦克炮")};
        QCOMPARE(items(combo1), weapons);
        QCOMPARE(items(child<QComboBox>(window, "Combo2")), weapons);

        QVERIFY(child<QCheckBox>(window, "Check2")->isChecked());
        QVERIFY(combo3->isEnabled());
        QCOMPARE(combo3->currentText(), QStringLiteral("AMCV"));
        QCOMPARE(items(combo3), (QStringList{QStringLiteral("AMCV=盟军基地车"), QStringLiteral("HTNK=")}));
        QVERIFY(!child<QCheckBox>(window, "Check3")->isChecked());
        QCOMPARE(child<QComboBox>(window, "Combo4")->currentText(), QString());

        const QByteArray before = readBytes(f.rules);
        save(window);
        // Nothing was changed: nothing is written, not even the hidden DeploysInto.
        QCOMPARE(readBytes(f.rules), before);
        QCOMPARE(child<QLineEdit>(window, "Text2")->text(), QStringLiteral("GACNST 没有修改，配置文件未改动。"));
        QVERIFY(f.app.dialogs().calls.isEmpty());
        QVERIFY(window->isVisible());
        window->close();
    }

    void shortValuesTickNothingCapitalYesDoes()
    {
        Fixture f;
        AdvancedWindow* window = f.open(AdvancedCaller::Form2, QStringLiteral("GAPOWR"));
        QVERIFY(window);
        // "Yes" sets the flag, as the game reads it; a value of two characters is no vehicle.
        QVERIFY(child<QCheckBox>(window, "Check1")->isChecked());
        QVERIFY(child<QComboBox>(window, "Combo1")->isEnabled());
        QCOMPARE(child<QComboBox>(window, "Combo1")->currentText(), QStringLiteral("Old"));
        QVERIFY(!child<QCheckBox>(window, "Check2")->isChecked());
        QCOMPARE(child<QComboBox>(window, "Combo3")->currentText(), QStringLiteral("AB"));
        QCOMPARE(child<QComboBox>(window, "Combo3")->count(), 0);

        // A promotion weapon is written only while the item can be promoted.
        child<QCheckBox>(window, "Check1")->setChecked(false);
        child<QComboBox>(window, "Combo1")->setEditText(QStringLiteral("Changed"));
        save(window);
        QCOMPARE(readGbk(f.rules), rulesText);
        window->close();
    }

    void unitSavesTheBuildingsIdOnly_data()
    {
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("unchanged") << -1 << QString() << QStringLiteral("GACNST");
        QTest::newRow("picked") << 0 << QString() << QStringLiteral("GAPOWR");
        QTest::newRow("typed with =") << -1 << QStringLiteral("NAPOWR=苏军电厂") << QStringLiteral("NAPOWR");
        QTest::newRow("typed without =") << -1 << QStringLiteral("NAPOWR") << QStringLiteral("NAPOWR");
    }

    void unitSavesTheBuildingsIdOnly()
    {
        QFETCH(int, pick);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        Fixture f;
        AdvancedWindow* window = f.open(AdvancedCaller::Formx3, QStringLiteral("AMCV"));
        QVERIFY(window);
        auto* combo4 = child<QComboBox>(window, "Combo4");
        QVERIFY(child<QCheckBox>(window, "Check3")->isChecked());
        QCOMPARE(combo4->currentText(), QStringLiteral("GACNST"));
        // The comment after ";" is not part of the ID.
        QCOMPARE(items(combo4), (QStringList{QStringLiteral("GAPOWR="), QStringLiteral("GACNST=盟军建造场")}));
        if (pick >= 0)
            combo4->setCurrentIndex(pick);
        if (!typed.isEmpty())
            combo4->setEditText(typed);
        f.app.dialogs().answers << MessageAnswer::Ok; // NAPOWR is no building the file lists: kept anyway

        save(window);
        QCOMPARE(f.value(QStringLiteral("AMCV"), QStringLiteral("DeploysInto")), saved);
        // Only DeploysInto, and only when its text changed; the hidden vehicle box
        // and the promotion keys are not written.
        QCOMPARE(
            readGbk(f.rules),
            QString(rulesText).replace(QStringLiteral("DeploysInto=GACNST"), QStringLiteral("DeploysInto=") + saved));
        window->close();
    }

    void boxesFillTheirListsWhenTicked()
    {
        Fixture f;
        AdvancedWindow* window = f.open(AdvancedCaller::Form2, QStringLiteral("HTNK"));
        QVERIFY(window);
        auto* check1 = child<QCheckBox>(window, "Check1");
        auto* check2 = child<QCheckBox>(window, "Check2");
        auto* combo1 = child<QComboBox>(window, "Combo1");
        auto* combo3 = child<QComboBox>(window, "Combo3");

        QTest::mouseClick(check1, Qt::LeftButton, {}, QPoint(4, check1->height() / 2));
        QVERIFY(check1->isChecked());
        QVERIFY(combo1->isEnabled());
        QVERIFY(child<QComboBox>(window, "Combo2")->isEnabled());
        QCOMPARE(combo1->count(), 2);
        QCOMPARE(combo1->currentText(), QString());
        combo1->setCurrentIndex(1);
        // Unticking keeps the list and the choice.
        QTest::mouseClick(check1, Qt::LeftButton, {}, QPoint(4, check1->height() / 2));
        QVERIFY(!check1->isChecked());
        QCOMPARE(combo1->count(), 2);
        QCOMPARE(combo1->currentText(), QStringLiteral("120mm=坦克炮"));

        QTest::mouseClick(check2, Qt::LeftButton, {}, QPoint(4, check2->height() / 2));
        QVERIFY(combo3->isEnabled());
        QCOMPARE(combo3->count(), 2);
        combo3->setCurrentIndex(0);
        QTest::mouseClick(check2, Qt::LeftButton, {}, QPoint(4, check2->height() / 2));
        QVERIFY(!check2->isChecked());
        QVERIFY(combo3->isEnabled());
        // Ticking again fills the list afresh and empties the text.
        combo3->setEditText(QStringLiteral("typed"));
        QTest::mouseClick(check2, Qt::LeftButton, {}, QPoint(4, check2->height() / 2));
        QCOMPARE(combo3->count(), 2);
        QCOMPARE(combo3->currentText(), QString());
        combo3->setCurrentIndex(0);

        // With Check1 unticked again nothing of the promotion is written.
        save(window);
        QCOMPARE(f.value(QStringLiteral("HTNK"), QStringLiteral("UndeploysInto")), QStringLiteral("AMCV"));
        QVERIFY(readGbk(f.rules).endsWith(QStringLiteral("[HTNK]\r\nStrength=400\r\nUndeploysInto=AMCV\r\n")));
        window->close();
    }

    void typedTextIsSavedAsTyped()
    {
        Fixture f;
        AdvancedWindow* window = f.open(AdvancedCaller::Form2, QStringLiteral("HTNK"));
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* check1 = child<QCheckBox>(window, "Check1");
        auto* check2 = child<QCheckBox>(window, "Check2");
        QTest::mouseClick(check1, Qt::LeftButton, {}, QPoint(4, check1->height() / 2));
        QTest::mouseClick(check2, Qt::LeftButton, {}, QPoint(4, check2->height() / 2));
        // Each text is the start of a listed item: "105mm", "AMCV=盟军基地车".
        const QList<QPair<const char*, QString>> typed{{"Combo1", QStringLiteral("105")},
                                                       {"Combo3", QStringLiteral("AMC")}};
        for (const auto& [name, text] : typed) {
            auto* combo = child<QComboBox>(window, name);
            combo->setFocus();
            QTest::keyClicks(combo->lineEdit(), text);
            QCOMPARE(combo->currentText(), text);
        }
        f.app.dialogs().answers << MessageAnswer::Ok << MessageAnswer::Ok; // no such weapon, no such vehicle: kept
        save(window);
        QCOMPARE(f.value(QStringLiteral("HTNK"), QStringLiteral("ElitePrimary")), QStringLiteral("105"));
        QCOMPARE(f.value(QStringLiteral("HTNK"), QStringLiteral("UndeploysInto")), QStringLiteral("AMC"));
        window->close();
    }

    void noSelectionRefuses_data()
    {
        QTest::addColumn<AdvancedCaller>("caller");
        QTest::addColumn<QString>("selection");
        QTest::newRow("building, empty") << AdvancedCaller::Form2 << QString();
        QTest::newRow("building, one character") << AdvancedCaller::Formx2 << QStringLiteral("X");
        QTest::newRow("unit, empty") << AdvancedCaller::Form3 << QString();
        QTest::newRow("unit, one character") << AdvancedCaller::Formx3 << QStringLiteral("A");
    }

    void noSelectionRefuses()
    {
        QFETCH(AdvancedCaller, caller);
        QFETCH(QString, selection);
        Fixture f;
        QWidget* editor = f.editorWithSelection(caller, selection);
        QVERIFY(!openAdvancedWindow(f.app.context(), caller, selection));
        const QList<DialogCall> messages = f.app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].prompt, QStringLiteral("对不起，请先选择一个项目！"));
        QCOMPARE(messages[0].title, QStringLiteral("提示"));
        QCOMPARE(messages[0].icon, MessageIcon::None);
        QCOMPARE(messages[0].buttons, MessageButtons::Ok);
        QVERIFY(!f.app.context().windows().existing(WindowId::Form7));
        QVERIFY(editor->isVisible());
        QVERIFY(!liveTopLevelWindows().contains(QStringLiteral("Form7")));
    }

    void hiddenBuildingEditorIsNotTheCaller()
    {
        Fixture f;
        QWidget* buildings = f.editorWithSelection(AdvancedCaller::Form2, QStringLiteral("GACNST"));
        buildings->hide();
        AdvancedWindow* window = f.open(AdvancedCaller::Form3, QStringLiteral("AMCV"));
        QVERIFY(window);
        QCOMPARE(child<QLineEdit>(window, "Text1")->text(), QStringLiteral("3"));
        QCOMPARE(window->targetSection(), QStringLiteral("AMCV"));
        QCOMPARE(child<QComboBox>(window, "Combo4")->currentText(), QStringLiteral("GACNST"));
        QCOMPARE(child<QComboBox>(window, "Combo3")->currentText(), QString());

        save(window);
        QCOMPARE(f.value(QStringLiteral("GACNST"), QStringLiteral("UndeploysInto")), QStringLiteral("AMCV"));
        QVERIFY(!readGbk(f.rules).contains(QStringLiteral("Weapon2\r\nDeploysInto")));

        QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
        QVERIFY(!f.app.context().windows().existing(WindowId::Form7));
        QVERIFY(f.app.context().windows().existing(WindowId::Form3)->isVisible());
        QVERIFY(!buildings->isVisible());
    }

    void leavingShowsTheOpeningEditor_data()
    {
        QTest::addColumn<AdvancedCaller>("caller");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Form2 退出") << AdvancedCaller::Form2 << false;
        QTest::newRow("Formx2 close box") << AdvancedCaller::Formx2 << true;
        QTest::newRow("Form3 close box") << AdvancedCaller::Form3 << true;
        QTest::newRow("Formx3 退出") << AdvancedCaller::Formx3 << false;
    }

    void leavingShowsTheOpeningEditor()
    {
        QFETCH(AdvancedCaller, caller);
        QFETCH(bool, closeBox);
        Fixture f;
        AdvancedWindow* window = f.open(caller, QStringLiteral("GACNST"));
        QVERIFY(window);
        QWidget* editor = f.app.context().windows().existing(callerWindow(caller));
        QVERIFY(!editor->isVisible());
        if (closeBox)
            window->close();
        else
            QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
        QVERIFY(!f.app.context().windows().existing(WindowId::Form7));
        QVERIFY(editor->isVisible());

        // The next opening starts afresh, in the presentation of its caller.
        AdvancedWindow* again = f.open(caller, QStringLiteral("HTNK"));
        QVERIFY(again);
        QVERIFY(!child<QCheckBox>(again, "Check1")->isChecked());
        QCOMPARE(child<QComboBox>(again, "Combo3")->count(), 0);
        again->close();
    }

    void failedSaveIsReportedOnce()
    {
        Fixture f;
        AdvancedWindow* window = f.open(AdvancedCaller::Form2, QStringLiteral("GACNST"));
        QVERIFY(window);
        const QByteArray before = readBytes(f.rules);
        child<QComboBox>(window, "Combo3")->setEditText(QStringLiteral("HTNK"));
        QVERIFY(QFile::setPermissions(f.rules, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        save(window);
        QVERIFY(QFile::setPermissions(f.rules, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readBytes(f.rules), before);
        const QList<DialogCall> messages = f.app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
        window->close();
    }
};

QTEST_MAIN(AdvancedWindowTest)
#include "tst_advancedwindow.moc"
