// The windows of the references in the real program: "检查结果" from the main
// window's menu, choosing a finding, 转到定义 and 返回 between the editors,
// and 查看引用.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "app/mainwindow.h"
#include "editors/allkeys/allkeyswindow.h"
#include "editors/references/referencelistwindow.h"
#include "editors/references/referencenavigator.h"
#include "ui/appcontext.h"
#include "ui/editorwindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QTreeView>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;
using namespace Qt::StringLiterals;

namespace {

const char Rules[] = "[General]\r\n"
                     "Name=Yuri's Revenge Rules\r\n"
                     "[Countries]\r\n"
                     "1=Americans\r\n"
                     "[Americans]\r\n"
                     "[BuildingTypes]\r\n"
                     "1=GAPOWR\r\n"
                     "2=GAPILE\r\n"
                     "[InfantryTypes]\r\n"
                     "1=E1\r\n"
                     "[VehicleTypes]\r\n"
                     "1=MTNK\r\n"
                     "[GAPOWR]\r\n"
                     "Owner=Americans\r\n"
                     "[GAPILE]\r\n"
                     "Prerequisite=GAPOWR\r\n"
                     "Primary=Laser ; no such weapon\r\n" // line 17
                     "[E1]\r\n"
                     "Primary=M60\r\n"
                     "Prerequisite=GAPILE\r\n"
                     "[MTNK]\r\n"
                     "Primary=105mm\r\n"
                     "Prerequisite=GAPOWR,GAPILE\r\n"
                     "[M60]\r\n"
                     "Warhead=Nowhere\r\n" // line 25
                     "[105mm]\r\n";

ReferenceNavigator& navigator(TestApp& app)
{
    return *static_cast<ReferenceNavigator*>(app.context().referenceNavigation());
}

EditorWindow* editor(TestApp& app, WindowId id)
{
    return qobject_cast<EditorWindow*>(app.context().windows().existing(id));
}

// The text box of an editor that shows \a text.
QLineEdit* boxShowing(QWidget* window, const QString& text)
{
    for (QLineEdit* box : window->findChildren<QLineEdit*>())
        if (box->isVisible() && box->text() == text)
            return box;
    qFatal("no box shows %s", qPrintable(text));
}

} // namespace

class ReferenceWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QTRY_COMPARE(liveTopLevelWindows(), QStringList{}); }

    void theMenuListsTheFindingsAndShowsTheChosenObject()
    {
        std::unique_ptr<TestApp> app = std::make_unique<TestApp>(true);
        const QString rules = app->file(u"rulesmd.ini"_s);
        writeBytes(rules, Rules);
        app->open(rules);
        MainWindow& main = app->mainWindow();
        // Back to the main window, whose 配置文件 menu has the command.
        editor(*app, WindowId::Formx2)->hide();
        main.show();
        QAction* command = main.findChild<QAction*>(u"检查引用"_s);
        QVERIFY(command);
        QCOMPARE(command->text(), u"检查引用(&C)"_s);
        command->trigger();

        ReferenceListWindow* results = navigator(*app).checkResults();
        QVERIFY(results && results->isVisible());
        QCOMPARE(results->windowTitle(), u"检查结果"_s);
        QTRY_VERIFY(!results->checking());
        QCOMPARE(results->rowCount(), 2);
        const ReferenceRow finding = results->row(0);
        QCOMPARE(finding.line, 17);
        QCOMPARE(finding.section, u"GAPILE"_s);
        QCOMPARE(finding.key, u"Primary"_s);
        QCOMPARE(finding.value, u"Laser"_s);
        QCOMPARE(finding.severity, u"错误"_s);
        QCOMPARE(finding.problem, u"引用的武器“Laser”不存在"_s);
        QCOMPARE(results->row(1).line, 25);
        QCOMPARE(results->row(1).problem, u"引用的弹头“Nowhere”不存在"_s);
        QCOMPARE(child<QLabel>(results, "count")->text(), u"共 2 处问题"_s);

        auto* filter = child<QLineEdit>(results, "filter");
        QTest::keyClicks(filter, u"zzz"_s);
        QCOMPARE(results->rowCount(), 0);
        QCOMPARE(child<QLabel>(results, "count")->text(), u"共 2 处问题（筛选后显示 0 处）"_s);
        filter->clear();
        QTest::keyClicks(filter, u"primary=laser"_s);
        QCOMPARE(results->rowCount(), 1);

        // Enter on the row: the building editor shows GAPILE, the main window is left.
        auto* table = child<QTreeView>(results, "table");
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Return);
        EditorWindow* buildings = editor(*app, WindowId::Formx2);
        QTRY_VERIFY(buildings->isVisible());
        QCOMPARE(buildings->shownObjectId(), u"GAPILE"_s);
        QVERIFY(!main.isVisible());
        QVERIFY(results->isVisible());

        // A weapon has no editor: its "全部属性" table shows, at the key.
        filter->clear();
        table->setCurrentIndex(table->model()->index(1, 0));
        QTest::keyClick(table, Qt::Key_Return);
        auto* keys = qobject_cast<AllKeysWindow*>(app->context().windows().existing(WindowId::AllKeys));
        QVERIFY(keys && keys->isVisible());
        QCOMPARE(keys->section(), u"M60"_s);
        QCOMPARE(keys->referenceAtFocus()->key, u"Warhead"_s);

        // After a save the check sees the file as it is now.
        writeBytes(rules, QByteArray(Rules).replace("Laser", "M60").replace("Nowhere", "none"));
        filter->clear();
        results->check();
        QTRY_VERIFY(!results->checking());
        QCOMPARE(results->rowCount(), 0);
        QCOMPARE(child<QLabel>(results, "count")->text(), u"共 0 处问题"_s);

        main.close();
        QVERIFY(!navigator(*app).checkResults());
        app.reset();
    }

    // The main window is hidden while an editor is open: every editor has
    // 检查引用 itself, a button and F7 (the main menu's key too), opening the
    // one window of the check. It opens as wide as its columns.
    void everyEditorChecksTheReferences()
    {
        std::unique_ptr<TestApp> app = std::make_unique<TestApp>(true);
        const QString rules = app->file(u"rulesmd.ini"_s);
        // A long name makes a long problem.
        writeBytes(rules, QByteArray(Rules).replace("Laser", "LaserCannonOfTheLongestNameAModderEverGaveAWeapon"));
        app->open(rules);
        QAction* menu = app->mainWindow().findChild<QAction*>(u"检查引用"_s);
        QVERIFY(menu);
        QCOMPARE(menu->shortcut(), QKeySequence(Qt::Key_F7));

        EditorWindow* buildings = editor(*app, WindowId::Formx2);
        QVERIFY(QTest::qWaitForWindowExposed(buildings));
        click(buildings, "Command6");
        EditorWindow* units = editor(*app, WindowId::Formx3);
        QVERIFY(units && QTest::qWaitForWindowExposed(units));
        click(units, "Command2");
        child<QListWidget>(buildings, "List1")->setCurrentRow(0);
        click(buildings, "Command8");
        EditorWindow* advanced = editor(*app, WindowId::Form7);
        QVERIFY(advanced && QTest::qWaitForWindowExposed(advanced));
        advanced->hide();
        for (EditorWindow* window : {buildings, units, advanced}) {
            for (const bool byKey : {false, true}) {
                window->show();
                QVERIFY(QTest::qWaitForWindowExposed(window));
                if (ReferenceListWindow* open = navigator(*app).checkResults())
                    open->close();
                QTRY_VERIFY(!navigator(*app).checkResults() || !navigator(*app).checkResults()->isVisible());
                window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(window));
                if (byKey)
                    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_F7);
                else
                    click(window, "checkReferencesButton");
                ReferenceListWindow* results = navigator(*app).checkResults();
                QVERIFY2(results && results->isVisible(), qPrintable(window->objectName()));
                QTRY_VERIFY(!results->checking());
                QCOMPARE(results->rowCount(), 2);
            }
            window->hide();
        }

        // The columns show what they hold, 问题 whole, as far as the screen
        // has room (this one has not: the window takes all its width).
        ReferenceListWindow* results = navigator(*app).checkResults();
        auto* table = child<QTreeView>(results, "table");
        QCoreApplication::processEvents();
        const int problem = table->model()->columnCount() - 1;
        const QAbstractItemView* view = table;
        const QRect room = results->screen()->availableGeometry();
        QVERIFY2(table->columnWidth(problem) >= view->sizeHintForColumn(problem) ||
                     results->frameGeometry().width() >= room.width() - 8,
                 qPrintable(u"%1 < %2 in %3"_s.arg(table->columnWidth(problem))
                                .arg(view->sizeHintForColumn(problem))
                                .arg(results->frameGeometry().width())));
        QVERIFY(room.contains(results->frameGeometry()));
        app->mainWindow().close();
        app.reset();
    }

    void f12FollowsAReferenceAndAltLeftComesBack()
    {
        std::unique_ptr<TestApp> app = std::make_unique<TestApp>(true);
        const QString rules = app->file(u"rulesmd.ini"_s);
        writeBytes(rules, Rules);
        app->open(rules);
        ReferenceNavigator& nav = navigator(*app);
        QVERIFY(editor(*app, WindowId::Formx2)->showObject(u"gapowr"_s));
        // From the building GAPOWR to the vehicle MTNK in the unit editor.
        QVERIFY(nav.showObject(editor(*app, WindowId::Formx2), u"MTNK"_s, u"Primary"_s, false));
        EditorWindow* units = editor(*app, WindowId::Formx3);
        QTRY_VERIFY(units->isVisible());
        QCOMPARE(units->shownObjectId(), u"MTNK"_s);

        // The cursor on the second name of the prerequisite list: F12 goes to GAPILE.
        QVERIFY(QTest::qWaitForWindowActive(units));
        QLineEdit* prerequisite = boxShowing(units, u"GAPOWR,GAPILE"_s);
        prerequisite->setFocus();
        prerequisite->setCursorPosition(9);
        QTest::keyClick(prerequisite, Qt::Key_F12);
        EditorWindow* buildings = editor(*app, WindowId::Formx2);
        QTRY_VERIFY(buildings->isVisible());
        QCOMPARE(buildings->shownObjectId(), u"GAPILE"_s);
        QVERIFY(!units->isVisible());

        // 返回 comes back to the unit; F12 on its weapon shows the weapon's table.
        QVERIFY(QTest::qWaitForWindowActive(buildings));
        QTest::keyClick(buildings, Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(units->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(units));
        QLineEdit* weapon = boxShowing(units, u"105mm"_s);
        weapon->setFocus();
        QTest::keyClick(weapon, Qt::Key_F12);
        auto* keys = qobject_cast<AllKeysWindow*>(app->context().windows().existing(WindowId::AllKeys));
        QTRY_VERIFY(keys && keys->isVisible());
        QCOMPARE(keys->section(), u"105mm"_s);
        QVERIFY(!units->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(keys));
        QTest::keyClick(keys, Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(units->isVisible());
        QCOMPARE(units->shownObjectId(), u"MTNK"_s);
        QVERIFY(QTest::qWaitForWindowActive(units));
        prerequisite->setFocus();
        prerequisite->setCursorPosition(9);
        QTest::keyClick(prerequisite, Qt::Key_F12);
        QTRY_VERIFY(buildings->isVisible());

        // 返回 comes back to the unit, 返回 again has nothing left.
        QVERIFY(QTest::qWaitForWindowActive(buildings));
        QTest::keyClick(buildings, Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(units->isVisible());
        QCOMPARE(units->shownObjectId(), u"MTNK"_s);
        QVERIFY(!buildings->isVisible());
        QCOMPARE(nav.historySize(), std::size_t(1)); // the building shown before the first jump
        QVERIFY(QTest::qWaitForWindowActive(units));
        QTest::keyClick(units, Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(buildings->isVisible());
        QCOMPARE(buildings->shownObjectId(), u"GAPOWR"_s);
        QVERIFY(QTest::qWaitForWindowActive(buildings));
        QTest::keyClick(buildings, Qt::Key_Left, Qt::AltModifier);
        auto* hint = child<QLineEdit>(buildings, "Text15");
        QCOMPARE(hint->text(), u"返回：没有可以返回的位置。"_s);

        // F12 on a value that names nothing the file defines, or nothing at all, says so.
        nav.goToDefinition(buildings, u"GAPILE"_s, u"Primary"_s, u"Laser ; typo"_s, 0);
        QCOMPARE(hint->text(), u"转到定义：引用的武器“Laser”不存在。“检查引用”可列出文件中所有这样的问题。"_s);
        nav.goToDefinition(buildings, u"GAPILE"_s, u"Primary"_s, u"none"_s, 0);
        QCOMPARE(hint->text(), u"转到定义：Primary 的值不指向任何对象。"_s);
        nav.goToDefinition(buildings, u"GAPILE"_s, u"Prerequisite"_s, u"POWER"_s, 0);
        QCOMPARE(hint->text(), u"转到定义：“POWER”是游戏自带的建筑或通用前提组，文件中没有它的定义。"_s);
        nav.goToDefinition(buildings, u"GAPILE"_s, u"Strength"_s, u"500"_s, 0);
        QCOMPARE(hint->text(), u"转到定义：Strength 的值不指向其他对象。"_s);
        QVERIFY(buildings->isVisible());
        // 查看引用 (Shift+F12) on the building shown lists who names GAPILE.
        QVERIFY(buildings->showObject(u"GAPILE"_s));
        QVERIFY(QTest::qWaitForWindowActive(buildings));
        QTest::keyClick(buildings, Qt::Key_F12, Qt::ShiftModifier);
        ReferenceListWindow* usages = nav.usages();
        QVERIFY(usages && usages->isVisible());
        QCOMPARE(usages->windowTitle(), u"查看引用 — GAPILE"_s);
        QCOMPARE(usages->rowCount(), 2);
        QCOMPARE(usages->row(0).section, u"E1"_s);
        QCOMPARE(usages->row(1).section, u"MTNK"_s);
        // Choosing the infantry shows it in the unit editor.
        auto* table = child<QTreeView>(usages, "table");
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_VERIFY(units->isVisible());
        QCOMPARE(units->shownObjectId(), u"E1"_s);

        // The context menu of a reference box has 转到定义 too.
        QLineEdit* m60 = boxShowing(units, u"M60"_s);
        QStringList offered;
        QTimer::singleShot(0, this, [&offered] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                offered << action->text();
            for (QAction* action : menu->actions())
                if (action->text().startsWith(u"转到定义"_s))
                    action->trigger();
            menu->close();
        });
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), m60->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(m60, &menuEvent);
        QVERIFY(offered.contains(u"查看引用“M60”的对象"_s));
        QTRY_VERIFY(keys->isVisible());
        QCOMPARE(keys->section(), u"M60"_s);

        app->mainWindow().close();
        app.reset();
    }
    // Findings of every severity and file: the column 级别, the filter by
    // it, findings that say the same grouped in one row that opens to their
    // lines, and Enter on a line of an include file showing its object.
    void findingsAreGroupedAndFilteredBySeverity()
    {
        std::unique_ptr<TestApp> app = std::make_unique<TestApp>(true);
        const QString rules = app->file(u"rulesmd.ini"_s);
        writeBytes(rules,
                   "[General]\r\nName=Yuri's Revenge Rules\r\n[#include]\r\n1=part.ini\r\n"
                   "[Countries]\r\n1=Americans\r\n[Americans]\r\n"
                   "[BuildingTypes]\r\n1=GAPOWR\r\n2=GAPILE\r\n3=GATECH\r\n[VehicleTypes]\r\n1=MTNK\r\n"
                   "[GAPOWR]\r\nOwner=Atlantis\r\n"        // 15
                   "[GAPILE]\r\nOwner=Atlantis\r\n"        // 17
                   "[GATECH]\r\nOwner=Atlantis\r\n"        // 19
                   "Strength=500\r\nStrength=500\r\n"_ba); // 20: a hint
        writeBytes(app->file(u"part.ini"_s), "[MTNK]\r\nPrimary=Laser\r\n"_ba);
        app->open(rules);
        ReferenceNavigator& nav = navigator(*app);
        nav.showCheckResults(editor(*app, WindowId::Formx2));
        ReferenceListWindow* results = nav.checkResults();
        QVERIFY(results);
        QTRY_VERIFY(!results->checking());
        // Three owner lists lack the same house: one row of three.
        QCOMPARE(results->rowCount(), 3);
        const ReferenceRow atlantis = results->row(0);
        QCOMPARE(atlantis.count, 3);
        QCOMPARE(atlantis.severity, u"警告"_s);
        QCOMPARE(atlantis.problem, u"引用的国家“Atlantis”不存在"_s);
        QCOMPARE(results->childCount(0), 3);
        QCOMPARE(results->row(0, 2).section, u"GATECH"_s);
        QCOMPARE(results->row(0, 2).line, 19);
        QCOMPARE(results->row(1).severity, u"提示"_s);
        QCOMPARE(results->row(1).line, 20);
        const ReferenceRow laser = results->row(2);
        QCOMPARE(laser.file, u"part.ini"_s);
        QCOMPARE(laser.line, 2);
        QCOMPARE(laser.severity, u"错误"_s);
        QCOMPARE(child<QLabel>(results, "count")->text(), u"共 5 处问题"_s);
        auto* table = child<QTreeView>(results, "table");
        QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(), u"级别"_s);
        QCOMPARE(table->model()->index(2, 0).data().toString(), u"part.ini:2"_s);
        QCOMPARE(table->model()->index(0, 0).data().toString(), u"3 处"_s);

        // 级别: the errors only, then the warnings.
        auto* severity = child<QComboBox>(results, "severity");
        QCOMPARE(severity->accessibleName(), u"级别"_s);
        severity->setCurrentIndex(severity->findText(u"错误"_s));
        QCOMPARE(results->rowCount(), 1);
        QCOMPARE(results->row(0).value, u"Laser"_s);
        QCOMPARE(child<QLabel>(results, "count")->text(), u"共 5 处问题（筛选后显示 1 处）"_s);
        severity->setCurrentIndex(severity->findText(u"警告"_s));
        QCOMPARE(results->shownCount(), 3);
        // The text filter keeps the lines of a group that hold it.
        QTest::keyClicks(child<QLineEdit>(results, "filter"), u"GAPILE"_s);
        QCOMPARE(results->rowCount(), 1);
        QCOMPARE(results->childCount(0), 1);
        QCOMPARE(results->row(0, 0).line, 17);
        child<QLineEdit>(results, "filter")->clear();
        severity->setCurrentIndex(0);
        QCOMPARE(results->rowCount(), 3);

        // Enter on the group opens it; on its line, the building editor shows the object.
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(table->isExpanded(table->model()->index(0, 0)));
        table->setCurrentIndex(table->model()->index(1, 0, table->model()->index(0, 0)));
        QTest::keyClick(table, Qt::Key_Return);
        EditorWindow* buildings = editor(*app, WindowId::Formx2);
        QTRY_VERIFY(buildings->isVisible());
        QCOMPARE(buildings->shownObjectId(), u"GAPILE"_s);
        // The line of the include file: its vehicle in the unit editor.
        table->setCurrentIndex(table->model()->index(2, 0));
        QTest::keyClick(table, Qt::Key_Return);
        EditorWindow* units = editor(*app, WindowId::Formx3);
        QTRY_VERIFY(units->isVisible());
        QCOMPARE(units->shownObjectId(), u"MTNK"_s);

        app->mainWindow().close();
        app.reset();
    }

    // 转到定义 on a name the file writes only in other capitals offers the
    // section so written, and says so.
    void goToDefinitionOffersOtherCapitals()
    {
        std::unique_ptr<TestApp> app = std::make_unique<TestApp>(true);
        const QString rules = app->file(u"rulesmd.ini"_s);
        writeBytes(rules, QByteArray(Rules).replace("Primary=105mm", "Primary=105MM"));
        app->open(rules);
        ReferenceNavigator& nav = navigator(*app);
        nav.goToDefinition(editor(*app, WindowId::Formx2), u"MTNK"_s, u"Primary"_s, u"105MM"_s, 0);
        auto* keys = qobject_cast<AllKeysWindow*>(app->context().windows().existing(WindowId::AllKeys));
        QTRY_VERIFY(keys && keys->isVisible());
        QCOMPARE(keys->section(), u"105mm"_s);
        QVERIFY2(child<QLineEdit>(keys, "hintLine")
                     ->text()
                     .startsWith(u"“105MM”不存在，只有大小写不同的“105mm”（游戏认为它们不同）。显示 [105mm]"_s),
                 qPrintable(child<QLineEdit>(keys, "hintLine")->text()));
        app->mainWindow().close();
        app.reset();
    }
};

QTEST_MAIN(ReferenceWindowsTest)
#include "tst_referencewindows.moc"
