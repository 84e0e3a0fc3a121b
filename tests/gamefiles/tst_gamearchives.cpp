// The stock rules file out of the game's own archives, nested as the games
// keep it, found from a rules file's folder.
#include "files.h"
#include "gamefiles.h"

#include "gamefiles/gamearchives.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace zerabel;
using namespace zerabel::catalogue;
using namespace zerabel::test;

namespace {

const QByteArray StockYuri("[General]\r\nName=Yuri's Revenge Rules\r\n");
const QByteArray StockRa2("[General]\r\nName=Red Alert 2 - Rules\r\n");

MixOptions encrypted()
{
    return MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()};
}

// ra2md.mix as the game ships it: its archives, the rules inside localmd.mix.
QByteArray yuriMain()
{
    const QByteArray local =
        mixBytes({{"rulesmd.ini", StockYuri}, {"artmd.ini", QByteArray("[Art]")}}, MixOptions{MixLayout::Plain});
    return mixBytes({{"cachemd.mix", mixBytes({{"a.shp", QByteArray(10, 'a')}}, MixOptions{MixLayout::Plain})},
                     {"localmd.mix", local}},
                    encrypted());
}

QByteArray ra2Main()
{
    const QByteArray local = mixBytes({{"rules.ini", StockRa2}}, encrypted());
    return mixBytes({{"local.mix", local}}, MixOptions{MixLayout::Plain, true});
}

} // namespace

class GameArchivesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    QString game_;

    void write(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = QDir(game_).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeBytes(path, bytes);
    }
    QString rules(const QString& relative = QStringLiteral("rulesmd.ini")) const
    {
        return QDir(game_).filePath(relative);
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        game_ = dir_->filePath(QStringLiteral("game"));
        QDir().mkpath(game_);
    }

    void found_data()
    {
        QTest::addColumn<QStringList>("archives"); // name on disk, and what it is
        QTest::addColumn<QString>("rulesFile");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("source");
        const int yuri = int(rules::Edition::YurisRevenge);
        const int ra2 = int(rules::Edition::RedAlert2);
        QTest::newRow("Yuri's Revenge") << QStringList{QStringLiteral("ra2md.mix=yuri")}
                                        << QStringLiteral("rulesmd.ini") << yuri << StockYuri
                                        << QStringLiteral("ra2md.mix 里的 localmd.mix 里的 rulesmd.ini");
        QTest::newRow("Red Alert 2") << QStringList{QStringLiteral("ra2.mix=ra2"), QStringLiteral("ra2md.mix=yuri")}
                                     << QStringLiteral("rules.ini") << ra2 << StockRa2
                                     << QStringLiteral("ra2.mix 里的 local.mix 里的 rules.ini");
        QTest::newRow("names in capitals")
            << QStringList{QStringLiteral("RA2MD.MIX=yuri")} << QStringLiteral("rulesmd.ini") << yuri << StockYuri
            << QStringLiteral("RA2MD.MIX 里的 localmd.mix 里的 rulesmd.ini");
        QTest::newRow("from the parent folder")
            << QStringList{QStringLiteral("ra2md.mix=yuri")} << QStringLiteral("INI/rulesmd.ini") << yuri << StockYuri
            << QStringLiteral("ra2md.mix 里的 localmd.mix 里的 rulesmd.ini");
        QTest::newRow("in the language archive")
            << QStringList{QStringLiteral("ra2md.mix=empty"), QStringLiteral("langmd.mix=yuri")}
            << QStringLiteral("rulesmd.ini") << yuri << StockYuri
            << QStringLiteral("langmd.mix 里的 localmd.mix 里的 rulesmd.ini");
        QTest::newRow("past a damaged main archive")
            << QStringList{QStringLiteral("ra2md.mix=damaged"), QStringLiteral("langmd.mix=yuri")}
            << QStringLiteral("rulesmd.ini") << yuri << StockYuri
            << QStringLiteral("langmd.mix 里的 localmd.mix 里的 rulesmd.ini");
    }
    void found()
    {
        QFETCH(QStringList, archives);
        QFETCH(QString, rulesFile);
        QFETCH(int, edition);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, source);
        for (const QString& archive : archives) {
            const QString kind = archive.section(u'=', 1);
            QByteArray content = kind == u"yuri" ? yuriMain() : kind == u"ra2" ? ra2Main() : mixBytes({}, encrypted());
            if (kind == u"damaged")
                content = yuriMain().left(90);
            write(archive.section(u'=', 0, 0), content);
        }
        const ArchivedFile file = stockRulesFile(rules(rulesFile), rules::Edition(edition));
        QCOMPARE(file.error, QString());
        QCOMPARE(file.bytes, std::optional<QByteArray>(bytes));
        QCOMPARE(file.source, source);
        const ArchivedFile art = fileFromGameArchives(rules(rulesFile), rules::Edition::YurisRevenge, "artmd.ini");
        if (archives.first().endsWith(u"=yuri"))
            QCOMPARE(art.bytes, std::optional<QByteArray>(QByteArray("[Art]")));
    }

    void notFound_data()
    {
        QTest::addColumn<QStringList>("archives");
        QTest::addColumn<QString>("error");
        QTest::newRow("no archives") << QStringList{}
                                     << QStringLiteral("游戏文件夹里没有 ra2md.mix 或 langmd.mix，找不到 rulesmd.ini");
        QTest::newRow("not inside") << QStringList{QStringLiteral("ra2md.mix=empty"),
                                                   QStringLiteral("langmd.mix=empty")}
                                    << QStringLiteral("ra2md.mix、langmd.mix 及其中的文件包里没有 rulesmd.ini");
        QTest::newRow("the other edition's archive only")
            << QStringList{QStringLiteral("ra2.mix=ra2")}
            << QStringLiteral("游戏文件夹里没有 ra2md.mix 或 langmd.mix，找不到 rulesmd.ini");
        QTest::newRow("damaged") << QStringList{QStringLiteral("ra2md.mix=damaged"), QStringLiteral("langmd.mix=empty")}
                                 << QStringLiteral(
                                        "langmd.mix 及其中的文件包里没有 rulesmd.ini；ra2md.mix 未读取（文件不完整）");
        QTest::newRow("a folder of the name")
            << QStringList{QStringLiteral("ra2md.mix=folder")}
            << QStringLiteral("游戏文件夹里没有 ra2md.mix 或 langmd.mix，找不到 rulesmd.ini");
    }
    void notFound()
    {
        QFETCH(QStringList, archives);
        QFETCH(QString, error);
        for (const QString& archive : archives) {
            const QString name = archive.section(u'=', 0, 0);
            const QString kind = archive.section(u'=', 1);
            if (kind == u"folder")
                QDir().mkpath(QDir(game_).filePath(name));
            else
                write(name,
                      kind == u"ra2"           ? ra2Main()
                          : kind == u"damaged" ? yuriMain().left(90)
                                               : mixBytes({}, encrypted()));
        }
        const ArchivedFile file = stockRulesFile(rules(), rules::Edition::YurisRevenge);
        QVERIFY(!file.bytes);
        QCOMPARE(file.error, error);
    }

    void tooLarge()
    {
        write(QStringLiteral("ra2md.mix"), yuriMain());
        const ArchivedFile file = fileFromGameArchives(rules(), rules::Edition::YurisRevenge, "rulesmd.ini", 10);
        QVERIFY(!file.bytes);
        QCOMPARE(file.error, QStringLiteral("ra2md.mix 里的 localmd.mix 里的 rulesmd.ini 未读取（文件过大）"));
    }

    void fifoArchive()
    {
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(QDir(game_).filePath(QStringLiteral("ra2md.mix"))).constData(), 0600), 0);
        write(QStringLiteral("langmd.mix"), yuriMain());
        const ArchivedFile file = stockRulesFile(rules(), rules::Edition::YurisRevenge);
        QCOMPARE(file.bytes, std::optional<QByteArray>(StockYuri));
        QVERIFY(QFile::remove(QDir(game_).filePath(QStringLiteral("langmd.mix"))));
        QCOMPARE(stockRulesFile(rules(), rules::Edition::YurisRevenge).error,
                 QStringLiteral("ra2md.mix 未读取（不是普通文件）"));
#else
        QSKIP("FIFOs are POSIX files");
#endif
    }
};

QTEST_GUILESS_MAIN(GameArchivesTest)
#include "tst_gamearchives.moc"
