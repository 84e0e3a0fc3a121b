// What the windows remember and the keys they answer: where each window was
// (shown again and in the next run), where it first appears, the last folder
// and "最近打开", Escape, Enter and Ctrl+S.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "app/mainwindow.h"
#include "rules/profile.h"
#include "ui/appcontext.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

QWidget* existing(TestApp& app, WindowId id)
{
    return app.context().windows().existing(id);
}

void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

QStringList recentMenuFiles(MainWindow& main)
{
    auto* menu = main.findChild<QMenu*>(QStringLiteral("最近打开"));
    emit menu->aboutToShow();
    QStringList files;
    for (QAction* action : menu->actions())
        if (action->data().isValid())
            files << action->data().toString();
    return files;
}

} // namespace

class WindowHabitsTest : public QObject {
    Q_OBJECT

private slots:
    void windowsComeBackWhereTheyWere()
    {
        QTemporaryDir store;
        const QString settings = store.filePath(QStringLiteral("settings.ini"));
        QPoint left;
        QSize size;
        {
            TestApp app(true);
            app.context().setSettings(std::make_unique<QSettings>(settings, QSettings::IniFormat));
            app.open(app.stockYuriFile());
            QWidget* buildings = existing(app, WindowId::Formx2);
            QVERIFY(QTest::qWaitForWindowExposed(buildings));
            left = buildings->screen()->availableGeometry().topLeft() + QPoint(30, 20);
            buildings->move(left);
            buildings->resize(buildings->width() - 40, buildings->height() - 30);
            size = buildings->size();
            // To the unit editor and back: the same place.
            click(buildings, "Command6");
            QWidget* units = existing(app, WindowId::Formx3);
            QVERIFY(units->isVisible() && !buildings->isVisible());
            click(units, "Command2");
            QVERIFY(buildings->isVisible());
            QCOMPARE(buildings->frameGeometry().topLeft(), left);
            QCOMPARE(buildings->size(), size);
            buildings->close();
            QVERIFY(app.mainWindow().isVisible());
        }
        // The next run: the same place again, and the same folder to open in.
        TestApp app(true);
        app.context().setSettings(std::make_unique<QSettings>(settings, QSettings::IniFormat));
        app.open(app.stockYuriFile());
        QWidget* buildings = existing(app, WindowId::Formx2);
        QVERIFY(QTest::qWaitForWindowExposed(buildings));
        QCOMPARE(buildings->frameGeometry().topLeft(), left);
        QCOMPARE(buildings->size(), size);
    }

    void lastFolderIsRemembered()
    {
        QTemporaryDir store;
        const QString settings = store.filePath(QStringLiteral("settings.ini"));
        QString folder;
        {
            TestApp app(true);
            app.context().setSettings(std::make_unique<QSettings>(settings, QSettings::IniFormat));
            app.open(app.stockYuriFile());
            folder = QFileInfo(app.file(QStringLiteral("rulesmd.ini"))).absolutePath();
            QCOMPARE(app.mainWindow().startFolder(), folder);
        }
        TestApp app;
        app.context().setSettings(std::make_unique<QSettings>(settings, QSettings::IniFormat));
        // That folder is gone with its test: the home folder then.
        QCOMPARE(app.mainWindow().startFolder(), QDir::homePath());
        QSettings(settings, QSettings::IniFormat).setValue(QStringLiteral("files/lastFolder"), app.dir());
        app.context().setSettings(std::make_unique<QSettings>(settings, QSettings::IniFormat));
        QCOMPARE(app.mainWindow().startFolder(), app.dir());
    }

    void firstShownOverTheWindowItCameFrom()
    {
        TestApp app(true);
        app.open(app.stockYuriFile());
        click(existing(app, WindowId::Formx2), "Command6");
        QWidget* units = existing(app, WindowId::Formx3);
        QVERIFY(QTest::qWaitForWindowExposed(units));
        units->resize(600, 500);
        units->move(units->screen()->availableGeometry().topLeft() + QPoint(10, 10));
        click(units, "Command7");
        QWidget* wizard = existing(app, WindowId::Form4);
        QVERIFY(QTest::qWaitForWindowExposed(wizard));
        const QPoint offset = wizard->frameGeometry().center() - units->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    void recentFilesInTheFileMenu()
    {
        TestApp app(true);
        MainWindow& main = app.mainWindow();
        QCOMPARE(recentMenuFiles(main), QStringList());
        const QString first = app.stockYuriFile(QStringLiteral("first.ini"));
        const QString second = app.stockYuriFile(QStringLiteral("second.ini"));
        app.open(first);
        existing(app, WindowId::Formx2)->close();
        app.open(second);
        existing(app, WindowId::Formx2)->close();
        QCOMPARE(recentMenuFiles(main), (QStringList{second, first}));

        // Chosen from the menu: opened, and first in the list.
        auto* menu = main.findChild<QMenu*>(QStringLiteral("最近打开"));
        emit menu->aboutToShow();
        menu->actions().at(1)->trigger();
        QCOMPARE(app.context().rulesPath(), first);
        QVERIFY(existing(app, WindowId::Formx2)->isVisible());
        existing(app, WindowId::Formx2)->close();
        QCOMPARE(recentMenuFiles(main), (QStringList{first, second}));

        // A file that is gone: said so, and dropped.
        QVERIFY(QFile::remove(second));
        emit menu->aboutToShow();
        app.dialogs().clear();
        menu->actions().at(1)->trigger();
        QCOMPARE(app.dialogs().messages().size(), 1);
        QVERIFY(app.dialogs().messages()[0].prompt.contains(QStringLiteral("second.ini")));
        QCOMPARE(recentMenuFiles(main), QStringList{first});
        QVERIFY(!existing(app, WindowId::Formx2));
    }

    void recentFilesKeepTenOnce()
    {
        QTemporaryDir store;
        ProgramSettings settings(
            std::make_unique<QSettings>(store.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
        for (int i = 0; i < 12; ++i)
            settings.addRecentFile(store.filePath(QStringLiteral("r%1.ini").arg(i)));
        settings.addRecentFile(store.filePath(QStringLiteral("r5.ini")));
        const QStringList files = settings.recentFiles();
        QCOMPARE(files.size(), ProgramSettings::RecentCount);
        QCOMPARE(files.first(), store.filePath(QStringLiteral("r5.ini")));
        QCOMPARE(files.count(store.filePath(QStringLiteral("r5.ini"))), 1);
        QVERIFY(!files.contains(store.filePath(QStringLiteral("r1.ini"))));
        QCOMPARE(files.at(1), store.filePath(QStringLiteral("r11.ini")));
    }

    void escapeLeavesAsExitDoes()
    {
        TestApp app(true);
        const QString path = app.stockYuriFile();
        app.open(path);
        QWidget* buildings = existing(app, WindowId::Formx2);
        select(buildings, QStringLiteral("GAPILE"));
        child<QLineEdit>(buildings, "Text9")->setText(QStringLiteral("777"));
        // Unsaved: the question first; 取消 stays.
        app.dialogs().answers << MessageAnswer::Cancel;
        press(buildings, Qt::Key_Escape);
        QCOMPARE(app.dialogs().messages().size(), 1);
        QCOMPARE(app.dialogs().messages()[0].buttons, MessageButtons::SaveDiscardCancel);
        QVERIFY(buildings->isVisible());
        // 不保存: the window closes and the main window comes back.
        app.dialogs().answers << MessageAnswer::Discard;
        press(buildings, Qt::Key_Escape);
        QVERIFY(!existing(app, WindowId::Formx2));
        QVERIFY(app.mainWindow().isVisible());
        QCOMPARE(
            rules::GetFromINI(QStringLiteral("GAPILE"), QStringLiteral("Cost"), path),
            rules::GetFromINI(QStringLiteral("GAPILE"), QStringLiteral("Cost"), app.file(QStringLiteral("sys2.dat"))));
    }

    // Ctrl+S and the save button save; Enter confirms the field and moves on
    // to the next one as Tab does, saving nothing.
    void ctrlSSavesAndEnterMovesOn_data()
    {
        QTest::addColumn<bool>("units");
        QTest::newRow("building editor") << false;
        QTest::newRow("unit editor") << true;
    }
    void ctrlSSavesAndEnterMovesOn()
    {
        QFETCH(bool, units);
        TestApp app(true);
        const QString path = app.stockYuriFile();
        app.open(path);
        QWidget* window = existing(app, WindowId::Formx2);
        QString id = QStringLiteral("GAPILE");
        const char* field = "Text9";
        const char* hintLine = "Text15";
        const char* saveButton = "Command3";
        if (units) {
            click(window, "Command6");
            window = existing(app, WindowId::Formx3);
            id = QStringLiteral("E1");
            field = "Text1";
            hintLine = "Text7";
            saveButton = "Command1";
        }
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (units)
            chooseCategory(window, QStringLiteral("步兵"));
        auto* hint = child<QLineEdit>(window, hintLine);
        // Nothing changed: said so.
        press(window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(hint->text(), QStringLiteral("没有需要保存的修改。"));
        select(window, id);
        const QString before = rules::GetFromINI(id, QStringLiteral("Cost"), path);
        auto* cost = child<QLineEdit>(window, field);
        cost->setFocus();
        press(window, Qt::Key_Tab);
        QWidget* afterTab = window->focusWidget();
        QVERIFY(afterTab && afterTab != cost);

        cost->setFocus();
        cost->selectAll();
        QTest::keyClicks(cost, QStringLiteral("777"));
        QSignalSpy finished(cost, &QLineEdit::editingFinished);
        press(window, Qt::Key_Return);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(window->focusWidget(), afterTab);
        QCOMPARE(rules::GetFromINI(id, QStringLiteral("Cost"), path), before);
        QVERIFY(window->windowTitle().endsWith(u'*'));
        QVERIFY(app.dialogs().messages().isEmpty());

        press(window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(rules::GetFromINI(id, QStringLiteral("Cost"), path), QStringLiteral("777"));
        QVERIFY(!window->windowTitle().endsWith(u'*'));

        // Enter on the save button presses it.
        cost->setText(QStringLiteral("778"));
        child<QPushButton>(window, saveButton)->setFocus();
        press(window, Qt::Key_Return);
        QCOMPARE(rules::GetFromINI(id, QStringLiteral("Cost"), path), QStringLiteral("778"));
        QVERIFY(app.dialogs().messages().isEmpty());
    }

    void aboutAndWizardKeys()
    {
        TestApp app(true);
        MainWindow& main = app.mainWindow();
        main.findChild<QAction*>(QStringLiteral("关于"))->trigger();
        QWidget* about = existing(app, WindowId::Form6);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        press(about, Qt::Key_Return);
        QVERIFY(!existing(app, WindowId::Form6));

        app.open(app.stockYuriFile());
        click(existing(app, WindowId::Formx2), "Command6");
        QWidget* units = existing(app, WindowId::Formx3);
        QVERIFY(!child<QComboBox>(units, "Combo1")->isEditable());
        click(units, "Command7");
        QWidget* stepOne = existing(app, WindowId::Form4);
        auto* name = child<QLineEdit>(stepOne, "Text1");
        name->setFocus();
        name->setText(QStringLiteral("KEYTANK"));
        press(stepOne, Qt::Key_Return);
        QWidget* stepTwo = existing(app, WindowId::Form5);
        QVERIFY(stepTwo && stepTwo->isVisible());
        press(stepTwo, Qt::Key_Escape);
        QVERIFY(!existing(app, WindowId::Form5));
        QVERIFY(units->isVisible());
    }

    void newUnitsGoToTheUserFolderWhenTheProgramFolderTakesNone()
    {
        TestApp app(true);
        const QByteArray shipped = readBytes(app.file(QStringLiteral("new.dat")));
        // While the program's folder takes files, new.dat is the shipped one.
        QCOMPARE(app.context().newUnitsFile(), app.file(QStringLiteral("new.dat")));

        app.context().setProgramDirWritable(false);
        const QString own = QDir(app.context().userDataDir()).filePath(QStringLiteral("new.dat"));
        QCOMPARE(app.context().newUnitsFile(), own);
        QCOMPARE(readBytes(own), shipped); // seeded from the shipped file

        app.open(app.stockYuriFile());
        click(existing(app, WindowId::Formx2), "Command6");
        click(existing(app, WindowId::Formx3), "Command7");
        QWidget* stepOne = existing(app, WindowId::Form4);
        child<QLineEdit>(stepOne, "Text1")->setText(QStringLiteral("OWNTANK"));
        click(stepOne, "Command1");
        QWidget* stepTwo = existing(app, WindowId::Form5);
        auto* appearance = child<QComboBox>(stepTwo, "Combo1");
        appearance->setCurrentIndex(appearance->count() - 1);
        app.dialogs().answers << MessageAnswer::Ok; // 是否确定生成新的兵种？
        click(stepTwo, "Command2");
        const QList<DialogCall> messages = app.dialogs().messages();
        QVERIFY(!messages.isEmpty());
        QVERIFY2(messages.last().title == QStringLiteral("成功"), qPrintable(messages.last().prompt));
        QVERIFY(readGbk(own).startsWith(QStringLiteral("OWNTANK=")));
        QCOMPARE(readBytes(app.file(QStringLiteral("new.dat"))), shipped);
        // Once there, the user's copy stays the one, whatever the program folder.
        app.context().setProgramDirWritable(true);
        QCOMPARE(app.context().newUnitsFile(), own);
    }

    // A shipped new.dat that is read-only (the game copied from a disc)
    // still gives a copy in the user's folder that the wizard may write.
    void theUsersCopyOfNewUnitsIsWritable()
    {
        TestApp app(true);
        const QString shipped = app.file(QStringLiteral("new.dat"));
        const QFileDevice::Permissions readOnly =
            QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(shipped, readOnly));
        app.context().setProgramDirWritable(false);
        const QString own = app.context().newUnitsFile();
        QCOMPARE(own, QDir(app.context().userDataDir()).filePath(QStringLiteral("new.dat")));
        QCOMPARE(readBytes(own), readBytes(shipped));
        QVERIFY(QFileInfo(own).permissions().testFlag(QFileDevice::WriteOwner));
        QFile copy(own);
        QVERIFY2(copy.open(QIODevice::Append), qPrintable(copy.errorString()));
        copy.close();
        QFile::setPermissions(shipped, readOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    }

    void programFolderProbe()
    {
        QTemporaryDir dir;
        QVERIFY(folderTakesNewFiles(dir.path()));
        QVERIFY(!folderTakesNewFiles(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        const QString closed = dir.filePath(QStringLiteral("closed"));
        QVERIFY(QDir().mkdir(closed));
        QVERIFY(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QFile probe(closed + QStringLiteral("/try"));
        const bool administrator = probe.open(QIODevice::WriteOnly);
        probe.remove();
        QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (administrator)
            QSKIP("the administrator writes into a read-only folder");
        QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(!folderTakesNewFiles(closed));
        QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_MAIN(WindowHabitsTest)
#include "tst_windowhabits.moc"
