// `zerabel --check`: the real program's output and exit status, run as a
// script would run it, with no display.
#include "app/checkcommand.h"

#include "files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run runProgram(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display at all: the check must not need one.
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZERABEL_PROGRAM), arguments);
    if (!process.waitForFinished(60000))
        return {};
    Run run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput()).replace(u"\r\n"_s, u"\n"_s);
    run.err = QString::fromUtf8(process.readAllStandardError()).replace(u"\r\n"_s, u"\n"_s);
    return run;
}

const char Broken[] = "[BuildingTypes]\r\n1=GAPOWR\r\n[GAPOWR]\r\nPrimary=Laser ; typo\r\nOwner=Americans\r\n"
                      "Strength=1\r\nStrength=2\r\n[Countries]\r\n1=Americans\r\n[Americans]\r\n";

} // namespace

class CheckCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        zerabel::test::writeBytes(dir_.filePath(u"broken.ini"_s), Broken);
        zerabel::test::writeBytes(dir_.filePath(u"clean.ini"_s), "[BuildingTypes]\n1=GAPOWR\n[GAPOWR]\nPrimary=none\n");
        zerabel::test::writeBytes(dir_.filePath(u"binary.ini"_s), QByteArray("[A]\0\0\0", 6));
    }

    void findingsArePrintedWithTheirLinesAndCounted()
    {
        const QString file = dir_.filePath(u"broken.ini"_s);
        const Run run = runProgram({u"--check"_s, u"--lang=en"_s, file});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out,
                 file + u":4: [GAPOWR] Primary=Laser: no weapon \"Laser\" is defined\n"_s + file +
                     u":7: [GAPOWR] Strength=2: key Strength stands twice in this section (the game reads line 6)\n"
                     "2 findings\n"_s);
        QCOMPARE(run.err, QString());

        const Run chinese = runProgram({u"--check"_s, u"--lang=zh"_s, file});
        QCOMPARE(chinese.status, 1);
        QVERIFY2(chinese.out.startsWith(file + u":4: [GAPOWR] Primary=Laser: 引用的武器“Laser”不存在\n"_s),
                 qPrintable(chinese.out));
        QVERIFY(chinese.out.endsWith(u"共 2 处问题\n"_s));

        const Run both = runProgram({u"--check"_s, u"--lang=both"_s, file});
        QVERIFY(both.out.contains(u"no weapon \"Laser\" is defined / 引用的武器“Laser”不存在"_s));
    }

    void theExitStatusTellsTheOutcome_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("clean") << QStringList{u"clean.ini"_s} << 0 << QString();
        QTest::newRow("findings") << QStringList{u"broken.ini"_s} << 1 << QString();
        QTest::newRow("missing") << QStringList{u"missing.ini"_s} << 2 << u"missing.ini: cannot be read"_s;
        QTest::newRow("folder") << QStringList{u"."_s} << 2 << u".: not a regular file"_s;
        QTest::newRow("not text") << QStringList{u"binary.ini"_s} << 2 << u"binary.ini: the file is not text"_s;
        QTest::newRow("one of two missing")
            << QStringList{u"clean.ini"_s, u"missing.ini"_s} << 2 << u"missing.ini: cannot be read"_s;
        QTest::newRow("no file") << QStringList{} << 2 << u"usage: zerabel --check"_s;
        QTest::newRow("unknown option") << QStringList{u"--fast"_s, u"clean.ini"_s} << 2 << u"unknown option --fast"_s;
    }
    void theExitStatusTellsTheOutcome()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        QStringList full{u"--check"_s, u"--lang=en"_s};
        for (const QString& argument : arguments)
            full << (argument.startsWith(u"--") ? argument : dir_.filePath(argument));
        const Run run = runProgram(full);
        QCOMPARE(run.status, status);
        if (err.isEmpty())
            QCOMPARE(run.err, QString());
        else
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
        if (status == 0)
            QCOMPARE(run.out, u"no findings\n"_s);
    }

    void jsonHoldsEveryFinding()
    {
        const QString file = dir_.filePath(u"broken.ini"_s);
        const Run run = runProgram({u"--check"_s, u"--json"_s, file});
        QCOMPARE(run.status, 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &error);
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
        QCOMPARE(laser.value(u"value"_s).toString(), u"Laser"_s);
        QCOMPARE(laser.value(u"name"_s).toString(), u"Laser"_s);
        QCOMPARE(laser.value(u"kind"_s).toString(), u"dangling"_s);
        QCOMPARE(laser.value(u"message_zh"_s).toString(), u"引用的武器“Laser”不存在"_s);
        QCOMPARE(findings.at(1).toObject().value(u"first_line"_s).toInt(), 6);
    }

    // The language follows the system unless asked for.
    void theSystemLanguageChoosesTheMessages()
    {
        const QStringList arguments{u"zerabel"_s, u"--check"_s, dir_.filePath(u"broken.ini"_s)};
        QVERIFY(zerabel::runCheck(arguments, true).out.contains(u"引用的武器“Laser”不存在"_s));
        QVERIFY(zerabel::runCheck(arguments, false).out.contains(u"no weapon \"Laser\" is defined"_s));
        QVERIFY(!zerabel::runCheck(arguments + QStringList{u"--lang=en"_s}, true).out.contains(u"引用"_s));
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(CheckCommandTest)
#include "tst_checkcommand.moc"
