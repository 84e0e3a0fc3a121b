// The main window's commands besides Open: new rules files from the
// templates, the help text, the About window and the exit.
#include "fixtures.h"
#include "scripteddialogs.h"

#include "ui/appcontext.h"
#include "about/helpwindow.h"
#include "app/mainwindow.h"
#include "editors/buildings/buildingeditor.h"
#include "rules/backup.h"
#include "rules/profile.h"
#include "rules/profiletesting.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

const QByteArray ra2Template =
    "[General]\r\nName=Red Alert 2 "
    "-Rules\r\n[MultiplayerDialogSettings]\r\nMaxMoney=10000\r\n[BuildingTypes]\r\n1=GAPOWR\r\n";
const QByteArray yrTemplate = "[General]\r\nName=Yuri's Revenge "
                              "Rules\r\n[MultiplayerDialogSettings]\r\nMaxMoney=10000\r\n[BuildingTypes]\r\n1=YAPOWR";

void trigger(MainWindow& main, const QString& action)
{
    auto* item = main.findChild<QAction*>(action);
    if (!item)
        qFatal("no menu item %s", qPrintable(action));
    item->trigger();
}

constexpr QFileDevice::Permissions readOnly =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions readWrite = readOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser;

} // namespace

class MainWindowCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void newFileWritesTheTemplateAndOpensTheEditor_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("existingTarget");
        QTest::newRow("Red Alert 2, new file")
            << QStringLiteral("新建红色警戒配置文件") << QStringLiteral("sys1.dat") << ra2Template
            << QStringLiteral("新建一个红色警戒2配置文件，不要改名，否则无效！") << QStringLiteral("Rules.ini")
            << QStringLiteral("红警配置文件(Rules.ini)|*.ini") << QStringLiteral("Form2") << false;
        QTest::newRow("Red Alert 2, over an old file")
            << QStringLiteral("新建红色警戒配置文件") << QStringLiteral("sys1.dat") << ra2Template
            << QStringLiteral("新建一个红色警戒2配置文件，不要改名，否则无效！") << QStringLiteral("Rules.ini")
            << QStringLiteral("红警配置文件(Rules.ini)|*.ini") << QStringLiteral("Form2") << true;
        QTest::newRow("Yuri's Revenge, over an old file")
            << QStringLiteral("新建尤里的复仇配置文件") << QStringLiteral("sys2.dat") << yrTemplate
            << QStringLiteral("新建一个尤里的复仇配置文件，不要改名，否则无效！") << QStringLiteral("RulesMD.ini")
            << QStringLiteral("尤里的复仇配置文件(RulesMD.ini)|*.ini") << QStringLiteral("Formx2") << true;
    }

    void newFileWritesTheTemplateAndOpensTheEditor()
    {
        QFETCH(QString, action);
        QFETCH(QString, templateName);
        QFETCH(QByteArray, content);
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        QFETCH(QString, filter);
        QFETCH(QString, editor);
        QFETCH(bool, existingTarget);
        // The shipped files, for the editors' catalogues; the template is ours.
        TestApp app(true);
        writeBytes(app.file(templateName), content);
        QDir(app.dir()).mkdir(QStringLiteral("game"));
        const QString target = app.file(QStringLiteral("game/") + proposed);
        if (existingTarget)
            writeBytes(target, QByteArray("[General]\r\nName=an older and much longer rules file\r\n").repeated(50));
        const QByteArray old = readBytes(target);
        MainWindow& main = app.mainWindow();
        app.dialogs().files << target;
        app.dialogs().answers << MessageAnswer::Ok;
        trigger(main, action);

        const FileDialogRequest request = app.dialogs().calls.value(0).file;
        QCOMPARE(request.mode, FileDialogMode::Save);
        QCOMPARE(request.title, title);
        QCOMPARE(request.proposedName, proposed);
        QCOMPARE(request.filter, filter);
        // The command asks its own question about a file that is there.
        QVERIFY(!request.confirmOverwrite);
        const QList<DialogCall> messages = app.dialogs().messages();
        QCOMPARE(messages.size(), existingTarget ? 1 : 0);
        const QStringList backups = QDir(app.file(QStringLiteral("game"))).entryList({QStringLiteral("*.bak")});
        if (existingTarget) {
            // Asked under "确认", naming the file, the template and the backup.
            QCOMPARE(messages[0].title, QStringLiteral("确认"));
            QCOMPARE(messages[0].buttons, MessageButtons::OkCancel);
            QCOMPARE(messages[0].icon, MessageIcon::Exclamation);
            for (const QString& named : {QDir::toNativeSeparators(target), templateName, QStringLiteral("备份")})
                QVERIFY2(messages[0].prompt.contains(named), qPrintable(messages[0].prompt));
            // The file as it was, kept beside it before the replacement.
            QCOMPARE(backups.size(), 1);
            QVERIFY(backups[0].startsWith(proposed + u'.'));
            QCOMPARE(readBytes(app.file(QStringLiteral("game/") + backups[0])), old);
        } else {
            QCOMPARE(backups, QStringList());
        }

        // The template whole, followed by one line break.
        QCOMPARE(readBytes(target), content + "\r\n");
        QCOMPARE(app.context().rulesPath(), target);
        QVERIFY(!main.isVisible());
        QWidget* shown =
            app.context().windows().existing(editor == QStringLiteral("Form2") ? WindowId::Form2 : WindowId::Formx2);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        if (existingTarget) {
            auto* hint = shown->findChild<QLineEdit*>(QStringLiteral("Text15"));
            QVERIFY(hint);
            QVERIFY2(hint->text().contains(backups[0]), qPrintable(hint->text()));
        }
        // Form2 reads the settings as it loads; Formx2 waits for "读入数据".
        auto* maxMoney = shown->findChild<QLineEdit*>(QStringLiteral("Text1"));
        QVERIFY(maxMoney);
        QCOMPARE(maxMoney->text(), editor == QStringLiteral("Form2") ? QStringLiteral("10000") : QString());
        if (editor == QStringLiteral("Formx2")) {
            QCOMPARE(app.context().windows().existing<BuildingEditor>(WindowId::Formx2)->editionTag(),
                     QStringLiteral("2"));
            // The unit editor is made when it is first shown.
            QVERIFY(!app.context().windows().existing(WindowId::Formx3));
        } else {
            QVERIFY(!app.context().windows().existing(WindowId::Formx2));
        }
    }

    // A file saved into earlier in this run has its backup from before
    // those saves; New keeps it as it is now all the same.
    void newFileBacksUpAFileSavedInThisRun()
    {
        TestApp app(true);
        writeBytes(app.file(QStringLiteral("sys1.dat")), ra2Template);
        const QString target = app.file(QStringLiteral("Rules.ini"));
        writeBytes(target, "[General]\r\nName=first\r\n");
        QVERIFY(app.context().backups().beforeSave(target).ok);
        writeBytes(target, "[General]\r\nName=saved since\r\n");
        app.dialogs().files << target;
        app.dialogs().answers << MessageAnswer::Ok;
        trigger(app.mainWindow(), QStringLiteral("新建红色警戒配置文件"));
        QCOMPARE(readBytes(target), ra2Template + "\r\n");
        QList<QByteArray> kept;
        for (const QString& name : QDir(app.dir()).entryList({QStringLiteral("Rules.ini.*.bak")}))
            kept << readBytes(app.file(name));
        std::sort(kept.begin(), kept.end());
        QCOMPARE(kept, (QList<QByteArray>{"[General]\r\nName=first\r\n", "[General]\r\nName=saved since\r\n"}));
        if (QWidget* editor = app.context().windows().existing(WindowId::Form2))
            editor->close();
    }

    // New over a file is one step of the file's history: undone, the file
    // is as it was, byte for byte.
    void newFileIsOneStepOfTheHistory()
    {
        TestApp app(true);
        writeBytes(app.file(QStringLiteral("sys1.dat")), ra2Template);
        const QString target = app.file(QStringLiteral("Rules.ini"));
        const QByteArray old = "[General]\r\nName=old\r\n";
        writeBytes(target, old);
        app.dialogs().files << target;
        app.dialogs().answers << MessageAnswer::Ok;
        trigger(app.mainWindow(), QStringLiteral("新建红色警戒配置文件"));
        QCOMPARE(readBytes(target), ra2Template + "\r\n");
        session::RulesSession* session = app.context().session();
        QVERIFY(session);
        QCOMPARE(session->steps().size(), std::size_t(1));
        QCOMPARE(session->steps()[0].window, QStringLiteral("新建"));
        QVERIFY(session->undo().saved());
        QCOMPARE(readBytes(target), old);
        if (QWidget* editor = app.context().windows().existing(WindowId::Form2))
            editor->close();
    }

    // The file New wrote is this program's own: making it again, or saving
    // into it, goes on at once instead of waiting for it to hold still as a
    // file another program had just written.
    void newFileIsReadyAtOnce()
    {
        TestApp app(true);
        writeBytes(app.file(QStringLiteral("sys1.dat")), ra2Template);
        const QString target = app.file(QStringLiteral("Rules.ini"));
        writeBytes(target, "[General]\r\nName=old\r\n");
        app.dialogs().files << target << target;
        app.dialogs().answers << MessageAnswer::Ok << MessageAnswer::Ok;
        trigger(app.mainWindow(), QStringLiteral("新建红色警戒配置文件"));
        const std::int64_t before = rules::virtualWaitedForTests();
        trigger(app.mainWindow(), QStringLiteral("新建红色警戒配置文件"));
        QCOMPARE(readBytes(target), ra2Template + "\r\n");
        // The second New wrote what the file held already: nothing, and no backup of it.
        QCOMPARE(QDir(app.dir()).entryList({QStringLiteral("Rules.ini.*.bak")}).size(), 1);
        QVERIFY(rules::writeMany({{QStringLiteral("General"), QStringLiteral("Name"), QStringLiteral("mine")}}, target)
                    .ok());
        QCOMPARE(rules::virtualWaitedForTests(), before);
        if (QWidget* editor = app.context().windows().existing(WindowId::Form2))
            editor->close();
    }

    void newFileFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QString>("message"); // what the message names, "" for none
        QTest::newRow("cancel") << QStringLiteral("cancel") << 1 << QString();
        QTest::newRow("read-only target") << QStringLiteral("read-only") << 0 << QStringLiteral("只读");
        QTest::newRow("missing folder") << QStringLiteral("no folder") << 0 << QStringLiteral("文件夹已经不存在");
        QTest::newRow("missing template") << QStringLiteral("no template") << 0 << QStringLiteral("sys1.dat");
        QTest::newRow("replacement not wanted") << QStringLiteral("not wanted") << 0 << QString();
        QTest::newRow("backup fails") << QStringLiteral("no backup") << 0 << QStringLiteral("备份");
    }

    void newFileFailures()
    {
        QFETCH(QString, failure);
        QFETCH(int, beeps);
        QFETCH(QString, message);
        TestApp app(true);
        if (failure == QStringLiteral("no template"))
            QVERIFY(QFile::remove(app.file(QStringLiteral("sys1.dat"))));
        else
            writeBytes(app.file(QStringLiteral("sys1.dat")), ra2Template);
        const QString target = app.file(failure == QStringLiteral("no folder") ? QStringLiteral("nowhere/Rules.ini")
                                                                               : QStringLiteral("Rules.ini"));
        const QByteArray old = "[General]\r\nName=keep me\r\n";
        if (failure != QStringLiteral("no folder"))
            writeBytes(target, old);
        if (failure == QStringLiteral("read-only"))
            QVERIFY(QFile::setPermissions(target, readOnly));
        if (failure != QStringLiteral("cancel"))
            app.dialogs().files << target;
        // The question about the file that is there, when it comes.
        app.dialogs().answers << (failure == QStringLiteral("not wanted") ? MessageAnswer::Cancel : MessageAnswer::Ok);
        if (failure == QStringLiteral("no backup"))
            app.context().backups().setFileMaker([](const QString&, const QByteArray&, const QString&) {
                return rules::platform::FileResult{rules::platform::FileError::DiskFull, QString()};
            });
        MainWindow& main = app.mainWindow();
        trigger(main, QStringLiteral("新建红色警戒配置文件"));

        QCOMPARE(app.dialogs().beeps(), beeps);
        QList<DialogCall> messages = app.dialogs().messages();
        const bool asked = failure == QStringLiteral("read-only") || failure == QStringLiteral("not wanted") ||
            failure == QStringLiteral("no backup");
        QCOMPARE(!messages.isEmpty() && messages[0].title == u"确认", asked);
        if (asked)
            messages.removeFirst();
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
            QCOMPARE(messages[0].icon, MessageIcon::Critical);
            QVERIFY2(messages[0].prompt.contains(message), qPrintable(messages[0].prompt));
            QVERIFY(messages[0].prompt.contains(QStringLiteral("没有新建配置文件")));
        }
        const bool cancelled = failure == QStringLiteral("cancel") || failure == QStringLiteral("not wanted");
        QCOMPARE(app.context().rulesPath(), cancelled ? QString() : target);
        if (failure != QStringLiteral("no folder"))
            QCOMPARE(readBytes(target), old);
        else
            QVERIFY(!QFile::exists(target));
        // No backup stays behind a file that was not replaced.
        QCOMPARE(QDir(app.dir()).entryList({QStringLiteral("*.bak")}), QStringList());
        QVERIFY(main.isVisible());
        QVERIFY(!app.context().windows().existing(WindowId::Form2));
        QVERIFY(!app.context().windows().existing(WindowId::Formx2));
        QFile::setPermissions(target, readWrite);
    }

    // 使用说明 opens a window of its own, of a size to read in (wider and
    // taller than the main window), with help.txt read again each time.
    void helpShowsHelpTxtAndReloadsIt()
    {
        TestApp app;
        const QString help = QStringLiteral("红色警戒2配置文件编辑器使用说明\r\n第一步：点击[配置文件]。\r\n"
                                            "尤里的复仇也可以编辑！\r\n");
        writeGbk(app.file(QStringLiteral("help.txt")), help);
        MainWindow& main = app.mainWindow();
        main.show();
        const QSize mainSize = main.size();

        trigger(main, QStringLiteral("使用说明"));
        HelpWindow* window = nullptr;
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* opened = qobject_cast<HelpWindow*>(shown); opened && opened->isVisible())
                window = opened;
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(main.size(), mainSize);
        QVERIFY2(window->width() > mainSize.width() && window->height() > mainSize.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(window->width()).arg(window->height())));
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        // The text holds the lines as paragraphs: CR LF reads back as LF.
        QCOMPARE(window->text()->toPlainText(), QString(help).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

        // Finding words: the next place, round to the start, or said not there.
        auto* find = window->findChild<QLineEdit*>(QStringLiteral("helpFind"));
        auto* hint = window->findChild<QLineEdit*>(QStringLiteral("helpHint"));
        QVERIFY(find && hint);
        find->setText(QStringLiteral("配置"));
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(window->text()->textCursor().selectedText(), QStringLiteral("配置"));
        const int first = window->text()->textCursor().position();
        QTest::keyClick(find, Qt::Key_Return);
        QVERIFY(window->text()->textCursor().position() > first);
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(window->text()->textCursor().position(), first);
        QCOMPARE(hint->text(), QStringLiteral("已从头开始查找。"));
        find->setText(QStringLiteral("核弹"));
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(hint->text(), QStringLiteral("使用说明中没有“核弹”。"));

        writeGbk(app.file(QStringLiteral("help.txt")), QStringLiteral("新的说明"));
        trigger(main, QStringLiteral("使用说明"));
        QCOMPARE(window->text()->toPlainText(), QStringLiteral("新的说明"));

        QFile::remove(app.file(QStringLiteral("help.txt")));
        trigger(main, QStringLiteral("使用说明"));
        QVERIFY(window->isVisible());
        QCOMPARE(window->text()->toPlainText(), QString());
        QCOMPARE(hint->text(), QStringLiteral("找不到使用说明文件 help.txt，请重新安装！"));
        QVERIFY(app.dialogs().calls.isEmpty());
        // Escape closes it; leaving the program closes it too.
        QTest::keyClick(window->text(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void aboutOpensBesideWithoutBlocking()
    {
        TestApp app;
        MainWindow& main = app.mainWindow();
        // At the screen's left edge, leaving room on the right.
        main.show();
        main.move(main.screen()->availableGeometry().topLeft());
        trigger(main, QStringLiteral("关于"));
        QWidget* about = app.context().windows().existing(WindowId::Form6);
        QVERIFY(about);
        QVERIFY(about->isVisible());
        QVERIFY(!about->isModal());
        QVERIFY(main.isVisible());
        QVERIFY(!about->frameGeometry().intersects(main.frameGeometry()));
        // A second use shows the same window.
        trigger(main, QStringLiteral("关于"));
        QCOMPARE(app.context().windows().existing(WindowId::Form6), about);
    }

    void exitClosesEveryWindowAndRemovesTheCopies_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("copies");
        QTest::newRow("退出程序, copies present") << false << true;
        QTest::newRow("close box, no temp folder") << true << false;
    }

    void exitClosesEveryWindowAndRemovesTheCopies()
    {
        QFETCH(bool, closeBox);
        QFETCH(bool, copies);
        TestApp app(true);
        const QString rules = app.file(QStringLiteral("rules.ini"));
        writeBytes(rules, ra2Template);
        const QString other = app.file(QStringLiteral("temp/other.ini"));
        if (copies) {
            QDir(app.dir()).mkdir(QStringLiteral("temp"));
            writeBytes(app.file(QStringLiteral("temp/rules.ini")), "[General]\r\n");
            writeBytes(app.file(QStringLiteral("temp/rulesmd.ini")), "[General]\r\n");
            writeBytes(other, "[General]\r\n");
        }
        app.open(rules);
        MainWindow& main = app.mainWindow();
        trigger(main, QStringLiteral("关于"));
        // A unit editor left hidden, as after "修改兵种和坦克车辆" and "修改建筑".
        QVERIFY(app.context().windows().window(WindowId::Formx3));
        QVERIFY(!app.context().windows().existing(WindowId::Formx3)->isVisible());

        if (closeBox)
            main.close();
        else
            trigger(main, QStringLiteral("退出程序"));

        QVERIFY(!main.isVisible());
        // The main window itself belongs to the test here; every other window is gone.
        QCOMPARE(liveTopLevelWindows(), QStringList{QStringLiteral("Form1")});
        QVERIFY(!QFile::exists(app.file(QStringLiteral("temp/rules.ini"))));
        QVERIFY(!QFile::exists(app.file(QStringLiteral("temp/rulesmd.ini"))));
        QCOMPARE(QFile::exists(other), copies);
        QVERIFY(QFile::exists(rules));
        QVERIFY(app.dialogs().messages().isEmpty());
    }
};

QTEST_MAIN(MainWindowCommandsTest)
#include "tst_mainwindow_commands.moc"
