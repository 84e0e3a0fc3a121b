// `zerabel --diff` and `zerabel --export-changes`: their text, JSON, files
// and exit statuses, and the real program run as a script runs it.
#include "commands/diffcommand.h"

#include "files.h"
#include "programs.h"
#include "rules/gbk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel;
using namespace zerabel::commands;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Base = "[General]\r\nSpeed=1\r\n[E1]\r\nCost=100\r\nGone=x\r\n"_ba;
const QByteArray Mod = "[E1]\r\nCost=150 ; cheaper\r\nNew=\r\n[General]\r\nSpeed=1\r\n[#include]\r\n1=part.ini\r\n"_ba;
const QByteArray Part = "[General]\r\nSpeed=2\r\n"_ba;

} // namespace

class DiffCommandTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        test::writeBytes(path(u"base.ini"_s), Base);
        test::writeBytes(path(u"mod.ini"_s), Mod);
        test::writeBytes(path(u"part.ini"_s), Part);
        test::writeBytes(path(u"empty.ini"_s), QByteArray());
    }

    void theChangesAsText()
    {
        const CommandOutput out = runDiff({u"zerabel"_s, u"--diff"_s, path(u"base.ini"_s), path(u"mod.ini"_s)}, {});
        QCOMPARE(out.status, 1);
        QCOMPARE(out.err, QString());
        QCOMPARE(out.out,
                 u"[E1] Cost: 100 → 150\n"
                 "[E1] New: (无) → (空)\n"
                 "[E1] Gone: x → (无)\n"
                 "[General] Speed: 1 → 2\n"
                 "[#include] 1: (无) → part.ini\n"_s);
        // Read by the plain game the include file is not read.
        const CommandOutput game =
            runDiff({u"zerabel"_s, u"--diff"_s, u"--engine=game"_s, path(u"base.ini"_s), path(u"mod.ini"_s)}, {});
        QVERIFY(!game.out.contains(u"Speed"_s));
        QVERIFY(game.out.contains(u"[#include] 1: (无) → part.ini"_s));
    }

    void theChangesAsJson()
    {
        const CommandOutput out =
            runDiff({u"zerabel"_s, u"--diff"_s, u"--json"_s, path(u"base.ini"_s), path(u"mod.ini"_s)}, {});
        QCOMPARE(out.status, 1);
        QVERIFY(out.json);
        const QJsonObject root = QJsonDocument::fromJson(out.out.toUtf8()).object();
        QCOMPARE(root.value(u"base"_s).toString(), path(u"base.ini"_s));
        QCOMPARE(root.value(u"file"_s).toString(), path(u"mod.ini"_s));
        const QJsonArray changes = root.value(u"changes"_s).toArray();
        QCOMPARE(changes.size(), 5);
        const QJsonObject cost = changes[0].toObject();
        QCOMPARE(cost.value(u"section"_s).toString(), u"E1"_s);
        QCOMPARE(cost.value(u"key"_s).toString(), u"Cost"_s);
        QCOMPARE(cost.value(u"base"_s).toString(), u"100"_s);
        QCOMPARE(cost.value(u"value"_s).toString(), u"150"_s);
        QCOMPARE(cost.value(u"line"_s).toInt(), 2);
        QCOMPARE(cost.value(u"base_line"_s).toInt(), 4);
        QCOMPARE(cost.value(u"kind"_s).toString(), u"changed"_s);
        const QJsonObject added = changes[1].toObject();
        QVERIFY(added.value(u"base"_s).isNull());
        QCOMPARE(added.value(u"value"_s).toString(), QString());
        const QJsonObject removed = changes[2].toObject();
        QVERIFY(removed.value(u"value"_s).isNull());
        QVERIFY(removed.value(u"line"_s).isNull());
        // A value read from an include file names it.
        const QJsonObject speed = changes[3].toObject();
        QCOMPARE(speed.value(u"line_file"_s).toString(), u"part.ini"_s);
        QCOMPARE(speed.value(u"line"_s).toInt(), 2);
        QVERIFY(!cost.contains(u"line_file"_s));
    }

    void exitStatuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("alike") << QStringList{u"base.ini"_s, u"base.ini"_s} << 0 << QString();
        QTest::newRow("alike, JSON") << QStringList{u"--json"_s, u"mod.ini"_s, u"mod.ini"_s} << 0 << QString();
        QTest::newRow("no such file") << QStringList{u"base.ini"_s, u"none.ini"_s} << 2 << u"none.ini"_s;
        QTest::newRow("no rules file") << QStringList{u"empty.ini"_s, u"mod.ini"_s} << 2 << u"文件是空的"_s;
        QTest::newRow("one file") << QStringList{u"base.ini"_s} << 2 << u"zerabel --diff BASE FILE"_s;
        QTest::newRow("an unknown engine")
            << QStringList{u"--engine=tiberian"_s, u"base.ini"_s, u"mod.ini"_s} << 2 << u"unknown engine"_s;
        QTest::newRow("an unknown option")
            << QStringList{u"--fast"_s, u"base.ini"_s, u"mod.ini"_s} << 2 << u"unknown option"_s;
    }
    void exitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        QStringList all{u"zerabel"_s, u"--diff"_s};
        for (const QString& argument : arguments)
            all << (argument.endsWith(u".ini") ? path(argument) : argument);
        const CommandOutput out = runDiff(all, {});
        QCOMPARE(out.status, status);
        if (err.isEmpty())
            QCOMPARE(out.err, QString());
        else
            QVERIFY2(out.err.contains(err), qPrintable(out.err));
        if (status == 0)
            QVERIFY(out.json
                        ? QJsonDocument::fromJson(out.out.toUtf8()).object().value(u"changes"_s).toArray().isEmpty()
                        : out.out.isEmpty());
    }

    void exportChanges()
    {
        const QString out = path(u"changes.ini"_s);
        const CommandOutput run = runExportChanges(
            {u"zerabel"_s, u"--export-changes"_s, path(u"base.ini"_s), path(u"mod.ini"_s), u"--out"_s, out}, {});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString());
        // The removed key is said, since the file cannot hold it.
        QVERIFY2(run.err.contains(u"[E1] Gone=x\n"_s), qPrintable(run.err));
        const QByteArray bytes = test::readBytes(out);
        QVERIFY(bytes.endsWith("\r\n[E1]\r\nCost=150\r\nNew=\r\n\r\n[General]\r\nSpeed=2\r\n"));
        QVERIFY(rules::fromGbk(bytes).contains(u";   [E1] Gone=x\r\n"_s));
        // The overlay read after the base is the mod: compared, only the removed key and the include list differ.
        test::writeBytes(path(u"after.ini"_s), Base + "\r\n" + bytes);
        const CommandOutput again = runDiff({u"zerabel"_s, u"--diff"_s, path(u"after.ini"_s), path(u"mod.ini"_s)}, {});
        QCOMPARE(again.out, u"[E1] Gone: x → (无)\n[#include] 1: (无) → part.ini\n"_s);

        QCOMPARE(runExportChanges({u"zerabel"_s, u"--export-changes"_s, path(u"base.ini"_s), path(u"none.ini"_s),
                                   u"--out"_s, path(u"x.ini"_s)},
                                  {})
                     .status,
                 2);
        QVERIFY(!QFileInfo::exists(path(u"x.ini"_s)));
        QCOMPARE(
            runExportChanges({u"zerabel"_s, u"--export-changes"_s, path(u"base.ini"_s), path(u"mod.ini"_s)}, {}).status,
            2);
        const CommandOutput overMod = runExportChanges({u"zerabel"_s, u"--export-changes"_s, path(u"base.ini"_s),
                                                        path(u"mod.ini"_s), u"--out"_s, path(u"mod.ini"_s)},
                                                       {});
        QCOMPARE(overMod.status, 2);
        QCOMPARE(test::readBytes(path(u"mod.ini"_s)), Mod);
        const CommandOutput nowhere = runExportChanges({u"zerabel"_s, u"--export-changes"_s, path(u"base.ini"_s),
                                                        path(u"mod.ini"_s), u"--out"_s, path(u"no/such/folder.ini"_s)},
                                                       {});
        QCOMPARE(nowhere.status, 2);
        QVERIFY(nowhere.err.contains(u"cannot write"_s));
    }

    void theRealProgram()
    {
        // As a build script runs it: no display, the status and the output.
        const QString program = zerabel::test::programsOf(ZERABEL_PROGRAMS).first();
        const test::ProgramRun diff = test::runProgram(program, {u"--diff"_s, path(u"base.ini"_s), path(u"mod.ini"_s)});
        QCOMPARE(diff.status, 1);
        QVERIFY2(diff.out.startsWith(test::asRedirected(u"[E1] Cost: 100 → 150\n"_s)), qPrintable(diff.out));
        const QString out = path(u"program.ini"_s);
        const test::ProgramRun exported = test::runProgram(
            program, {u"--export-changes"_s, path(u"base.ini"_s), path(u"mod.ini"_s), u"--out"_s, out});
        QCOMPARE(exported.status, 0);
        QVERIFY(exported.err.contains(u"[E1] Gone=x"_s));
        QVERIFY(test::readBytes(out).contains("[E1]\r\nCost=150\r\n"));
    }
};

QTEST_GUILESS_MAIN(DiffCommandTest)
#include "tst_diffcommand.moc"
