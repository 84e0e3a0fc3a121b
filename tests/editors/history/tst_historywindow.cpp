// "修改历史" and the editors' Ctrl+Z and Ctrl+Y in the real program: saves
// undone and redone byte for byte, an undo refused after another program's
// change, restoring to before a step and to a backup, and the window
// following the open file.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "app/mainwindow.h"
#include "editors/allkeys/allkeyswindow.h"
#include "editors/history/historywindow.h"
#include "rules/backup.h"
#include "ui/appcontext.h"
#include "ui/editorwindow.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Rules = "; a mod\r\n[General]\r\nName=Yuri's Revenge Rules\r\n\r\n"
                         "[BuildingTypes]\r\n1=GAPILE\r\n2=GAPOWR\r\n\r\n[VehicleTypes]\r\n1=MTNK\r\n\r\n"
                         "[GAPILE]\r\nName=Barracks\r\nCost=500 ; price\r\nStrength=800\r\n\r\n"
                         "[GAPOWR]\r\nCost=800\r\n\r\n[MTNK]\r\nCost=900\r\n\r\n"
                         "[MultiplayerDialogSettings]\r\nMaxMoney=10000\r\n"_ba;

/// The shipped catalogues and a small Yuri's Revenge file, opened as the user opens it.
struct Opened {
    std::unique_ptr<TestApp> owned;
    TestApp& app;
    QString path = app.file(u"rulesmd.ini"_s);
    EditorWindow* buildings = nullptr;

    /// \a realDialogs: the real message boxes, which the test answers through their widgets.
    explicit Opened(bool realDialogs = false)
        : owned(realDialogs ? std::make_unique<TestApp>(RealDialogs{}, true) : std::make_unique<TestApp>(true))
        , app(*owned)
    {
        writeBytes(path, Rules);
        app.mainWindow().openRulesPath(path);
        buildings = app.context().windows().existing<EditorWindow>(WindowId::Formx2);
        if (!buildings || !QTest::qWaitForWindowActive(buildings))
            qFatal("the building editor is not shown");
    }

    QLineEdit* cost() const { return child<QLineEdit>(buildings, "Text9"); }
    QString hint() const { return child<QLineEdit>(buildings, "Text15")->text(); }

    /// Saves GAPILE's cost from the building editor.
    void saveCost(const QString& value)
    {
        select(buildings, u"GAPILE"_s);
        cost()->setText(value);
        click(buildings, "Command3");
    }

    /// 修改历史, opened with Ctrl+H from \a window.
    HistoryWindow* history(QWidget* window)
    {
        if (!QTest::qWaitForWindowActive(window))
            qFatal("the window is not active");
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_H, Qt::ControlModifier);
        auto* shown = app.context().windows().existing<HistoryWindow>(WindowId::History);
        if (!shown || !QTest::qWaitForWindowExposed(shown))
            qFatal("修改历史 is not shown");
        return shown;
    }
};

QByteArray withCost(const QByteArray& cost)
{
    return QByteArray(Rules).replace("Cost=500 ;", "Cost=" + cost + " ;");
}

QString cell(QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

void press(QWidget* window, int key)
{
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key(key), Qt::ControlModifier);
}

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QCOMPARE(liveTopLevelWindows(), QStringList()); }
    void undoAndRedoFromTheHistory();
    void undoRefusedAfterAnotherProgram();
    void restoreBeforeAStepAndToABackup();
    void enterOnTheQuestionRestoresNothing();
    void ctrlZInAnEditor();
    void ctrlZAfterTypingAndSavingUndoesTheSave();
    void theSettingsShownFollowAnUndo();
    void openedFromEveryEditorAndTheMenu();
    void undoInTheAdvancedWindow();
    void followsTheOpenFile();
};

void TestHistoryWindow::undoAndRedoFromTheHistory()
{
    Opened f;
    f.saveCost(u"777"_s);
    const QByteArray saved = readBytes(f.path);
    QCOMPARE(saved, withCost("777"));
    HistoryWindow* history = f.history(f.buildings);
    QCOMPARE(history->windowTitle(), u"修改历史 — rulesmd.ini"_s);
    QTableWidget* steps = history->steps();
    QCOMPARE(steps->rowCount(), 1);
    QCOMPARE(cell(steps, 0, 2), u"建筑编辑"_s);
    QVERIFY(cell(steps, 0, 3).startsWith(u"GAPILE"_s));
    QCOMPARE(cell(steps, 0, 4), u"GAPILE（1 个键）"_s);
    QCOMPARE(cell(steps, 0, 5), u"1 行"_s);
    QCOMPARE(cell(steps, 0, 6), u"← 当前"_s);
    QVERIFY(steps->item(0, 0)->font().bold());
    // The step chosen shows its lines before and after.
    steps->selectRow(0);
    QVERIFY(
        history->details()->toPlainText().contains(u"修改前：\n- Cost=500 ; price\n修改后：\n+ Cost=777 ; price"_s));
    // The backup of the first save is listed.
    QCOMPARE(history->backups()->rowCount(), 1);

    // The buttons, then the keys: byte for byte each time; the editor shows the value.
    for (bool keys : {false, true}) {
        if (keys) {
            QVERIFY(QTest::qWaitForWindowActive(history));
            press(history, Qt::Key_Z);
        } else {
            click(history, "undoButton");
        }
        QCOMPARE(readBytes(f.path), Rules);
        QVERIFY(history->hintLine()->text().startsWith(u"已撤销：GAPILE"_s));
        QCOMPARE(f.cost()->text(), u"500"_s);
        QCOMPARE(cell(steps, 0, 6), u"已撤销"_s);
        QVERIFY(steps->item(0, 0)->font().italic());
        QVERIFY(!child<QPushButton>(history, "undoButton")->isEnabled());
        if (keys)
            press(history, Qt::Key_Y);
        else
            click(history, "redoButton");
        QCOMPARE(readBytes(f.path), saved);
        QVERIFY(history->hintLine()->text().startsWith(u"已重做：GAPILE"_s));
        QCOMPARE(f.cost()->text(), u"777"_s);
        QCOMPARE(cell(steps, 0, 6), u"← 当前"_s);
    }
    // Nothing left to redo: said so.
    press(history, Qt::Key_Y);
    QCOMPARE(history->hintLine()->text(), u"没有可以重做的修改。"_s);
    QCOMPARE(readBytes(f.path), saved);
}

void TestHistoryWindow::undoRefusedAfterAnotherProgram()
{
    Opened f;
    f.saveCost(u"777"_s);
    const QByteArray theirs = readBytes(f.path) + "[NEW]\r\nX=1\r\n";
    writeBytes(f.path, theirs);
    HistoryWindow* history = f.history(f.buildings);
    click(history, "undoButton");
    QCOMPARE(readBytes(f.path), theirs);
    const QString said = history->hintLine()->text();
    QVERIFY2(said.startsWith(u"无法撤销：rulesmd.ini 在这次保存之后被另一个程序修改过"_s), qPrintable(said));
    QCOMPARE(history->steps()->rowCount(), 1);
    QCOMPARE(cell(history->steps(), 0, 6), u"← 当前"_s);
    QVERIFY(f.app.context().session()->canUndo());
    // The editor's Ctrl+Z says the same in its hint line.
    history->close();
    f.buildings->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.buildings));
    press(f.buildings, Qt::Key_Z);
    QVERIFY2(f.hint().startsWith(u"无法撤销：rulesmd.ini"_s), qPrintable(f.hint()));
    QCOMPARE(readBytes(f.path), theirs);
}

void TestHistoryWindow::restoreBeforeAStepAndToABackup()
{
    Opened f;
    f.saveCost(u"600"_s);
    f.saveCost(u"700"_s);
    HistoryWindow* history = f.history(f.buildings);
    ScriptedDialogs& dialogs = f.app.dialogs();

    // Nothing chosen: nothing to restore to.
    QVERIFY(!child<QPushButton>(history, "restoreButton")->isEnabled());
    history->restoreChosen();
    QCOMPARE(history->hintLine()->text(), u"请先在上面选择一步或一个备份，再还原。"_s);
    // 取消 leaves the file; 确定 puts it back as before the first step, as a third step.
    history->steps()->selectRow(0);
    dialogs.clear();
    click(history, "restoreButton");
    QCOMPARE(dialogs.messages().size(), 1);
    QCOMPARE(dialogs.messages()[0].title, u"确认"_s);
    QCOMPARE(dialogs.messages()[0].buttons, MessageButtons::OkCancel);
    QVERIFY(dialogs.messages()[0].prompt.contains(u"第 1 步"_s));
    QCOMPARE(history->hintLine()->text(), u"没有还原，文件没有改动。"_s);
    QCOMPARE(readBytes(f.path), withCost("700"));
    dialogs.answers << MessageAnswer::Ok;
    click(history, "restoreButton");
    QCOMPARE(readBytes(f.path), Rules);
    QCOMPARE(history->steps()->rowCount(), 3);
    QCOMPARE(cell(history->steps(), 2, 3), u"还原到第 1 步之前"_s);
    QCOMPARE(cell(history->steps(), 2, 4), u"GAPILE"_s);
    QCOMPARE(f.cost()->text(), u"500"_s);
    QVERIFY(history->hintLine()->text().startsWith(u"已还原：rulesmd.ini 现在是第 1 步之前的样子。"_s));

    // To a backup: it shows how it differs from the file now, numbered.
    f.saveCost(u"900"_s);
    QCOMPARE(history->backups()->rowCount(), 1);
    const QString backup = rules::backupFiles(f.path).front().path;
    QCOMPARE(readBytes(backup), Rules);
    history->backups()->selectRow(0);
    QVERIFY(history->steps()->selectedItems().isEmpty());
    const QString details = history->details()->toPlainText();
    QVERIFY2(details.contains(u"- 14: Cost=500 ; price\n+ 14: Cost=900 ; price"_s), qPrintable(details));
    dialogs.answers << MessageAnswer::Ok;
    click(history, "restoreButton");
    QVERIFY(dialogs.messages().last().prompt.contains(QFileInfo(backup).fileName()));
    QCOMPARE(readBytes(f.path), Rules);
    QCOMPARE(f.cost()->text(), u"500"_s);
    QCOMPARE(history->steps()->rowCount(), 5);
    // The restore is a step of its own: undone, the file is as before it.
    click(history, "undoButton");
    QCOMPARE(readBytes(f.path), withCost("900"));
}

void TestHistoryWindow::enterOnTheQuestionRestoresNothing()
{
    Opened f(true);
    f.saveCost(u"600"_s);
    HistoryWindow* history = f.history(f.buildings);
    history->steps()->selectRow(0);
    // The question's default button is 取消: Enter keeps the file.
    QString defaultButton;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(10);
    click(history, "restoreButton");
    QCOMPARE(defaultButton,
             QMessageBox(QMessageBox::NoIcon, {}, {}, QMessageBox::Cancel).button(QMessageBox::Cancel)->text());
    QCOMPARE(readBytes(f.path), withCost("600"));
    QCOMPARE(history->hintLine()->text(), u"没有还原，文件没有改动。"_s);
    history->close();
}

void TestHistoryWindow::ctrlZAfterTypingAndSavingUndoesTheSave()
{
    Opened f;
    select(f.buildings, u"GAPILE"_s);
    QVERIFY(QTest::qWaitForWindowActive(f.buildings));
    f.cost()->setFocus();
    f.cost()->selectAll();
    QTest::keyClicks(f.cost(), u"640"_s);
    QSignalSpy changes(f.cost(), &QLineEdit::textChanged);
    press(f.buildings, Qt::Key_S);
    QCOMPARE(readBytes(f.path), withCost("640"));
    QCOMPARE(changes.count(), 0);
    // What was typed is saved: Ctrl+Z in the field takes back the save, not the typing.
    press(f.buildings, Qt::Key_Z);
    QCOMPARE(readBytes(f.path), Rules);
    QCOMPARE(f.cost()->text(), u"500"_s);
    QVERIFY2(f.hint().startsWith(u"已撤销：GAPILE"_s), qPrintable(f.hint()));
    press(f.buildings, Qt::Key_Y);
    QCOMPARE(readBytes(f.path), withCost("640"));
    QCOMPARE(f.cost()->text(), u"640"_s);
}

void TestHistoryWindow::ctrlZInAnEditor()
{
    Opened f;
    press(f.buildings, Qt::Key_Z);
    QCOMPARE(f.hint(), u"没有可以撤销的修改。"_s);
    f.saveCost(u"777"_s);
    const QByteArray saved = readBytes(f.path);

    // Typing in a field is undone in the field; the file stays.
    QVERIFY(QTest::qWaitForWindowActive(f.buildings));
    f.cost()->setFocus();
    f.cost()->end(false);
    QTest::keyClicks(f.cost(), u"5"_s);
    QCOMPARE(f.cost()->text(), u"7775"_s);
    press(f.buildings, Qt::Key_Z);
    QCOMPARE(f.cost()->text(), u"777"_s);
    QCOMPARE(readBytes(f.path), saved);
    // With no typing left the key undoes the save, and the field shows the file's value.
    press(f.buildings, Qt::Key_Z);
    QCOMPARE(readBytes(f.path), Rules);
    QCOMPARE(f.cost()->text(), u"500"_s);
    QVERIFY2(f.hint().startsWith(u"已撤销：GAPILE"_s), qPrintable(f.hint()));
    press(f.buildings, Qt::Key_Y);
    QCOMPARE(readBytes(f.path), saved);
    QCOMPARE(f.cost()->text(), u"777"_s);
    QVERIFY(f.hint().startsWith(u"已重做：GAPILE"_s));

    // Unsaved edits: the question first. 取消 keeps them, 保存 saves and undoes nothing,
    // 不保存 drops them and undoes the last save.
    ScriptedDialogs& dialogs = f.app.dialogs();
    f.cost()->setText(u"111"_s);
    dialogs.clear();
    dialogs.answers << MessageAnswer::Cancel;
    press(f.buildings, Qt::Key_Z);
    QCOMPARE(dialogs.messages().size(), 1);
    QCOMPARE(dialogs.messages()[0].buttons, MessageButtons::SaveDiscardCancel);
    QCOMPARE(f.cost()->text(), u"111"_s);
    QCOMPARE(readBytes(f.path), saved);
    dialogs.answers << MessageAnswer::Save;
    press(f.buildings, Qt::Key_Z);
    QCOMPARE(readBytes(f.path), withCost("111"));
    QVERIFY2(f.hint().contains(u"没有撤销"_s), qPrintable(f.hint()));
    f.cost()->setText(u"222"_s);
    dialogs.answers << MessageAnswer::Discard;
    press(f.buildings, Qt::Key_Z);
    QCOMPARE(readBytes(f.path), saved);
    QCOMPARE(f.cost()->text(), u"777"_s);
    QVERIFY(!f.buildings->windowTitle().endsWith(u'*'));
}

// The building editor's game settings, once read, show the file's values
// after an undo or redo of their save, as the building shown does.
void TestHistoryWindow::theSettingsShownFollowAnUndo()
{
    Opened f;
    auto* maxMoney = child<QLineEdit>(f.buildings, "Text1");
    click(f.buildings, "Command10");
    QCOMPARE(maxMoney->text(), u"10000"_s);
    maxMoney->setText(u"20000"_s);
    click(f.buildings, "Command2");
    QVERIFY(readBytes(f.path).contains("MaxMoney=20000"));
    press(f.buildings, Qt::Key_Z);
    QCOMPARE(readBytes(f.path), Rules);
    QCOMPARE(maxMoney->text(), u"10000"_s);
    press(f.buildings, Qt::Key_Y);
    QCOMPARE(maxMoney->text(), u"20000"_s);
    // Saved again from there, nothing is in conflict: the panel holds the file's values.
    maxMoney->setText(u"30000"_s);
    f.app.dialogs().clear();
    click(f.buildings, "Command2");
    QVERIFY(f.app.dialogs().messages().isEmpty());
    QVERIFY(readBytes(f.path).contains("MaxMoney=30000"));
}

void TestHistoryWindow::openedFromEveryEditorAndTheMenu()
{
    Opened f;
    f.saveCost(u"777"_s);
    auto check = [&](QWidget* from) {
        HistoryWindow* history = f.history(from);
        QCOMPARE(history->steps()->rowCount(), 1);
        history->close();
    };
    check(f.buildings);
    click(f.buildings, "Command6");
    QWidget* units = f.app.context().windows().existing(WindowId::Formx3);
    QVERIFY(units && units->isVisible());
    check(units);
    click(units, "Command6");
    QVERIFY(f.buildings->isVisible());
    AllKeysWindow* keys = openAllKeysWindow(f.app.context(), f.buildings, u"GAPILE"_s);
    QVERIFY(keys);
    check(keys);
    keys->close();
    select(f.buildings, u"GAPILE"_s);
    click(f.buildings, "Command8");
    QWidget* advanced = f.app.context().windows().existing(WindowId::Form7);
    QVERIFY(advanced && advanced->isVisible());
    check(advanced);
    advanced->close();
    // 配置文件 → 修改历史.
    QAction* menuItem = f.app.mainWindow().findChild<QAction*>(u"修改历史"_s);
    QCOMPARE(menuItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    menuItem->trigger();
    auto* history = f.app.context().windows().existing<HistoryWindow>(WindowId::History);
    QVERIFY(history && history->isVisible());
    QCOMPARE(history->steps()->rowCount(), 1);
    history->close();
}

void TestHistoryWindow::undoInTheAdvancedWindow()
{
    Opened f;
    select(f.buildings, u"GAPILE"_s);
    click(f.buildings, "Command8");
    auto* advanced = f.app.context().windows().existing<EditorWindow>(WindowId::Form7);
    QVERIFY(advanced && QTest::qWaitForWindowActive(advanced));
    auto* undeploys = child<QCheckBox>(advanced, "Check2");
    auto* vehicle = child<QComboBox>(advanced, "Combo3");
    QVERIFY(!undeploys->isChecked());
    undeploys->setChecked(true);
    vehicle->setCurrentText(u"MTNK"_s);
    click(advanced, "Command1");
    QVERIFY(readBytes(f.path).contains("UndeploysInto=MTNK"));
    // Its own Ctrl+Z: the file as before and the box unticked again; Ctrl+Y ticks it.
    press(advanced, Qt::Key_Z);
    QCOMPARE(readBytes(f.path), Rules);
    QVERIFY(!undeploys->isChecked());
    QCOMPARE(vehicle->currentText(), QString());
    press(advanced, Qt::Key_Y);
    QVERIFY(undeploys->isChecked());
    QCOMPARE(vehicle->currentText(), u"MTNK"_s);
    advanced->close();
}

void TestHistoryWindow::followsTheOpenFile()
{
    Opened f;
    HistoryWindow* history = f.history(f.buildings);
    QCOMPARE(history->steps()->rowCount(), 0);
    // Kept hidden, it shows the history as it is when shown again.
    history->hide();
    f.saveCost(u"777"_s);
    f.saveCost(u"778"_s);
    history->show();
    QCOMPARE(history->steps()->rowCount(), 2);
    QCOMPARE(cell(history->steps(), 1, 6), u"← 当前"_s);
    // Another file opened: its history, shown at once.
    const QString other = f.app.file(u"other.ini"_s);
    writeBytes(other, Rules);
    f.app.open(other);
    QCOMPARE(history->windowTitle(), u"修改历史 — other.ini"_s);
    QCOMPARE(history->steps()->rowCount(), 0);
    QCOMPARE(history->backups()->rowCount(), 0);
    history->close();
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
