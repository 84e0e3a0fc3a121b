// `zerabel --check`: the real program's output and exit status, run as a
// script would run it, with no display (under Wine the window program and the
// console program zerabel.com alike).
#include "commands/checkcommand.h"

#include "files.h"
#include "gamefiles.h"
#include "programs.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using zerabel::test::asRedirected;
using zerabel::test::ProgramRun;

namespace {

const char Broken[] = "[BuildingTypes]\r\n1=GAPOWR\r\n[GAPOWR]\r\nPrimary=Laser ; typo\r\nOwner=Americans\r\n"
                      "Strength=1\r\nStrength=2\r\n[Countries]\r\n1=Americans\r\n[Americans]\r\n";

// ZERABEL_PROGRAMS is defined outside this source, by the build. The tests loop over the whole
// list or take its front, so it must name at least one program.
QStringList programs()
{
    return zerabel::test::programsOf(ZERABEL_PROGRAMS);
}

// Call this before adding rows, and before other columns: the rows stream the program first, and
// QTest matches values to columns by order and type.
void addProgramColumn()
{
    QTest::addColumn<QString>("program");
}

} // namespace

// QTest runs the private slots in the order they are declared, after initTestCase. A slot ending
// in _data fills the table for the slot of the same name, which then runs once for each row.
class CheckCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here stops the whole run, since QTest runs no test function after a failed
        // initTestCase. Without a folder none of the fixtures below could exist.
        QVERIFY(dir_.isValid());
        zerabel::test::writeBytes(dir_.filePath(u"broken.ini"_s), Broken);
        zerabel::test::writeBytes(dir_.filePath(u"clean.ini"_s), "[BuildingTypes]\n1=GAPOWR\n[GAPOWR]\nPrimary=none\n");
        // The length has to be given: three characters and three NUL bytes make 6. Built from the
        // bare literal, the array would end at the first NUL and hold only "[A]", which is text.
        zerabel::test::writeBytes(dir_.filePath(u"binary.ini"_s), QByteArray("[A]\0\0\0", 6));
    }

    void findingsArePrintedWithTheirLinesAndCounted_data()
    {
        // One row for each program, named by its file name, so that a failure tells which program
        // printed the wrong text.
        addProgramColumn();
        for (const QString& program : programs())
            QTest::newRow(qPrintable(QFileInfo(program).fileName())) << program;
    }
    void findingsArePrintedWithTheirLinesAndCounted()
    {
        QFETCH(QString, program);
        const QString file = dir_.filePath(u"broken.ini"_s);
        // The language is pinned because without --lang it follows the system, and the exact
        // comparison below would then depend on the machine.
        const ProgramRun run = zerabel::test::runProgram(program, {u"--check"_s, u"--lang=en"_s, file});
        QCOMPARE(run.status, 1);
        QCOMPARE(
            run.out,
            file + u":4: error: [GAPOWR] Primary=Laser: no weapon \"Laser\" is defined\n"_s + file +
                u":6: warning: [GAPOWR] Strength=1: key Strength is set again on line 7, to 2 (the game reads that "
                "line)\n2 findings: 1 error, 1 warning\n"_s);
        // Findings belong to standard output. Standard error stays empty even though the status is
        // 1.
        QCOMPARE(run.err, QString());

        const ProgramRun chinese = zerabel::test::runProgram(program, {u"--check"_s, u"--lang=zh"_s, file});
        QCOMPARE(chinese.status, 1);
        // The expected text goes through asRedirected because the program's output has passed
        // through the system's encoding, which may not hold every Chinese character. Comparing
        // with the plain literal would fail on such a system.
        QVERIFY2(chinese.out.startsWith(
                     asRedirected(file + u":4: 错误: [GAPOWR] Primary=Laser: 引用的武器“Laser”不存在\n"_s)),
                 qPrintable(chinese.out));
        QVERIFY(chinese.out.endsWith(asRedirected(u"共 2 处问题：错误 1 处，警告 1 处\n"_s)));

        const ProgramRun both = zerabel::test::runProgram(program, {u"--check"_s, u"--lang=both"_s, file});
        QVERIFY(both.out.contains(asRedirected(u"no weapon \"Laser\" is defined / 引用的武器“Laser”不存在"_s)));
#ifdef Q_OS_WIN
        // Redirected text is what `type` reads: the system's code page, CR LF.
        QVERIFY(both.outBytes.endsWith("\r\n"));
        // Each CR LF pair contains one LF, so equal counts mean that no LF stands without its CR.
        // Three line ends with one bare LF would give 2 against 3.
        QCOMPARE(both.outBytes.count("\r\n"), both.outBytes.count('\n'));
        // On a Chinese system (code page 936) the Chinese text arrives whole.
        const QString message = u"引用的武器“Laser”不存在"_s;
        // The text comes back unchanged only where the code page can hold all of it. Elsewhere the
        // bytes cannot match the message, so the check is left out.
        if (asRedirected(message) == message)
            QVERIFY(chinese.outBytes.contains(message.toLocal8Bit()));
#else
        QVERIFY(!both.outBytes.contains('\r'));
#endif
    }

    void theExitStatusTellsTheOutcome_data()
    {
        addProgramColumn();
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        // The arguments hold bare file names. The test function turns them into paths, because the
        // temporary folder differs from run to run.
        struct Case {
            const char* name;
            QStringList arguments;
            int status;
            QString err;
        };
        // Status 0 means nothing found, 1 findings, and 2 that the check could not be done as
        // asked. One unreadable file is enough for 2, even beside a clean one. An empty err
        // demands a silent standard error.
        const Case cases[] = {
            {"clean", {u"clean.ini"_s}, 0, {}},
            {"findings", {u"broken.ini"_s}, 1, {}},
            {"missing", {u"missing.ini"_s}, 2, u"missing.ini: cannot be read"_s},
            {"folder", {u"."_s}, 2, u".: not a regular file"_s},
            {"not text", {u"binary.ini"_s}, 2, u"binary.ini: the file is not text"_s},
            {"one of two missing", {u"clean.ini"_s, u"missing.ini"_s}, 2, u"missing.ini: cannot be read"_s},
            {"no file", {}, 2, u"zerabel --check [--json]"_s},
            {"unknown option", {u"--fast"_s, u"clean.ini"_s}, 2, u"unknown option --fast"_s},
        };
        // Every program meets every case, so two programs give sixteen rows. The program's name is
        // part of the row's name to keep the rows apart.
        for (const QString& program : programs())
            for (const Case& c : cases)
                QTest::addRow("%s %s", qPrintable(QFileInfo(program).fileName()), c.name)
                    << program << c.arguments << c.status << c.err;
    }
    void theExitStatusTellsTheOutcome()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        QStringList full{u"--check"_s, u"--lang=en"_s};
        // Options pass through as they are, and all else becomes a path in the fixture folder: "."
        // turns into the folder itself, and "missing.ini" into a path where nothing was written.
        // With no arguments only the two options remain, which brings up the usage text.
        for (const QString& argument : arguments)
            full << (argument.startsWith(u"--") ? argument : dir_.filePath(argument));
        const ProgramRun run = zerabel::test::runProgram(program, full);
        // Checked before the status, which says nothing about a program that did not end by
        // itself.
        QVERIFY(run.finished);
        QCOMPARE(run.status, status);
        // The message is only searched for, not compared whole, because it carries the temporary
        // folder's path in front of the file name.
        if (err.isEmpty())
            QCOMPARE(run.err, QString());
        else
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
        if (status == 0)
            QCOMPARE(run.out, u"no findings\n"_s);
    }

    // A file that cannot be checked is told of in both languages when both are asked for.
    void whyAFileIsNotCheckedInBothLanguages()
    {
        // The first program is enough here, and status 2 goes with a reason on standard error
        // instead of a finding on standard output.
        const ProgramRun run = zerabel::test::runProgram(
            programs().front(), {u"--check"_s, u"--lang=both"_s, dir_.filePath(u"binary.ini"_s)});
        QCOMPARE(run.status, 2);
        QVERIFY2(
            run.err.contains(asRedirected(u"the file is not text, not a rules file / 文件不是文本，不是配置文件"_s)),
            qPrintable(run.err));
    }

    void jsonHoldsEveryFinding()
    {
        const QString file = dir_.filePath(u"broken.ini"_s);
        // The programs are looped over inside the test instead of in rows, so a failed comparison
        // leaves the function and the programs after it are not tried.
        for (const QString& program : programs()) {
            const ProgramRun run = zerabel::test::runProgram(program, {u"--check"_s, u"--json"_s, file});
            QCOMPARE(run.status, 1);
            // JSON is UTF-8 wherever it goes.
            QJsonParseError error;
            // The raw bytes are parsed, not run.out: that text is decoded as the system reads
            // redirected output, which need not be UTF-8.
            const QJsonDocument doc = QJsonDocument::fromJson(run.outBytes, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const QJsonObject root = doc.object();
            QCOMPARE(root.value(u"count"_s).toInt(), 2);
            const QJsonObject first = root.value(u"files"_s).toArray().at(0).toObject();
            QCOMPARE(first.value(u"file"_s).toString(), file);
            QVERIFY(first.value(u"names_checked"_s).toBool());
            const QJsonArray findings = first.value(u"findings"_s).toArray();
            QCOMPARE(findings.size(), 2);
            const QJsonObject laser = findings.at(0).toObject();
            QCOMPARE(laser.value(u"line"_s).toInt(), 4);
            QCOMPARE(laser.value(u"section"_s).toString(), u"GAPOWR"_s);
            QCOMPARE(laser.value(u"key"_s).toString(), u"Primary"_s);
            // The value ends before the comment: the line reads "Primary=Laser ; typo", and
            // neither the blank nor "; typo" is part of it.
            QCOMPARE(laser.value(u"value"_s).toString(), u"Laser"_s);
            QCOMPARE(laser.value(u"name"_s).toString(), u"Laser"_s);
            QCOMPARE(laser.value(u"kind"_s).toString(), u"dangling"_s);
            // The Chinese message is there although no --lang was given.
            QCOMPARE(laser.value(u"message_zh"_s).toString(), u"引用的武器“Laser”不存在"_s);
            QCOMPARE(laser.value(u"severity"_s).toString(), u"error"_s);
            // The second finding is the repeated Strength, and other_line is the later line, 7,
            // that takes effect.
            QCOMPARE(findings.at(1).toObject().value(u"other_line"_s).toInt(), 7);
        }
    }

    // The language follows the system unless asked for.
    void theSystemLanguageChoosesTheMessages()
    {
        using zerabel::commands::runCheck;
        // runCheck is called in this process because the system's language can then be handed in
        // as an option. The list starts with the program's name, as a command line does.
        const QStringList arguments{u"zerabel"_s, u"--check"_s, dir_.filePath(u"broken.ini"_s)};
        QVERIFY(runCheck(arguments, {.systemChinese = true}).out.contains(u"引用的武器“Laser”不存在"_s));
        QVERIFY(runCheck(arguments, {.systemChinese = false}).out.contains(u"no weapon \"Laser\" is defined"_s));
        // An explicit --lang wins over the system's language, and it may stand after the file
        // name.
        QVERIFY(!runCheck(arguments + QStringList{u"--lang=en"_s}, {.systemChinese = true}).out.contains(u"引用"_s));
    }

    // A mod folder: the art file and string table beside the rules file are
    // checked too, each finding once on its line.
    void theArtFileAndStringTableBesideTheRulesAreChecked()
    {
        // A folder of its own, so that the art file and string table do not lie beside the
        // fixtures of the other tests.
        QTemporaryDir mod;
        QVERIFY(mod.isValid());
        zerabel::test::writeBytes(mod.filePath(u"rulesmd.ini"_s),
                                  "[VehicleTypes]\r\n0=HTNK\r\n1=MTNK\r\n2=APOC\r\n"
                                  "[HTNK]\r\nUIName=Name:HTNK\r\n"
                                  "[MTNK]\r\nUIName=Name:MTNK\r\nImage=mtnk\r\n"
                                  "[APOC]\r\nUIName=Name:Apocalypse\r\nImage=APOCX\r\n");
        zerabel::test::writeBytes(mod.filePath(u"ARTMD.INI"_s), "[HTNK]\r\nVoxel=yes\r\n[MTNK]\r\n[APOCX]\r\n");
        // The label "NAME:mtnk" answers to Name:MTNK, so letter case does not matter for labels,
        // while it does for the art file's sections. Name:Apocalypse is left out on purpose to
        // raise the second finding.
        zerabel::test::writeBytes(mod.filePath(u"ra2md.csf"_s),
                                  zerabel::test::csfBytes({{"Name:HTNK", u"犀牛坦克"_s}, {"NAME:mtnk", u"灰熊"_s}}));
        const QString file = mod.filePath(u"rulesmd.ini"_s);
        const ProgramRun run = zerabel::test::runProgram(programs().front(), {u"--check"_s, u"--lang=en"_s, file});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out,
                 file +
                     u":9: error: [MTNK] Image=mtnk: the art file has no section [mtnk]: only [MTNK], in other "
                     "capitals, which the game does not find\n"_s +
                     file +
                     u":11: warning: [APOC] UIName=Name:Apocalypse: no string table holds the label "
                     "\"Name:Apocalypse\": the game shows \"MISSING:Name:Apocalypse\"\n"_s +
                     u"2 findings: 1 error, 1 warning\n"_s);

        // A missing art section; a finding in the art file is named by its path.
        zerabel::test::writeBytes(mod.filePath(u"ARTMD.INI"_s), "[MTNK]\r\n[mtnk]\r\n[APOCX]\r\nImage=APOC2\r\n");
        const ProgramRun json = zerabel::test::runProgram(programs().front(), {u"--check"_s, u"--json"_s, file});
        const QJsonArray findings = QJsonDocument::fromJson(json.outBytes)
                                        .object()
                                        .value(u"files"_s)
                                        .toArray()
                                        .at(0)
                                        .toObject()
                                        .value(u"findings"_s)
                                        .toArray();
        // Each finding is cut down to "file:line kind", such as "rulesmd.ini:5 no-art". The folder
        // is dropped because it changes with every run. The art file's finding is listed under the
        // rules file's entry and so needs its own file name.
        QStringList got;
        for (const QJsonValue& f : findings)
            got << u"%1:%2 %3"_s.arg(QFileInfo(f[u"file"_s].toString()).fileName())
                       .arg(f[u"line"_s].toInt())
                       .arg(f[u"kind"_s].toString());
        // The art file as the disk spells it; where names ignore letter case it may come as the game asks for it.
        const QStringList expected{u"rulesmd.ini:5 no-art"_s, u"rulesmd.ini:11 missing-label"_s,
                                   u"ARTMD.INI:4 art-image-ignored"_s};
#ifdef Q_OS_WIN
        QCOMPARE(got.join(u'\n').toLower(), expected.join(u'\n').toLower());
#else
        QCOMPARE(got, expected);
#endif
    }

private:
    // Made with the test object, before initTestCase, and deleted with it. The fixtures in it are
    // shared, so a test should not change them.
    QTemporaryDir dir_;
};

// The guiless main starts a QCoreApplication, which needs no display. The moc file is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(CheckCommandTest)
#include "tst_checkcommand.moc"
