// Backups of a rules file before the first save of a run.
#include "files.h"

#include "rules/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace zerabel::rules;
using namespace zerabel::test;

namespace {

const QDateTime Noon(QDate(2026, 12, 22), QTime(12, 0, 5));

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void firstSaveOfTheRunCopiesTheFile()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        const QByteArray bytes("[General]\r\nName=x ;\xb5\xd8\r\n\n");
        writeBytes(rules, bytes);
        Backups backups;
        QDateTime now = Noon;
        backups.setClock([&now] { return now; });

        const BackupResult first = backups.beforeSave(rules);
        QVERIFY(first.ok);
        QCOMPARE(first.made, dir.filePath(QStringLiteral("rules.ini.20261222-120005.bak")));
        QCOMPARE(readBytes(first.made), bytes);
        QCOMPARE(readBytes(rules), bytes);

        // Later saves of the run keep that backup; another file gets its own.
        writeBytes(rules, "changed");
        now = now.addSecs(60);
        const BackupResult second = backups.beforeSave(rules);
        QVERIFY(second.ok);
        QCOMPARE(second.made, QString());
        const QString other = dir.filePath(QStringLiteral("rulesmd.ini"));
        writeBytes(other, "yr");
        QCOMPARE(backups.beforeSave(other).made, dir.filePath(QStringLiteral("rulesmd.ini.20261222-120105.bak")));
        QCOMPARE(filesIn(dir.path()),
                 (QStringList{QStringLiteral("rules.ini"), QStringLiteral("rules.ini.20261222-120005.bak"),
                              QStringLiteral("rulesmd.ini"), QStringLiteral("rulesmd.ini.20261222-120105.bak")}));

        // A save that wrote nothing after all takes its backup back.
        backups.saveFailed(other, dir.filePath(QStringLiteral("rulesmd.ini.20261222-120105.bak")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("rulesmd.ini.20261222-120105.bak"))));
        QVERIFY(!backups.beforeSave(other).made.isEmpty());
    }

    // What 修改历史 lists: this program's backups of the file, newest first by
    // their names' dates and counters, whatever their file times.
    void backupFilesNewestFirst()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeBytes(rules, "now");
        const QStringList names{
            QStringLiteral("rules.ini.20261222-080000.bak"), QStringLiteral("rules.ini.20261223-080000-2.bak"),
            QStringLiteral("rules.ini.20261221-235959.bak"), QStringLiteral("rules.ini.20261223-080000.bak"),
            QStringLiteral("rules.ini.20261223-080000-10.bak")};
        for (const QString& name : names)
            writeBytes(dir.filePath(name), "old");
        for (const char* foreign : {"rules.ini.bak", "rulesmd.ini.20261230-080000.bak", "rules.ini.20261299-080000.bak",
                                    "rules.ini.20261230-080000-01.bak"})
            writeBytes(dir.filePath(QString::fromLatin1(foreign)), "other");
        QStringList listed;
        for (const BackupFile& file : backupFiles(rules))
            listed << QFileInfo(file.path).fileName() + QStringLiteral(" ") + file.when.toString(Qt::ISODate) +
                    QStringLiteral(" ") + QString::number(file.counter);
        QCOMPARE(listed,
                 (QStringList{QStringLiteral("rules.ini.20261223-080000-10.bak 2026-12-23T08:00:00 10"),
                              QStringLiteral("rules.ini.20261223-080000-2.bak 2026-12-23T08:00:00 2"),
                              QStringLiteral("rules.ini.20261223-080000.bak 2026-12-23T08:00:00 1"),
                              QStringLiteral("rules.ini.20261222-080000.bak 2026-12-22T08:00:00 1"),
                              QStringLiteral("rules.ini.20261221-235959.bak 2026-12-21T23:59:59 1")}));
        QVERIFY(backupFiles(dir.filePath(QStringLiteral("none/rules.ini"))).empty());
    }

    // A backup lets no one read it who could not read the rules file: it
    // takes the file's permission bits, not the wider ones a new file gets.
    void backupKeepsTheFilesPermissions()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeBytes(rules, "[General]\r\nName=x\r\n");
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(rules, ownerOnly));
        Backups backups;
        backups.setClock([] { return Noon; });
        const BackupResult result = backups.beforeSave(rules);
        QVERIFY(result.ok);
#ifdef Q_OS_WIN
        QSKIP("Windows keeps no owner/group/other permission bits; the backup inherits the folder's access rules");
#endif
        QCOMPARE(QFile::permissions(result.made) &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 ownerOnly);
    }

    // Only this program's backups of that file are pruned, oldest first by
    // their own time, and never the one just made: ten backups named with a
    // later date (a clock once set wrong) do not make the new one "oldest".
    void keepsTheTenNewest()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeBytes(rules, "now");
        const QDateTime now = QDateTime::currentDateTime();
        const auto make = [&](const QString& name, const QDateTime& time) {
            writeBytes(dir.filePath(name), "old");
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime));
        };
        QStringList older;
        for (int day = 1; day <= 12; ++day) {
            const QString name = QStringLiteral("rules.ini.202612%1-080000.bak").arg(day, 2, 10, QLatin1Char('0'));
            make(name, now.addDays(day - 20));
            older << name;
        }
        // Not backups of this file, whatever they look like.
        const QStringList foreign{QStringLiteral("rules.ini.bak"), QStringLiteral("rules.ini.20260101-080000.bak.txt"),
                                  QStringLiteral("rulesmd.ini.20200101-080000.bak"),
                                  QStringLiteral("xrules.ini.20200101-080000.bak"),
                                  QStringLiteral("rules.ini.20200101-080000-x.bak")};
        for (const QString& name : foreign)
            make(name, now.addYears(-5));

        Backups backups;
        backups.setClock([] { return Noon; });
        const BackupResult made = backups.beforeSave(rules);
        QVERIFY(made.ok);
        QStringList expected = older.mid(3) + foreign + QStringList{QStringLiteral("rules.ini")};
        expected << QStringLiteral("rules.ini.20261222-120005.bak");
        expected.sort();
        QCOMPARE(filesIn(dir.path()), expected);

        // Ten from the future.
        QTemporaryDir later;
        const QString file = later.filePath(QStringLiteral("rules.ini"));
        writeBytes(file, "now");
        for (int year = 0; year < KeptBackups; ++year) {
            const QString name = later.filePath(QStringLiteral("rules.ini.%1-080000.bak").arg(20400101 + 10000 * year));
            writeBytes(name, "future");
            QFile f(name);
            QVERIFY(f.open(QIODevice::ReadWrite) &&
                    f.setFileTime(now.addYears(14 + year), QFileDevice::FileModificationTime));
        }
        Backups run;
        run.setClock([] { return Noon; });
        const BackupResult fresh = run.beforeSave(file);
        QVERIFY(fresh.ok);
        QVERIFY(QFile::exists(fresh.made));
        QCOMPARE(readBytes(fresh.made), QByteArray("now"));
        QCOMPARE(filesIn(later.path()).size(), KeptBackups + 1);
        QVERIFY(!QFile::exists(later.filePath(QStringLiteral("rules.ini.20400101-080000.bak"))));
    }

    // A backup never overwrites a file: a name taken (by a backup of an
    // earlier run in the same second, or by any file a user put there) gets
    // a counter, and a failed save removes only the backup it made.
    void takenNamesGetACounter()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeBytes(rules, "first");
        Backups firstRun;
        firstRun.setClock([] { return Noon; });
        const BackupResult first = firstRun.beforeSave(rules);
        QCOMPARE(first.made, dir.filePath(QStringLiteral("rules.ini.20261222-120005.bak")));

        writeBytes(rules, "second");
        writeBytes(dir.filePath(QStringLiteral("rules.ini.20261222-120005-2.bak")), "a user's own file");
        Backups secondRun;
        secondRun.setClock([] { return Noon; });
        const BackupResult second = secondRun.beforeSave(rules);
        QVERIFY(second.ok);
        QCOMPARE(second.made, dir.filePath(QStringLiteral("rules.ini.20261222-120005-3.bak")));
        QCOMPARE(readBytes(first.made), QByteArray("first"));
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("rules.ini.20261222-120005-2.bak"))),
                 QByteArray("a user's own file"));
        QCOMPARE(readBytes(second.made), QByteArray("second"));

        secondRun.saveFailed(rules, second.made);
        QVERIFY(!QFile::exists(second.made));
        QCOMPARE(readBytes(first.made), QByteArray("first"));
        QCOMPARE(filesIn(dir.path()).size(), 3);
    }

    // New over the same file again and again within one second: each
    // backup takes the next counter, the ten newest stay, and a backup taken
    // back by a failed save is not one of them.
    void repeatedReplacementsKeepTheTenNewest()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        Backups run;
        run.setClock([] { return Noon; });
        QStringList made;
        for (int i = 0; i < KeptBackups + 4; ++i) {
            writeBytes(rules, QByteArray::number(i));
            const BackupResult backup = run.beforeReplace(rules);
            QVERIFY(backup.ok);
            made << backup.made;
        }
        QCOMPARE(made.at(1), dir.filePath(QStringLiteral("rules.ini.20261222-120005-2.bak")));
        QCOMPARE(filesIn(dir.path()).size(), KeptBackups + 1);
        for (int i = 0; i < made.size(); ++i)
            QCOMPARE(QFile::exists(made.at(i)), i >= 4);
        QCOMPARE(readBytes(made.constLast()), QByteArray::number(KeptBackups + 3));

        run.saveFailed(rules, made.constLast());
        QCOMPARE(filesIn(dir.path()).size(), KeptBackups);
        const BackupResult again = run.beforeReplace(rules);
        QVERIFY(again.ok && QFile::exists(again.made));
        QCOMPARE(filesIn(dir.path()).size(), KeptBackups + 1);
        QVERIFY(QFile::exists(made.at(4)));
    }

    // Only names this program could have made are its backups: a real date
    // and time, a counter from 2 without leading zeros.
    void backupNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ours");
        QTest::newRow("plain") << QStringLiteral("rulesmd.ini.20261222-081500.bak") << true;
        QTest::newRow("counter 2") << QStringLiteral("rulesmd.ini.20261222-081500-2.bak") << true;
        QTest::newRow("counter 999") << QStringLiteral("rulesmd.ini.20261222-081500-999.bak") << true;
        QTest::newRow("leap day") << QStringLiteral("rulesmd.ini.20240229-235959.bak") << true;
        QTest::newRow("counter 1") << QStringLiteral("rulesmd.ini.20200101-000000-1.bak") << false;
        QTest::newRow("counter 0") << QStringLiteral("rulesmd.ini.20200101-000000-0.bak") << false;
        QTest::newRow("counter 01") << QStringLiteral("rulesmd.ini.20200101-000000-01.bak") << false;
        QTest::newRow("counter 001") << QStringLiteral("rulesmd.ini.20200101-000000-001.bak") << false;
        QTest::newRow("counter 1000") << QStringLiteral("rulesmd.ini.20200101-000000-1000.bak") << false;
        QTest::newRow("no real date") << QStringLiteral("rulesmd.ini.99999999-999999.bak") << false;
        QTest::newRow("no 30 February") << QStringLiteral("rulesmd.ini.20260230-120000.bak") << false;
        QTest::newRow("no hour 24") << QStringLiteral("rulesmd.ini.20261222-240000.bak") << false;
        QTest::newRow("no 29 February 2026") << QStringLiteral("rulesmd.ini.20260229-120000.bak") << false;
        QTest::newRow("short stamp") << QStringLiteral("rulesmd.ini.2026122-081500.bak") << false;
        QTest::newRow("letters") << QStringLiteral("rulesmd.ini.2026122x-081500.bak") << false;
        QTest::newRow("another file") << QStringLiteral("rules.ini.20261222-081500.bak") << false;
        QTest::newRow("no stamp") << QStringLiteral("rulesmd.ini.bak") << false;
        QTest::newRow("counter sign") << QStringLiteral("rulesmd.ini.20261222-081500--2.bak") << false;
    }

    void backupNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, ours);
        QCOMPARE(isBackupName(name, u"rulesmd.ini"), ours);
    }

    // Names that are no backup of this program are never pruned, whatever
    // their age.
    void pruningLeavesOtherNames()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rulesmd.ini"));
        writeBytes(rules, "now");
        QStringList foreign;
        for (const char* name : {"rulesmd.ini.20200101-000000-1.bak", "rulesmd.ini.20200101-000000-0.bak",
                                 "rulesmd.ini.20200101-000000-01.bak", "rulesmd.ini.20200101-000000-001.bak",
                                 "rulesmd.ini.99999999-999999.bak"})
            foreign << QString::fromLatin1(name);
        const QDateTime longAgo = QDateTime::currentDateTime().addYears(-6);
        for (const QString& name : std::as_const(foreign)) {
            writeBytes(dir.filePath(name), "a user's own");
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
        QDateTime now = Noon;
        for (int run = 0; run < KeptBackups + 2; ++run) {
            Backups backups;
            backups.setClock([&now] { return now; });
            QVERIFY(backups.beforeSave(rules).ok);
            now = now.addSecs(60);
        }
        for (const QString& name : std::as_const(foreign))
            QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
        QCOMPARE(filesIn(dir.path()).size(), foreign.size() + 1 + KeptBackups);
    }

    // After the clock went back, backups dated ahead of it (by name and by
    // file time) never push out the real ones: they are pruned first.
    void backupsFromTheFutureGoFirst()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeBytes(rules, "now");
        const QDateTime realNow = QDateTime::currentDateTime();
        for (int i = 0; i < KeptBackups; ++i) {
            const QString name = dir.filePath(QStringLiteral("rules.ini.%1-080000.bak").arg(20300101 + i));
            writeBytes(name, "made while the clock was ahead");
            QFile f(name);
            QVERIFY(f.open(QIODevice::ReadWrite) &&
                    f.setFileTime(realNow.addYears(3).addDays(i), QFileDevice::FileModificationTime));
        }
        QDateTime now = Noon;
        QStringList real;
        for (int run = 0; run < 3; ++run) {
            Backups backups;
            backups.setClock([&now] { return now; });
            const BackupResult made = backups.beforeSave(rules);
            QVERIFY(made.ok);
            real << made.made;
            now = now.addSecs(3600);
        }
        for (const QString& made : std::as_const(real))
            QVERIFY2(QFile::exists(made), qPrintable(made));
        QCOMPARE(filesIn(dir.path()).size(), KeptBackups + 1);
        // The oldest of those from the future went.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("rules.ini.%1-080000.bak").arg(20300101 + i))));
    }

    // A backup that the administrator makes of a user's file belongs to
    // that user, as the file does, whether it is a link or a copy.
    void backupOfAnotherUsersFileIsTheirs()
    {
#ifdef Q_OS_WIN
        QSKIP("owners are kept by the system on Windows");
#else
        if (::geteuid() != 0)
            QSKIP("only the administrator may give a file to another owner");
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("no user nobody here");
        for (const bool copy : {false, true}) {
            QTemporaryDir dir;
            const QString rules = dir.filePath(QStringLiteral("rules.ini"));
            writeBytes(rules, "[A]\r\nk=1\r\n");
            const QByteArray file = QFile::encodeName(rules);
            QVERIFY(::chown(file.constData(), nobody->pw_uid, nobody->pw_gid) == 0);
            Backups backups;
            if (copy)
                backups.setFileMaker(platform::createNewFile);
            const WriteResult saved = writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")}},
                                                rules, WriteOptions{IfMissing::Fail, &backups});
            QVERIFY(saved.ok());
            struct stat st { };
            QVERIFY(::stat(QFile::encodeName(saved.backupMade).constData(), &st) == 0);
            QCOMPARE(st.st_uid, nobody->pw_uid);
            QCOMPARE(st.st_gid, nobody->pw_gid);
            QCOMPARE(readBytes(saved.backupMade), QByteArray("[A]\r\nk=1\r\n"));
        }
#endif
    }

    void failuresStopTheSave()
    {
        QTemporaryDir dir;
        Backups backups;
        backups.setClock([] { return Noon; });
        // Nothing to keep of a file that is not there.
        const BackupResult missing = backups.beforeSave(dir.filePath(QStringLiteral("gone.ini")));
        QVERIFY(missing.ok);
        QCOMPARE(missing.made, QString());

        // A full disk: no backup, and the real reason.
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeBytes(rules, "x");
        backups.setFileMaker([](const QString&, const QByteArray&, const QString&) {
            return platform::FileResult{platform::FileError::DiskFull, QStringLiteral("No space left on device")};
        });
        const BackupResult blocked = backups.beforeSave(rules);
        QVERIFY(!blocked.ok);
        QCOMPARE(blocked.status, WriteStatus::DiskFull);
        QVERIFY2(blocked.error.contains(QStringLiteral("磁盘已满")), qPrintable(blocked.error));
        QCOMPARE(blocked.made, QString());
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("rules.ini")});
        // Not counted as done: the next save tries again.
        backups.setFileMaker(platform::createNewFile);
        QVERIFY(!backups.beforeSave(rules).made.isEmpty());

        // A path that is no regular file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
        const BackupResult folder = backups.beforeSave(dir.filePath(QStringLiteral("folder.ini")));
        QVERIFY(!folder.ok);
        QCOMPARE(folder.status, WriteStatus::NotRegularFile);
    }

    // A writable rules file in a folder that takes no new file: the message
    // names the folder, the real reason the save cannot be made.
    void aFolderThatTakesNoFileIsNamed()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeBytes(rules, "[General]\r\n");
        const QFileDevice::Permissions kept = QFile(dir.path()).permissions();
        QVERIFY(QFile(dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const bool folderRefuses = !QFileInfo(dir.path()).isWritable();
        Backups backups;
        const BackupResult result = backups.beforeSave(rules);
        QFile(dir.path()).setPermissions(kept);
        if (!folderRefuses)
            QSKIP("this user may write into any folder");
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("文件夹")), qPrintable(result.error));
        QVERIFY2(result.error.contains(QDir::toNativeSeparators(QDir(dir.path()).absolutePath())),
                 qPrintable(result.error));
    }
};

QTEST_MAIN(BackupTest)
#include "tst_backup.moc"
