// What a mod is compared with: the stock rules out of the game's archives
// (kept while the archives stay), a chosen file, the backups beside the mod,
// and the comparison with the stock rules that lists of objects ask for.
#include "session/comparebases.h"

#include "files.h"
#include "gamefiles.h"
#include "rules/profile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel;
using namespace zerabel::session;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Stock = "[General]\r\nName=Yuri's Revenge Rules\r\n[E1]\r\nCost=200\r\n"_ba;

QByteArray archiveOf(const QByteArray& rules)
{
    const QByteArray local = test::mixBytes({{"rulesmd.ini", rules}}, test::MixOptions{test::MixLayout::Plain});
    return test::mixBytes({{"localmd.mix", local}}, test::MixOptions{test::MixLayout::Plain});
}

} // namespace

class CompareBasesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void cleanup() { rules::clearProfileCache(); }

    void theStockRulesOutOfTheArchives()
    {
        const QString mod = path(u"rulesmd.ini"_s);
        test::writeBytes(mod, "[General]\r\nName=Yuri's Revenge Rules\r\n[E1]\r\nCost=300\r\n"_ba);
        const BaseReading none = stockBase(mod, rules::Edition::YurisRevenge, rules::Engine::Game);
        QVERIFY(!none.ok());
        QVERIFY2(none.error.contains(u"ra2md.mix"_s), qPrintable(none.error));

        test::writeBytes(path(u"ra2md.mix"_s), archiveOf(Stock));
        const BaseReading stock = stockBase(mod, rules::Edition::YurisRevenge, rules::Engine::Game);
        QVERIFY(stock.ok());
        QCOMPARE(stock.caption, u"原版 rulesmd.ini"_s);
        QCOMPARE(stock.source, u"ra2md.mix 里的 localmd.mix 里的 rulesmd.ini"_s);
        QCOMPARE(stock.reading->value(u"E1", u"Cost"), u"200"_s);
        // Asked again, the reading kept; the archive replaced, read anew.
        QCOMPARE(stockBase(mod, rules::Edition::YurisRevenge, rules::Engine::Game).reading, stock.reading);
        test::writeBytes(path(u"ra2md.mix"_s), archiveOf(QByteArray(Stock).replace("200", "250")));
        const BaseReading again = stockBase(mod, rules::Edition::YurisRevenge, rules::Engine::Game);
        QCOMPARE(again.reading->value(u"E1", u"Cost"), u"250"_s);

        // What a list of objects asks: which objects the open file changes.
        rules::Backups backups;
        RulesSession session(mod, backups);
        QString error;
        const auto comparison = compareWithStock(session, &error);
        QVERIFY2(comparison, qPrintable(error));
        QVERIFY(comparison->differs(u"E1"));
        QVERIFY(!comparison->differs(u"General"));
        QCOMPARE(compareWithStock(session), comparison);
        test::writeBytes(mod, "[General]\r\nName=Yuri's Revenge Rules\r\n[E1]\r\nCost=250\r\n"_ba);
        QVERIFY(!compareWithStock(session)->differs(u"E1"));
    }

    void aChosenFile()
    {
        test::writeBytes(path(u"empty.ini"_s), QByteArray());
        const BaseReading empty = fileBase(path(u"empty.ini"_s));
        QVERIFY(!empty.ok());
        QCOMPARE(empty.error, u"文件是空的"_s);
        QVERIFY(!fileBase(path(u"none.ini"_s)).ok());
        // Read with its include files, by the engine its files show.
        test::writeBytes(path(u"base.ini"_s), "[#include]\r\n1=more.ini\r\n[A]\r\nK=1\r\n"_ba);
        test::writeBytes(path(u"more.ini"_s), "[A]\r\nK=2\r\n"_ba);
        const BaseReading base = fileBase(path(u"base.ini"_s));
        QCOMPARE(base.reading->engine(), rules::Engine::Ares);
        QCOMPARE(base.reading->value(u"A", u"K"), u"2"_s);
        QCOMPARE(fileBase(path(u"base.ini"_s), rules::Engine::Game).reading->value(u"A", u"K"), u"1"_s);
    }

    void theBackupsBesideTheFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"rules.ini"_s);
        test::writeBytes(file, "[A]\r\n"_ba);
        for (const QString& name :
             {u"rules.ini.20260101-120000.bak"_s, u"rules.ini.20260101-120000-2.bak"_s,
              u"rules.ini.20251231-235959.bak"_s, u"rules.ini.20260230-120000.bak"_s,
              u"rules.ini.20260101-120000-02.bak"_s, u"other.ini.20260101-120000.bak"_s, u"rules.ini.bak"_s})
            test::writeBytes(dir.filePath(name), "[A]\r\nK=1\r\n"_ba);
        QStringList names;
        for (const BackupFile& backup : backupsOf(file))
            names << QFileInfo(backup.path).fileName();
        QCOMPARE(names,
                 (QStringList{u"rules.ini.20260101-120000-2.bak"_s, u"rules.ini.20260101-120000.bak"_s,
                              u"rules.ini.20251231-235959.bak"_s}));
        const BackupFile newest = backupsOf(file).front();
        QCOMPARE(newest.when, QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
        QCOMPARE(newest.counter, 2);
        const BaseReading backup = backupBase(newest.path, rules::Engine::Game);
        QCOMPARE(backup.caption, u"备份 rules.ini.20260101-120000-2.bak"_s);
        QCOMPARE(backup.reading->value(u"A", u"K"), u"1"_s);
    }
};

QTEST_GUILESS_MAIN(CompareBasesTest)
#include "tst_comparebases.moc"
