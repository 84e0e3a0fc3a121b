// What 修改历史 shows, made without its window: the difference of a backup
// from the file now, and the rows of steps.
#include "files.h"

#include "editors/history/historytexts.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel;
using namespace Qt::StringLiterals;

namespace {

QString written(const std::vector<LineChange>& changes)
{
    QStringList lines;
    for (const LineChange& change : changes)
        lines << (change.added ? u"+"_s : u"-"_s) + QString::number(change.number) + u' ' + change.text;
    return lines.join(u" | "_s);
}

} // namespace

class TestHistoryTexts : public QObject {
    Q_OBJECT
private slots:
    void lineDifference_data();
    void lineDifference();
    void backupDetails();
    void stepRows();
};

void TestHistoryTexts::lineDifference_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("maxEdits");
    QTest::addColumn<QString>("changes");
    QTest::newRow("same") << "a\r\nb\r\n"_ba
                          << "a\r\nb\r\n"_ba << 100 << QString();
    // Removed lines are numbered in the old file, added ones in the new.
    QTest::newRow("a value") << "[A]\r\nX=1\r\nY=2\r\n"_ba
                             << "[A]\r\nX=3\r\nY=2\r\n"_ba << 100 << u"-2 X=1 | +2 X=3"_s;
    QTest::newRow("a line added") << "[A]\r\nX=1\r\n[B]"_ba
                                  << "[A]\r\nX=1\r\nZ=0\r\n[B]"_ba << 100 << u"+3 Z=0"_s;
    QTest::newRow("lines moved down") << "a\nb\nc\nd\n"_ba
                                      << "n\na\nb\nd\n"_ba << 100 << u"+1 n | -3 c"_s;
    QTest::newRow("blank line removed") << "a\r\n\r\nb\r\n"_ba
                                        << "a\r\nb\r\n"_ba << 100 << u"-2 "_s;
    QTest::newRow("line ends alone") << "a\r\nb\r\n"_ba
                                     << "a\nb\rb"_ba << 100 << u"+3 b"_s;
    QTest::newRow("from nothing") << QByteArray() << "a\r\n"_ba << 100 << u"+1 a"_s;
    // Each side in its own encoding.
    QTest::newRow("gbk to utf-8") << "Name=\xb5\xd8\r\n"_ba
                                  << "Name=\xe5\x9c\xb0\xe5\x9b\xbe\r\n"_ba << 100 << u"-1 Name=地 | +1 Name=地图"_s;
    // Past the limit, the middle is all removed and then all added.
    QTest::newRow("too many") << "s\na\nb\nt\n"_ba
                              << "s\nx\ny\nt\n"_ba << 3 << u"-2 a | -3 b | +2 x | +3 y"_s;
}

void TestHistoryTexts::lineDifference()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, maxEdits);
    QFETCH(QString, changes);
    QCOMPARE(written(zerabel::lineDifference(before, after, maxEdits)), changes);
}

void TestHistoryTexts::backupDetails()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"rules.ini"_s);
    const rules::BackupFile backup{dir.filePath(u"rules.ini.20270104-101500-2.bak"_s),
                                   QDateTime(QDate(2027, 1, 4), QTime(10, 15)), 2};
    test::writeBytes(backup.path, "[A]\r\nX=1\r\nY=2\r\n"_ba);
    QCOMPARE(backupTime(backup), u"2027-01-04 10:15:00-2"_s);

    QString text = zerabel::backupDetails(backup, file, "[A]\r\nX=1\r\nY=2\r\n"_ba);
    QVERIFY(text.endsWith(u"内容完全相同。"_s));
    text = zerabel::backupDetails(backup, file, "[A]\nX=1\nY=2\n"_ba);
    QVERIFY(text.endsWith(u"只有换行符不同。"_s));
    text = zerabel::backupDetails(backup, file, "[A]\r\nX=5\r\nY=2\r\nZ=3\r\n"_ba);
    QVERIFY2(text.endsWith(u"备份中有 1 行现在没有（-），现在有 2 行备份中没有（+）；行号是各自文件中的行号。\n"
                           u"- 2: X=1\n+ 2: X=5\n+ 4: Z=3"_s),
             qPrintable(text));
    // At most the lines asked for, and how many more there are.
    text = zerabel::backupDetails(backup, file, "[B]\r\n"_ba, 2);
    QVERIFY2(text.endsWith(u"- 1: [A]\n- 2: X=1\n……还有 2 行不同，没有显示。"_s), qPrintable(text));
    QCOMPARE(zerabel::backupDetails(backup, file, std::nullopt),
             u"无法读取 rules.ini，不能与备份 rules.ini.20270104-101500-2.bak 比较。"_s);
    QVERIFY(QFile::remove(backup.path));
    QCOMPARE(zerabel::backupDetails(backup, file, QByteArray()), u"无法读取备份 rules.ini.20270104-101500-2.bak。"_s);
}

void TestHistoryTexts::stepRows()
{
    session::Step step;
    step.when = QDateTime(QDate(2027, 1, 4), QTime(9, 5, 7));
    step.summary = u"GAPILE=盟军兵营"_s;
    step.sections = QStringList{u"GAPILE"_s, u"GAPOWR"_s, u"E1"_s, u"E2"_s};
    step.changedKeys = 5;
    session::Step::File file;
    file.linesBefore = QStringList{u"Cost=1"_s};
    file.linesAfter = QStringList{u"Cost=2"_s, u"Power=3"_s};
    step.files.push_back(file);
    StepRow row = stepRow(step, 2, 3);
    QCOMPARE(row.number, u"3"_s);
    QCOMPARE(row.time, u"09:05:07"_s);
    QCOMPARE(row.window, u"—"_s);
    QCOMPARE(row.sections, u"GAPILE、GAPOWR、E1 等 4 个节（5 个键）"_s);
    QCOMPARE(row.lines, u"1 → 2 行"_s);
    QCOMPARE(row.state, u"← 当前"_s);
    QCOMPARE(stepRow(step, 2, 5).state, QString());
    QCOMPARE(stepRow(step, 2, 2).state, u"已撤销"_s);
    step.summary.clear();
    QCOMPARE(stepRow(step, 2, 3).summary, u"第 3 步"_s);
}

QTEST_MAIN(TestHistoryTexts)
#include "tst_historytexts.moc"
