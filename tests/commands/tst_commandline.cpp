// The command line of the real program, run as a script runs it: --help,
// --version and a wrong option answer without any display and never start
// the windows (which, with no display, would abort the program), and
// `zerabel FILE` is left to the windows.
#include "commands/commandline.h"

#include "programs.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using zerabel::test::ProgramRun;

namespace {

QStringList programs()
{
    return zerabel::test::programsOf(ZERABEL_PROGRAMS);
}

#ifdef Q_OS_WIN
/// The subsystem a Windows program's header names: 2 a window program, 3 a
/// console program (which a console waits for); -1 for no such program.
int windowsSubsystem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(4096);
    if (head.size() < 0x40 || !head.startsWith("MZ"))
        return -1;
    const quint32 pe = qFromLittleEndian<quint32>(head.constData() + 0x3c);
    // The optional header follows the signature and the file header; its
    // subsystem field stands at 68 in 32- and 64-bit programs alike.
    const qsizetype subsystem = qsizetype(pe) + 4 + 20 + 68;
    if (subsystem + 2 > head.size() || head.mid(pe, 4) != QByteArray("PE\0\0", 4))
        return -1;
    return qFromLittleEndian<quint16>(head.constData() + subsystem);
}
#endif

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void theProgramAnswersWithoutADisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // what the standard output starts with ("" for nothing)
        QTest::addColumn<QString>("err"); // what the standard error starts with ("" for nothing)
        const QString version = u"Zerabel %1\n"_s.arg(QStringLiteral(ZERABEL_PROJECT_VERSION));
        const QString usage = zerabel::commands::usage();
        const QString checkUsage = zerabel::commands::modeUsage(*zerabel::commands::modeNamed(u"--check"));
        struct Case {
            const char* name;
            QStringList arguments;
            int status;
            QString out;
            QString err;
        };
        const Case cases[] = {
            {"help", {u"--help"_s}, 0, usage, {}},
            {"-h", {u"-h"_s}, 0, usage, {}},
            {"help after a file", {u"rules.ini"_s, u"--help"_s}, 0, usage, {}},
            {"version", {u"--version"_s}, 0, version, {}},
            {"help of a mode", {u"--check"_s, u"--help"_s}, 0, u"usage / 用法:\n"_s + checkUsage, {}},
            {"unknown option", {u"--frobnicate"_s}, 2, {}, u"zerabel: unknown option --frobnicate\n"_s + usage},
            {"unknown option and a file",
             {u"--frobnicate"_s, u"rules.ini"_s},
             2,
             {},
             u"zerabel: unknown option --frobnicate\n"_s},
            {"an option of a mode without it",
             {u"--json"_s, u"rules.ini"_s},
             2,
             {},
             u"zerabel: unknown option --json\n"_s},
        };
        for (const QString& program : programs())
            for (const Case& c : cases)
                QTest::addRow("%s %s", qPrintable(QFileInfo(program).fileName()), c.name)
                    << program << c.arguments << c.status << c.out << c.err;
    }
    void theProgramAnswersWithoutADisplay()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const ProgramRun run = zerabel::test::runProgram(program, arguments);
        QVERIFY(run.finished);
        QVERIFY2(run.status == status, qPrintable(u"status %1, error output: %2"_s.arg(run.status).arg(run.err)));
        const QString readOut = zerabel::test::asRedirected(out);
        const QString readErr = zerabel::test::asRedirected(err);
        if (out.isEmpty())
            QCOMPARE(run.out, QString());
        else
            QVERIFY2(run.out.startsWith(readOut), qPrintable(run.out));
        if (err.isEmpty())
            QCOMPARE(run.err, QString());
        else
            QVERIFY2(run.err.startsWith(readErr), qPrintable(run.err));
    }

    // --help names every mode and option with what follows it.
    void theUsageListsEveryMode()
    {
        const QString usage = zerabel::commands::usage();
        QVERIFY(!zerabel::commands::modes().isEmpty());
        for (const zerabel::commands::Mode* mode : zerabel::commands::modes())
            QVERIFY2(usage.contains(
                         u"zerabel %1 %2\n"_s.arg(QString::fromUtf16(mode->name), QString::fromUtf16(mode->arguments))),
                     qPrintable(QString::fromUtf16(mode->name)));
        for (const char16_t* option : {u"zerabel [FILE]\n", u"zerabel --help\n", u"zerabel --version\n"})
            QVERIFY(usage.contains(QString::fromUtf16(option)));
    }

    void theWindowsOrTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("commandLine");
        QTest::newRow("nothing") << QStringList{} << false;
        QTest::newRow("a file") << QStringList{u"rules.ini"_s} << false;
        QTest::newRow("Qt's own option") << QStringList{u"-style"_s, u"fusion"_s, u"rules.ini"_s} << false;
        QTest::newRow("a lone --") << QStringList{u"--"_s} << false;
        QTest::newRow("a mode") << QStringList{u"--check"_s, u"rules.ini"_s} << true;
        QTest::newRow("a mode after a file") << QStringList{u"rules.ini"_s, u"--check"_s} << true;
        QTest::newRow("-h") << QStringList{u"-h"_s} << true;
        QTest::newRow("an unknown option") << QStringList{u"--frobnicate"_s} << true;
    }
    void theWindowsOrTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, commandLine);
        const QStringList all = QStringList{u"zerabel"_s} + arguments;
        QCOMPARE(zerabel::commands::isCommandLine(all), commandLine);
        std::vector<QByteArray> bytes;
        for (const QString& argument : all)
            bytes.push_back(argument.toLocal8Bit());
        std::vector<const char*> argv;
        for (const QByteArray& b : bytes)
            argv.push_back(b.constData());
        QCOMPARE(zerabel::commands::isCommandLine(int(argv.size()), argv.data()), commandLine);
    }

    // On Windows the console program is what a console waits for: a console
    // program, where zerabel.exe is a window program the console does not wait for.
    void theConsoleProgramIsOneAConsoleWaitsFor()
    {
#ifndef Q_OS_WIN
        QSKIP("The console program is the Windows release's.");
#else
        const QStringList all = programs();
        QCOMPARE(all.size(), 2);
        QCOMPARE(QFileInfo(all[0]).fileName(), u"zerabel.exe"_s);
        QCOMPARE(QFileInfo(all[1]).fileName(), u"zerabel.com"_s);
        QCOMPARE(windowsSubsystem(all[0]), 2);
        QCOMPARE(windowsSubsystem(all[1]), 3);
        // It waits for the command it runs: its output is complete and its
        // status the command's when it ends.
        const ProgramRun run = zerabel::test::runProgram(all[1], {u"--version"_s});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"Zerabel %1\n"_s.arg(QStringLiteral(ZERABEL_PROJECT_VERSION)));
#endif
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
