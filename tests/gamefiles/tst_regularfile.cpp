// The game's files are read only when they are regular files: a FIFO, a
// device or a folder in their place is refused at once, never waited on.
#include "files.h"

#include "gamefiles/regularfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace zerabel::catalogue;
using namespace zerabel::test;

class RegularFileTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private slots:
    void readsRegularFiles()
    {
        writeBytes(path("table.csf"), QByteArray(1000, 'x'));
        const GameFileBytes read = readGameFile(path("table.csf"), 1000);
        QCOMPARE(read.refusal, FileRefusal::None);
        QCOMPARE(read.bytes, std::optional<QByteArray>(QByteArray(1000, 'x')));
        writeBytes(path("empty.csf"), QByteArray());
        QCOMPARE(readGameFile(path("empty.csf"), 0).bytes, std::optional<QByteArray>(QByteArray()));

        const GameFile opened = openGameFile(path("table.csf"));
        QVERIFY(opened.file);
        QCOMPARE(opened.size, 1000);
        QVERIFY(opened.file->seek(990));
        QCOMPARE(opened.file->read(20), QByteArray(10, 'x'));
    }

    void refusals()
    {
        writeBytes(path("large.csf"), QByteArray(1001, 'x'));
        const GameFileBytes large = readGameFile(path("large.csf"), 1000);
        QCOMPARE(large.refusal, FileRefusal::TooLarge);
        QCOMPARE(large.size, 1001);
        QVERIFY(!large.bytes);
        QCOMPARE(readGameFile(path("missing.csf"), 1000).refusal, FileRefusal::Missing);
        QCOMPARE(readGameFile(dir_.path(), 1000).refusal, FileRefusal::NotRegular);
        QVERIFY(!openGameFile(dir_.path()).file);
        for (const FileRefusal refusal :
             {FileRefusal::Missing, FileRefusal::NotRegular, FileRefusal::Unreadable, FileRefusal::TooLarge})
            QVERIFY(!fileRefusalText(refusal).isEmpty());
    }

    // A FIFO would keep an open waiting for a writer, and a link to an endless
    // device would fill the memory: both are refused at once.
    void fifoAndDevice()
    {
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.csf")).constData(), 0600), 0);
        QCOMPARE(readGameFile(path("fifo.csf"), 1 << 20).refusal, FileRefusal::NotRegular);
        QCOMPARE(openGameFile(path("fifo.csf")).refusal, FileRefusal::NotRegular);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path("zero.csf")));
        QCOMPARE(readGameFile(path("zero.csf"), qint64(1) << 40).refusal, FileRefusal::NotRegular);
        // A link to a regular file is read through.
        writeBytes(path("real.csf"), QByteArray("bytes"));
        QVERIFY(QFile::link(path("real.csf"), path("link.csf")));
        QCOMPARE(readGameFile(path("link.csf"), 100).bytes, std::optional<QByteArray>(QByteArray("bytes")));
#else
        QSKIP("FIFOs and /dev/zero are POSIX files");
#endif
    }
};

QTEST_GUILESS_MAIN(RegularFileTest)
#include "tst_regularfile.moc"
