// Ways into a rules file besides the Open dialog: the command line and a file
// dropped on the main window; and the folder the file dialogs open in.
#include "fixtures.h"
#include "scripteddialogs.h"

#include "ui/appcontext.h"
#include "app/mainwindow.h"
#include "editors/buildings/buildingeditor.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace zerabel;
using namespace zerabel::test;

namespace {

const QByteArray ra2Rules = "[General]\r\nName=Red Alert 2 -Rules\r\n[BuildingTypes]\r\n1=GAPOWR\r\n";
const QByteArray yrRules = "[General]\r\nName=Yuri's Revenge Rules\r\n[BuildingTypes]\r\n1=GAPOWR\r\n";

QString editionTag(AppContext& context)
{
    auto* editor = context.windows().existing(WindowId::Formx2);
    return editor ? editor->findChild<QLineEdit*>(QStringLiteral("Typee"))->text() : QString();
}

/// Whether the rules file \a path is open as Open leaves it: Formx2 shown
/// with the edition's tag, the main window hidden.
void checkOpened(TestApp& app, const QString& path, const QString& tag)
{
    QCOMPARE(app.context().rulesPath(), path);
    QVERIFY(!app.mainWindow().isVisible());
    QWidget* editor = app.context().windows().existing(WindowId::Formx2);
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editionTag(app.context()), tag);
    // The unit editor is made when it is first shown.
    QVERIFY(!app.context().windows().existing(WindowId::Formx3));
}

void checkNotOpened(TestApp& app)
{
    QVERIFY(app.mainWindow().isVisible());
    QVERIFY(!app.context().windows().existing(WindowId::Formx2));
    QVERIFY(app.context().rulesPath().isEmpty());
}

/// Drags \a urls over the main window and drops them; returns whether the
/// window accepted the drag.
bool dragAndDrop(MainWindow& main, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&main, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&main, &drop);
    return true;
}

} // namespace

class OpenPathsTest : public QObject {
    Q_OBJECT

private slots:
    void commandLineOpensAsOpenDoes_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QString>("tag");
        QTest::newRow("Red Alert 2") << ra2Rules << QStringLiteral("1");
        QTest::newRow("Yuri's Revenge") << yrRules << QStringLiteral("2");
    }
    void commandLineOpensAsOpenDoes()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QString, tag);
        TestApp app(true);
        QDir(app.dir()).mkdir(QStringLiteral("game"));
        const QString path = app.file(QStringLiteral("game/rulesmd.ini"));
        writeBytes(path, rules);
        // A path relative to the working folder becomes the full path.
        const QString before = QDir::currentPath();
        QDir::setCurrent(app.file(QStringLiteral("game")));
        app.mainWindow().openFromArguments({QStringLiteral("zerabel"), QStringLiteral("rulesmd.ini")});
        QDir::setCurrent(before);

        checkOpened(app, QFileInfo(path).absoluteFilePath(), tag);
        QVERIFY(app.dialogs().calls.isEmpty());
        // The file dialogs then open in its folder.
        app.context().windows().existing(WindowId::Formx2)->close();
        app.mainWindow().openRulesFile();
        QCOMPARE(app.dialogs().calls.first().file.startFolder, QFileInfo(path).absolutePath());
    }

    void commandLineWithoutAFile()
    {
        TestApp app;
        app.mainWindow().openFromArguments({QStringLiteral("zerabel")});
        checkNotOpened(app);
        QVERIFY(app.dialogs().calls.isEmpty());

        app.mainWindow().openFromArguments({QStringLiteral("zerabel"), app.file(QStringLiteral("missing.ini"))});
        checkNotOpened(app);
        const QList<DialogCall> messages = app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
        QVERIFY(messages[0].prompt.contains(QStringLiteral("missing.ini")));
        QVERIFY(messages[0].prompt.contains(QStringLiteral("找不到")));
    }

    // A path that is there but no regular file is named for what it is, not "not found";
    // nothing is read from it (a pipe would never end).
    void commandLineWithNoRegularFile()
    {
        TestApp app;
        QStringList paths{app.file(QStringLiteral("folder.ini"))};
        QVERIFY(QDir(app.dir()).mkdir(QStringLiteral("folder.ini")));
#ifndef Q_OS_WIN
        const QString pipe = app.file(QStringLiteral("pipe.ini"));
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        paths << pipe << QStringLiteral("/dev/zero");
#endif
        for (const QString& path : paths) {
            app.dialogs().clear();
            app.mainWindow().openFromArguments({QStringLiteral("zerabel"), path});
            checkNotOpened(app);
            const QList<DialogCall> messages = app.dialogs().messages();
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].prompt.contains(QStringLiteral("不是普通文件")), qPrintable(messages[0].prompt));
            QVERIFY2(!messages[0].prompt.contains(QStringLiteral("找不到")), qPrintable(messages[0].prompt));
        }
    }

    void droppedRulesFileOpens()
    {
        TestApp app(true);
        const QString path = app.file(QStringLiteral("Rules.INI"));
        writeBytes(path, ra2Rules);
        const QString notes = app.file(QStringLiteral("notes.txt"));
        writeBytes(notes, ra2Rules);
        MainWindow& main = app.mainWindow();
        QVERIFY(main.acceptDrops());

        // Not a local .ini file: the window takes no drag.
        QVERIFY(!dragAndDrop(main, {QUrl::fromLocalFile(notes)}));
        QVERIFY(!dragAndDrop(main, {QUrl(QStringLiteral("https://example.org/rules.ini"))}));
        QVERIFY(!dragAndDrop(main, {QUrl::fromLocalFile(app.file(QStringLiteral("gone.ini")))}));
        checkNotOpened(app);

        QVERIFY(dragAndDrop(main, {QUrl::fromLocalFile(notes), QUrl::fromLocalFile(path)}));
        checkOpened(app, path, QStringLiteral("1"));
        QVERIFY(app.dialogs().calls.isEmpty());
    }

    // The dialogs open in the folder of the last rules file chosen, which
    // outlives the rules path each command clears; the home folder before any.
    void dialogsStartInTheLastFolder()
    {
        TestApp app;
        QDir(app.dir()).mkpath(QStringLiteral("a"));
        QDir(app.dir()).mkpath(QStringLiteral("b"));
        const QString inA = app.file(QStringLiteral("a/rules.ini"));
        writeBytes(inA, yrRules);
        writeBytes(app.file(QStringLiteral("sys1.dat")), ra2Rules);
        MainWindow& main = app.mainWindow();
        auto startFolders = [&] {
            QStringList folders;
            for (const DialogCall& call : std::as_const(app.dialogs().calls))
                if (call.kind == DialogCall::File)
                    folders << call.file.startFolder;
            return folders;
        };

        main.openRulesFile(); // cancelled
        app.open(inA);
        app.context().windows().existing(WindowId::Formx2)->close();
        main.openRulesFile();                                                        // cancelled
        main.findChild<QAction*>(QStringLiteral("新建红色警戒配置文件"))->trigger(); // cancelled
        app.dialogs().files << app.file(QStringLiteral("b/Rules.ini"));
        main.findChild<QAction*>(QStringLiteral("新建红色警戒配置文件"))->trigger();
        app.context().windows().existing(WindowId::Form2)->close();
        main.openRulesFile();

        const QString a = QFileInfo(inA).absolutePath();
        QCOMPARE(startFolders(),
                 (QStringList{QDir::homePath(), QDir::homePath(), a, a, a,
                              QFileInfo(app.file(QStringLiteral("b/Rules.ini"))).absolutePath()}));
    }
};

QTEST_MAIN(OpenPathsTest)
#include "tst_openpaths.moc"
