// What the user is told when a save could not be written.
#include "scripteddialogs.h"

#include "ui/appcontext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTest>

using namespace zerabel;
using namespace zerabel::rules;
using namespace zerabel::test;

class WriteFailureTest : public QObject {
    Q_OBJECT

private slots:
    // Each cause has its own words, and every text says that nothing was saved.
    void textNamesTheCause_data()
    {
        QTest::addColumn<WriteStatus>("status");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("cause");
        QTest::newRow("read-only") << WriteStatus::ReadOnly << Refusal::None << QStringLiteral("只读");
        QTest::newRow("file missing") << WriteStatus::FileMissing << Refusal::None
                                      << QStringLiteral("配置文件已经不存在");
        QTest::newRow("folder missing") << WriteStatus::FolderMissing << Refusal::None
                                        << QStringLiteral("文件夹已经不存在");
        QTest::newRow("folder not writable")
            << WriteStatus::FolderNotWritable << Refusal::None << QStringLiteral("文件夹不可写入");
        QTest::newRow("disk full") << WriteStatus::DiskFull << Refusal::None << QStringLiteral("磁盘已满");
        QTest::newRow("changed by another program")
            << WriteStatus::ChangedOnDisk << Refusal::None << QStringLiteral("另一个程序修改过");
        QTest::newRow("owner would change")
            << WriteStatus::OwnerWouldChange << Refusal::None << QStringLiteral("所有者");
        QTest::newRow("link to nothing") << WriteStatus::DanglingLink << Refusal::None
                                         << QStringLiteral("不存在的文件的链接");
        QTest::newRow("being written") << WriteStatus::BeingWritten << Refusal::None
                                       << QStringLiteral("另一个程序正在写入配置文件");
        QTest::newRow("no regular file") << WriteStatus::NotRegularFile << Refusal::None
                                         << QStringLiteral("不是普通文件");
        QTest::newRow("in use") << WriteStatus::InUse << Refusal::None
                                << QStringLiteral("配置文件正被其他程序（例如游戏）使用，请关闭它后再保存。");
        QTest::newRow("another copy saving") << WriteStatus::AnotherCopySaving << Refusal::None
                                             << QStringLiteral("另一个正在运行的 Zerabel 正在保存这个配置文件");
        QTest::newRow("lost content") << WriteStatus::LostContent << Refusal::None
                                      << QStringLiteral("2 个节、600 字节（原有 1000 字节）");
        QTest::newRow("attributes lost") << WriteStatus::AttributesLost << Refusal::None
                                         << QStringLiteral("访问控制列表");
        QTest::newRow("backup failed") << WriteStatus::BackupFailed << Refusal::None
                                       << QStringLiteral("无法在保存前备份配置文件：磁盘已满");
        QTest::newRow("system error") << WriteStatus::SystemError << Refusal::None
                                      << QStringLiteral("Input/output error");
        QTest::newRow("line break") << WriteStatus::Refused << Refusal::LineBreak << QStringLiteral("换行");
        QTest::newRow("NUL") << WriteStatus::Refused << Refusal::Nul << QStringLiteral("空字符");
        QTest::newRow("not encodable") << WriteStatus::Refused << Refusal::NotEncodable
                                       << QStringLiteral("编码无法保存");
        QTest::newRow("bad name") << WriteStatus::Refused << Refusal::BadName << QStringLiteral("键名无效");
    }

    void textNamesTheCause()
    {
        QFETCH(WriteStatus, status);
        QFETCH(Refusal, refusal);
        QFETCH(QString, cause);
        WriteResult result;
        result.status = status;
        result.refusal = refusal;
        if (status == WriteStatus::SystemError)
            result.systemMessage = QStringLiteral("Input/output error");
        result.lost = ContentLoss{1000, 400, 5, 3};
        if (status == WriteStatus::BackupFailed)
            result.backupError = QStringLiteral("磁盘已满（或超出了磁盘配额），放不下备份");
        const QString text = writeFailureText(result);
        QVERIFY2(text.contains(cause), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("您的修改没有保存")), qPrintable(text));
        // Only the texts of real causes blame the file's state.
        QCOMPARE(text.contains(QStringLiteral("只读")), status == WriteStatus::ReadOnly);
        QCOMPARE(text.contains(QStringLiteral("磁盘已满")),
                 status == WriteStatus::DiskFull || status == WriteStatus::BackupFailed);
        if (status == WriteStatus::ChangedOnDisk)
            QVERIFY(text.contains(QStringLiteral("请检查该文件，然后重新保存")));
    }

    // A file or a folder the user may not write (a game under Program Files)
    // is named, with the ways out: the game folder copied elsewhere, or the
    // program run as administrator; a read-only file also its attribute.
    void unwritablePlacesAreNamedWithTheWaysOut_data()
    {
        QTest::addColumn<WriteStatus>("status");
        QTest::addColumn<QString>("named");
        const QString path = QStringLiteral("/games/Red Alert 2/rulesmd.ini");
        QTest::newRow("folder") << WriteStatus::FolderNotWritable
                                << QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        QTest::newRow("file") << WriteStatus::ReadOnly << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    }
    void unwritablePlacesAreNamedWithTheWaysOut()
    {
        QFETCH(WriteStatus, status);
        QFETCH(QString, named);
        WriteResult result;
        result.status = status;
        const QString text = writeFailureText(result, QStringLiteral("/games/Red Alert 2/rulesmd.ini"));
        QVERIFY2(text.contains(named), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("您的修改没有保存")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("复制到")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("管理员身份运行")), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("只读属性")), status == WriteStatus::ReadOnly);

        // The report names the file being edited.
        ScriptedDialogs dialogs;
        AppContext context(dialogs, QString());
        context.setRulesPath(QStringLiteral("/games/Red Alert 2/rulesmd.ini"));
        reportWriteFailure(context, nullptr, result);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().prompt, text);
    }

    void everyCauseHasItsOwnText()
    {
        QSet<QString> texts;
        for (int s = int(WriteStatus::Refused); s <= int(WriteStatus::SystemError); ++s) {
            WriteResult result;
            result.status = WriteStatus(s);
            texts.insert(writeFailureText(result));
        }
        QCOMPARE(texts.size(), int(WriteStatus::SystemError));
        QCOMPARE(writeFailureText(WriteResult()), QString());
    }

    // The system's texts end with a stop of their own (Windows: "。" or
    // "."); no message ends a sentence twice.
    void noDoubledStops()
    {
        for (const QString& system : {QStringLiteral("另一个程序正在使用此文件，进程无法访问。"),
                                      QStringLiteral("The process cannot access the file. "), QString()}) {
            for (int s = int(WriteStatus::Refused); s <= int(WriteStatus::SystemError); ++s) {
                WriteResult result;
                result.status = WriteStatus(s);
                result.systemMessage = system;
                const QString text = writeFailureText(result);
                for (const QString& doubled : {QStringLiteral("。。"), QStringLiteral(".。"), QStringLiteral("。）"),
                                               QStringLiteral(".）"), QStringLiteral("！。")})
                    QVERIFY2(!text.contains(doubled), qPrintable(text));
            }
        }
    }

    void reportShowsItUnderTheErrorTitle()
    {
        ScriptedDialogs dialogs;
        AppContext context(dialogs, QString());
        WriteResult result;
        result.status = WriteStatus::DiskFull;
        result.systemMessage = QStringLiteral("No space left on device");
        reportWriteFailure(context, nullptr, result);
        QCOMPARE(dialogs.messages().size(), 1);
        const DialogCall shown = dialogs.messages().first(); // a copy: messages() gives a new list each time
        QCOMPARE(shown.title, QStringLiteral("发生错误"));
        QCOMPARE(shown.icon, MessageIcon::Critical);
        QCOMPARE(shown.buttons, MessageButtons::Ok);
        QCOMPARE(shown.prompt, writeFailureText(result));
    }
};

QTEST_MAIN(WriteFailureTest)
#include "tst_writefailure.moc"
