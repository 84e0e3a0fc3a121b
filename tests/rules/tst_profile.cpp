// Reading and writing single values of INI files, byte for byte.
#include "files.h"

#include "rules/gbk.h"
#include "rules/inidocument.h"
#include "rules/profile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel::rules;
using namespace zerabel::test;

namespace {
QByteArray gbk(const QString& text)
{
    return *toGbk(text);
}
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}
const QByteArray bom("\xEF\xBB\xBF");
} // namespace

class ProfileTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path(const QString& name = QStringLiteral("rules.ini")) const { return dir_.filePath(name); }

private slots:
    void cleanup()
    {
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
        QTest::newRow("key with a blank in front") << types << "BuildingTypes" << " 1" << "GAPOWR";
        QTest::newRow("blanks around the names") << types << "  BuildingTypes " << "2  " << "NAPOWR ; Soviet";
        QTest::newRow("section case") << types << "buildingtypes" << "1" << "GAPOWR";
        QTest::newRow("key case") << QByteArray("[GAPOWR]\r\ncost=800\r\n") << "GAPOWR" << "Cost" << "800";
        QTest::newRow("comment stays, outer blanks go")
            << QByteArray("[A]\r\nCost=  100  ; cheap  \r\n") << "A" << "Cost" << "100  ; cheap";
        QTest::newRow("blanks and tabs around =") << QByteArray("[A]\r\nCost \t=\t 7 \t\r\n") << "A" << "Cost" << "7";
        QTest::newRow("missing key") << types << "BuildingTypes" << "3" << "";
        QTest::newRow("missing section") << types << "General" << "Name" << "";
        QTest::newRow("key before any section") << QByteArray("Name=x\r\n[A]\r\n") << "A" << "Name" << "";
        QTest::newRow("first of two sections")
            << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\nj=4\r\n") << "A" << "k" << "1";
        QTest::newRow("key only in the second section of that name")
            << QByteArray("[A]\r\nk=1\r\n[A]\r\nj=4\r\n") << "A" << "j" << "";
        QTest::newRow("first of two keys") << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << "A" << "k" << "1";
        QTest::newRow("LF line ends") << QByteArray("[A]\nk=1\nj=2\n") << "A" << "j" << "2";
        QTest::newRow("no final line break") << QByteArray("[A]\r\nk=1\r\nj=2") << "A" << "j" << "2";
        QTest::newRow("CR line ends") << QByteArray("[A]\rk=1\rj=2\r[B]\rj=3") << "A" << "j" << "2";
        QTest::newRow("a lone CR ends a line") << QByteArray("[A]\r\nk=1\r[B]\r\nj=3\r\n") << "B" << "j" << "3";
        QTest::newRow("value after the first =") << QByteArray("[A]\r\nk=a=b\r\n") << "A" << "k" << "a=b";
        QTest::newRow("comment line is no entry") << QByteArray("[A]\r\n;k=1\r\nk=2\r\n") << "A" << ";k" << "";
        QTest::newRow("empty value") << QByteArray("[A]\r\nk=\r\n") << "A" << "k" << "";
        QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n") << "A" << "k" << "1";
        QTest::newRow("GBK value") << gbk(QStringLiteral("[type]\r\nGAPOWR=盟军发电厂\r\n")) << "type" << "GAPOWR"
                                   << QStringLiteral("盟军发电厂");
        // 0x81 0x5D is one character whose second byte looks like "]".
        QTest::newRow("GBK trail byte like ]") << gbk(QStringLiteral("[乚x]\r\nk=1\r\n")) << QStringLiteral("乚x")
                                               << "k" << "1";
        // 0x81 0x41 and 0x81 0x61 are two characters, not one in two letter cases.
        QTest::newRow("GBK trail byte like a letter")
            << gbk(QStringLiteral("[A]\r\n乤=1\r\n")) << "A" << QStringLiteral("丄") << "";
        QTest::newRow("254 of 300 bytes") << QByteArray("[A]\r\nk=" + QByteArray(300, 'x') + "\r\n") << "A" << "k"
                                          << QString(254, u'x');
        QTest::newRow("a lone lead byte at the end") << QByteArray("[A]\r\nk=caf\xE9\r\n") << "A" << "k"
                                                     << QStringLiteral("caf\uFFFD");
        QTest::newRow("cut on a whole character")
            << QByteArray("[A]\r\nk=" + QByteArray(253, 'x') + gbk(QStringLiteral("中文")) + "\r\n") << "A" << "k"
            << QString(253, u'x');
        // Only space and tab are blanks around a name; U+3000 and a vertical
        // tab are part of it.
        QTest::newRow("tabs around the names") << types << "\tBuildingTypes\t" << "\t1 " << "GAPOWR";
        QTest::newRow("a full-width space is part of the key")
            << gbk(QStringLiteral("[A]\r\n\u3000k=1\r\nk=2\r\n")) << "A" << QStringLiteral("\u3000k") << "1";
        QTest::newRow("a full-width space around the caller's key is kept")
            << gbk(QStringLiteral("[A]\r\nk=2\r\n")) << "A" << QStringLiteral("k\u3000") << "";
        QTest::newRow("a vertical tab is part of the value") << QByteArray("[A]\r\nk= \v1\v \r\n") << "A" << "k"
                                                             << "\v1\v";

        // UTF-8 files, told by their mark or by valid UTF-8 holding non-ASCII text.
        const QString chinese = QStringLiteral("[类型]\r\nGAPOWR=盟军发电厂 ; 注释\r\n");
        QTest::newRow("UTF-8 with mark") << bom + utf8(chinese) << QStringLiteral("类型") << "GAPOWR"
                                         << QStringLiteral("盟军发电厂 ; 注释");
        QTest::newRow("UTF-8 without mark") << utf8(chinese) << QStringLiteral("类型") << "GAPOWR"
                                            << QStringLiteral("盟军发电厂 ; 注释");
        // The last byte of 中 in UTF-8 (E4 B8 AD) would pair with "]" or a letter in GBK.
        QTest::newRow("UTF-8 section ending in a GBK lead byte")
            << utf8(QStringLiteral("[中]\r\nk=1\r\n")) << QStringLiteral("中") << "k" << "1";
        QTest::newRow("UTF-8 key case after a non-ASCII character")
            << utf8(QStringLiteral("[S]\r\n中a=1\r\n")) << "S" << QStringLiteral("中A") << "1";
        QTest::newRow("UTF-8 cut on a whole character")
            << QByteArray("[A]\r\nk=" + QByteArray(253, 'x') + utf8(QStringLiteral("中文")) + "\r\n") << "A" << "k"
            << QString(253, u'x');
        QTest::newRow("UTF-8 mark with bytes that are no UTF-8")
            << QByteArray(bom + "[A]\r\nk=caf\xE9\r\n") << "A" << "k" << QStringLiteral("caf\uFFFD");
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

    void readMissingFileCreatesNothing()
    {
        const QString missing = path(QStringLiteral("nothing-here.ini"));
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), missing), QString());
        QVERIFY(!QFile::exists(missing));
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), dir_.path()), QString());
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("replace in place")
            << QByteArray("[A]\r\nk=1\r\nj=2\r\n") << "A" << "k" << "10" << QByteArray("[A]\r\nk=10\r\nj=2\r\n");
        QTest::newRow("key text, spacing and line end stay")
            << QByteArray("[A]\n  Cost = 100 \t\n") << "a" << "cost" << "800" << QByteArray("[A]\n  Cost = 800 \t\n");
        QTest::newRow("comment is part of the value")
            << QByteArray("[A]\r\nk=1 ; one\r\n") << "A" << "k" << "2" << QByteArray("[A]\r\nk=2\r\n");
        QTest::newRow("same value leaves the line")
            << QByteArray("[A]\r\nk =  1 ; one\r\n") << "A" << "k" << "1 ; one" << QByteArray("[A]\r\nk =  1 ; one\r\n");
        QTest::newRow("empty value") << QByteArray("[A]\r\nk=1\r\n") << "A" << "k" << "" << QByteArray("[A]\r\nk=\r\n");
        QTest::newRow("new key after the last entry")
            << QByteArray("[A]\r\nk=1\r\n\r\n; next\r\n[B]\r\n") << "A" << "j" << "2"
            << QByteArray("[A]\r\nk=1\r\nj=2\r\n\r\n; next\r\n[B]\r\n");
        QTest::newRow("new key in a section without entries")
            << QByteArray("[A]\r\n\r\n[B]\r\n") << "A" << "j" << "2" << QByteArray("[A]\r\nj=2\r\n\r\n[B]\r\n");
        QTest::newRow("new key in an LF file takes LF")
            << QByteArray("[A]\nk=1\n") << "A" << "j" << "2" << QByteArray("[A]\nk=1\nj=2\n");
        QTest::newRow("new section in an LF file takes LF")
            << QByteArray("[A]\nk=1\n") << "B" << "j" << "2" << QByteArray("[A]\nk=1\n[B]\nj=2\n");
        QTest::newRow("LF file without final break gets LF")
            << QByteArray("[A]\nk=1") << "A" << "j" << "2" << QByteArray("[A]\nk=1\nj=2\n");
        QTest::newRow("most lines decide the line end")
            << QByteArray("[A]\r\nk=1\nx=2\n[B]\n") << "A" << "j" << "3" << QByteArray("[A]\r\nk=1\nx=2\nj=3\n[B]\n");
        QTest::newRow("a CR file takes CR")
            << QByteArray("[A]\rk=1\r[B]\rx=2") << "A" << "j" << "3" << QByteArray("[A]\rk=1\rj=3\r[B]\rx=2");
        QTest::newRow("replace in a CR file")
            << QByteArray("[A]\rk=1\rj=2\r") << "A" << "j" << "30" << QByteArray("[A]\rk=1\rj=30\r");
        QTest::newRow("new section after a CR file without final break")
            << QByteArray("[A]\rk=1") << "B" << "j" << "2" << QByteArray("[A]\rk=1\r[B]\rj=2\r");
        QTest::newRow("new key after a last line without break")
            << QByteArray("[A]\r\nk=1") << "A" << "j" << "2" << QByteArray("[A]\r\nk=1\r\nj=2\r\n");
        QTest::newRow("new section at the end")
            << QByteArray("[A]\r\nk=1\r\n") << "B" << "j" << "2" << QByteArray("[A]\r\nk=1\r\n[B]\r\nj=2\r\n");
        QTest::newRow("new section after a last line without break")
            << QByteArray("[A]\r\nk=1") << "B" << "j" << "" << QByteArray("[A]\r\nk=1\r\n[B]\r\nj=\r\n");
        QTest::newRow("names are trimmed") << QByteArray("") << " B " << " j " << " v "
                                           << QByteArray("[B]\r\nj= v \r\n");
        QTest::newRow("first of duplicated sections")
            << QByteArray("[A]\r\nk=1\r\n[A]\r\nk=2\r\n") << "A" << "k" << "3"
            << QByteArray("[A]\r\nk=3\r\n[A]\r\nk=2\r\n");
        QTest::newRow("new key goes to the first of duplicated sections")
            << QByteArray("[A]\r\nk=1\r\n[A]\r\nk=2\r\n") << "A" << "j" << "3"
            << QByteArray("[A]\r\nk=1\r\nj=3\r\n[A]\r\nk=2\r\n");
        QTest::newRow("first of duplicated keys")
            << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << "A" << "K" << "3" << QByteArray("[A]\r\nk=3\r\nK=2\r\n");
        QTest::newRow("GBK value") << QByteArray("[type]\r\n") << "type" << "GAPOWR" << QStringLiteral("盟军发电厂")
                                   << QByteArray("[type]\r\n" + gbk(QStringLiteral("GAPOWR=盟军发电厂")) + "\r\n");
        QTest::newRow("a value that is no GBK text written back as read stays")
            << QByteArray("[A]\r\nk=caf\xE9\r\n") << "A" << "k" << QStringLiteral("caf\uFFFD")
            << QByteArray("[A]\r\nk=caf\xE9\r\n");
        QTest::newRow("bytes that are not GBK stay")
            << QByteArray("[A]\r\n; caf\xE9\r\nk=1\r\n") << "A" << "k" << "2"
            << QByteArray("[A]\r\n; caf\xE9\r\nk=2\r\n");
        QTest::newRow("a full-width space names another key")
            << QByteArray("[A]\r\nk=1\r\n") << "A" << QStringLiteral("\u3000k") << "2"
            << gbk(QStringLiteral("[A]\r\nk=1\r\n\u3000k=2\r\n"));
        QTest::newRow("ASCII file gets GBK") << QByteArray("[A]\r\nk=1\r\n") << "A" << "k" << QStringLiteral("新值")
                                             << gbk(QStringLiteral("[A]\r\nk=新值\r\n"));
        QTest::newRow("GBK that is also UTF-8 reads back as GBK")
            << QByteArray("[A]\r\nk=1\r\n") << "A" << "k" << QStringLiteral("值")
            << gbk(QStringLiteral("[A]\r\nk=值\r\n"));
        QTest::newRow("GBK file with Chinese stays GBK")
            << gbk(QStringLiteral("[A]\r\n; 注释\r\nk=1\r\n")) << "A" << "j" << QStringLiteral("新值")
            << gbk(QStringLiteral("[A]\r\n; 注释\r\nk=1\r\nj=新值\r\n"));
        QTest::newRow("UTF-8 file with mark keeps it")
            << bom + utf8(QStringLiteral("[甲]\r\nk=旧值 ; 注释\r\n")) << QStringLiteral("甲") << "k"
            << QStringLiteral("新值") << bom + utf8(QStringLiteral("[甲]\r\nk=新值\r\n"));
        QTest::newRow("UTF-8 file without mark gets none")
            << utf8(QStringLiteral("[甲]\r\nk=旧值\r\n")) << QStringLiteral("甲") << QStringLiteral("名字")
            << QStringLiteral("新值") << utf8(QStringLiteral("[甲]\r\nk=旧值\r\n名字=新值\r\n"));
        QTest::newRow("UTF-8 file holds what GBK cannot")
            << utf8(QStringLiteral("[A]\r\nk=旧值\r\n")) << QStringLiteral("乙") << "k" << QString::fromUtf8("\xF0\x9F\x98\x80")
            << utf8(QStringLiteral("[A]\r\nk=旧值\r\n[乙]\r\nk=\U0001F600\r\n"));
        QTest::newRow("UTF-8 value written back as read stays")
            << QByteArray(bom + "[A]\r\nk=caf\xE9\r\n") << "A" << "k" << QStringLiteral("caf\uFFFD")
            << QByteArray(bom + "[A]\r\nk=caf\xE9\r\n");
        const QByteArray longValue(300, 'x');
        QTest::newRow("a long value written back as read stays whole")
            << QByteArray("[A]\r\nk=" + longValue + "\r\n") << "A" << "k" << QString(254, u'x')
            << QByteArray("[A]\r\nk=" + longValue + "\r\n");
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

    void writeCreatesMissingFile()
    {
        const QString created = path(QStringLiteral("new.ini"));
        QFile::remove(created);
        const QList<IniWrite> save{{QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")}};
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
        QTest::newRow("LF in value") << "A" << "k" << "1\n[B]";
        QTest::newRow("CR in value") << "A" << "k" << "1\r";
        QTest::newRow("NUL in value") << "A" << "k" << QString(QStringLiteral("1") + QChar(0) + u'2');
        QTest::newRow("LF in key") << "A" << "k\nx" << "1";
        QTest::newRow("LF in section") << "A]\n[B" << "k" << "1";
        QTest::newRow("= in key") << "A" << "k=x" << "1";
        QTest::newRow("] in section") << "A]B" << "k" << "1";
        QTest::newRow("empty key") << "A" << "  " << "1";
        QTest::newRow("empty section") << "" << "k" << "1";
        QTest::newRow("not GBK") << "A" << "k" << QString::fromUtf8("\xF0\x9F\x98\x80");
    }

    void refusedWrites()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[A]\r\nk=1\r\n");
        writeBytes(path(), before);
        QVERIFY(!WriteToINI(section, key, value, path()));
        QCOMPARE(readBytes(path()), before);
    }

    // A UTF-8 file holds every character; only half of a surrogate pair is no text.
    void loneSurrogatesRefusedInUtf8_data()
    {
        QTest::addColumn<QString>("value");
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
        QVERIFY(!WriteToINI(QStringLiteral("A"), value, QStringLiteral("1"), path()));
        QCOMPARE(readBytes(path()), before);
    }

    // A text GBK cannot hold is refused without spoiling later writes of Chinese text.
    void refusedTextLeavesLaterWritesWorking()
    {
        writeBytes(path(), "[A]\r\n");
        QVERIFY(!WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QString::fromUtf8("\xF0\x9F\x98\x80"), path()));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("盟军"), path()));
        QCOMPARE(readBytes(path()), QByteArray("[A]\r\nk=" + gbk(QStringLiteral("盟军")) + "\r\n"));
    }

    void failedWritesLeaveTheFile()
    {
        const QByteArray before("[A]\r\nk=1\r\n");
        const QString readOnly = path(QStringLiteral("readonly.ini"));
        writeBytes(readOnly, before);
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QVERIFY(!WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), readOnly));
        QCOMPARE(readBytes(readOnly), before);
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), readOnly), QStringLiteral("1"));

        const QString inMissingFolder = dir_.filePath(QStringLiteral("no/such/folder/rules.ini"));
        QVERIFY(!WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), inMissingFolder));
        QVERIFY(!QFile::exists(inMissingFolder));
        QVERIFY(!QDir(dir_.filePath(QStringLiteral("no"))).exists());

        // No temporary file is left behind.
        const QStringList left = QDir(dir_.path()).entryList({QStringLiteral(".zerabel-*")}, QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

    void writeKeepsPermissionBits()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows files have no permission bits; the replacement keeps their attributes");
#endif
        writeBytes(path(), "[A]\r\nk=1\r\n");
        const auto bits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path(), bits));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), path()));
        QCOMPARE(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), bits);
    }

    void manyWritesEqualWritesOneByOne()
    {
        const QByteArray before("[A]\r\nk=1\r\n\r\n[B]\r\nx=1");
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
        for (const IniWrite& w : writes)
            WriteToINI(w.section, w.key, w.value, one);
        QVERIFY(!WriteManyToINI(writes, many)); // the line break was refused
        QCOMPARE(readBytes(many), readBytes(one));
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("new"), many), QStringLiteral("7"));
    }

    // Every read sees the file as it is on disk, also right after another
    // program changed it without changing its size.
    void readsSeeChangesOnDisk()
    {
        writeBytes(path(), "[A]\r\nk=1\r\n");
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QStringLiteral("1"));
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
        QFile::remove(path());
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("k"), path()), QString());
    }

    void cacheOffGivesTheSameAnswers()
    {
        writeBytes(path(), "[A]\r\nk=1\r\n");
        setProfileCacheEnabled(false);
        QCOMPARE(GetFromINI(QStringLiteral("a"), QStringLiteral(" K "), path()), QStringLiteral("1"));
        QVERIFY(WriteToINI(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2"), path()));
        QCOMPARE(GetFromINI(QStringLiteral("A"), QStringLiteral("j"), path()), QStringLiteral("2"));
    }

    // Real rules files: a no-op write keeps every byte, a changed value
    // changes exactly one line, in the file's own encoding.
    void corpusRoundTrip_data()
    {
        QTest::addColumn<QString>("file");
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
        const qsizetype step = qMax<qsizetype>(1, lines.size() / 300);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray t = lines[i].trimmed();
            if (t.startsWith('[') && t.contains(']')) {
                section = parsed.decode(t.mid(1, t.indexOf(']') - 1)).trimmed();
                firstOccurrence = !seenSections.contains(section.toCaseFolded());
                seenSections.insert(section.toCaseFolded());
                continue;
            }
            if (section.isEmpty() || t.isEmpty() || t.startsWith(';') || !t.contains('='))
                continue;
            const QString key = parsed.decode(t.left(t.indexOf('='))).trimmed();
            const QString id = section.toCaseFolded() + u'\n' + key.toCaseFolded();
            if (!firstOccurrence || seenKeys.contains(id) || key.isEmpty())
                continue;
            seenKeys.insert(id);
            if (i % step == 0)
                probes << qMakePair(section, key);
        }
        QVERIFY(probes.size() > 10);
        for (const auto& [s, k] : probes)
            QVERIFY(WriteToINI(s, k, GetFromINI(s, k, copy), copy));
        QVERIFY2(readBytes(copy) == original, "a no-op write changed the file");

        const auto [s, k] = probes[probes.size() / 2];
        const QString edited = QStringLiteral("zerabel-测试");
        QVERIFY(WriteToINI(s, k, edited, copy));
        const QList<QByteArray> before = original.split('\n');
        const QList<QByteArray> after = readBytes(copy).split('\n');
        QCOMPARE(after.size(), before.size());
        int changed = 0;
        for (qsizetype i = 0; i < before.size(); ++i)
            if (before[i] != after[i]) {
                ++changed;
                QVERIFY(after[i].contains(*parsed.encode(edited)));
            }
        QCOMPARE(changed, 1);
        QCOMPARE(GetFromINI(s, k, copy), edited);
    }
};

QTEST_GUILESS_MAIN(ProfileTest)
#include "tst_profile.moc"
