// The main window: its menus and opening a rules file.
#include "fixtures.h"
#include "modaldriver.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "ui/appcontext.h"
#include "app/mainwindow.h"
#include "editors/buildings/buildingeditor.h"
#include "editors/units/uniteditor.h"
#include "rules/platform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

const char ra2Rules[] = "[General]\r\nName=Red Alert 2 -Rules\r\n[BuildingTypes]\r\n1=GAPOWR\r\n";
const char yrRules[] = "[General]\r\nName=Yuri's Revenge Rules\r\n[BuildingTypes]\r\n1=GAPOWR\r\n";

bool enabled(QWidget* window, const char* name)
{
    return child(window, name)->isEnabled();
}

QString text(QWidget* window, const char* name)
{
    return child<QLineEdit>(window, name)->text();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void menusCarryTheirCaptions()
    {
        TestApp app;
        MainWindow& main = app.mainWindow();
        QCOMPARE(main.windowTitle(), QStringLiteral("Zerabel(正式版)"));
        const QList<QPair<QString, QString>> items{
            {QStringLiteral("新建红色警戒配置文件"), QStringLiteral("新建红色警戒配置文件(&R)")},
            {QStringLiteral("新建尤里的复仇配置文件"), QStringLiteral("新建尤里的复仇配置文件(&Y)")},
            {QStringLiteral("打开配置文件"), QStringLiteral("打开配置文件(&O)")},
            {QStringLiteral("退出程序"), QStringLiteral("退出程序(&X)")},
            {QStringLiteral("使用说明"), QStringLiteral("使用说明(&R)")},
            {QStringLiteral("关于"), QStringLiteral("关于(&A)...")},
        };
        for (const auto& [name, caption] : items) {
            auto* action = main.findChild<QAction*>(name);
            QVERIFY2(action, qPrintable(name));
            QCOMPARE(action->text(), caption);
        }
        const QList<QAction*> menus = main.menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("配置文件(&F)"));
        QCOMPARE(menus[1]->text(), QStringLiteral("软件信息和使用说明(&H)"));
        auto* label = main.findChild<QWidget*>(QStringLiteral("Label1"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(),
                 QStringLiteral("  使用方法：点击[配置文件]，新建一个Rules.in游戏目录中，然后就可以编辑啦！"));
    }

    void cancelBeepsOnce()
    {
        TestApp app;
        app.mainWindow();
        app.dialogs().files << std::nullopt;
        app.mainWindow().openRulesFile();
        QCOMPARE(app.dialogs().beeps(), 1);
        QVERIFY(app.mainWindow().isVisible());
        QVERIFY(!app.context().windows().existing(WindowId::Formx2));
        QVERIFY(app.context().rulesPath().isEmpty());

        QCOMPARE(app.dialogs().calls.size(), 2);
        const FileDialogRequest& request = app.dialogs().calls.first().file;
        QCOMPARE(request.mode, FileDialogMode::Open);
        QCOMPARE(request.title, QStringLiteral("打开一个配置文件。"));
        QCOMPARE(request.filter, QStringLiteral("配置文件(*.ini)|*.ini|所有文件(*.*)|*.*"));
        QVERIFY(request.proposedName.isEmpty());
    }

    // Open through the real file dialog: the path typed into it is the file opened.
    void openThroughTheRealFileDialog()
    {
        TestApp app(RealDialogs{}, true);
        const QString path = app.file(QStringLiteral("rulesmd.ini"));
        writeBytes(path, yrRules);
        app.mainWindow();
        ModalDriver driver;
        driver.pressEscape();
        driver.typeFileName(path);

        // Escape in the dialog cancels: the main window stays, nothing opens.
        app.mainWindow().findChild<QAction*>(QStringLiteral("打开配置文件"))->trigger();
        QVERIFY(app.mainWindow().isVisible());
        QVERIFY(!app.context().windows().existing(WindowId::Formx2));

        app.mainWindow().findChild<QAction*>(QStringLiteral("打开配置文件"))->trigger();
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join(u'\n')));
        QVERIFY(driver.done());
        QCOMPARE(app.context().rulesPath(), path);
        QVERIFY(!app.mainWindow().isVisible());
        auto* buildings = app.context().windows().existing<BuildingEditor>(WindowId::Formx2);
        QVERIFY(buildings && buildings->isVisible());
        QCOMPARE(text(buildings, "Typee"), QStringLiteral("2"));
    }

    void openDecidesTheEdition_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<bool>("yuri");
        QTest::newRow("Red Alert 2") << QByteArray(ra2Rules) << false;
        QTest::newRow("Yuri's Revenge") << QByteArray(yrRules) << true;
        QTest::newRow("no General") << QByteArray("[BuildingTypes]\r\n1=GAPOWR\r\n") << true;
        QTest::newRow("CR-only line ends") << QByteArray("[General]\rName=Red Alert 2 -Rules\r") << false;
    }
    void openDecidesTheEdition()
    {
        QFETCH(QByteArray, rules);
        QFETCH(bool, yuri);
        TestApp app;
        const QString path = app.file(QStringLiteral("rules.ini"));
        writeBytes(path, rules);
        app.open(path);

        QCOMPARE(app.dialogs().beeps(), 0);
        QCOMPARE(app.context().rulesPath(), path);
        QVERIFY(!app.mainWindow().isVisible());
        auto* buildings = app.context().windows().existing<BuildingEditor>(WindowId::Formx2);
        QVERIFY(buildings);
        QVERIFY(buildings->isVisible());
        QCOMPARE(text(buildings, "Typee"), yuri ? QStringLiteral("2") : QStringLiteral("1"));
        for (const char* control : {"Text16", "Text21", "Check11"})
            QCOMPARE(enabled(buildings, control), yuri);
        QVERIFY(!app.context().windows().existing(WindowId::Form2));

        // The unit editor is made when it is first shown, with the file's edition.
        QVERIFY(!app.context().windows().existing(WindowId::Formx3));
        click(buildings, "Command6");
        auto* units = app.context().windows().existing<UnitEditor>(WindowId::Formx3);
        QVERIFY(units && units->isVisible());
        QCOMPARE(text(units, "Typee"), yuri ? QStringLiteral("yuri") : QStringLiteral("red2"));
        QCOMPARE(enabled(units, "Check22"), yuri);
    }

    // Opening a rules file removes what saves that never finished left in its folder.
    void openRemovesLeftoverTemporaryFiles()
    {
        TestApp app;
        const QString path = app.file(QStringLiteral("rules.ini"));
        writeBytes(path, yrRules);
        const QString leftover = app.file(rules::platform::newTemporaryName());
        writeBytes(leftover, yrRules);
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        file.close();
        app.open(path);
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(path));
    }

    // A file that is no rules file is refused with the reason; it is not
    // touched, and the main window stays with no file open.
    void openRefusesFilesThatAreNoRulesFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("空的");
        QTest::newRow("blanks only") << QByteArray(" \r\n\t\r\n") << QStringLiteral("空的");
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0", 12) << QStringLiteral("UTF-16");
        QTest::newRow("binary") << QByteArray("\x00\x01\x02[A]\r\n", 8) << QStringLiteral("空字节");
        QTest::newRow("no section") << QByteArray("Name=x\r\n; [A]\r\n") << QStringLiteral("没有任何节");
        QTest::newRow("missing") << QByteArray("-") << QStringLiteral("无法读取");
    }

    void openRefusesFilesThatAreNoRulesFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        TestApp app;
        const QString path = app.file(QStringLiteral("rules.ini"));
        if (bytes != "-")
            writeBytes(path, bytes);
        const QDateTime time = QFileInfo(path).lastModified();
        app.open(path);
        const QList<DialogCall> messages = app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
        QCOMPARE(messages[0].icon, MessageIcon::Critical);
        QVERIFY2(messages[0].prompt.contains(reason), qPrintable(messages[0].prompt));
        QVERIFY(app.mainWindow().isVisible());
        QVERIFY(!app.context().windows().existing(WindowId::Formx2));
        QCOMPARE(app.context().rulesPath(), QString());
        QCOMPARE(QFile::exists(path), bytes != "-");
        if (bytes != "-") {
            QCOMPARE(readBytes(path), bytes);
            QCOMPARE(QFileInfo(path).lastModified(), time);
        }
    }

    void secondOpenGetsAFreshEditor()
    {
        TestApp app;
        const QString first = app.file(QStringLiteral("rules.ini"));
        const QString second = app.file(QStringLiteral("rulesmd.ini"));
        writeBytes(first, ra2Rules);
        writeBytes(second, yrRules);
        app.open(first);
        QPointer<QWidget> editor = app.context().windows().existing(WindowId::Formx2);
        QVERIFY(editor);
        // To the unit editor and back: it stays alive, hidden.
        click(editor, "Command6");
        click(app.context().windows().existing(WindowId::Formx3), "Command2");
        QVERIFY(editor->isVisible());
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor);
        QVERIFY(app.mainWindow().isVisible());

        app.open(second);
        auto* fresh = app.context().windows().existing<BuildingEditor>(WindowId::Formx2);
        QVERIFY(fresh && fresh->isVisible());
        QCOMPARE(text(fresh, "Typee"), QStringLiteral("2"));
        QCOMPARE(app.context().rulesPath(), second);
        // The unit editor stayed alive, hidden; it now carries the second file's edition.
        QCOMPARE(text(app.context().windows().existing(WindowId::Formx3), "Typee"), QStringLiteral("yuri"));
    }

    // A filter typed over the lists of one file does not hide the next file's
    // objects: the unit editor left hidden lists the second file whole.
    void openShowsTheNextFileUnfiltered()
    {
        TestApp app(true);
        const QString first = app.file(QStringLiteral("rules.ini"));
        const QString second = app.file(QStringLiteral("rulesmd.ini"));
        writeBytes(first, QByteArray(yrRules) + "[VehicleTypes]\r\n1=HTNK\r\n2=MTNK\r\n");
        writeBytes(second, QByteArray(yrRules) + "[VehicleTypes]\r\n1=SREF\r\n2=AMCV\r\n");
        app.open(first);
        WindowRegistry& windows = app.context().windows();
        click(windows.existing(WindowId::Formx2), "Command6");
        QWidget* units = windows.existing(WindowId::Formx3);
        auto* filter = units->findChild<QLineEdit*>(QStringLiteral("Filter"));
        QTest::keyClicks(filter, QStringLiteral("MTNK"));
        click(units, "Command2");
        windows.existing(WindowId::Formx2)->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        app.open(second);
        QCOMPARE(filter->text(), QString());
        auto* list = units->findChild<QListWidget*>(QStringLiteral("List1"));
        QCOMPARE(list->count(), 2);
        for (int i = 0; i < list->count(); ++i)
            QVERIFY(!list->item(i)->isHidden());
        QCOMPARE(text(units, "Text8"), QStringLiteral("SREF"));
    }

    // The edition of the open file holds for the edition-aware windows from
    // their first list on, and for windows made again after "退出".
    void windowsTakeTheEditionOfTheOpenFile_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<bool>("yuri");
        QTest::newRow("Red Alert 2") << QByteArray(ra2Rules) << false;
        QTest::newRow("Yuri's Revenge") << QByteArray(yrRules) << true;
    }
    void windowsTakeTheEditionOfTheOpenFile()
    {
        QFETCH(QByteArray, rules);
        QFETCH(bool, yuri);
        TestApp app(true);
        const QString path = app.file(QStringLiteral("rules.ini"));
        writeBytes(path, rules + "[VehicleTypes]\r\n1=HTNK\r\n");
        app.open(path);
        WindowRegistry& windows = app.context().windows();
        auto checkUnits = [yuri](QWidget* units) {
            QCOMPARE(text(units, "Typee"), yuri ? QStringLiteral("yuri") : QStringLiteral("red2"));
            QCOMPARE(enabled(units, "Check22"), yuri);
            auto* houses = units->findChild<QComboBox*>(QStringLiteral("Combo10"));
            QCOMPARE(houses->findText(QStringLiteral("YuriCountry")) >= 0, yuri);
        };
        // The unit editor is made when it is first shown.
        QVERIFY(!windows.existing(WindowId::Formx3));
        click(windows.existing(WindowId::Formx2), "Command6");
        QPointer<QWidget> closed = windows.existing(WindowId::Formx3);
        QVERIFY(closed && closed->isVisible());
        checkUnits(closed);

        // "退出" closes the unit editor; the building editor makes a new one.
        click(closed, "Command6");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closed);
        click(windows.existing(WindowId::Formx2), "Command6");
        QWidget* again = windows.existing(WindowId::Formx3);
        QVERIFY(again && again->isVisible());
        checkUnits(again);

        // A building editor made again while the file is open, as the unit
        // editor's "修改建筑" makes one.
        windows.existing(WindowId::Formx2)->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* buildings = windows.window(WindowId::Formx2);
        QCOMPARE(text(buildings, "Typee"), yuri ? QStringLiteral("2") : QStringLiteral("1"));
        for (const char* control : {"Text16", "Text21", "Check11"})
            QCOMPARE(enabled(buildings, control), yuri);
    }

    // The unit editor left hidden on HTNK of the first file shows nothing of
    // it on a second file that does not list HTNK, and writes nothing of it.
    void unitOfTheFirstFileStaysBehind_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("unit");
        QTest::newRow("no VehicleTypes") << QByteArray(yrRules) << QString();
        QTest::newRow("VehicleTypes without HTNK")
            << QByteArray(yrRules) + "[VehicleTypes]\r\n1=MTNK\r\n[MTNK]\r\nCost=700\r\n"
            << QStringLiteral("MTNK");
    }
    void unitOfTheFirstFileStaysBehind()
    {
        QFETCH(QByteArray, second);
        QFETCH(QString, unit);
        TestApp app(true);
        const QString first = app.file(QStringLiteral("yr-rules.ini"));
        const QString other = app.file(QStringLiteral("other.ini"));
        writeBytes(first,
                   QByteArray(yrRules) +
                       "[VehicleTypes]\r\n1=MTNK\r\n2=HTNK\r\n[MTNK]\r\nCost=700\r\n[HTNK]\r\nCost=1750\r\n"
                       "Strength=800\r\nPrimary=120mmx\r\n");
        writeBytes(other, second);
        app.open(first);
        click(app.context().windows().existing(WindowId::Formx2), "Command6");
        auto* units = app.context().windows().existing<UnitEditor>(WindowId::Formx3);
        auto* list = units->findChild<QListWidget*>(QStringLiteral("List1"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(units->unitId(), QStringLiteral("HTNK"));
        click(units, "Command2");
        click(app.context().windows().existing(WindowId::Formx2), "Command9");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        app.open(other);
        click(app.context().windows().existing(WindowId::Formx2), "Command6");
        QVERIFY(units->isVisible());
        QCOMPARE(units->unitId(), unit);
        QVERIFY(text(units, "Text2").isEmpty());
        QVERIFY(text(units, "Text1") != QStringLiteral("1750"));
        QVERIFY(!units->findChild<QComboBox*>(QStringLiteral("Combo2"))->currentText().contains(u"120mmx"));

        app.dialogs().clear();
        click(units, "Command1");
        if (unit.isEmpty()) {
            QCOMPARE(readBytes(other), second);
            click(units, "Command3");
            QCOMPARE(app.dialogs().messages().size(), 1);
            QCOMPARE(app.dialogs().messages()[0].prompt, QStringLiteral("对不起，请先选择一个项目！"));
        }
        QVERIFY(!readBytes(other).contains("HTNK"));
    }

    // A unit editor left hidden from the first file works on the second one.
    void hiddenUnitEditorFollowsTheNextFile()
    {
        TestApp app(true);
        const QString first = app.file(QStringLiteral("rules.ini"));
        const QString second = app.file(QStringLiteral("rulesmd.ini"));
        writeBytes(first, QByteArray(ra2Rules) + "[VehicleTypes]\r\n1=HTNK\r\n[HTNK]\r\nCost=900\r\n");
        writeBytes(second, QByteArray(yrRules) + "[VehicleTypes]\r\n1=MTNK\r\n[MTNK]\r\nCost=700\r\n");
        app.open(first);
        click(app.context().windows().existing(WindowId::Formx2), "Command6");
        auto* units = app.context().windows().existing<UnitEditor>(WindowId::Formx3);
        QCOMPARE(units->unitId(), QStringLiteral("HTNK"));
        click(units, "Command2");
        app.context().windows().existing(WindowId::Formx2)->close();

        app.open(second);
        QCOMPARE(app.context().windows().existing<UnitEditor>(WindowId::Formx3), units);
        QCOMPARE(units->unitId(), QStringLiteral("MTNK"));
        QCOMPARE(units->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("700"));
        auto* houses = units->findChild<QComboBox*>(QStringLiteral("Combo10"));
        QCOMPARE(houses->itemText(houses->count() - 1), QStringLiteral("YuriCountry"));
        QVERIFY(app.dialogs().messages().isEmpty());
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
