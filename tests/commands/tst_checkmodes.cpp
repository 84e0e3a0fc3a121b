// `zerabel --check` and `zerabel --effective`: the real program's output and
// exit status, run as a script would run it, with no display, and the
// commands' functions on small fixtures.
#include "commands/checkcommand.h"
#include "commands/effectivecommand.h"

#include "files.h"
#include "programs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using zerabel::test::asRedirected;

// The status stays at -1 when the program did not finish, which none of the expected values 0, 1
// and 2 can match, so the tests need no separate check for it.
struct Run {
    int status = -1;
    QString out; // as the system's programs read redirected text
    QString err;
    QByteArray outBytes;
};

// The real program, with no display at all: the check must not need one.
Run runProgram(const QStringList& arguments)
{
    // Only the first program of the build's list is run, so the list must not be empty.
    const zerabel::test::ProgramRun run =
        zerabel::test::runProgram(zerabel::test::programsOf(ZERABEL_PROGRAMS).first(), arguments);
    // The values are given in the order of Run's members. Moving a member there means moving it
    // here, and out and err could be swapped without a word from the compiler.
    return {run.finished ? run.status : -1, run.out, run.err, run.outBytes};
}

const char Broken[] = "[BuildingTypes]\r\n1=GAPOWR\r\n[GAPOWR]\r\nPrimary=Laser ; typo\r\nOwner=Americans\r\n"
                      "Strength=1\r\nStrength=2\r\n[Countries]\r\n1=Americans\r\n[Americans]\r\n";

// A file whose only finding is a hint, one whose worst is a warning.
const char HintOnly[] = "[BuildingTypes]\n1=GAPOWR\n[GAPOWR]\nStrength=1\nStrength=1\n";
// A Prerequisite that names nothing known is a warning, where an unknown weapon in Primary is an
// error. This lets the --fail-on rows tell the two levels apart.
const char WarningOnly[] = "[BuildingTypes]\n1=GAPOWR\n[GAPOWR]\nPrerequisite=NOSUCH\n";

} // namespace

// Each pair of a _data slot and its namesake is one table and the test that runs for each of its
// rows. Some tests start the real program, others call runCheck or runEffective in this process,
// where the current folder and the system's language can be set.
class CheckCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QTest skips every test when this function fails, so none runs without its fixtures.
        QVERIFY(dir_.isValid());
        zerabel::test::writeBytes(path(u"broken.ini"_s), Broken);
        zerabel::test::writeBytes(path(u"clean.ini"_s), "[BuildingTypes]\n1=GAPOWR\n[GAPOWR]\nPrimary=none\n");
        // The size of 6 keeps the three NUL bytes in the array. They are what makes the file
        // something other than text.
        zerabel::test::writeBytes(path(u"binary.ini"_s), QByteArray("[A]\0\0\0", 6));
        zerabel::test::writeBytes(path(u"hint.ini"_s), HintOnly);
        zerabel::test::writeBytes(path(u"warning.ini"_s), WarningOnly);
        // Tiberian Sun: houses, no countries.
        zerabel::test::writeBytes(path(u"ts.ini"_s),
                                  "[Houses]\n0=GDI\n1=Nod\n[InfantryTypes]\n1=E1\n[E1]\nOwner=GDI\n");
        // A mod of three files: Ares includes, one of them missing.
        QDir(dir_.path()).mkdir(u"mod"_s);
        zerabel::test::writeBytes(path(u"mod/rulesmd.ini"_s),
                                  "[#include]\n1=part.ini\n2=gone.ini\n[VehicleTypes]\n1=MTNK\n[MTNK]\nStrength=100\n");
        zerabel::test::writeBytes(path(u"mod/part.ini"_s), "[MTNK]\nPrimary=Laser\nStrength=200\n");
        // Phobos: a parent in an include file.
        QDir(dir_.path()).mkdir(u"phobos"_s);
        zerabel::test::writeBytes(
            path(u"phobos/rulesmd.ini"_s),
            "[$Include]\n0=base.ini\n[VehicleTypes]\n1=MTNK\n[MTNK]\n$Inherits=BaseTank\nSpeed=6\n");
        zerabel::test::writeBytes(path(u"phobos/base.ini"_s), "[BaseTank]\nSpeed=4\nStrength=300\n");
    }

    void findingsArePrintedWithTheirLinesAndCounted()
    {
        const QString file = path(u"broken.ini"_s);
        const Run run = runProgram({u"--check"_s, u"--lang=en"_s, file});
        QCOMPARE(run.status, 1);
        // Compared whole, so that the order, the line numbers and the closing count are all held
        // fast, not just the presence of each message.
        QCOMPARE(run.out,
                 file + u":4: error: [GAPOWR] Primary=Laser: no weapon \"Laser\" is defined\n"_s + file +
                     u":6: warning: [GAPOWR] Strength=1: key Strength is set again on line 7, to 2 (the game reads "
                     "that line)\n"
                     "2 findings: 1 error, 1 warning\n"_s);
        QCOMPARE(run.err, QString());

        const Run chinese = runProgram({u"--check"_s, u"--lang=zh"_s, file});
        QCOMPARE(chinese.status, 1);
        // The output is shown on failure, since a mere "false" would not tell whether the path,
        // the severity or the encoding differs.
        QVERIFY2(chinese.out.startsWith(
                     asRedirected(file + u":4: 错误: [GAPOWR] Primary=Laser: 引用的武器“Laser”不存在\n"_s)),
                 qPrintable(chinese.out));
        QVERIFY(chinese.out.endsWith(asRedirected(u"共 2 处问题：错误 1 处，警告 1 处\n"_s)));

        const Run both = runProgram({u"--check"_s, u"--lang=both"_s, file});
        // The severity is given twice as well, joined by a bare slash, while the messages are
        // joined by a slash with blanks around it.
        QVERIFY(both.out.contains(asRedirected(
            u":4: error/错误: [GAPOWR] Primary=Laser: no weapon \"Laser\" is defined / 引用的武器“Laser”不存在"_s)));
        // Both languages also when there is nothing to say.
        QCOMPARE(
            zerabel::commands::runCheck({u"zerabel"_s, u"--check"_s, u"--lang=both"_s, path(u"clean.ini"_s)}, {false})
                .out,
            u"no findings / 没有发现问题\n"_s);
    }

    void theExitStatusTellsTheOutcome_data()
    {
        // The columns are the arguments after --check and --lang=en, the status, and a part of the
        // expected error text. An empty text means that standard error must be empty.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("clean") << QStringList{u"clean.ini"_s} << 0 << QString();
        QTest::newRow("findings") << QStringList{u"broken.ini"_s} << 1 << QString();
        QTest::newRow("missing") << QStringList{u"missing.ini"_s} << 2 << u"missing.ini: cannot be read"_s;
        QTest::newRow("folder") << QStringList{u"."_s} << 2 << u".: not a regular file"_s;
        QTest::newRow("not text") << QStringList{u"binary.ini"_s} << 2 << u"binary.ini: the file is not text"_s;
        // The file that cannot be read decides the status, although the other one is clean.
        QTest::newRow("one of two missing")
            << QStringList{u"clean.ini"_s, u"missing.ini"_s} << 2 << u"missing.ini: cannot be read"_s;
        // Such a file is refused with status 2 instead of being checked against the wrong game's
        // rules.
        QTest::newRow("Tiberian Sun") << QStringList{u"ts.ini"_s} << 2 << u"ts.ini: a Tiberian Sun rules file"_s;
        QTest::newRow("no file") << QStringList{} << 2 << u"zerabel --check [--json]"_s;
        QTest::newRow("unknown option") << QStringList{u"--fast"_s, u"clean.ini"_s} << 2 << u"unknown option --fast"_s;
        // Only findings at or above --fail-on (a warning by default) fail.
        QTest::newRow("hint") << QStringList{u"hint.ini"_s} << 0 << QString();
        // The hint file passes with the default in the row above and fails only once hints are
        // asked to count.
        QTest::newRow("hint, fail on hints") << QStringList{u"--fail-on=hint"_s, u"hint.ini"_s} << 1 << QString();
        QTest::newRow("warning") << QStringList{u"warning.ini"_s} << 1 << QString();
        // The warning is still a finding, but it lies below the level asked for, so the status is
        // 0. The row after it shows that an error does reach that level.
        QTest::newRow("warning, fail on errors")
            << QStringList{u"--fail-on=error"_s, u"warning.ini"_s} << 0 << QString();
        QTest::newRow("error, fail on errors") << QStringList{u"--fail-on=error"_s, u"broken.ini"_s} << 1 << QString();
        QTest::newRow("fail on what") << QStringList{u"--fail-on=fatal"_s, u"broken.ini"_s} << 2
                                      << u"--fail-on takes error, warning or hint"_s;
        QTest::newRow("no such engine") << QStringList{u"--engine=tiberian"_s, u"broken.ini"_s} << 2
                                        << u"--engine takes auto, game, ares or phobos"_s;
        // A baseline that cannot be read is an error of its own, not an empty baseline. Otherwise
        // a mistyped name would make all old findings look new.
        QTest::newRow("baseline missing")
            << QStringList{u"--baseline"_s, u"missing.ini"_s, u"broken.ini"_s} << 2 << u"missing.ini: cannot be read"_s;
    }
    void theExitStatusTellsTheOutcome()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        QStringList full{u"--check"_s, u"--lang=en"_s};
        // The flag is set after an argument has been added, so it holds for the next one only. For
        // "--baseline missing.ini broken.ini" it is true at missing.ini and false again at
        // broken.ini. A name after --baseline becomes a path even if it starts with two dashes.
        bool value = false; // the file name after --baseline
        for (const QString& argument : arguments) {
            full << (argument.startsWith(u"--") && !value ? argument : path(argument));
            value = argument == u"--baseline";
        }
        const Run run = runProgram(full);
        QCOMPARE(run.status, status);
        if (err.isEmpty())
            QCOMPARE(run.err, QString());
        else
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
        // The arguments are looked at and not the status, because 0 does not mean here that there
        // is nothing to print: hint.ini also ends with 0 and has a finding.
        if (arguments == QStringList{u"clean.ini"_s})
            QCOMPARE(run.out, u"no findings\n"_s);
    }

    // A baseline leaves out what it has too (where it stands does not
    // matter), so that a mod's build fails on its own faults only.
    void aBaselineLeavesOutItsOwnFindings()
    {
        // The second [BuildingTypes] adds to the first one, which is why its entry is numbered 2.
        // Both GAPILE faults are new, though Laser is also the weapon missing in the baseline: a
        // finding is matched with its section, not by the name alone.
        QByteArray mod =
            QByteArray(Broken) + "[BuildingTypes]\r\n2=GAPILE\r\n[GAPILE]\r\nPrimary=Laser\r\nOwner=Atlantis\r\n";
        mod.prepend("; the mod\r\n");
        zerabel::test::writeBytes(path(u"mod.ini"_s), mod);
        const QStringList arguments{u"zerabel"_s, u"--check"_s, u"--lang=en"_s, u"--baseline"_s, path(u"broken.ini"_s)};
        // A file checked against itself has nothing new. The two findings left out are still
        // counted in the output, but they no longer affect the status.
        const zerabel::commands::CommandOutput same =
            zerabel::commands::runCheck(arguments + QStringList{path(u"broken.ini"_s)}, {false});
        QCOMPARE(same.out, u"no findings (2 more the baseline has too)\n"_s);
        QCOMPARE(same.status, 0);
        const zerabel::commands::CommandOutput changed =
            zerabel::commands::runCheck(arguments + QStringList{path(u"mod.ini"_s)}, {false});
        // The baseline's findings stand a line lower now; [GAPILE]'s are the mod's own.
        QCOMPARE(changed.out,
                 path(u"mod.ini"_s) + u":15: error: [GAPILE] Primary=Laser: no weapon \"Laser\" is defined\n"_s +
                     path(u"mod.ini"_s) +
                     u":16: warning: [GAPILE] Owner=Atlantis: no country \"Atlantis\" is defined\n"
                     "2 findings: 1 error, 1 warning (2 more the baseline has too)\n"_s);
        QCOMPARE(changed.status, 1);
    }

    // The include files are read as the engine reads them, and their
    // findings stand in their own files.
    void theEngineReadsTheIncludeFiles_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("lines");
        // The main file's findings come first, then those of the included file. The replaced
        // Strength is only a hint across files, while within one file, as in Broken, it is a
        // warning.
        QTest::newRow("found") << u"--engine=auto"_s
                               << QStringList{u"mod/rulesmd.ini:3: warning: [#include] 2=gone.ini: the included file "
                                              "gone.ini does not exist: Ares skips it"_s,
                                              u"mod/rulesmd.ini:7: hint: [MTNK] Strength=100: key Strength is set "
                                              "again on line 3 of part.ini, to 200 (the game reads that line)"_s,
                                              u"mod/part.ini:2: error: [MTNK] Primary=Laser: no weapon \"Laser\" is "
                                              "defined"_s};
        // The plain game reads the main file alone: no weapon, nothing missing.
        QTest::newRow("game") << u"--engine=game"_s << QStringList{};
    }
    void theEngineReadsTheIncludeFiles()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, lines);
        // Relative to the folder the program runs in, as a script names its files.
        const QString before = QDir::currentPath();
        // The findings repeat the path as it was given, so a relative argument gives lines that
        // are the same on each run, whatever the temporary folder is called.
        QVERIFY(QDir::setCurrent(dir_.path()));
        const zerabel::commands::CommandOutput output = zerabel::commands::runCheck(
            {u"zerabel"_s, u"--check"_s, u"--lang=en"_s, engine, u"mod/rulesmd.ini"_s}, {false});
        // Put back before anything is compared: a failing QCOMPARE returns at once, and the later
        // tests would then run in the wrong folder.
        QDir::setCurrent(before);
        // The text ends in a line break, which would leave an empty last part. Skipping it makes
        // the closing line the last entry.
        QStringList found = output.out.split(u'\n', Qt::SkipEmptyParts);
        // There must be at least one line to remove. With no findings that is the "no findings"
        // line, and the list left over is empty, as the row for the plain game expects.
        found.removeLast(); // the count
        QCOMPARE(found, lines);
    }

    void jsonHoldsEveryFinding()
    {
        const QString file = path(u"broken.ini"_s);
        const Run run = runProgram({u"--check"_s, u"--json"_s, file});
        QCOMPARE(run.status, 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(run.outBytes, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject root = doc.object();
        QCOMPARE(root.value(u"count"_s).toInt(), 2);
        const QJsonObject first = root.value(u"files"_s).toArray().at(0).toObject();
        QCOMPARE(first.value(u"file"_s).toString(), file);
        // No engine was asked for, and the file has no include section, so the plain game is
        // chosen.
        QCOMPARE(first.value(u"engine"_s).toString(), u"game"_s);
        QVERIFY(first.value(u"names_checked"_s).toBool());
        const QJsonArray findings = first.value(u"findings"_s).toArray();
        QCOMPARE(findings.size(), 2);
        const QJsonObject laser = findings.at(0).toObject();
        // The file is named in each finding as well as in the entry around it, because a finding
        // may stand in an include file.
        QCOMPARE(laser.value(u"file"_s).toString(), file);
        QCOMPARE(laser.value(u"line"_s).toInt(), 4);
        QCOMPARE(laser.value(u"severity"_s).toString(), u"error"_s);
        QCOMPARE(laser.value(u"section"_s).toString(), u"GAPOWR"_s);
        QCOMPARE(laser.value(u"key"_s).toString(), u"Primary"_s);
        QCOMPARE(laser.value(u"value"_s).toString(), u"Laser"_s);
        QCOMPARE(laser.value(u"name"_s).toString(), u"Laser"_s);
        QCOMPARE(laser.value(u"kind"_s).toString(), u"dangling"_s);
        QCOMPARE(laser.value(u"message_zh"_s).toString(), u"引用的武器“Laser”不存在"_s);
        const QJsonObject twice = findings.at(1).toObject();
        QCOMPARE(twice.value(u"severity"_s).toString(), u"warning"_s);
        QCOMPARE(twice.value(u"line"_s).toInt(), 6);
        // line is the Strength that is overruled, 6, and other_line the one that counts, 7.
        QCOMPARE(twice.value(u"other_line"_s).toInt(), 7);
    }

    // The language follows the system unless asked for.
    void theSystemLanguageChoosesTheMessages()
    {
        // The bare true and false in the calls below stand for a Chinese and another system. The
        // arguments start with the program's name.
        const QStringList arguments{u"zerabel"_s, u"--check"_s, path(u"broken.ini"_s)};
        QVERIFY(zerabel::commands::runCheck(arguments, {true})
                    .out.contains(u"错误: [GAPOWR] Primary=Laser: 引用的武器“Laser”不存在"_s));
        QVERIFY(zerabel::commands::runCheck(arguments, {false})
                    .out.contains(u"error: [GAPOWR] Primary=Laser: no weapon \"Laser\" is defined"_s));
        // "引用" opens the Chinese message, so its absence shows that --lang=en overrules a Chinese
        // system.
        QVERIFY(!zerabel::commands::runCheck(arguments + QStringList{u"--lang=en"_s}, {true}).out.contains(u"引用"_s));
    }

    // --effective: what the game reads for a section, each value with the
    // line it comes from: the file itself, an include file, a parent.
    void effectiveValuesNameTheirLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        // Each line gives key and value, then the place the value comes from. Strength is listed
        // once with its last value, and the comment behind Laser is gone.
        QTest::newRow("plain") << QStringList{u"broken.ini"_s, u"GAPOWR"_s}
                               << u"Primary=Laser    broken.ini:4\nOwner=Americans    broken.ini:5\n"
                                  "Strength=2    broken.ini:7\n"_s;
        // A key the file's encoding (GBK) cannot hold is in none of its lines: no value.
        QTest::newRow("named keys") << QStringList{u"broken.ini"_s, u"GAPOWR"_s, u"Strength"_s, u"Cost"_s, u"价😀"_s}
                                    << u"Strength=2    broken.ini:7\nCost    (not set)\n价😀    (not set)\n"_s;
        QTest::newRow("included") << QStringList{u"mod/rulesmd.ini"_s, u"MTNK"_s}
                                  << u"Strength=200    mod/part.ini:3\nPrimary=Laser    mod/part.ini:2\n"_s;
        // With the engine forced to the plain game the include section is not followed, so the
        // main file's 100 stands.
        QTest::newRow("game alone") << QStringList{u"--engine=game"_s, u"mod/rulesmd.ini"_s, u"MTNK"_s}
                                    << u"Strength=100    mod/rulesmd.ini:7\n"_s;
        // The section's own keys come first, $Inherits among them, then what only the parent has.
        // Speed=4 of the parent does not appear, since MTNK sets the key itself.
        QTest::newRow("inherited") << QStringList{u"phobos/rulesmd.ini"_s, u"MTNK"_s}
                                   << u"$Inherits=BaseTank    phobos/rulesmd.ini:6\nSpeed=6    phobos/rulesmd.ini:7\n"
                                      "Strength=300    phobos/base.ini:3\n"_s;
    }
    void effectiveValuesNameTheirLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        const zerabel::commands::CommandOutput output =
            zerabel::commands::runEffective(QStringList{u"zerabel"_s, u"--effective"_s} + arguments, {});
        // The folder is restored ahead of the comparisons, which leave the function when they
        // fail.
        QDir::setCurrent(before);
        QCOMPARE(output.err, QString());
        QCOMPARE(output.out, out);
        // A key that is not set, as in the row with named keys, is an answer and not a failure.
        QCOMPARE(output.status, 0);
    }

    void effectiveJsonNamesWhereEachValueIsFrom()
    {
        // The keys are asked for in an order other than the files', with one that is set nowhere,
        // and the entries come back in the order asked. --json is accepted at the end.
        const Run run = runProgram({u"--effective"_s, path(u"phobos/rulesmd.ini"_s), u"MTNK"_s, u"Strength"_s,
                                    u"Speed"_s, u"Cost"_s, u"--json"_s});
        QCOMPARE(run.status, 0);
        const QJsonObject root = QJsonDocument::fromJson(run.outBytes).object();
        QCOMPARE(root.value(u"file"_s).toString(), path(u"phobos/rulesmd.ini"_s));
        QCOMPARE(root.value(u"section"_s).toString(), u"MTNK"_s);
        QCOMPARE(root.value(u"engine"_s).toString(), u"phobos"_s);
        const QJsonArray keys = root.value(u"keys"_s).toArray();
        QCOMPARE(keys.size(), 3);
        const QJsonObject strength = keys.at(0).toObject();
        QCOMPARE(strength.value(u"key"_s).toString(), u"Strength"_s);
        QCOMPARE(strength.value(u"value"_s).toString(), u"300"_s);
        QCOMPARE(strength.value(u"file"_s).toString(), path(u"phobos/base.ini"_s));
        QCOMPARE(strength.value(u"line"_s).toInt(), 3);
        // The name is that of the section holding the value. MTNK was asked for, but 300 is
        // written in BaseTank.
        QCOMPARE(strength.value(u"from"_s).toString(), u"BaseTank"_s);
        QCOMPARE(keys.at(1).toObject().value(u"from"_s).toString(), u"MTNK"_s);
        // The member has to be present and null. Were it left out, value() would give Undefined,
        // which does not equal Null.
        QCOMPARE(keys.at(2).toObject().value(u"value"_s), QJsonValue(QJsonValue::Null));
    }

    void effectiveExitStatuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("shown") << QStringList{u"broken.ini"_s, u"GAPOWR"_s} << 0 << QString();
        // Section names are matched by letter case, so gapowr does not find [GAPOWR]. The file
        // itself was readable, hence 1 and not 2.
        QTest::newRow("no section") << QStringList{u"broken.ini"_s, u"gapowr"_s} << 1 << u"no section [gapowr]"_s;
        QTest::newRow("no such file") << QStringList{u"missing.ini"_s, u"GAPOWR"_s} << 2 << u"cannot be read"_s;
        QTest::newRow("no section named") << QStringList{u"broken.ini"_s} << 2 << u"zerabel --effective FILE SECTION"_s;
    }
    void effectiveExitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        QStringList full{u"--effective"_s};
        // Told apart by the ending here, since section names are plain words too and must reach
        // the program unchanged.
        for (const QString& argument : arguments)
            full << (argument.endsWith(u".ini") ? path(argument) : argument);
        const Run run = runProgram(full);
        QCOMPARE(run.status, status);
        if (err.isEmpty())
            QCOMPARE(run.err, QString());
        else
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }

private:
    // Only joins the names. Nothing is looked up, so it also serves for missing.ini, which is
    // never written.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Shared by all tests and deleted with the test object. The baseline test writes its mod.ini
    // here, so the names of new fixtures must not clash with it.
    QTemporaryDir dir_;
};

// This brings its own main, and the class has the same name as the one in tst_checkcommand.cpp, so
// the two tests have to be built as separate programs.
QTEST_GUILESS_MAIN(CheckCommandTest)
#include "tst_checkmodes.moc"
