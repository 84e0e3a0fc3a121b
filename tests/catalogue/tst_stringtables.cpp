// The names players see: UIName= through the game folder's string tables,
// found and ordered as the game finds them, read again when they change;
// files that are not read and why; the table a name is written into.
#include "files.h"
#include "gamefiles.h"

#include "catalogue/catalogue.h"
#include "catalogue/stringtables.h"
#include "rules/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace zerabel;
using namespace zerabel::catalogue;
using namespace zerabel::test;

namespace {

const QString yuriRules =
    QStringLiteral("[General]\r\nName=Yuri's Revenge Rules\r\n"
                   "[VehicleTypes]\r\n1=HTNK\r\n2=MTNK\r\n3=APC\r\n4=ARTY\r\n5=TANK2\r\n6=NOSTRK\r\n"
                   "[HTNK]\r\nUIName=Name:HTNK ; the rhino\r\nName=Rhino Tank\r\n"
                   "[MTNK]\r\nUIName=Name:MTNK\r\n"
                   "[APC]\r\nUIName=Name:Missing\r\nName=Amphibious APC\r\n"
                   "[ARTY]\r\n"
                   "[TANK2]\r\nName=Second Tank\r\n"
                   "[NOSTRK]\r\nUIName=NOSTR:自制坦克\r\n");

const QString keyed = QStringLiteral("[type]\r\nHTNK=犀牛（目录）\r\nMTNK=灰熊（目录）\r\nAPC=两栖运输艇（目录）\r\n");

QByteArray table(const QList<std::pair<QByteArray, QString>>& labels)
{
    QList<CsfLabel> list;
    for (const auto& [label, text] : labels)
        list << CsfLabel{label, text};
    return csfBytes(list);
}

bool makeFifo(const QString& path)
{
#ifdef Q_OS_UNIX
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

QByteArray langMix(const QByteArray& csfName, const QByteArray& csf)
{
    return mixBytes({{"sidebar.shp", QByteArray(64, 's')}, {csfName, csf}},
                    MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()});
}

} // namespace

class StringTablesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    QString game_;  // the game folder
    QString rules_; // rulesmd.ini in it
    QString keyed_;

    void write(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = QDir(game_).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeBytes(path, bytes);
    }
    QStringList vehicles(const QString& rules) const
    {
        rules::FreshnessScope command;
        return entriesFromTypeList(readingOf(rules), QStringLiteral("VehicleTypes"), keyed_);
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        game_ = dir_->filePath(QStringLiteral("game"));
        QDir().mkpath(game_);
        rules_ = QDir(game_).filePath(QStringLiteral("rulesmd.ini"));
        writeGbk(rules_, yuriRules);
        keyed_ = dir_->filePath(QStringLiteral("ycar.dat"));
        writeGbk(keyed_, keyed);
    }
    void cleanup()
    {
        clearStringTables();
        rules::clearProfileCache();
    }

    // Every way a name is found, in the order the game and then we look.
    void namesFallBackInOrder()
    {
        write(QStringLiteral("ra2md.csf"),
              table({{"NAME:HTNK", QStringLiteral("犀牛坦克")}, {"Name:MTNK", QString()}}));
        QCOMPARE(vehicles(rules_),
                 (QStringList{
                     QStringLiteral("HTNK=犀牛坦克"),          // string table, label in another case, comment cut
                     QStringLiteral("MTNK=灰熊（目录）"),      // empty text: the catalogue
                     QStringLiteral("APC=两栖运输艇（目录）"), // label missing: the catalogue
                     QStringLiteral("ARTY="),                  // nothing names it
                     QStringLiteral("TANK2=Second Tank"),      // the section's Name=
                     QStringLiteral("NOSTRK=自制坦克"),        // NOSTR: shows its text
                 }));
        rules::FreshnessScope command;
        QCOMPARE(namesHint(rules_), QStringLiteral("名称来自 ra2md.csf"));
        const auto tables = stringTablesFor(rules_);
        const ObjectName htnk = playerName(readingOf(rules_), *tables, QStringLiteral("HTNK"), QString());
        QCOMPARE(htnk.origin, NameOrigin::StringTable);
        QCOMPARE(htnk.source, QStringLiteral("ra2md.csf"));
        QCOMPARE(playerName(readingOf(rules_), *tables, QStringLiteral("TANK2"), QString()).origin,
                 NameOrigin::SectionName);
    }

    // Which tables are read, from where, and which label wins.
    void theGamesOrder_data()
    {
        QTest::addColumn<QStringList>("files"); // "name:label=text" per table, "name.mix:label=text" for an archive
        QTest::addColumn<QString>("rulesFolder");
        QTest::addColumn<QString>("htnk");
        QTest::addColumn<QString>("hint");
        QTest::newRow("loose beside the rules") << QStringList{QStringLiteral("ra2md.csf:犀牛A")} << QString()
                                                << QStringLiteral("犀牛A") << QStringLiteral("名称来自 ra2md.csf");
        QTest::newRow("loose in the parent folder")
            << QStringList{QStringLiteral("ra2md.csf:犀牛A")} << QStringLiteral("INI") << QStringLiteral("犀牛A")
            << QStringLiteral("名称来自 ra2md.csf");
        QTest::newRow("inside the language archive")
            << QStringList{QStringLiteral("langmd.mix:犀牛M")} << QString() << QStringLiteral("犀牛M")
            << QStringLiteral("名称来自 langmd.mix 里的 ra2md.csf");
        QTest::newRow("loose before the archive")
            << QStringList{QStringLiteral("langmd.mix:犀牛M"), QStringLiteral("ra2md.csf:犀牛A")} << QString()
            << QStringLiteral("犀牛A") << QStringLiteral("名称来自 ra2md.csf");
        QTest::newRow("mod tables override, in number order")
            << QStringList{QStringLiteral("stringtable01.csf:犀牛01"), QStringLiteral("ra2md.csf:犀牛A"),
                           QStringLiteral("stringtable00.csf:犀牛00")}
            << QString() << QStringLiteral("犀牛01")
            << QStringLiteral("名称来自 ra2md.csf、stringtable00.csf、stringtable01.csf");
        QTest::newRow("a mod table alone") << QStringList{QStringLiteral("stringtable99.csf:犀牛99")} << QString()
                                           << QStringLiteral("犀牛99") << QStringLiteral("名称来自 stringtable99.csf");
        QTest::newRow("names in capitals")
            << QStringList{QStringLiteral("RA2MD.CSF:犀牛A"), QStringLiteral("StringTable03.CSF:犀牛03")} << QString()
            << QStringLiteral("犀牛03") << QStringLiteral("名称来自 RA2MD.CSF、StringTable03.CSF");
        QTest::newRow("the other edition's table is not read")
            << QStringList{QStringLiteral("ra2.csf:犀牛RA2"), QStringLiteral("language.mix:犀牛RA2M")} << QString()
            << QStringLiteral("犀牛（目录）") << QString();
        QTest::newRow("a damaged table is named")
            << QStringList{QStringLiteral("ra2md.csf:!"), QStringLiteral("stringtable00.csf:犀牛00")} << QString()
            << QStringLiteral("犀牛00")
            << QStringLiteral("名称来自 stringtable00.csf；未读取 ra2md.csf（字符串表不完整）");
        QTest::newRow("a damaged archive is named")
            << QStringList{QStringLiteral("langmd.mix:!")} << QString() << QStringLiteral("犀牛（目录）")
            << QStringLiteral("未读取 langmd.mix 里的 ra2md.csf（文件不完整）");
    }
    void theGamesOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, rulesFolder);
        QFETCH(QString, htnk);
        QFETCH(QString, hint);
        for (const QString& file : files) {
            const QString name = file.section(u':', 0, 0);
            const QString text = file.section(u':', 1);
            QByteArray csf = table({{"Name:HTNK", text}});
            if (text == u"!")
                csf = csf.left(30);
            if (name.endsWith(u".mix")) {
                const QByteArray inner = name == u"langmd.mix" ? "ra2md.csf" : "ra2.csf";
                QByteArray archive = langMix(inner, table({{"Name:HTNK", text}}));
                write(name, text == u"!" ? archive.left(100) : archive);
            } else {
                write(name, csf);
            }
        }
        QString rules = rules_;
        if (!rulesFolder.isEmpty()) {
            rules = QDir(game_).filePath(rulesFolder + QStringLiteral("/rulesmd.ini"));
            QDir().mkpath(QFileInfo(rules).absolutePath());
            QVERIFY(QFile::rename(rules_, rules));
        }
        QCOMPARE(vehicles(rules).first(), QStringLiteral("HTNK=") + htnk);
        rules::FreshnessScope command;
        QCOMPARE(namesHint(rules), hint);
    }

    void redAlert2ReadsItsOwn()
    {
        writeGbk(rules_,
                 QStringLiteral("[General]\r\nName=Red Alert 2 - Rules\r\n[VehicleTypes]\r\n1=HTNK\r\n"
                                "[HTNK]\r\nUIName=Name:HTNK\r\n"));
        write(QStringLiteral("ra2md.csf"), table({{"Name:HTNK", QStringLiteral("尤里版")}}));
        write(QStringLiteral("language.mix"), langMix("ra2.csf", table({{"Name:HTNK", QStringLiteral("红警2版")}})));
        QCOMPARE(vehicles(rules_), QStringList{QStringLiteral("HTNK=红警2版")});
    }

    // Line catalogues (the Red Alert 2 windows) are named the same way.
    void lineEntries()
    {
        write(QStringLiteral("ra2md.csf"), table({{"Name:HTNK", QStringLiteral("犀牛坦克")}}));
        rules::FreshnessScope command;
        const QStringList lines{QStringLiteral("HTNK=犀牛（目录）"), QStringLiteral("ARTY=自行火炮（目录）"),
                                QStringLiteral("TANK2="), QStringLiteral("RedEye2"), QString()};
        QCOMPARE(namedLineEntries(readingOf(rules_), lines),
                 (QStringList{QStringLiteral("HTNK=犀牛坦克"), QStringLiteral("ARTY=自行火炮（目录）"),
                              QStringLiteral("TANK2=Second Tank"), QStringLiteral("RedEye2"), QString()}));
    }

    void nothingReadWithoutTables()
    {
        const qint64 before = stringTableReads();
        QCOMPARE(vehicles(rules_).first(), QStringLiteral("HTNK=犀牛（目录）"));
        rules::FreshnessScope command;
        QCOMPARE(namesHint(rules_), QString());
        QCOMPARE(stringTableReads(), before);
    }

    // A table is read once per command at most, and again once it changed,
    // appeared or went away.
    void changedTablesReadAgain()
    {
        write(QStringLiteral("ra2md.csf"), table({{"Name:HTNK", QStringLiteral("第一版")}}));
        const qint64 start = stringTableReads();
        QCOMPARE(vehicles(rules_).first(), QStringLiteral("HTNK=第一版"));
        {
            rules::FreshnessScope command;
            for (int i = 0; i < 3; ++i)
                entriesFromTypeList(readingOf(rules_), QStringLiteral("VehicleTypes"), keyed_);
        }
        QCOMPARE(vehicles(rules_).first(), QStringLiteral("HTNK=第一版"));
        QCOMPARE(stringTableReads(), start + 1);

        write(QStringLiteral("ra2md.csf"), table({{"Name:HTNK", QStringLiteral("第二版，名字更长")}}));
        QCOMPARE(vehicles(rules_).first(), QStringLiteral("HTNK=第二版，名字更长"));

        QTest::qWait(20); // the folder's clock must tell the new file apart
        write(QStringLiteral("stringtable00.csf"), table({{"Name:HTNK", QStringLiteral("模组版")}}));
        QCOMPARE(vehicles(rules_).first(), QStringLiteral("HTNK=模组版"));

        QTest::qWait(20);
        QVERIFY(QFile::remove(QDir(game_).filePath(QStringLiteral("stringtable00.csf"))));
        QVERIFY(QFile::remove(QDir(game_).filePath(QStringLiteral("ra2md.csf"))));
        QCOMPARE(vehicles(rules_).first(), QStringLiteral("HTNK=犀牛（目录）"));
    }

    // Files that are not read, each named with why in the hint line; the
    // rest are read as ever. "name=kind": table:TEXT, archive:TEXT (a
    // language archive holding ra2md.csf), fifo, zero (a link to /dev/zero),
    // large (over the size of any table), hugelength (a small table whose
    // text claims 30 million characters).
    void skippedFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("htnk");
        QTest::addColumn<QString>("hint");
        QTest::newRow("loose table a FIFO: the archive instead")
            << QStringList{QStringLiteral("ra2md.csf=fifo"), QStringLiteral("langmd.mix=archive:犀牛M")}
            << QStringLiteral("犀牛M")
            << QStringLiteral("名称来自 langmd.mix 里的 ra2md.csf；未读取 ra2md.csf（不是普通文件）");
        QTest::newRow("language archive a FIFO")
            << QStringList{QStringLiteral("langmd.mix=fifo"), QStringLiteral("stringtable00.csf=table:犀牛00")}
            << QStringLiteral("犀牛00")
            << QStringLiteral("名称来自 stringtable00.csf；未读取 langmd.mix 里的 ra2md.csf（不是普通文件）");
        QTest::newRow("mod table a FIFO")
            << QStringList{QStringLiteral("ra2md.csf=table:犀牛A"), QStringLiteral("stringtable07.csf=fifo")}
            << QStringLiteral("犀牛A")
            << QStringLiteral("名称来自 ra2md.csf；未读取 stringtable07.csf（不是普通文件）");
        QTest::newRow("link to an endless device")
            << QStringList{QStringLiteral("ra2md.csf=zero"), QStringLiteral("stringtable03.csf=zero")}
            << QStringLiteral("犀牛（目录）")
            << QStringLiteral("未读取 ra2md.csf（不是普通文件）、stringtable03.csf（不是普通文件）");
        QTest::newRow("table too large") << QStringList{QStringLiteral("ra2md.csf=large"),
                                                        QStringLiteral("stringtable01.csf=table:犀牛01")}
                                         << QStringLiteral("犀牛01")
                                         << QStringLiteral(
                                                "名称来自 stringtable01.csf；未读取 ra2md.csf（文件过大，超过 8 MB）");
        QTest::newRow("huge text length in a small table")
            << QStringList{QStringLiteral("ra2md.csf=hugelength")} << QStringLiteral("犀牛（目录）")
            << QStringLiteral("未读取 ra2md.csf（文字过长）");
    }
    void skippedFiles()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs and /dev/zero are POSIX files");
#endif
        QFETCH(QStringList, files);
        QFETCH(QString, htnk);
        QFETCH(QString, hint);
        for (const QString& file : files) {
            const QString name = file.section(u'=', 0, 0);
            const QString kind = file.section(u'=', 1).section(u':', 0, 0);
            const QString text = file.section(u':', 1);
            const QString path = QDir(game_).filePath(name);
            if (kind == u"table") {
                write(name, table({{"Name:HTNK", text}}));
            } else if (kind == u"archive") {
                write(name, langMix("ra2md.csf", table({{"Name:HTNK", text}})));
            } else if (kind == u"fifo") {
                QVERIFY(makeFifo(path));
            } else if (kind == u"zero") {
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
            } else if (kind == u"large") {
                QByteArray large = table({{"Name:HTNK", QStringLiteral("大")}});
                large.resize(MaxTableBytes + 1);
                write(name, large);
            } else if (kind == u"hugelength") {
                QByteArray huge = table({{"Name:HTNK", QStringLiteral("大")}});
                const qsizetype lengthAt = 24 + 12 + 9 + 4; // header, label, "Name:HTNK", " RTS"
                huge[lengthAt + 3] = char(0x01);            // about 30 million code units
                huge[lengthAt + 2] = char(0xca);
                write(name, huge);
            }
        }
        QCOMPARE(vehicles(rules_).first(), QStringLiteral("HTNK=") + htnk);
        rules::FreshnessScope command;
        QCOMPARE(namesHint(rules_), hint);
        const auto tables = stringTablesFor(rules_);
        QCOMPARE(tables->skipped().size(), hint.count(u'（') - hint.count(QStringLiteral("（目录）")));
    }

    // A folder of many bad tables: the hint line names the first five and counts them all.
    void manySkippedInShort()
    {
        for (int n = 0; n < 7; ++n)
            write(QStringLiteral("stringtable%1.csf").arg(n, 2, 10, QLatin1Char('0')),
                  table({{"Name:HTNK", QStringLiteral("坏")}}).left(30));
        rules::FreshnessScope command;
        QStringList named;
        for (int n = 0; n < 5; ++n)
            named << QStringLiteral("stringtable0%1.csf（字符串表不完整）").arg(n);
        QCOMPARE(namesHint(rules_), QStringLiteral("未读取 ") + named.join(u'、') + QStringLiteral(" 等 7 个"));
        QCOMPARE(stringTablesFor(rules_)->skipped().size(), 7);
    }

    // All tables of a folder are read up to MaxTablesBytes together: the
    // tables past it are named, not read.
    void totalOfTablesCapped()
    {
        // Tables of nearly 8 MB each, of 16 000-character texts: four fit.
        QList<CsfLabel> labels;
        for (int i = 0; labels.size() * 32000 < (15 << 19); ++i)
            labels << CsfLabel{"Name:OBJ" + QByteArray::number(i), QString(16000, u'字')};
        QByteArray big = csfBytes(labels);
        QVERIFY(big.size() < MaxTableBytes);
        write(QStringLiteral("ra2md.csf"), big);
        for (int n = 0; n < 5; ++n)
            write(QStringLiteral("stringtable0%1.csf").arg(n), big);
        write(QStringLiteral("stringtable09.csf"), table({{"Name:HTNK", QStringLiteral("小表")}}));
        rules::FreshnessScope command;
        const auto tables = stringTablesFor(rules_);
        // A small table still fits in what the large ones left.
        QCOMPARE(tables->sources(),
                 (QStringList{QStringLiteral("ra2md.csf"), QStringLiteral("stringtable00.csf"),
                              QStringLiteral("stringtable01.csf"), QStringLiteral("stringtable02.csf"),
                              QStringLiteral("stringtable09.csf")}));
        const QString past = QStringLiteral("字符串表合计超过 32 MB");
        QCOMPARE(tables->skipped(),
                 (QList<StringTables::Skipped>{{QStringLiteral("stringtable03.csf"), past},
                                               {QStringLiteral("stringtable04.csf"), past}}));
        QCOMPARE(tables->text(u"Name:HTNK")->text, QStringLiteral("小表"));
    }

    // The table a name is written into, and the bytes to start from.
    // "name=TEXT" writes a table whose Name:HTNK is TEXT; "langmd.mix=TEXT"
    // an archive holding one ("langmd.mix=" an archive without it); a name
    // starting with "INI/" puts the rules file in that folder.
    void writeTarget_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("path"); // relative to the game folder; empty: refused
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("htnk");   // Name:HTNK in the bytes; "-" none
        QTest::addColumn<QString>("copied"); // copiedFrom, or the error when refused
        const int game = int(rules::Engine::Game), ares = int(rules::Engine::Ares), phobos = int(rules::Engine::Phobos);
        const QStringList mods{QStringLiteral("ra2md.csf=原版"), QStringLiteral("stringtable00.csf=零"),
                               QStringLiteral("stringtable05.csf=五")};
        QTest::newRow("Ares: the last mod table")
            << mods << ares << QStringLiteral("stringtable05.csf") << true << QStringLiteral("五") << QString();
        QTest::newRow("Phobos: the last mod table")
            << mods << phobos << QStringLiteral("stringtable05.csf") << true << QStringLiteral("五") << QString();
        QTest::newRow("the game reads no mod table")
            << mods << game << QStringLiteral("ra2md.csf") << true << QStringLiteral("原版") << QString();
        QTest::newRow("mod tables only, the game: a new table")
            << QStringList{QStringLiteral("stringtable02.csf=二")} << game << QStringLiteral("ra2md.csf") << false
            << QStringLiteral("-") << QString();
        QTest::newRow("Ares without mod tables")
            << QStringList{QStringLiteral("RA2MD.CSF=原版")} << ares << QStringLiteral("RA2MD.CSF") << true
            << QStringLiteral("原版") << QString();
        QTest::newRow("a copy of the archive's table")
            << QStringList{QStringLiteral("langmd.mix=包里")} << ares << QStringLiteral("ra2md.csf") << false
            << QStringLiteral("包里") << QStringLiteral("langmd.mix 里的 ra2md.csf");
        QTest::newRow("an archive without a table")
            << QStringList{QStringLiteral("langmd.mix=")} << game << QStringLiteral("ra2md.csf") << false
            << QStringLiteral("-") << QString();
        QTest::newRow("no tables at all")
            << QStringList{} << game << QStringLiteral("ra2md.csf") << false << QStringLiteral("-") << QString();
        QTest::newRow("tables in the parent folder")
            << QStringList{QStringLiteral("ra2md.csf=原版"), QStringLiteral("INI/")} << game
            << QStringLiteral("ra2md.csf") << true << QStringLiteral("原版") << QString();
        QTest::newRow("a damaged table is not written")
            << QStringList{QStringLiteral("ra2md.csf=!")} << game << QString() << false << QStringLiteral("-")
            << QStringLiteral("无法写入 ra2md.csf（字符串表不完整）");
        QTest::newRow("a damaged archive is not copied")
            << QStringList{QStringLiteral("langmd.mix=!")} << game << QString() << false << QStringLiteral("-")
            << QStringLiteral("无法复制 langmd.mix 里的 ra2md.csf（文件不完整），不新建 ra2md.csf");
    }
    void writeTarget()
    {
        QFETCH(QStringList, files);
        QFETCH(int, engine);
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QFETCH(QString, htnk);
        QFETCH(QString, copied);
        QString rules = rules_;
        for (const QString& file : files) {
            const QString name = file.section(u'=', 0, 0);
            const QString text = file.section(u'=', 1);
            if (name == u"INI/") {
                rules = QDir(game_).filePath(QStringLiteral("INI/rulesmd.ini"));
                QDir().mkpath(QFileInfo(rules).absolutePath());
                QVERIFY(QFile::rename(rules_, rules));
            } else if (name.endsWith(u".mix")) {
                const QByteArray archive = text.isEmpty()
                    ? mixBytes({{"sidebar.shp", QByteArray(8, 's')}}, MixOptions{MixLayout::Plain})
                    : langMix("ra2md.csf", table({{"Name:HTNK", text}}));
                write(name, text == u"!" ? archive.left(100) : archive);
            } else {
                const QByteArray csf = table({{"Name:HTNK", text}});
                write(name, text == u"!" ? csf.left(30) : csf);
            }
        }
        const NameTableTarget target = nameTableTarget(rules, rules::Edition::YurisRevenge, rules::Engine(engine));
        if (path.isEmpty()) {
            QCOMPARE(target.error, copied);
            QCOMPARE(target.path, QString());
            return;
        }
        QCOMPARE(target.error, QString());
        QCOMPARE(target.path, QDir(game_).filePath(path));
        QCOMPARE(target.exists, exists);
        QCOMPARE(target.copiedFrom, copied);
        const CsfRead read = parseCsf(target.bytes);
        QVERIFY(read.table);
        QCOMPARE(read.table->text(u"Name:HTNK").value_or(QStringLiteral("-")), htnk);
        if (exists)
            QCOMPARE(target.bytes, readBytes(target.path));
        else if (copied.isEmpty())
            QCOMPARE(read.table->language, NewTableLanguage);
    }

    // A name written where nameTableTarget says shows in the lists, and the
    // names the game showed from its archive stay.
    void writtenNameShows()
    {
        write(QStringLiteral("langmd.mix"),
              langMix("ra2md.csf",
                      table({{"Name:HTNK", QStringLiteral("犀牛坦克")}, {"Name:MTNK", QStringLiteral("灰熊坦克")}})));
        QCOMPARE(vehicles(rules_).at(1), QStringLiteral("MTNK=灰熊坦克"));
        const NameTableTarget target = nameTableTarget(rules_, rules::Edition::YurisRevenge, rules::Engine::Ares);
        QCOMPARE(target.error, QString());
        const CsfEdit edit = setCsfText(target.bytes, u"Name:MTNK", u"灰熊坦克（改）");
        QVERIFY(edit.bytes);
        QTest::qWait(20); // the folder's clock must tell the new file apart
        writeBytes(target.path, *edit.bytes);
        QCOMPARE(vehicles(rules_).mid(0, 2),
                 (QStringList{QStringLiteral("HTNK=犀牛坦克"), QStringLiteral("MTNK=灰熊坦克（改）")}));
        rules::FreshnessScope command;
        QCOMPARE(namesHint(rules_), QStringLiteral("名称来自 ra2md.csf"));
        // The table written is the one written into next.
        const NameTableTarget again = nameTableTarget(rules_, rules::Edition::YurisRevenge, rules::Engine::Ares);
        QVERIFY(again.exists);
        QCOMPARE(again.bytes, *edit.bytes);
    }

    void newLabelNames()
    {
        write(QStringLiteral("ra2md.csf"), table({{"Name:HTNK", QStringLiteral("犀牛坦克")}}));
        write(QStringLiteral("stringtable00.csf"), table({{"Name:MOD1", QStringLiteral("模组")}}));
        rules::FreshnessScope command;
        const auto tables = stringTablesFor(rules_);
        QCOMPARE(refuseNewLabelName(u"NAME:mod1", *tables)->problem, LabelNameProblem::Taken);
        QCOMPARE(refuseNewLabelName(u"name:htnk", *tables)->problem, LabelNameProblem::Taken);
        QCOMPARE(refuseNewLabelName(u"Name:NEW 1", *tables)->problem, LabelNameProblem::Blank);
        QVERIFY(!refuseNewLabelName(u"Name:NEW1", *tables));
    }

    // A table of a real game's size: every label is found.
    void largeTable()
    {
        QList<CsfLabel> labels;
        for (int i = 0; i < 6000; ++i)
            labels << CsfLabel{"Name:OBJ" + QByteArray::number(i), QStringLiteral("物体 %1").arg(i)};
        write(QStringLiteral("ra2md.csf"), csfBytes(labels));
        rules::FreshnessScope command;
        const auto tables = stringTablesFor(rules_);
        QCOMPARE(tables->labelCount(), 6000);
        QCOMPARE(tables->text(u"name:obj5999")->text, QStringLiteral("物体 5999"));
    }
};

QTEST_GUILESS_MAIN(StringTablesTest)
#include "tst_stringtables.moc"
