// Reading and writing single values of INI files, byte for byte.
#include "files.h"

#include "rules/atomicfile.h"
#include "rules/backup.h"
#include "rules/gbk.h"
#include "rules/inidocument.h"
#include "rules/platform.h"
#include "rules/profile.h"
#include "rules/profiletesting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <chrono>
#include <cstring>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/xattr.h>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <future>
#include <thread>
#endif

using namespace zerabel::rules;
using namespace zerabel::test;

namespace {
// Gives the bytes of a UTF-8 file without a mark; rows that need the mark put bom in front. It is
// the counterpart of gbk(), so that one text can be laid down in either encoding.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}
// The escapes end by themselves here, and also in rows such as "\xEF\xBB\xBF[A]" and
// "caf\xE9\r\n", because neither "[" nor a backslash is a hexadecimal digit. A letter from a to f
// right after such an escape would be swallowed into it.
const QByteArray bom("\xEF\xBB\xBF");

// Writes a file as a program that keeps the times of what it copies does:
// its time lies well in the past, so that only its identity tells the change.
void writeWithOldTime(const QString& path, const QByteArray& bytes)
{
    // Counts the calls so that successive files get different times, a second further on with each
    // call: the first lies 3599 seconds back, the second 3598. Two versions written in one test
    // thus don't share a modification time by chance.
    static int n = 0;
    writeBytes(path, bytes);
    QFile file(path);
    // ReadWrite opens the file without cutting it, so the bytes just written stay while the time
    // is set. qFatal ends the whole test program, since a test that went on with a fresh time
    // would prove something else than it says.
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 + ++n), QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}
} // namespace

// Moves \a from over \a to in one step, as a program that saves atomically does.
bool renameOver(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

class ProfileTest : public QObject {
    Q_OBJECT

private:
    // Names the obstacle that writeFailures() builds before it saves. The rows carry it as an int,
    // and the test casts it back for its switch.
    enum Setup { ReadOnlyFile, RemovedFile, MissingFolder, ClosedFolder, DanglingLinkFile, FolderInstead };
    // One folder for the whole run: a file that one test leaves is still there for the next. Tests
    // therefore write rules.ini anew or remove it first, and those that compare whole folder
    // listings or change a folder's permissions make a folder of their own.
    QTemporaryDir dir_;
    QString path(const QString& name = QStringLiteral("rules.ini")) const { return dir_.filePath(name); }
    // Lists what an unfinished save would leave in dir_. Names that begin with a dot count as
    // hidden on POSIX systems, so without QDir::Hidden the list would be empty whatever lay there.
    // Subfolders are not looked into; a test that saves in one must list it itself.
    QStringList leftovers() const
    {
        return QDir(dir_.path()).entryList({QStringLiteral(".zerabel-*")}, QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    // Qt Test calls this after each test function and each data row, also when a check failed and
    // returned early. That matters most for the hook: the lambdas installed by the tests hold
    // references to local variables, which are gone once the test has returned.
    void cleanup()
    {
        setFileTimeStepForTests(0);
        setProfileHook({});
        // Without this a row could be answered from the parsed copy of the row before it, as
        // nearly all rows use the same file name.
        clearProfileCache();
        setProfileCacheEnabled(true);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray types = "[BuildingTypes]\r\n1=GAPOWR\r\n2=NAPOWR ; Soviet\r\n";
        QTest::newRow("key with a blank in front") << types << "BuildingTypes"
                                                   << " 1"
                                                   << "GAPOWR";
        QTest::newRow("blanks around the names") << types << "  BuildingTypes "
                                                 << "2  "
                                                 << "NAPOWR ; Soviet";
        QTest::newRow("section case") << types << "buildingtypes"
                                      << "1"
                                      << "GAPOWR";
        QTest::newRow("key case") << QByteArray("[GAPOWR]\r\ncost=800\r\n") << "GAPOWR"
                                  << "Cost"
                                  << "800";
        QTest::newRow("comment stays, outer blanks go") << QByteArray("[A]\r\nCost=  100  ; cheap  \r\n") << "A"
                                                        << "Cost"
                                                        << "100  ; cheap";
        QTest::newRow("blanks and tabs around =") << QByteArray("[A]\r\nCost \t=\t 7 \t\r\n") << "A"
                                                  << "Cost"
                                                  << "7";
        QTest::newRow("missing key") << types << "BuildingTypes"
                                     << "3"
                                     << "";
        QTest::newRow("missing section") << types << "General"
                                         << "Name"
                                         << "";
        QTest::newRow("key before any section") << QByteArray("Name=x\r\n[A]\r\n") << "A"
                                                << "Name"
                                                << "";
        QTest::newRow("first of two sections") << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\nj=4\r\n") << "A"
                                               << "k"
                                               << "1";
        // Two names the section index files under one number.
        const QByteArray collide("[s618190]\r\nk=1\r\n[s31597]\r\nk=2\r\n");
        QTest::newRow("sections filed alike, first") << collide << "S618190"
                                                     << "k"
                                                     << "1";
        QTest::newRow("sections filed alike, second") << collide << "s31597"
                                                      << "k"
                                                      << "2";
        QTest::newRow("key only in the second section of that name")
            << QByteArray("[A]\r\nk=1\r\n[A]\r\nj=4\r\n") << "A"
            << "j"
            << "";
        QTest::newRow("first of two keys") << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << "A"
                                           << "k"
                                           << "1";
        QTest::newRow("LF line ends") << QByteArray("[A]\nk=1\nj=2\n") << "A"
                                      << "j"
                                      << "2";
        QTest::newRow("no final line break") << QByteArray("[A]\r\nk=1\r\nj=2") << "A"
                                             << "j"
                                             << "2";
        QTest::newRow("CR line ends") << QByteArray("[A]\rk=1\rj=2\r[B]\rj=3") << "A"
                                      << "j"
                                      << "2";
        QTest::newRow("a lone CR ends a line") << QByteArray("[A]\r\nk=1\r[B]\r\nj=3\r\n") << "B"
                                               << "j"
                                               << "3";
        QTest::newRow("value after the first =") << QByteArray("[A]\r\nk=a=b\r\n") << "A"
                                                 << "k"
                                                 << "a=b";
        QTest::newRow("comment line is no entry") << QByteArray("[A]\r\n;k=1\r\nk=2\r\n") << "A"
                                                  << ";k"
                                                  << "";
        QTest::newRow("empty value") << QByteArray("[A]\r\nk=\r\n") << "A"
                                     << "k"
                                     << "";
        QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n") << "A"
                                               << "k"
                                               << "1";
        QTest::newRow("GBK value") << gbk(QStringLiteral("[type]\r\nGAPOWR=盟军发电厂\r\n")) << "type"
                                   << "GAPOWR" << QStringLiteral("盟军发电厂");
        // 0x81 0x5D is one character whose second byte looks like "]".
        QTest::newRow("GBK trail byte like ]")
            << gbk(QStringLiteral("[乚x]\r\nk=1\r\n")) << QStringLiteral("乚x") << "k"
            << "1";
        // 0x81 0x41 and 0x81 0x61 are two characters, not one in two letter cases.
        QTest::newRow("GBK trail byte like a letter")
            << gbk(QStringLiteral("[A]\r\n乤=1\r\n")) << "A" << QStringLiteral("丄") << "";
        QTest::newRow("254 of 300 bytes") << QByteArray("[A]\r\nk=" + QByteArray(300, 'x') + "\r\n") << "A"
                                          << "k" << QString(254, u'x');
        QTest::newRow("a lone lead byte at the end") << QByteArray("[A]\r\nk=caf\xE9\r\n") << "A"
                                                     << "k" << QStringLiteral("caf\uFFFD");
        QTest::newRow("cut on a whole character")
            << QByteArray("[A]\r\nk=" + QByteArray(253, 'x') + gbk(QStringLiteral("中文")) + "\r\n") << "A"
            << "k" << QString(253, u'x');
        // Only space and tab are blanks around a name; U+3000 and a vertical
        // tab are part of it.
        QTest::newRow("tabs around the names") << types << "\tBuildingTypes\t"
                                               << "\t1 "
                                               << "GAPOWR";
        QTest::newRow("a full-width space is part of the key")
            << gbk(QStringLiteral("[A]\r\n\u3000k=1\r\nk=2\r\n")) << "A" << QStringLiteral("\u3000k") << "1";
        QTest::newRow("a full-width space around the caller's key is kept")
            << gbk(QStringLiteral("[A]\r\nk=2\r\n")) << "A" << QStringLiteral("k\u3000") << "";
        QTest::newRow("a vertical tab is part of the value") << QByteArray("[A]\r\nk= \v1\v \r\n") << "A"
                                                             << "k"
                                                             << "\v1\v";

        // UTF-8 files, told by their mark or by valid UTF-8 holding non-ASCII text.
        const QString chinese = QStringLiteral("[类型]\r\nGAPOWR=盟军发电厂 ; 注释\r\n");
        QTest::newRow("UTF-8 with mark") << bom + utf8(chinese) << QStringLiteral("类型") << "GAPOWR"
                                         << QStringLiteral("盟军发电厂 ; 注释");
        QTest::newRow("UTF-8 without mark")
            << utf8(chinese) << QStringLiteral("类型") << "GAPOWR" << QStringLiteral("盟军发电厂 ; 注释");
        // The last byte of 中 in UTF-8 (E4 B8 AD) would pair with "]" or a letter in GBK.
        QTest::newRow("UTF-8 section ending in a GBK lead byte")
            << utf8(QStringLiteral("[中]\r\nk=1\r\n")) << QStringLiteral("中") << "k"
            << "1";
        QTest::newRow("UTF-8 key case after a non-ASCII character")
            << utf8(QStringLiteral("[S]\r\n中a=1\r\n")) << "S" << QStringLiteral("中A") << "1";
        QTest::newRow("UTF-8 cut on a whole character")
            << QByteArray("[A]\r\nk=" + QByteArray(253, 'x') + utf8(QStringLiteral("中文")) + "\r\n") << "A"
            << "k" << QString(253, u'x');
        QTest::newRow("UTF-8 mark with bytes that are no UTF-8") << QByteArray(bom + "[A]\r\nk=caf\xE9\r\n") << "A"
                                                                 << "k" << QStringLiteral("caf\uFFFD");
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeBytes(path(), file);
        QCOMPARE(GetFromINI(section, key, path()), expected);
    }

    // The windows read values whole and as the game reads them; a profile
    // read keeps its 254 bytes and its comment.
    void wholeAndGameValues()
    {
        const QByteArray value = QByteArray("GAPOWR,").repeated(90) + "GACNST";
        writeBytes(path(), "[A]\r\nLong=" + value + "    ; the comment\r\nFlag= yes\t; can occupy\r\n");
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("Long"), path()).size(), 254);
        QCOMPARE(readWholeValue(QStringLiteral("a"), QStringLiteral(" long"), path()),
                 QString::fromLatin1(value + "    ; the comment"));
        QCOMPARE(readGameValue(QStringLiteral("A"), QStringLiteral("Long"), path()), QString::fromLatin1(value));
        QCOMPARE(readGameValue(QStringLiteral("A"), QStringLiteral("Flag"), path()), QStringLiteral("yes"));
        QCOMPARE(readGameValue(QStringLiteral("A"), QStringLiteral("Missing"), path()), QString());
        QCOMPARE(readGameValue(QStringLiteral("A"), QStringLiteral("Long"), path(QStringLiteral("none.ini"))),
                 QString());
    }

    // A write of the value the game reads replaces only that part of the
    // line, byte for byte: the blanks and the comment after it stay, even
    // where they hold bytes that are no text of the file's encoding.
    void gameValueWrites_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("comment after blanks") << QByteArray("[A]\r\nCost=800      ; price\r\n") << "850"
                                              << QByteArray("[A]\r\nCost=850      ; price\r\n");
        QTest::newRow("tabs and blanks around") << QByteArray("[A]\r\nCost = \t800\t ;\tprice \r\n") << "9"
                                                << QByteArray("[A]\r\nCost = \t9\t ;\tprice \r\n");
        QTest::newRow("no comment, blanks after")
            << QByteArray("[A]\r\nCost=800  \r\n") << "850" << QByteArray("[A]\r\nCost=850  \r\n");
        QTest::newRow("only a comment") << QByteArray("[A]\r\nCost=;none\n") << "5"
                                        << QByteArray("[A]\r\nCost=5;none\n");
        QTest::newRow("emptied") << QByteArray("[A]\r\nCost=800 ; price\r\n") << ""
                                 << QByteArray("[A]\r\nCost= ; price\r\n");
        QTest::newRow("missing key added")
            << QByteArray("[A]\r\nX=1\r\n") << "850" << QByteArray("[A]\r\nX=1\r\ncost=850\r\n");
        QTest::newRow("comment in GBK") << QByteArray("[A]\r\nCost=800 ;") + gbk(QStringLiteral("价格")) + "\r\n"
                                        << QStringLiteral("九百")
                                        << QByteArray("[A]\r\nCost=") + gbk(QStringLiteral("九百")) + " ;" +
                gbk(QStringLiteral("价格")) + "\r\n";
        QTest::newRow("bytes that are no text stay")
            << QByteArray("[A]\r\nCost=800 ;\x80\xFF\r\n") << "850" << QByteArray("[A]\r\nCost=850 ;\x80\xFF\r\n");
        QTest::newRow("long value") << QByteArray("[A]\r\nList=") + QByteArray("A,").repeated(300) + "B ; c\r\n"
                                    << QString::fromLatin1(QByteArray("A,").repeated(300) + "C")
                                    << QByteArray("[A]\r\nList=") + QByteArray("A,").repeated(300) + "C ; c\r\n";
    }
    void gameValueWrites()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        writeBytes(path(), before);
        // Keys are matched as names: "cost" addresses "Cost".
        const QString key = before.contains("List=") ? QStringLiteral("List") : QStringLiteral("cost");
        const WriteResult written =
            writeMany({IniWrite{QStringLiteral("A"), key, value, WriteForm::GameValue}}, path());
        QVERIFY(written.ok());
        QCOMPARE(readBytes(path()), after);
        // Writing back what the game reads changes nothing.
        const WriteResult again = writeMany(
            {IniWrite{QStringLiteral("A"), key, readGameValue(QStringLiteral("A"), key, path()), WriteForm::GameValue}},
            path());
        QVERIFY(again.ok());
        QCOMPARE(again.changedKeys, 0);
        QCOMPARE(readBytes(path()), after);
    }

    void readMissingFileCreatesNothing()
    {
        const QString missing = path(QStringLiteral("nothing-here.ini"));
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), missing), QString());
        QVERIFY(!QFile::exists(missing));
        // A folder given in place of a file is also answered with an empty text.
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), dir_.path()), QString());
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("replace in place") << QByteArray("[A]\r\nk=1\r\nj=2\r\n") << "A"
                                          << "k"
                                          << "10" << QByteArray("[A]\r\nk=10\r\nj=2\r\n");
        QTest::newRow("key text, spacing and line end stay") << QByteArray("[A]\n  Cost = 100 \t\n") << "a"
                                                             << "cost"
                                                             << "800" << QByteArray("[A]\n  Cost = 800 \t\n");
        QTest::newRow("comment is part of the value") << QByteArray("[A]\r\nk=1 ; one\r\n") << "A"
                                                      << "k"
                                                      << "2" << QByteArray("[A]\r\nk=2\r\n");
        QTest::newRow("same value leaves the line") << QByteArray("[A]\r\nk =  1 ; one\r\n") << "A"
                                                    << "k"
                                                    << "1 ; one" << QByteArray("[A]\r\nk =  1 ; one\r\n");
        QTest::newRow("empty value") << QByteArray("[A]\r\nk=1\r\n") << "A"
                                     << "k"
                                     << "" << QByteArray("[A]\r\nk=\r\n");
        QTest::newRow("new key after the last entry")
            << QByteArray("[A]\r\nk=1\r\n\r\n; next\r\n[B]\r\n") << "A"
            << "j"
            << "2" << QByteArray("[A]\r\nk=1\r\nj=2\r\n\r\n; next\r\n[B]\r\n");
        QTest::newRow("new key in a section without entries") << QByteArray("[A]\r\n\r\n[B]\r\n") << "A"
                                                              << "j"
                                                              << "2" << QByteArray("[A]\r\nj=2\r\n\r\n[B]\r\n");
        QTest::newRow("new key in an LF file takes LF") << QByteArray("[A]\nk=1\n") << "A"
                                                        << "j"
                                                        << "2" << QByteArray("[A]\nk=1\nj=2\n");
        QTest::newRow("new section in an LF file takes LF") << QByteArray("[A]\nk=1\n") << "B"
                                                            << "j"
                                                            << "2" << QByteArray("[A]\nk=1\n[B]\nj=2\n");
        QTest::newRow("LF file without final break gets LF") << QByteArray("[A]\nk=1") << "A"
                                                             << "j"
                                                             << "2" << QByteArray("[A]\nk=1\nj=2\n");
        QTest::newRow("most lines decide the line end") << QByteArray("[A]\r\nk=1\nx=2\n[B]\n") << "A"
                                                        << "j"
                                                        << "3" << QByteArray("[A]\r\nk=1\nx=2\nj=3\n[B]\n");
        QTest::newRow("a CR file takes CR") << QByteArray("[A]\rk=1\r[B]\rx=2") << "A"
                                            << "j"
                                            << "3" << QByteArray("[A]\rk=1\rj=3\r[B]\rx=2");
        QTest::newRow("replace in a CR file") << QByteArray("[A]\rk=1\rj=2\r") << "A"
                                              << "j"
                                              << "30" << QByteArray("[A]\rk=1\rj=30\r");
        QTest::newRow("new section after a CR file without final break") << QByteArray("[A]\rk=1") << "B"
                                                                         << "j"
                                                                         << "2" << QByteArray("[A]\rk=1\r[B]\rj=2\r");
        QTest::newRow("new key after a last line without break") << QByteArray("[A]\r\nk=1") << "A"
                                                                 << "j"
                                                                 << "2" << QByteArray("[A]\r\nk=1\r\nj=2\r\n");
        QTest::newRow("new section at the end") << QByteArray("[A]\r\nk=1\r\n") << "B"
                                                << "j"
                                                << "2" << QByteArray("[A]\r\nk=1\r\n[B]\r\nj=2\r\n");
        QTest::newRow("new section after a last line without break") << QByteArray("[A]\r\nk=1") << "B"
                                                                     << "j"
                                                                     << "" << QByteArray("[A]\r\nk=1\r\n[B]\r\nj=\r\n");
        QTest::newRow("names are trimmed") << QByteArray("") << " B "
                                           << " j "
                                           << " v " << QByteArray("[B]\r\nj= v \r\n");
        QTest::newRow("first of duplicated sections") << QByteArray("[A]\r\nk=1\r\n[A]\r\nk=2\r\n") << "A"
                                                      << "k"
                                                      << "3" << QByteArray("[A]\r\nk=3\r\n[A]\r\nk=2\r\n");
        QTest::newRow("new key goes to the first of duplicated sections")
            << QByteArray("[A]\r\nk=1\r\n[A]\r\nk=2\r\n") << "A"
            << "j"
            << "3" << QByteArray("[A]\r\nk=1\r\nj=3\r\n[A]\r\nk=2\r\n");
        QTest::newRow("first of duplicated keys") << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << "A"
                                                  << "K"
                                                  << "3" << QByteArray("[A]\r\nk=3\r\nK=2\r\n");
        QTest::newRow("GBK value") << QByteArray("[type]\r\n") << "type"
                                   << "GAPOWR" << QStringLiteral("盟军发电厂")
                                   << QByteArray("[type]\r\n" + gbk(QStringLiteral("GAPOWR=盟军发电厂")) + "\r\n");
        QTest::newRow("a value that is no GBK text written back as read stays")
            << QByteArray("[A]\r\nk=caf\xE9\r\n") << "A"
            << "k" << QStringLiteral("caf\uFFFD") << QByteArray("[A]\r\nk=caf\xE9\r\n");
        QTest::newRow("bytes that are not GBK stay") << QByteArray("[A]\r\n; caf\xE9\r\nk=1\r\n") << "A"
                                                     << "k"
                                                     << "2" << QByteArray("[A]\r\n; caf\xE9\r\nk=2\r\n");
        QTest::newRow("a full-width space names another key")
            << QByteArray("[A]\r\nk=1\r\n") << "A" << QStringLiteral("\u3000k") << "2"
            << gbk(QStringLiteral("[A]\r\nk=1\r\n\u3000k=2\r\n"));
        QTest::newRow("ASCII file gets GBK")
            << QByteArray("[A]\r\nk=1\r\n") << "A"
            << "k" << QStringLiteral("新值") << gbk(QStringLiteral("[A]\r\nk=新值\r\n"));
        QTest::newRow("GBK that is also UTF-8 reads back as GBK")
            << QByteArray("[A]\r\nk=1\r\n") << "A"
            << "k" << QStringLiteral("值") << gbk(QStringLiteral("[A]\r\nk=值\r\n"));
        QTest::newRow("GBK file with Chinese stays GBK")
            << gbk(QStringLiteral("[A]\r\n; 注释\r\nk=1\r\n")) << "A"
            << "j" << QStringLiteral("新值") << gbk(QStringLiteral("[A]\r\n; 注释\r\nk=1\r\nj=新值\r\n"));
        QTest::newRow("UTF-8 file with mark keeps it")
            << bom + utf8(QStringLiteral("[甲]\r\nk=旧值 ; 注释\r\n")) << QStringLiteral("甲") << "k"
            << QStringLiteral("新值") << bom + utf8(QStringLiteral("[甲]\r\nk=新值\r\n"));
        QTest::newRow("UTF-8 file without mark gets none")
            << utf8(QStringLiteral("[甲]\r\nk=旧值\r\n")) << QStringLiteral("甲") << QStringLiteral("名字")
            << QStringLiteral("新值") << utf8(QStringLiteral("[甲]\r\nk=旧值\r\n名字=新值\r\n"));
        QTest::newRow("UTF-8 file holds what GBK cannot")
            << utf8(QStringLiteral("[A]\r\nk=旧值\r\n")) << QStringLiteral("乙") << "k"
            << QString::fromUtf8("\xF0\x9F\x98\x80")
            << utf8(QStringLiteral("[A]\r\nk=旧值\r\n[乙]\r\nk=\U0001F600\r\n"));
        QTest::newRow("UTF-8 value written back as read stays")
            << QByteArray(bom + "[A]\r\nk=caf\xE9\r\n") << "A"
            << "k" << QStringLiteral("caf\uFFFD") << QByteArray(bom + "[A]\r\nk=caf\xE9\r\n");
        const QByteArray longValue(300, 'x');
        QTest::newRow("a long value written back as read stays whole")
            << QByteArray("[A]\r\nk=" + longValue + "\r\n") << "A"
            << "k" << QString(254, u'x') << QByteArray("[A]\r\nk=" + longValue + "\r\n");
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        writeBytes(path(), before);
        QVERIFY(WriteToINI(section, key, value, path()));
        QCOMPARE(readBytes(path()), after);
        // What was written is what the next read shows, from a fresh parse too.
        if (!value.trimmed().isEmpty() && value.size() < 254) {
            QCOMPARE(GetFromINI(section, key, path()), value.trimmed());
            clearProfileCache();
            QCOMPARE(GetFromINI(section, key, path()), value.trimmed());
        }
    }

    // What may be a rules file and why the rest is not; the bytes are only looked at.
    void rulesFileProblems_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // An int rather than NotRulesFile, because a row must also be able to say that there is no
        // problem.
        QTest::addColumn<int>("problem"); // -1: none
        QTest::newRow("a section") << QByteArray("; x\r\n[General]\r\nName=x\r\n") << -1;
        // Blanks and tabs in front of a header are allowed, and so are empty lines before it.
        QTest::newRow("indented header, LF") << QByteArray("\n \t[A]\nk=1\n") << -1;
        QTest::newRow("CR-only line ends") << QByteArray("; x\r[A]\rk=1\r") << -1;
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[A]\r\n") << -1;
        QTest::newRow("empty") << QByteArray() << int(NotRulesFile::Empty);
        QTest::newRow("blanks only") << QByteArray(" \r\n\t\n\r") << int(NotRulesFile::Empty);
        QTest::newRow("UTF-8 mark only") << QByteArray("\xEF\xBB\xBF\r\n") << int(NotRulesFile::Empty);
        // The lengths are given because the literals hold NUL bytes; without a length the
        // QByteArray would end at the first of them. Two bytes of mark and three characters of two
        // bytes each make 8.
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE[\0A\0]\0", 8) << int(NotRulesFile::Utf16);
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0[\0A\0]", 8) << int(NotRulesFile::Utf16);
        QTest::newRow("UTF-16 without mark") << QByteArray("[\0A\0]\0", 6) << int(NotRulesFile::Binary);
        // The header is fine and the NUL comes only in the second line: 5 bytes for "[A]" with its
        // break, then "k=1", the NUL and two more bytes, 11 in all. The NUL outweighs the header.
        QTest::newRow("NUL late in the file") << QByteArray("[A]\r\nk=1\0\r\n", 11) << int(NotRulesFile::Binary);
        // A bracket counts only at the start of a line, blanks aside. In "k=[A]" it is part of a
        // value.
        QTest::newRow("no header") << QByteArray("Name=x\r\nk=[A]\r\n") << int(NotRulesFile::NoSection);
        QTest::newRow("header in a comment") << QByteArray(";[A]\r\n") << int(NotRulesFile::NoSection);
        QTest::newRow("unclosed or empty header") << QByteArray("[A\r\n[]\r\n") << int(NotRulesFile::NoSection);
        QTest::newRow("blank name") << QByteArray("[ \t]\r\nk=1\r\n") << int(NotRulesFile::NoSection);
        // In GBK the "]" is the second byte of a character: no header is closed.
        QTest::newRow("GBK character ending in ]") << QByteArray("[\x81]\r\nk=1\r\n") << int(NotRulesFile::NoSection);
        // The single byte "-" is a signal to the test and not content: rulesFileProblems() makes
        // no file at all for this row.
        QTest::newRow("missing file") << QByteArray("-") << int(NotRulesFile::Unreadable);
    }

    void rulesFileProblems()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, problem);
        // The row before has left its file under this name. Without the removal, the row for a
        // missing file would look at old bytes.
        QFile::remove(path());
        if (bytes != "-")
            writeBytes(path(), bytes);
        const std::optional<NotRulesFile> found = rulesFileProblem(path());
        QCOMPARE(found.has_value() ? int(*found) : -1, problem);
        // The look must not make a file: for the "-" row there is still none afterwards, and for
        // the others the file is still there.
        QCOMPARE(QFile::exists(path()), bytes != "-");
    }

    void writeCreatesMissingFile()
    {
        const QString created = path(QStringLiteral("new.ini"));
        QFile::remove(created);
        const QList<IniWrite> save{{QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")}};
        // With IfMissing::Fail a missing file is an error, and none is made. The plain
        // WriteToINI() below makes it, with CRLF as the line end of a file that has no lines to go
        // by.
        QVERIFY(!WriteManyToINI(save, created, IfMissing::Fail));
        QVERIFY(!QFile::exists(created));
        QVERIFY(WriteToINI(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"), created));
        QCOMPARE(readBytes(created), QByteArray("[S]\r\nk=v\r\n"));
    }

    void refusedWrites_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Refusal>("reason");
        QTest::newRow("LF in value") << "A"
                                     << "k"
                                     << "1\n[B]" << Refusal::LineBreak;
        QTest::newRow("CR in value") << "A"
                                     << "k"
                                     << "1\r" << Refusal::LineBreak;
        QTest::newRow("NUL in value") << "A"
                                      << "k" << QString(QStringLiteral("1") + QChar(0) + u'2') << Refusal::Nul;
        QTest::newRow("LF in key") << "A"
                                   << "k\nx"
                                   << "1" << Refusal::LineBreak;
        QTest::newRow("LF in section") << "A]\n[B"
                                       << "k"
                                       << "1" << Refusal::LineBreak;
        QTest::newRow("= in key") << "A"
                                  << "k=x"
                                  << "1" << Refusal::BadName;
        QTest::newRow("] in section") << "A]B"
                                      << "k"
                                      << "1" << Refusal::BadName;
        QTest::newRow("; starting a key") << "A"
                                          << ";k"
                                          << "1" << Refusal::BadName;
        QTest::newRow("empty key") << "A"
                                   << "  "
                                   << "1" << Refusal::BadName;
        QTest::newRow("empty section") << ""
                                       << "k"
                                       << "1" << Refusal::BadName;
        QTest::newRow("not GBK") << "A"
                                 << "k" << QString::fromUtf8("\xF0\x9F\x98\x80") << Refusal::NotEncodable;
    }

    void refusedWrites()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(Refusal, reason);
        const QByteArray before("[A]\r\nk=1\r\n");
        writeBytes(path(), before);
        // The refused write comes second: the first is not made either.
        const QList<IniWrite> writes{{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")},
                                     {section, key, value}};
        // checkWrites() only judges, writeMany() would also write. Both must give the same verdict
        // with the same index, so that a caller can ask beforehand. Index 1 is the second entry of
        // the list.
        for (const WriteResult& r : {checkWrites(writes, path()), writeMany(writes, path())}) {
            QCOMPARE(r.status, WriteStatus::Refused);
            QCOMPARE(r.refusedIndex, 1);
            QCOMPARE(r.refusal, reason);
        }
        QVERIFY(!WriteToINI(section, key, value, path()));
        QCOMPARE(readBytes(path()), before);
        QVERIFY(leftovers().isEmpty());
    }

    // A UTF-8 file holds every character; only half of a surrogate pair is no text.
    void loneSurrogatesRefusedInUtf8_data()
    {
        QTest::addColumn<QString>("value");
        // In UTF-16 a high half, D800 to DBFF, must be followed directly by a low half, DC00 to
        // DFFF. The rows break that in three ways: a high half without its partner, a low half
        // without its partner, and both in the wrong order.
        QTest::newRow("high") << QString(QChar(0xD83D)) + u'x';
        QTest::newRow("low") << u'x' + QString(QChar(0xDE00));
        QTest::newRow("reversed pair") << QString(QChar(0xDE00)) + QChar(0xD83D);
    }

    void loneSurrogatesRefusedInUtf8()
    {
        QFETCH(QString, value);
        const QByteArray before = utf8(QStringLiteral("[A]\r\nk=旧值\r\n"));
        writeBytes(path(), before);
        QVERIFY(!WriteToINI(QStringLiteral("A"), QStringLiteral("k"), value, path()));
        // The same text is tried as a key: names go through the same check as values.
        QVERIFY(!WriteToINI(QStringLiteral("A"), value, QStringLiteral("1"), path()));
        QCOMPARE(readBytes(path()), before);
    }

    // A text GBK cannot hold is refused without spoiling later writes of Chinese text.
    void refusedTextLeavesLaterWritesWorking()
    {
        writeBytes(path(), "[A]\r\n");
        // The first write makes the GBK encoder fail. The second must still be encoded properly,
        // so no error state may be carried over from one write to the next.
        QVERIFY(!WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QString::fromUtf8("\xF0\x9F\x98\x80"), path()));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("盟军"), path()));
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=" + gbk(QStringLiteral("盟军")) + "\r\n"));
    }

    void failedWritesLeaveTheFile()
    {
        const QByteArray before("[A]\r\nk=1\r\n");
        const QString readOnly = path(QStringLiteral("readonly.ini"));
        writeBytes(readOnly, before);
        // On POSIX systems, putting a new file in the place of an old one needs rights on the
        // folder, not on the file. The read-only bits would not stop such a replacement by
        // themselves, so the save has to honour them on its own.
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QVERIFY(!WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), readOnly));
        QCOMPARE(readBytes(readOnly), before);
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), readOnly), QStringLiteral("1"));

        const QString inMissingFolder = dir_.filePath(QStringLiteral("no/such/folder/rules.ini"));
        QVERIFY(!WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), inMissingFolder));
        QVERIFY(!QFile::exists(inMissingFolder));
        // Not even the first of the missing folders may be made on the way to the failure.
        QVERIFY(!QDir(dir_.filePath(QStringLiteral("no"))).exists());

        // No temporary file is left behind.
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));
    }

    // Folders and files with Chinese names, as players name them: read,
    // saved, seen changed by another program, and read-only when marked so.
    void chineseFolderAndFileNames()
    {
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("红色警戒2")));
        const QString file = path(QStringLiteral("红色警戒2/规则.ini"));
        writeBytes(file, "[A]\r\nk=1\r\n");
        QVERIFY(platform::fileIdentity(file).exists);
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), file), QStringLiteral("1"));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("盟军"), file));
        QCOMPARE(readBytes(file), QByteArray("[A]\r\nk=" + gbk(QStringLiteral("盟军")) + "\r\n"));
        QVERIFY(leftovers().isEmpty());
        QVERIFY(QDir(dir_.filePath(QStringLiteral("红色警戒2")))
                    .entryList({QStringLiteral(".zerabel-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
        writeBytes(file, "[A]\r\nk=22\r\n");
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), file), QStringLiteral("22"));
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QCOMPARE(writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("3")}}, file).status,
                 WriteStatus::ReadOnly);
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readBytes(file), QByteArray("[A]\r\nk=22\r\n"));
    }

    void writeKeepsPermissionBits()
    {
#ifdef Q_OS_WIN
        // Windows files have attributes instead of permission bits.
        writeBytes(path(), "[A]\r\nk=1\r\n");
        const std::wstring file = QDir::toNativeSeparators(path()).toStdWString();
        // Hidden and archive are attributes that a newly made file in its place would not both
        // have by itself. The check below also includes the read-only flag, which must not have
        // appeared.
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
        QVERIFY(::SetFileAttributesW(file.c_str(), kept));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), path()));
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=2\r\n"));
        QCOMPARE(::GetFileAttributesW(file.c_str()) & (kept | FILE_ATTRIBUTE_READONLY), kept);
        return;
#endif
        writeBytes(path(), "[A]\r\nk=1\r\n");
        const auto bits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path(), bits));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), path()));
        // QFile::permissions() also reports what the current user may do, as ReadUser and
        // WriteUser. Those bits were not part of what was set, so they are masked out before the
        // comparison.
        QCOMPARE(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), bits);
    }

    void manyWritesEqualWritesOneByOne()
    {
        const QByteArray before("[A]\r\nk=1\r\n\r\n[B]\r\nx=1");
        // The list mixes a change, new keys, a new section used twice, a bad value at index 4, and
        // a last entry that addresses "new" again in another case. Section B has no final line
        // break, so the order in which the lines are added shows in the result.
        const QList<IniWrite> writes{
            {QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")},
            {QStringLiteral("A"), QStringLiteral("new"), QStringLiteral("3")},
            {QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("4")},
            {QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("5")},
            {QStringLiteral("A"), QStringLiteral("bad"), QStringLiteral("a\nb")},
            {QStringLiteral("C"), QStringLiteral("d"), QStringLiteral("6")},
            {QStringLiteral("a"), QStringLiteral("NEW"), QStringLiteral("7")},
        };
        const QString one = path(QStringLiteral("one.ini"));
        const QString many = path(QStringLiteral("many.ini"));
        writeBytes(one, before);
        writeBytes(many, before);

        // One refused write refuses them all.
        const WriteResult refused = writeMany(writes, many);
        QCOMPARE(refused.status, WriteStatus::Refused);
        QCOMPARE(refused.refusedIndex, 4);
        QCOMPARE(refused.refusal, Refusal::LineBreak);
        QVERIFY(!WriteManyToINI(writes, many));
        QCOMPARE(readBytes(many), before);

        QList<IniWrite> good = writes;
        good.removeAt(4);
        // Saves one entry after the other into the first file. The file made by a single call
        // below must match it byte for byte, also where a later entry builds on an earlier one, as
        // with c and d in the new section C.
        for (const IniWrite& w : good)
            QVERIFY(WriteToINI(w.section, w.key, w.value, one));
        const WriteResult written = writeMany(good, many);
        QVERIFY(written.ok());
        // Six entries changed something, though they address only five keys: "new" first becomes 3
        // and then 7, and both count.
        QCOMPARE(written.changedKeys, 6);
        QCOMPARE(readBytes(many), readBytes(one));
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("new"), many), QStringLiteral("7"));
        // Nothing to change: nothing written, nothing counted.
        QCOMPARE(writeMany(good.mid(5), many).changedKeys, 0);
    }

    // Every read sees the file as it is on disk, also right after another
    // program changed it without changing its size.
    void readsSeeChangesOnDisk()
    {
        writeBytes(path(), "[A]\r\nk=1\r\n");
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("1"));
        // The size stays the same and only one digit differs, written directly after the read.
        // Size alone cannot tell this change, and a coarse modification time might not either.
        writeBytes(path(), "[A]\r\nk=2\r\n");
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("2"));
        writeBytes(path(), "[A]\r\nk=345\r\n");
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("345"));

        // A write of ours, then another program's same-size change.
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("678"), path()));
        writeBytes(path(), "[A]\r\nk=999\r\n");
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("999"));

        // An older modification time than the cached copy: the identity differs.
        QTest::qWait(50);
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("999"));
        // The cached copy must not outlive its file: once the file is gone, the answer is empty.
        QFile::remove(path());
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QString());
    }

    // Inside one user command each file is checked against the disk once;
    // the next command sees what another program did meanwhile.
    void freshnessIsCheckedOncePerCommand()
    {
        const QString A = QStringLiteral("A");
        const QString k = QStringLiteral("k");
        writeBytes(path(), "[A]\r\nk=1\r\n");
        {
            const FreshnessScope command;
            QCOMPARE(GetFromINI(A, k, path()), QStringLiteral("1"));
            writeBytes(path(), "[A]\r\nk=22\r\n");
            // Still 1 although the disk says 22: the first read of this command has checked the
            // file, and the later ones trust that check. All reads of one command thus see one
            // state of the file.
            QCOMPARE(GetFromINI(A, k, path()), QStringLiteral("1"));
            // A save always starts from the file on disk, and what it wrote is read at once.
            QVERIFY(WriteToINI(A, QStringLiteral("j"), QStringLiteral("3"), path()));
            QCOMPARE(GetFromINI(A, k, path()), QStringLiteral("22"));
            QCOMPARE(GetFromINI(A, QStringLiteral("j"), path()), QStringLiteral("3"));
        }
        writeBytes(path(), "[A]\r\nk=4\r\n");
        {
            const FreshnessScope command;
            // A scope inside a scope, as when one command calls another. The read must work and
            // see the new file, because the scope above has ended.
            const FreshnessScope nested;
            QCOMPARE(GetFromINI(A, k, path()), QStringLiteral("4"));
        }
        QFile::remove(path());
        const FreshnessScope command;
        QCOMPARE(GetFromINI(A, k, path()), QString());
    }

    // A change by another program that keeps the file's size, and even its
    // time (it came within the clock tick of the read), is seen by the next command.
    void sameSizeChangeBetweenCommandsIsSeen()
    {
        writeBytes(path(), "[A]\r\nk=1\r\n");
#ifdef Q_OS_WIN
        // Its time is put a little ahead, so that the read comes within its
        // tick however slowly the tests run side by side under Wine.
        const std::wstring file = QDir::toNativeSeparators(path()).toStdWString();
        FILETIME first{};
        ::GetSystemTimeAsFileTime(&first);
        ULARGE_INTEGER ahead;
        ahead.LowPart = first.dwLowDateTime;
        ahead.HighPart = first.dwHighDateTime;
        ahead.QuadPart += 10'000'000; // one second in 100 ns steps
        first.dwLowDateTime = ahead.LowPart;
        first.dwHighDateTime = ahead.HighPart;
        const auto setTime = [&] {
            const HANDLE h = ::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
            const bool set = h != INVALID_HANDLE_VALUE && ::SetFileTime(h, nullptr, nullptr, &first);
            if (h != INVALID_HANDLE_VALUE)
                ::CloseHandle(h);
            return set;
        };
        QVERIFY(setTime());
#else
        const QByteArray file = QFile::encodeName(path());
        struct stat first { };
        QVERIFY(::stat(file.constData(), &first) == 0);
#endif
        {
            const FreshnessScope command;
            QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("1"));
        }
        writeBytes(path(), "[A]\r\nk=2\r\n");
        // Back to the very time of the first version, as a change within the same clock tick has.
#ifdef Q_OS_WIN
        QVERIFY(setTime());
#else
        const struct timespec times[2] = {{0, UTIME_OMIT}, first.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, file.constData(), times, 0) == 0);
#endif
        const FreshnessScope command;
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("2"));
    }

    // The copy a save leaves is the file itself: while the file's time is
    // too recent to tell a change by, each command compares the bytes once.
    void ownSaveIsComparedOncePerCommand()
    {
        writeBytes(path(), "[A]\r\nk=1\r\n");
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), path()));
        // The counter runs for the whole process, so only the difference counts. 15 reads in 3
        // commands may cost at most 3 whole reads, one per command; fewer are allowed, as the time
        // may have become old enough meanwhile.
        const qint64 reads = wholeFileReads();
        for (int i = 0; i < 3; ++i) {
            const FreshnessScope command;
            for (int j = 0; j < 5; ++j)
                QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("2"));
        }
        QVERIFY(wholeFileReads() - reads <= 3);
    }

    // Where the file system keeps precise times (NTFS), a file's identity
    // tells a change by itself once its time lies a clock tick back: a
    // command or a save then reads no bytes to compare, and after a save of
    // ours one command compares them. Simulated coarse times compare again
    // at each command while the time is within their step.
    void preciseTimesSpareTheComparison()
    {
        const QString A = QStringLiteral("A");
        const QString k = QStringLiteral("k");
        // Runs one step as a command of its own and returns how often whole files were read for
        // it. A failed QCOMPARE or QVERIFY inside the lambda returns only from that lambda, so the
        // count is still delivered and the test goes on, marked as failed.
        const auto readsOf = [](const std::function<void()>& command) {
            const qint64 reads = wholeFileReads();
            const FreshnessScope scope;
            command();
            return wholeFileReads() - reads;
        };
        const auto read = [&](const QString& expected) {
            return readsOf([&] { QCOMPARE(GetFromINI(A, k, path()), expected); });
        };
#ifdef Q_OS_WIN
        // The test folder lies on the local disk, which Windows (and Wine)
        // formats as NTFS.
        QVERIFY(platform::timesArePrecise(dir_.path()));
        const auto save = [&](const QString& value) {
            return readsOf([&] { QVERIFY(WriteToINI(A, k, value, path())); });
        };
        writeWithOldTime(path(), "[A]\r\nk=1\r\n");
        // The first read has to load the file, which counts 1. Its time lies about an hour back,
        // so its identity is enough for the second command, which reads nothing.
        QCOMPARE(read(QStringLiteral("1")), qint64(1));
        QCOMPARE(read(QStringLiteral("1")), qint64(0));
        QCOMPARE(save(QStringLiteral("2")), qint64(0));
        // Lets the time of our own save fall behind the clock tick. The next command still
        // compares the bytes once, and the one after it needs no comparison any more.
        QTest::qWait(50);
        QCOMPARE(read(QStringLiteral("2")), qint64(1));
        QCOMPARE(read(QStringLiteral("2")), qint64(0));
        QCOMPARE(save(QStringLiteral("3")), qint64(0));
#else
        QVERIFY(!platform::timesArePrecise(dir_.path()));
#endif
        writeBytes(path(), "[A]\r\nk=3\r\n");
        // The step is in nanoseconds, so this simulates times kept to the second. The file was
        // written just now and stays within its step throughout, so each later command keeps
        // costing one comparison even after the 50 ms of waiting.
        setFileTimeStepForTests(1'000'000'000);
        QCOMPARE(read(QStringLiteral("3")), qint64(2));
        QTest::qWait(50);
        QCOMPARE(read(QStringLiteral("3")), qint64(1));
        QCOMPARE(read(QStringLiteral("3")), qint64(1));
    }

    // On a file system that keeps times to the second or to two seconds, a
    // change by another program that keeps the size (and, within the same
    // step, the time) is seen by the next command and never overwritten by
    // the next save; our own save leaves the real time of its write.
    void sameSizeChangeOnCoarseTimesIsSeen_data()
    {
        QTest::addColumn<qint64>("step");
        QTest::newRow("one-second times") << qint64(1'000'000'000);
        QTest::newRow("two-second times") << qint64(2'000'000'000);
    }

    void sameSizeChangeOnCoarseTimesIsSeen()
    {
        QFETCH(qint64, step);
        setFileTimeStepForTests(step);
        const QString A = QStringLiteral("A");
        const QString k = QStringLiteral("k");
        writeBytes(path(), "[A]\r\nk=1\r\n");
        // The millisecond taken off is slack, so that a file time rounded differently from this
        // clock does not fail the check below.
        const QDateTime beforeSave = QDateTime::currentDateTime().addMSecs(-1);
        QVERIFY(WriteToINI(A, k, QStringLiteral("2"), path()));
        const QDateTime saved = QFileInfo(path()).lastModified();
        // A save that left a time rounded down to the simulated step would as a rule lie before
        // beforeSave. The step may only affect how times are judged, not what is stored in the
        // file.
        QVERIFY2(saved >= beforeSave, qPrintable(saved.toString(Qt::ISODateWithMs)));
        // Another program's change, its time within the step of our save's.
        const auto theirs = [&](const QByteArray& bytes) {
            writeBytes(path(), bytes);
            QFile file(path());
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(saved, QFileDevice::FileModificationTime));
        };
        theirs("[A]\r\nk=3\r\n");
        {
            const FreshnessScope command;
            QCOMPARE(GetFromINI(A, k, path()), QStringLiteral("3"));
        }
        theirs("[A]\r\nk=4\r\n");
        // No read comes between their change and this save. Had the save trusted its copy, it
        // would have written k=3 back; the expected bytes have their k=4 next to our j=5.
        QVERIFY(WriteToINI(A, QStringLiteral("j"), QStringLiteral("5"), path()));
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=4\r\nj=5\r\n"));
    }

    void cacheOffGivesTheSameAnswers()
    {
        writeBytes(path(), "[A]\r\nk=1\r\n");
        // With the cache off, blanks around names, letter case and the read after a write must
        // behave just as with it. cleanup() turns it on again.
        setProfileCacheEnabled(false);
        QCOMPARE(GetFromINI(QStringLiteral("a"), QStringLiteral(" K "), path()), QStringLiteral("1"));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2"), path()));
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("j"), path()), QStringLiteral("2"));
    }

    // Each write that cannot be made says why, and leaves the file and the folder as they were.
    void writeFailures_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<WriteStatus>("expected");
        QTest::newRow("read-only file") << int(ReadOnlyFile) << WriteStatus::ReadOnly;
        // The file is simply not made for this row. What turns its absence into a failure is
        // IfMissing::Fail, set in the test.
        QTest::newRow("file removed") << int(RemovedFile) << WriteStatus::FileMissing;
        QTest::newRow("folder missing") << int(MissingFolder) << WriteStatus::FolderMissing;
        QTest::newRow("folder takes no new file") << int(ClosedFolder) << WriteStatus::FolderNotWritable;
        QTest::newRow("link to nothing") << int(DanglingLinkFile) << WriteStatus::DanglingLink;
        QTest::newRow("a folder of that name") << int(FolderInstead) << WriteStatus::NotRegularFile;
    }

    void writeFailures()
    {
        QFETCH(int, setup);
        QFETCH(WriteStatus, expected);
#ifdef Q_OS_WIN
        if (setup == ClosedFolder || setup == DanglingLinkFile)
            QSKIP("folder permission bits and symbolic links are POSIX matters");
#endif
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("rules.ini"));
        const QByteArray before("[A]\r\nk=1\r\n");
        QString target = file;
        IfMissing ifMissing = IfMissing::Create;
        switch (Setup(setup)) {
        case ReadOnlyFile:
            writeBytes(file, before);
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
            break;
        case RemovedFile: ifMissing = IfMissing::Fail; break;
        case MissingFolder: target = folder.filePath(QStringLiteral("gone/rules.ini")); break;
        case ClosedFolder:
            writeBytes(file, before);
            QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            break;
        case DanglingLinkFile: QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere.ini")), file)); break;
        case FolderInstead: QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("rules.ini"))); break;
        }
        const QStringList filesBefore = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        const WriteResult r =
            writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")}}, target, ifMissing);
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(r.status, expected);
        if (expected == WriteStatus::SystemError)
            QVERIFY(!r.systemMessage.isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), filesBefore);
        if (setup == ReadOnlyFile || setup == ClosedFolder)
            QCOMPARE(readBytes(file), before);
        if (setup == DanglingLinkFile)
            QVERIFY(QFileInfo(file).isSymLink());
    }

    // A write through a link to a file changes the file and keeps the link.
    void writeThroughALinkKeepsIt()
    {
#ifdef Q_OS_WIN
        QSKIP("symbolic links are a POSIX matter here");
#endif
        const QString real = path(QStringLiteral("real.ini"));
        const QString link = path(QStringLiteral("link.ini"));
        writeBytes(real, "[A]\r\nk=1\r\n");
        QVERIFY(QFile::link(real, link));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), link));
        // Putting a new file at the path of the link itself would turn the link into a plain file
        // and leave real.ini with the old value. The three checks rule that out together.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(real), QByteArray("[A]\r\nk=2\r\n"));
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), link), QStringLiteral("2"));
    }

    // Another program changes the file after the save read it and before the
    // replacement: its change stays, the save writes nothing and says so, and
    // the next read shows that program's file.
    void changedByAnotherProgramBeforeTheReplacement_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("theirs"); // empty: they remove the file
        QTest::addColumn<bool>("atomically");
        QTest::newRow("rewritten in place, same size")
            << QByteArray("[A]\r\nk=1\r\n") << QByteArray("[A]\r\nk=9\r\n") << false;
        QTest::newRow("rewritten in place, cut short")
            << QByteArray("[A]\r\nk=1\r\nj=2\r\n") << QByteArray("[A]\r\nk=") << false;
        QTest::newRow("replaced by a new file") << QByteArray("[A]\r\nk=1\r\n") << QByteArray("[A]\r\nk=9\r\n") << true;
        QTest::newRow("removed") << QByteArray("[A]\r\nk=1\r\n") << QByteArray() << false;
        QTest::newRow("made while a new file was written") << QByteArray() << QByteArray("[A]\r\nk=9\r\n") << true;
    }

    void changedByAnotherProgramBeforeTheReplacement()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, theirs);
        QFETCH(bool, atomically);
        QFile::remove(path());
        if (!before.isEmpty()) {
            writeBytes(path(), before);
            // Loads the file into the cache first, so that a stale copy would be at hand if the
            // save or the later read were to trust it.
            QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("1"));
        }
        int calls = 0;
        // The hook runs inside writeMany() and plays the other program at the last moment before
        // the replacement. It is passed the path of the file and ignores the other points.
        setProfileHook([&](ProfilePoint point, const QString& file) {
            if (point != ProfilePoint::BeforeReplace)
                return;
            ++calls;
            if (theirs.isEmpty()) {
                QFile::remove(file);
            } else if (atomically) {
                // Their file is made complete under another name and gets an old time, so a check
                // that only looks for newer files would miss it. The old file is removed first
                // because QFile::rename() does not overwrite an existing one.
                writeWithOldTime(file + QStringLiteral(".theirs"), theirs);
                QFile::remove(file);
                QFile::rename(file + QStringLiteral(".theirs"), file);
            } else {
                writeBytes(file, theirs);
            }
        });
        const WriteResult r = writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")}}, path());
        setProfileHook({});
        // Exactly one attempt: the save notices the change and gives up, and does not try again
        // over the other program's file.
        QCOMPARE(calls, 1);
        QCOMPARE(r.status, WriteStatus::ChangedOnDisk);
        QCOMPARE(QFile::exists(path()), !theirs.isEmpty());
        if (!theirs.isEmpty())
            QCOMPARE(readBytes(path()), theirs);
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));
        // "[A]\r\nk=" is 7 bytes long, so mid(7) is the value with its line break: "9\r\n" becomes
        // "9", and the version cut short gives an empty text.
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()),
                 theirs.isEmpty() ? QString() : fromGbk(theirs.mid(7)).trimmed());
        // Saved again, the save starts from their file.
        if (!theirs.isEmpty()) {
            QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("3"), path()));
            // For the version cut short the result is "[A]\r\nk=\r\nj=3\r\n": the open line is
            // closed first, then the new one follows.
            QCOMPARE(readBytes(path()), theirs.endsWith('\n') ? theirs + "j=3\r\n" : theirs + "\r\nj=3\r\n");
        }
    }

    // A save starts from bytes read whole while nothing changed them: a file
    // that changes while it is read is read again, and one that keeps
    // changing is not saved.
    void saveStartsFromAStableRead_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<WriteStatus>("expected");
        QTest::newRow("changed once during the read") << 1 << WriteStatus::Ok;
        // The number only has to be larger than the count of reads the save is willing to make, so
        // that the changes do not run out before it gives up.
        QTest::newRow("changed during every read") << 100000 << WriteStatus::BeingWritten;
    }

    void saveStartsFromAStableRead()
    {
        QFETCH(int, changes);
        QFETCH(WriteStatus, expected);
        writeWithOldTime(path(), "[A]\r\nk=1\r\n");
        QByteArray theirs("[A]\r\nk=1\r\n");
        int left = changes;
        setProfileHook([&](ProfilePoint point, const QString& file) {
            if (point != ProfilePoint::AfterWholeRead || left == 0)
                return;
            --left;
            theirs += "; more\r\n";
            writeWithOldTime(file, theirs);
        });
        const WriteResult r = writeMany({{QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2")}}, path());
        setProfileHook({});
        QCOMPARE(r.status, expected);
        // Never a save from a copy that the file no longer is.
        QCOMPARE(readBytes(path()),
                 expected == WriteStatus::Ok ? QByteArray(theirs).replace("k=1\r\n", "k=1\r\nj=2\r\n") : theirs);
        QVERIFY(leftovers().isEmpty());
    }

    // Another program truncates the file and writes it in pieces, holding
    // still a few milliseconds between them. A save (and its backup) starts
    // only from the whole file, once it has held still for a second; one
    // that never ends is refused after a few seconds, and keeps its bytes.
    void saveWaitsForAWriterInPieces_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<WriteStatus>("expected");
        QTest::newRow("five pieces") << 5 << WriteStatus::Ok;
        QTest::newRow("never done") << 100000 << WriteStatus::BeingWritten;
    }

    void saveWaitsForAWriterInPieces()
    {
        QFETCH(int, pieces);
        QFETCH(WriteStatus, expected);
        QByteArray whole("[A]\r\nk=1\r\n");
        // Makes 200 sections, so that a piece is large and a cut falls somewhere in the middle of
        // the file. Both places of %1 get the same number.
        for (int i = 0; i < 200; ++i)
            whole += QStringLiteral("[S%1]\r\nv=%1 ; a comment\r\n").arg(i).toLatin1();
        writeBytes(path(), whole);
        // Reads the last section so that the complete old file is known before the other program
        // begins to cut it.
        QCOMPARE(GetFromINI(QStringLiteral("S199"), QStringLiteral("v"), path()), QStringLiteral("199 ; a comment"));
        // Their new version, the first piece written at once.
        const QByteArray theirs = whole + "[B]\r\nb=2\r\n";
        // The added 1 makes up for the rounding down of the division: five pieces always reach the
        // end. With 23 bytes, for example, a piece would be 5, and five pieces cover 25.
        const qsizetype piece = theirs.size() / 5 + 1;
        qsizetype written = piece;
        writeBytes(path(), theirs.first(written));
        // The first piece is already written, so five pieces leave four for the hook.
        int left = pieces - 1;
        setProfileHook([&](ProfilePoint point, const QString& file) {
            if (point != ProfilePoint::WhileSettling || left == 0)
                return;
            --left;
            QFile f(file);
            QVERIFY(f.open(QIODevice::Append));
            // Once their version is complete, a writer with pieces left goes on with comment
            // lines. The file therefore does not come to rest in the row "never done", even after
            // all of theirs is in it.
            const QByteArray next = written < theirs.size() ? theirs.mid(written, piece) : QByteArray("; more\r\n");
            written += next.size();
            f.write(next);
        });
        Backups backups;
        // The backup comes first, as before a real save, and so it is the one that waits out the
        // writer. It must hold their complete version, not the piece that was there when it was
        // called.
        const BackupResult backup = backups.beforeSave(path());
        const WriteResult r = writeMany({{QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2")}}, path());
        setProfileHook({});
        QCOMPARE(backup.status, expected);
        QCOMPARE(r.status, expected);
        if (expected == WriteStatus::Ok) {
            QCOMPARE(readBytes(backup.made), theirs);
            QCOMPARE(readBytes(path()), QByteArray(theirs).replace("k=1\r\n", "k=1\r\nj=2\r\n"));
            // The backup lies on disk until it is removed; taking it away keeps the folder clean
            // for the tests that follow.
            QFile::remove(backup.made);
        } else {
            QCOMPARE(backup.status, WriteStatus::BeingWritten);
            // startsWith() because the writer has gone on behind its own version by an unknown
            // number of lines. What matters is that all its bytes are there and ours are not.
            QVERIFY(readBytes(path()).startsWith(theirs));
            QVERIFY(!readBytes(path()).contains("j=2"));
        }
        QVERIFY(leftovers().isEmpty());
    }

    // A file that lost more than half of its bytes, or some sections, since
    // it was last seen whole must hold still longer before a save uses it.
    void aFileCutShortMustHoldStillLonger_data()
    {
        QTest::addColumn<QByteArray>("theirs");
        QTest::addColumn<bool>("cutShort");
        const QByteArray whole("[A]\r\nk=1\r\n[B]\r\nb=1234567890\r\n[C]\r\nc=1234567890\r\n");
        QTest::newRow("grown") << QByteArray(whole + "[D]\r\nd=1\r\n") << false;
        // The file shrinks from 48 to 39 bytes but keeps its three sections. A loss of less than
        // half of the bytes does not count as cut short.
        QTest::newRow("a value changed") << QByteArray(whole).replace("b=1234567890", "b=1") << false;
        // 48 / 2 - 1 leaves 23 bytes, just under half. The cut falls inside the value of b, and
        // the section C is gone too.
        QTest::newRow("half gone") << whole.first(whole.size() / 2 - 1) << true;
        // The size stays at 48 bytes, but "[C]" has become a comment. The missing section alone
        // must bring on the longer wait.
        QTest::newRow("a section gone") << QByteArray(whole).replace("[C]", ";C;") << true;
    }

    void aFileCutShortMustHoldStillLonger()
    {
        QFETCH(QByteArray, theirs);
        QFETCH(bool, cutShort);
        const QByteArray whole("[A]\r\nk=1\r\n[B]\r\nb=1234567890\r\n[C]\r\nc=1234567890\r\n");
        writeBytes(path(), whole);
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("1"));
        writeBytes(path(), theirs);
        const QList<IniWrite> writes{{QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2")}};
        const QByteArray saved = QByteArray(theirs).replace("k=1\r\n", "k=1\r\nj=2\r\n");
        const std::int64_t before = virtualWaitedForTests();
        const WriteResult first = writeMany(writes, path());
        const std::int64_t waited = virtualWaitedForTests() - before;
        QVERIFY2(waited >= 900'000'000 && (waited >= 2'900'000'000) == cutShort, qPrintable(QString::number(waited)));
        if (!cutShort) {
            QCOMPARE(first.status, WriteStatus::Ok);
            QCOMPARE(readBytes(path()), saved);
            return;
        }
        // A writer that paused half way (or stopped there): never saved
        // into without the user's yes, and told what was lost.
        QCOMPARE(first.status, WriteStatus::LostContent);
        QCOMPARE(first.lost.bytesBefore, whole.size());
        QCOMPARE(first.lost.bytesNow, theirs.size());
        QCOMPARE(first.lost.sectionsBefore, 3);
        QCOMPARE(first.lost.sectionsNow, IniDocument(theirs).sectionCount());
        QCOMPARE(readBytes(path()), theirs);
        // However long it holds still, and read meanwhile, it does not
        // become the whole file.
        writeWithOldTime(path(), theirs);
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("1"));
        QCOMPARE(writeMany(writes, path()).status, WriteStatus::LostContent);
        QCOMPARE(readBytes(path()), theirs);
        // The user said yes: saved, and from then on that file is the whole one.
        WriteOptions yes;
        yes.allowLostContent = true;
        QVERIFY(writeMany(writes, path(), yes).ok());
        QCOMPARE(readBytes(path()), saved);
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("i"), QStringLiteral("3"), path()));
    }

    // Another program renames its own file over the rules file at the moment
    // of the replacement: its file stays, and the save says it wrote nothing.
    // At the hook itself (the last moment before the replacement), and from
    // another thread a little later, aimed at the replacement's own steps.
    // (On Windows only the first: ReplaceFileW itself renames twice, the old
    // file aside and the new one in, and a rename landing between its two is
    // lost; under Wine they are two plain renames.)
    void aFileRenamedOverTheSaveStays()
    {
        const QByteArray theirs("[A]\r\nk=9\r\nmark=theirs\r\n");
        const QString aside = path(QStringLiteral("theirs.ini"));
#ifdef Q_OS_WIN
        const std::initializer_list<bool> ways{false};
#else
        const std::initializer_list<bool> ways{false, true};
#endif
        for (int round = 0; round < 40; ++round) {
            for (const bool racing : ways) {
                writeWithOldTime(path(), "[A]\r\nk=1\r\n");
                QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("1"));
                writeWithOldTime(aside, theirs);
                std::thread other;
                setProfileHook([&](ProfilePoint point, const QString& file) {
                    if (point != ProfilePoint::BeforeReplace)
                        return;
                    if (!racing) {
                        QVERIFY(renameOver(aside, file));
                        return;
                    }
                    // Started at once, it renames after a spin of its own
                    // (0 to 80 microseconds, a step more each round).
                    const auto at = std::chrono::steady_clock::now() + std::chrono::nanoseconds(round * 2000);
                    other = std::thread([&aside, file, at] {
                        while (std::chrono::steady_clock::now() < at) { }
                        renameOver(aside, file);
                    });
                });
                Backups backups;
                const WriteResult r = writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")}},
                                                path(), WriteOptions{IfMissing::Fail, &backups});
                if (other.joinable())
                    other.join();
                setProfileHook({});
                QVERIFY2(readBytes(path()) == theirs,
                         qPrintable(QStringLiteral("round %1%2: %3")
                                        .arg(round)
                                        .arg(racing ? QStringLiteral(", racing") : QString())
                                        .arg(QString::fromLatin1(readBytes(path())))));
                if (!racing)
                    QCOMPARE(r.status, WriteStatus::ChangedOnDisk);
                else
                    // Racing, the rename may also land while the save still waits for
                    // the file to hold still: then it is still being written.
                    QVERIFY2(r.status == WriteStatus::ChangedOnDisk || r.status == WriteStatus::BeingWritten || r.ok(),
                             qPrintable(QStringLiteral("round %1: status %2").arg(round).arg(int(r.status))));
                // No backup of a save that wrote nothing, no temporary file.
                QCOMPARE(r.ok(), !r.backupMade.isEmpty());
                if (r.ok())
                    QFile::remove(r.backupMade);
                QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));
                QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("*.bak")}, QDir::Files), QStringList());
            }
        }
    }

    // The first save of the run keeps the file as it was as its backup,
    // without a copy: the old file itself, linked under the backup's name,
    // with its owner and bits. Later saves make none; where links cannot be
    // made the backup is a copy; a save that fails keeps none.
    void theSaveMakesTheBackup()
    {
        const QByteArray old("[A]\r\nk=1\r\n");
        writeBytes(path(), old);
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(path(), ownerOnly));
        const platform::FileIdentity before = platform::fileIdentity(path());
        Backups backups;
        const WriteOptions options{IfMissing::Fail, &backups};
        const WriteResult first =
            writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")}}, path(), options);
        QVERIFY(first.ok());
        QVERIFY(!first.backupMade.isEmpty());
        QCOMPARE(QFileInfo(first.backupMade).absolutePath(), QFileInfo(path()).absolutePath());
        QCOMPARE(readBytes(first.backupMade), old);
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=2\r\n"));
#ifndef Q_OS_WIN
        // The very file, not a copy.
        const platform::FileIdentity backup = platform::fileIdentity(first.backupMade);
        QCOMPARE(backup.fileId, before.fileId);
        QCOMPARE(backup.mtimeNs, before.mtimeNs);
        QCOMPARE(QFile::permissions(first.backupMade) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
#else
        QCOMPARE(platform::fileIdentity(first.backupMade).fileId, before.fileId);
#endif
        const WriteResult second =
            writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("3")}}, path(), options);
        QVERIFY(second.ok());
        QCOMPARE(second.backupMade, QString());

        // Every New makes one; here as a copy, as where links cannot be made.
        Backups copies;
        copies.setFileMaker(platform::createNewFile);
        const WholeReplacement replaced = replaceWhole(path(), "[B]\r\n", copies);
        QVERIFY(replaced.ok());
        QVERIFY(!replaced.backupMade.isEmpty());
        QCOMPARE(readBytes(replaced.backupMade), QByteArray("[A]\r\nk=3\r\n"));
        QVERIFY(platform::fileIdentity(replaced.backupMade).fileId != platform::fileIdentity(path()).fileId);
        QCOMPARE(readBytes(path()), QByteArray("[B]\r\n"));

        // A save refused at the replacement keeps no backup, and the next one makes it.
        Backups again;
        setProfileHook([&](ProfilePoint point, const QString& file) {
            if (point == ProfilePoint::BeforeReplace)
                writeWithOldTime(file, "[B]\r\nb=theirs\r\n");
        });
        const QStringList backupsBefore = QDir(dir_.path()).entryList({QStringLiteral("*.bak")}, QDir::Files);
        const WriteResult refused = writeMany({{QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("1")}}, path(),
                                              WriteOptions{IfMissing::Fail, &again});
        setProfileHook({});
        QCOMPARE(refused.status, WriteStatus::ChangedOnDisk);
        QCOMPARE(refused.backupMade, QString());
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("*.bak")}, QDir::Files), backupsBefore);
        const WriteResult retried = writeMany({{QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("1")}}, path(),
                                              WriteOptions{IfMissing::Fail, &again});
        QVERIFY(retried.ok());
        QCOMPARE(readBytes(retried.backupMade), QByteArray("[B]\r\nb=theirs\r\n"));
        for (const QString& name : QDir(dir_.path()).entryList({QStringLiteral("*.bak")}, QDir::Files))
            QFile::remove(path(name));
        QFile::setPermissions(path(), ownerOnly | QFileDevice::ReadGroup);
    }

    // A save that waits for another program to finish writing tells the
    // program's notifier when the wait starts and when it ends; one that
    // does not wait tells nothing.
    void aWaitForAWriterIsTold()
    {
        writeWithOldTime(path(), "[A]\r\nk=1\r\n");
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("1"));
        QStringList told;
        setSettleWaitNotifier([&](bool waiting, const QString& file) {
            told << (waiting ? QStringLiteral("start ") : QStringLiteral("end ")) + QFileInfo(file).fileName();
        });
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), path()));
        QCOMPARE(told, QStringList());
        writeBytes(path(), "[A]\r\nk=3\r\n"); // another program, just now
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("4"), path()));
        setSettleWaitNotifier({});
        QCOMPARE(told, (QStringList{QStringLiteral("start rules.ini"), QStringLiteral("end rules.ini")}));
    }

    // A save keeps the file's ACLs and extended attributes: a user given
    // write access by an ACL keeps it, the owning group gains nothing.
    void aclsAndExtendedAttributesAreKept()
    {
#ifdef Q_OS_WIN
        QSKIP("ReplaceFileW keeps the file's security and streams on Windows");
#else
        writeBytes(path(), "[A]\r\nk=1\r\n");
        QVERIFY(QFile::setPermissions(path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther));
        const QByteArray file = QFile::encodeName(path());
        if (::setxattr(file.constData(), "user.x", "1", 1, 0) != 0)
            QSKIP(qPrintable(QStringLiteral("this file system takes no user attributes: ") +
                             QString::fromLocal8Bit(std::strerror(errno))));
        const auto run = [](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.start(program, arguments);
            if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                return std::optional<QByteArray>();
            return std::optional<QByteArray>(process.readAllStandardOutput());
        };
        if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty())
            QSKIP("setfacl is not installed (Debian's package acl; scripts/deps installs it)");
        if (!run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:65534:rw"), path()}))
            QSKIP("this file system takes no ACLs");
        const std::optional<QByteArray> acl =
            run(QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-n"), path()});
        QVERIFY(acl && acl->contains("user:65534:rw-"));
        struct stat before { };
        QVERIFY(::stat(file.constData(), &before) == 0);

        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), path()));
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=2\r\n"));
        QCOMPARE(run(QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-n"), path()}), acl);
        struct stat after { };
        QVERIFY(::stat(file.constData(), &after) == 0);
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        char value[8] = {};
        QCOMPARE(::getxattr(file.constData(), "user.x", value, sizeof value), ssize_t(1));
        QCOMPARE(value[0], '1');

        // Attributes the file has not are not added: a folder's default ACL
        // stays off a file that had none of its own.
        const QString plain = path(QStringLiteral("plain.ini"));
        writeBytes(plain, "[A]\r\nk=1\r\n");
        QVERIFY(run(QStringLiteral("setfacl"),
                    {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:65534:rwx"), dir_.path()}));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), plain));
        const std::optional<QByteArray> plainAcl =
            run(QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-n"), plain});
        run(QStringLiteral("setfacl"), {QStringLiteral("-k"), dir_.path()});
        QVERIFY(plainAcl);
        QVERIFY2(!plainAcl->contains("65534"), plainAcl->constData());
        QFile::remove(plain);
        run(QStringLiteral("setfacl"), {QStringLiteral("-b"), path()});
#endif
    }

    // The copy kept after a save is the file the save wrote, known from the
    // temporary file itself: a file another program puts in its place right
    // after the replacement is read, and a save does not overwrite it.
    void copyAfterASaveIsTheFileItWrote()
    {
        writeBytes(path(), "[A]\r\nk=1\r\n");
        // The other program strikes directly after our replacement, with a file of the same size
        // and an old time. If the save took the identity of its copy from the path only now, it
        // would record their file as its own and go on answering 2.
        setProfileHook([&](ProfilePoint point, const QString& file) {
            if (point != ProfilePoint::AfterReplace)
                return;
            writeWithOldTime(file + QStringLiteral(".theirs"), "[A]\r\nk=9\r\n");
            QFile::remove(file);
            QFile::rename(file + QStringLiteral(".theirs"), file);
        });
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), path()));
        setProfileHook({});
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("9"));
        // This save must start from their k=9, so the result holds their value and our new key.
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("3"), path()));
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=9\r\nj=3\r\n"));
    }

    // Temporary files left by saves that never finished go when a file of
    // that folder is opened: names of this program's own pattern and check,
    // old enough, of this user, and held by no running save. A user's file
    // that only looks like one stays.
    // The check that a copy is still the file reads it in pieces; the pieces
    // must add up to exactly the bytes expected, across piece boundaries too.
    void fileHoldsBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("holds");
        QByteArray big(200 * 1024, 'x');
        // Sets a letter at every 97th byte, changing along the file. The pieces then differ from
        // each other, so mixing them up or reading one twice would show.
        for (qsizetype i = 0; i < big.size(); i += 97)
            big[i] = char('a' + i % 26);
        QByteArray lateChange = big;
        // The change lies 150 KiB into 200, far behind the first piece. A comparison that stopped
        // early would not reach it.
        lateChange[150 * 1024] = '!';
        QTest::newRow("same") << QByteArray("[A]\r\nk=1\r\n") << QByteArray("[A]\r\nk=1\r\n") << true;
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("last byte differs") << QByteArray("[A]\r\nk=1\r\n") << QByteArray("[A]\r\nk=1\r\r") << false;
        // The file begins with all the bytes expected and has one more, so comparing only the
        // expected length would accept it. The next row is the reverse case.
        QTest::newRow("file longer") << QByteArray("[A]\r\nk=12") << QByteArray("[A]\r\nk=1") << false;
        QTest::newRow("file shorter") << QByteArray("[A]\r\nk=1") << QByteArray("[A]\r\nk=12") << false;
        QTest::newRow("empty file") << QByteArray() << QByteArray("k") << false;
        QTest::newRow("several pieces, same") << big << big << true;
        QTest::newRow("several pieces, change in the third") << lateChange << big << false;
        QTest::newRow("several pieces, one byte more") << big + 'x' << big << false;
    }

    void fileHoldsBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, expected);
        QFETCH(bool, holds);
        writeBytes(path(), file);
        QCOMPARE(platform::fileHoldsBytes(path(), expected), holds);
        // Also holds for the row in which nothing is expected: a missing file is not the same as
        // an empty one.
        QVERIFY(!platform::fileHoldsBytes(path(QStringLiteral("missing.ini")), expected));
        QVERIFY(!platform::fileHoldsBytes(dir_.path(), expected)); // a folder holds no bytes
    }

    // Puts together a folder of files that should go and files that must stay, sweeps it once, and
    // compares the listing. Each file that stays differs from a true leftover in one respect: its
    // age, its name, its owner, or a save that is still running.
    void leftoverTemporaryFilesAreRemoved()
    {
        QTemporaryDir folder;
        const QString rules = folder.filePath(QStringLiteral("rules.ini"));
        writeBytes(rules, "[A]\r\nk=1\r\n");
        // A minute beyond the limit, so that the files count as old even if the test takes its
        // time.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-(LeftoverAgeSeconds + 60));
        auto make = [&](const QString& name, bool aged) {
            const QString file = folder.filePath(name);
            // Writes content only if there is no such file yet. That lets the file of the running
            // save below be aged without touching its bytes, which are still to be committed.
            if (!QFile::exists(file))
                writeBytes(file, "left over");
            if (aged) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
            }
        };
        const QString ours = platform::newTemporaryName();
        const QString oursToo = platform::newTemporaryName();
        const QString fresh = platform::newTemporaryName();
        QVERIFY(platform::isTemporaryName(ours) && ours != oursToo);
        make(ours, true);
        make(oursToo, true);
        make(fresh, false);
        // Look-alikes: a user's names, and ours with a wrong check.
        QString forged = ours;
        // The name ends in ".tmp", so the fifth character from the end is the last one in front of
        // it. Swapping it for another digit keeps the shape of the name and spoils only its check.
        forged[forged.size() - 5] = forged[forged.size() - 5] == u'0' ? u'1' : u'0';
        const QStringList lookAlikes{QStringLiteral(".zerabel-abc123"), QStringLiteral(".zerabel-a1B2c3"),
                                     QString(ours).replace(QStringLiteral(".tmp"), QStringLiteral(".ini")), forged,
                                     ours.mid(1)};
        for (const QString& name : lookAlikes)
            make(name, true);
        // A save that is still running, slowed down long enough for its file to age.
        platform::Replacement running(rules);
        QVERIFY(running.write("[A]\r\nk=2\r\n").ok());
        QVERIFY(platform::isTemporaryName(QFileInfo(running.temporaryPath()).fileName()));
        make(QFileInfo(running.temporaryPath()).fileName(), true);
        QStringList expected =
            lookAlikes + QStringList{fresh, QStringLiteral("rules.ini"), QFileInfo(running.temporaryPath()).fileName()};
#ifndef Q_OS_WIN
        // Another user's, where the administrator can make one.
        const passwd* nobody = ::getpwnam("nobody");
        const QString theirs = platform::newTemporaryName();
        // Only the administrator may give a file away, so elsewhere this part is left out and the
        // expected list stays shorter. The file is aged first, so that nothing but its owner
        // speaks for keeping it.
        if (::geteuid() == 0 && nobody) {
            make(theirs, true);
            QVERIFY(::chown(QFile::encodeName(folder.filePath(theirs)).constData(), nobody->pw_uid, nobody->pw_gid) ==
                    0);
            expected << theirs;
        }
#endif

        // Two files go: ours and oursToo, the only ones with a proper name, enough age, the right
        // owner and no save behind them.
        QCOMPARE(removeLeftoverTemporaryFiles(rules), 2);
        expected.sort();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
        // The commit comes last to show that the sweep left the running save in working order, not
        // just its name in the folder.
        QVERIFY(running.commit().ok());
        QCOMPARE(readBytes(rules), QByteArray("[A]\r\nk=2\r\n"));
    }

    // Opening sweeps a folder once a while: a second open soon after lists
    // nothing, and a folder not yet swept is swept at once.
    void leftoversAreSweptOnceAWhileOnOpen()
    {
        const QDateTime old = QDateTime::currentDateTime().addSecs(-(LeftoverAgeSeconds + 60));
        // Makes one aged leftover and returns its path, or an empty text if the time could not be
        // set. The callers check for that, since a fresh file would not be swept and the counts
        // below would mislead.
        auto leftover = [&](const QDir& folder) {
            const QString name = folder.filePath(platform::newTemporaryName());
            writeBytes(name, "left over");
            QFile f(name);
            const bool aged = f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime);
            return aged ? name : QString();
        };
        QDir first(dir_.path());
        QVERIFY(first.mkdir(QStringLiteral("first")) && first.cd(QStringLiteral("first")));
        QDir second(dir_.path());
        QVERIFY(second.mkdir(QStringLiteral("second")) && second.cd(QStringLiteral("second")));
        QVERIFY(!leftover(first).isEmpty());
        QCOMPARE(removeLeftoverTemporaryFilesOnOpen(first.filePath(QStringLiteral("rules.ini"))), 1);
        const QString later = leftover(first);
        // Another file of the same folder is opened, so the pause belongs to the folder and not to
        // the file. The new leftover stays for now.
        QCOMPARE(removeLeftoverTemporaryFilesOnOpen(first.filePath(QStringLiteral("rulesmd.ini"))), 0);
        QVERIFY(!later.isEmpty() && QFile::exists(later));
        QVERIFY(!leftover(second).isEmpty());
        QCOMPARE(removeLeftoverTemporaryFilesOnOpen(second.filePath(QStringLiteral("rules.ini"))), 1);
        // The sweep itself still finds what the open skipped.
        QCOMPARE(removeLeftoverTemporaryFiles(first.filePath(QStringLiteral("rules.ini"))), 1);
    }

    // Two copies of the program never interleave their saves: while one
    // holds the lock, the other's save waits, then starts from the file as
    // the first one left it.
    void savesOfTwoCopiesDoNotInterleave()
    {
#ifdef Q_OS_WIN
        // The lock is a named system object: a thread that holds it stands
        // in the other copy's place.
        writeBytes(path(), "[A]\r\nk=1\r\n");
        std::promise<bool> ready;
        std::thread other([&] {
            const platform::SaveLock lock(path());
            ready.set_value(lock.held());
            QTest::qSleep(300);
            writeBytes(path(), "[A]\r\nk=3\r\n");
        });
        QVERIFY(ready.get_future().get());
        const WriteResult r = writeMany({{ QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2") }}, path());
        other.join();
        QCOMPARE(r.status, WriteStatus::Ok);
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=3\r\nj=2\r\n"));
#else
        writeBytes(path(), "[A]\r\nk=1\r\n");
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // The other copy: it saves, slowly, under its lock.
            const platform::SaveLock lock(path());
            const char held = lock.held() ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            QTest::qSleep(300);
            writeBytes(path(), "[A]\r\nk=3\r\n");
            ::_exit(0);
        }
        QVERIFY(child > 0);
        char held = 0;
        QCOMPARE(::read(ready[0], &held, 1), ssize_t(1));
        QCOMPARE(held, 'y');
        const WriteResult r = writeMany({{QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2")}}, path());
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        ::close(ready[1]);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(r.status, WriteStatus::Ok);
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=3\r\nj=2\r\n"));
#endif
    }

    // Another copy that keeps its save going beyond the wait: the save says
    // so (not the system's "resource temporarily unavailable") and writes nothing.
    void anotherCopyThatKeepsTheLockIsNamed()
    {
#ifdef Q_OS_WIN
        QSKIP("the lock's wait is the same call on Windows; the copy is a process here");
#else
        const QByteArray before("[A]\r\nk=1\r\n");
        writeBytes(path(), before);
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            const platform::SaveLock lock(path());
            const char held = lock.held() ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            // The child must hold the lock for longer than a save is prepared to wait. If its
            // sleep were shorter than that wait, the save would go through and the expected status
            // would not come.
            QTest::qSleep(6500);
            ::_exit(0);
        }
        QVERIFY(child > 0);
        char held = 0;
        QCOMPARE(::read(ready[0], &held, 1), ssize_t(1));
        const WriteResult r = writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")}}, path());
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        ::close(ready[1]);
        // Checked only after the child has been collected. A failed check returns at once, and
        // this way no sleeping process is left behind.
        QCOMPARE(held, 'y');
        QCOMPARE(r.status, WriteStatus::AnotherCopySaving);
        QCOMPARE(readBytes(path()), before);
#endif
    }

    // A folder that may be written but not listed cannot be locked: two
    // copies of the program still never interleave their saves (they meet
    // at a lock file of the user's), and a backup there is made without
    // pruning and without an error.
    void savesInAFolderThatCannotBeLockedDoNotInterleave()
    {
#ifdef Q_OS_WIN
        QSKIP("the save lock of Windows is a named system object, not the folder");
#else
        QTemporaryDir top;
        const QString folder = top.filePath(QStringLiteral("closed"));
        QVERIFY(QDir().mkdir(folder));
        const QString rules = folder + QStringLiteral("/rules.ini");
        writeBytes(rules, "[A]\r\nk=1\r\n");
        const passwd* nobody = ::getpwnam("nobody");
        const bool administrator = ::geteuid() == 0;
        if (administrator && !nobody)
            QSKIP("no user nobody here");
        // Write and enter, not list; the administrator's copies run as nobody,
        // whom the bits bind.
        QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0711) == 0);
        // Write and enter without read. As administrator the bits for others count, because the
        // child processes run as nobody; otherwise the bits of the owner do.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), administrator ? 0333 : 0300) == 0);
        // A save keeps the owner of the file. Nobody could not give a new file back to the
        // administrator, so the file must belong to nobody from the start.
        if (administrator)
            QVERIFY(::chown(QFile::encodeName(rules).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        // The group is changed before the user, because after setuid() the process has lost the
        // right to change its group. XDG_RUNTIME_DIR is unset since it would still name the folder
        // of the user who started the test. This runs in the child only, so the test program keeps
        // its own rights.
        const auto becomeTheUser = [&] {
            ::unsetenv("XDG_RUNTIME_DIR");
            if (administrator && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
                ::_exit(100);
        };
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            becomeTheUser();
            // Makes sure that the folder really cannot be listed. If it could, the ordinary lock
            // on the folder might do, and the test would pass without trying the other way.
            const bool listable = ::opendir(QFile::encodeName(folder).constData()) != nullptr;
            const platform::SaveLock lock(rules);
            const char held = lock.held() && !listable ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            QTest::qSleep(300);
            writeBytes(rules, "[A]\r\nk=3\r\n");
            ::_exit(0);
        }
        QVERIFY(holder > 0);
        char held = 0;
        QCOMPARE(::read(ready[0], &held, 1), ssize_t(1));
        QCOMPARE(held, 'y');
        // The save runs in a second child as well: the test program itself may be the
        // administrator, whom the permission bits do not bind.
        const pid_t saver = ::fork();
        if (saver == 0) {
            becomeTheUser();
            Backups backups;
            // The backup must succeed and name the file it made. If not, the child ends with 99
            // instead of the status of the save; 100 means that it could not change its user.
            const BackupResult backup = backups.beforeSave(rules);
            const WriteResult r = writeMany({{QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2")}}, rules);
            ::_exit(backup.ok && !backup.made.isEmpty() ? int(r.status) : 99);
        }
        QVERIFY(saver > 0);
        int status = 0;
        QCOMPARE(::waitpid(saver, &status, 0), saver);
        QVERIFY(WIFEXITED(status));
        // Taken out now because the next waitpid() uses the same variable for the other child.
        const int saved = WEXITSTATUS(status);
        QCOMPARE(::waitpid(holder, &status, 0), holder);
        ::close(ready[0]);
        ::close(ready[1]);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QCOMPARE(WriteStatus(saved), WriteStatus::Ok);
        QCOMPARE(readBytes(rules), QByteArray("[A]\r\nk=3\r\nj=2\r\n"));
#endif
    }

    // A file that another program (the game) holds open without letting
    // others write it is "in use", with nothing written and no misleading
    // "moved or removed".
    void aFileHeldWithoutSharingIsInUse()
    {
#ifndef Q_OS_WIN
        QSKIP("sharing modes are a Windows matter");
#else
        const QByteArray before("[A]\r\nk=1\r\n");
        writeBytes(path(), before);
        const std::wstring file = QDir::toNativeSeparators(path()).toStdWString();
        // With 0 the holder lets nobody else open the file, with FILE_SHARE_READ others may read
        // but not write. A save must report "in use" in both cases, whether or not it got as far
        // as reading.
        for (const DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ)}) {
            const HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
            QVERIFY(held != INVALID_HANDLE_VALUE);
            const WriteResult r = writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")}}, path());
            Backups backups;
            const BackupResult backup = backups.beforeSave(path());
            ::CloseHandle(held);
            QCOMPARE(r.status, WriteStatus::InUse);
            // Only here is a refusal of the backup certain, as it cannot even read the file. Where
            // reading is shared the result is left open.
            if (share == 0)
                QCOMPARE(backup.status, WriteStatus::InUse);
            QCOMPARE(readBytes(path()), before);
            QVERIFY(leftovers().isEmpty());
        }
#endif
    }

    // The replacement belongs to the original's owner and group.
    void ownerAndGroupAreKept()
    {
#ifdef Q_OS_WIN
        QSKIP("owners are kept by the replacement call itself on Windows");
#else
        if (::geteuid() != 0)
            QSKIP("only the administrator may give a file to another owner");
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("no user nobody here");
        writeBytes(path(), "[A]\r\nk=1\r\n");
        const QByteArray file = QFile::encodeName(path());
        QVERIFY(::chown(file.constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        QVERIFY(::chmod(file.constData(), 0640) == 0);
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), path()));
        struct stat st { };
        QVERIFY(::stat(file.constData(), &st) == 0);
        QCOMPARE(st.st_uid, nobody->pw_uid);
        QCOMPARE(st.st_gid, nobody->pw_gid);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=2\r\n"));
#endif
    }

    // A user who may write the file but not give a new one its owner is told
    // so, and the file keeps its owner and bytes.
    void ownerThatCannotBeKeptRefusesTheSave()
    {
#ifdef Q_OS_WIN
        QSKIP("owners are kept by the replacement call itself on Windows");
#else
        if (::geteuid() != 0)
            QSKIP("the test needs the administrator to make a file of another owner");
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("no user nobody here");
        // A folder that everybody may write in, holding the administrator's file that everybody may write.
        QTemporaryDir shared;
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0777) == 0);
        const QString rules = shared.filePath(QStringLiteral("rules.ini"));
        writeBytes(rules, "[A]\r\nk=1\r\n");
        QVERIFY(::chmod(QFile::encodeName(rules).constData(), 0666) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                ::_exit(100);
            const WriteResult r = writeMany({{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")}}, rules);
            ::_exit(int(r.status));
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WriteStatus(WEXITSTATUS(status)), WriteStatus::OwnerWouldChange);
        struct stat st { };
        QVERIFY(::stat(QFile::encodeName(rules).constData(), &st) == 0);
        QCOMPARE(st.st_uid, uid_t(0));
        QCOMPARE(readBytes(rules), QByteArray("[A]\r\nk=1\r\n"));
        QCOMPARE(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("rules.ini")});
#endif
    }

    // Real rules files: a no-op write keeps every byte, a changed value
    // changes exactly one line, in the file's own encoding.
    void corpusRoundTrip_data()
    {
        QTest::addColumn<QString>("file");
        // Without a corpus the skip is called here, before there are any rows, so the test counts
        // as skipped rather than failed.
        const QStringList files = corpusFiles();
        if (files.isEmpty())
            QSKIP("no corpus of real rules files here");
        for (const QString& f : files)
            QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
    }

    void corpusRoundTrip()
    {
        QFETCH(QString, file);
        const QByteArray original = readBytes(file);
        // Used only to decode names and to encode the edited value in the encoding found for this
        // file. The reads and writes go to the copy, and the corpus file is not touched.
        const IniDocument parsed(original);
        const QString copy = path(QStringLiteral("corpus-copy.ini"));
        writeBytes(copy, original);

        // Entries spread over the file, each the first of its name (a later
        // duplicate is not what reads and writes address), each addressed as
        // the editors do.
        QList<QPair<QString, QString>> probes;
        QSet<QString> seenSections;
        QSet<QString> seenKeys;
        QString section;
        bool firstOccurrence = false;
        const QList<QByteArray> lines = original.split('\n');
        // Aims at about 300 samples however long the file is: with 6000 lines every 20th is looked
        // at, and below 600 lines the step is 1.
        const qsizetype step = qMax<qsizetype>(1, lines.size() / 300);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray t = lines[i].trimmed();
            if (t.startsWith('[') && t.contains(']')) {
                section = parsed.decode(t.mid(1, t.indexOf(']') - 1)).trimmed();
                // Stays false for the rest of a repeated section, so that its keys are passed
                // over: reads and writes would address the first section of that name.
                firstOccurrence = !seenSections.contains(section.toCaseFolded());
                seenSections.insert(section.toCaseFolded());
                continue;
            }
            if (section.isEmpty() || t.isEmpty() || t.startsWith(';') || !t.contains('='))
                continue;
            const QString key = parsed.decode(t.left(t.indexOf('='))).trimmed();
            // A line break joins the two names, since neither can contain one. Two different pairs
            // thus cannot give the same id.
            const QString id = section.toCaseFolded() + u'\n' + key.toCaseFolded();
            if (!firstOccurrence || seenKeys.contains(id) || key.isEmpty())
                continue;
            // The key is noted before the step is checked. Otherwise a first entry that is not
            // sampled would go unnoted, and a later duplicate could be sampled in its place.
            seenKeys.insert(id);
            if (i % step == 0)
                probes << qMakePair(section, key);
        }
        // Keeps the test from passing with next to nothing looked at, for instance if no header
        // were recognised.
        QVERIFY(probes.size() > 10);
        for (const auto& [s, k] : probes)
            QVERIFY(WriteToINI(s, k, GetFromINI(s, k, copy), copy));
        QVERIFY2(readBytes(copy) == original, "a no-op write changed the file");

        const auto [s, k] = probes[probes.size() / 2];
        // Holds ASCII and Chinese text, so that its bytes differ between GBK and UTF-8 and a save
        // in the wrong encoding is noticed.
        const QString edited = QStringLiteral("zerabel-测试");
        QVERIFY(WriteToINI(s, k, edited, copy));
        const QList<QByteArray> before = original.split('\n');
        const QList<QByteArray> after = readBytes(copy).split('\n');
        // The lines are split at LF only and keep their CR. A changed line end would therefore
        // count as a changed line below.
        QCOMPARE(after.size(), before.size());
        int changed = 0;
        for (qsizetype i = 0; i < before.size(); ++i)
            if (before[i] != after[i]) {
                ++changed;
                // The changed line must hold the new text in the file's own encoding, which is why
                // the bytes are searched and not the decoded text.
                QVERIFY(after[i].contains(*parsed.encode(edited)));
            }
        QCOMPARE(changed, 1);
        QCOMPARE(GetFromINI(s, k, copy), edited);
    }
};

// Makes a main() with a QCoreApplication and no graphical part, so the tests run without a
// display. The moc file below it is needed because a class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(ProfileTest)
#include "tst_profile.moc"
