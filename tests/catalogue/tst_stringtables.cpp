// The names players see: UIName= through the game folder's string tables,
// found and ordered as the game finds them, read again when they change.
#include "files.h"
#include "gamefiles.h"

#include "catalogue/catalogue.h"
#include "catalogue/stringtables.h"
#include "rules/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
            << QStringLiteral("名称来自 stringtable00.csf；ra2md.csf 未读入（字符串表不完整）");
        QTest::newRow("a damaged archive is named")
            << QStringList{QStringLiteral("langmd.mix:!")} << QString() << QStringLiteral("犀牛（目录）")
            << QStringLiteral("langmd.mix 里的 ra2md.csf 未读入（文件不完整）");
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
