// Catalogue files and the "ID=name" entries built from them.
#include "files.h"

#include "catalogue/catalogue.h"
#include "rules/profile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel::catalogue;
using namespace zerabel::test;

class CatalogueTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void cleanup() { zerabel::rules::clearProfileCache(); }

    void lineCatalogue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF, final break gives no entry")
            << QByteArray("GAPOWR=a\r\nGAPILE=b\r\n")
            << QStringList{QStringLiteral("GAPOWR=a"), QStringLiteral("GAPILE=b")};
        QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("no final break") << QByteArray("a\r\nb")
                                        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("blank line inside is an empty entry")
            << QByteArray("a\r\n\r\nb\r\n")
            << QStringList{QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b")};
        QTest::newRow("lines stay untrimmed") << QByteArray(" a = b \r\n") << QStringList{QStringLiteral(" a = b ")};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("GBK") << QByteArray("GAPOWR=\xC3\xCB\xBE\xFC\xB7\xA2\xB5\xE7\xB3\xA7\r\n")
                             << QStringList{QStringLiteral("GAPOWR=盟军发电厂")};
    }
    void lineCatalogue()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString path = dir_.filePath(QStringLiteral("list.dat"));
        writeBytes(path, bytes);
        const LineCatalogue catalogue = readLineCatalogue(path);
        QCOMPARE(catalogue.error, int(NoError));
        QCOMPARE(catalogue.lines, lines);
    }

    void lineCatalogueErrors()
    {
        QCOMPARE(readLineCatalogue(dir_.filePath(QStringLiteral("missing.dat"))).error, int(FileNotFound));
        QCOMPARE(readLineCatalogue(dir_.filePath(QStringLiteral("no/folder/missing.dat"))).error, int(PathNotFound));
        QDir(dir_.path()).mkdir(QStringLiteral("folder.dat"));
        QCOMPARE(readLineCatalogue(dir_.filePath(QStringLiteral("folder.dat"))).error, int(PathFileAccessError));
    }

    void entriesFromATypeList_data()
    {
        QTest::addColumn<QByteArray>("typeList");
        QTest::addColumn<QStringList>("entries");
        const QByteArray header = "[BuildingTypes]\r\n";
        QTest::newRow("numbers in file order, gaps, high keys")
            << header + "7=NAPOWR\r\n1=GAPOWR\r\n3=GAPILE\r\n999=LATE\r\n"
            << QStringList{QStringLiteral("NAPOWR=磁能反应炉"), QStringLiteral("GAPOWR=盟军发电厂"),
                           QStringLiteral("GAPILE=盟军兵营"), QStringLiteral("LATE=")};
        QTest::newRow("named keys") << header + "1=GAPOWR\r\nMyTank=MYTANK\r\n+=NADEPT\r\n"
                                    << QStringList{QStringLiteral("GAPOWR=盟军发电厂"), QStringLiteral("MYTANK="),
                                                   QStringLiteral("NADEPT=苏军维修厂")};
        QTest::newRow("comments, blanks and tabs cut")
            << header + "27=NADEPT\t; repair depot\r\n28= GAPILE ;barracks\r\n29=\tGAPOWR\t\r\n"
            << QStringList{QStringLiteral("NADEPT=苏军维修厂"), QStringLiteral("GAPILE=盟军兵营"),
                           QStringLiteral("GAPOWR=盟军发电厂")};
        QTest::newRow("short and empty values skipped")
            << header + "1=X\r\n2=\r\n3=;GAPOWR\r\n4=Y ;long comment\r\n5=GAPILE\r\n"
            << QStringList{QStringLiteral("GAPILE=盟军兵营")};
        QTest::newRow("each ID once, first place kept; capitals count")
            << header + "1=GAPOWR\r\n2=GAPILE\r\n3=gapowr\r\n4=GAPILE ;again\r\n"
            << QStringList{QStringLiteral("GAPOWR=盟军发电厂"), QStringLiteral("GAPILE=盟军兵营"),
                           QStringLiteral("gapowr=盟军发电厂")};
        QTest::newRow("the section's blocks merged, a key set again takes its later value")
            << header + "1=GAPOWR\r\n[Other]\r\n1=X\r\n[BuildingTypes]\r\n2=GAPILE\r\n1=NAPOWR\r\n"
            << QStringList{QStringLiteral("NAPOWR=磁能反应炉"), QStringLiteral("GAPILE=盟军兵营")};
        QTest::newRow("no section") << QByteArray("[VehicleTypes]\r\n1=HTNK\r\n") << QStringList();
    }
    void entriesFromATypeList()
    {
        QFETCH(QByteArray, typeList);
        QFETCH(QStringList, entries);
        const QString rules = dir_.filePath(QStringLiteral("rules.ini"));
        const QString names = dir_.filePath(QStringLiteral("ybuiding.dat"));
        writeBytes(rules, typeList);
        writeGbk(names,
                 QStringLiteral("[type]\r\nGAPOWR=盟军发电厂\r\nGAPILE=盟军兵营\r\nNAPOWR=磁能反应炉\r\n"
                                "NADEPT=苏军维修厂\r\n"));
        QCOMPARE(entriesFromTypeList(readingOf(rules), QStringLiteral("BuildingTypes"), names), entries);

        // Without the keyed catalogue the entries have empty names; no failure.
        QStringList unnamed;
        for (const QString& entry : entries)
            unnamed << entryId(entry) + u'=';
        QCOMPARE(entriesFromTypeList(readingOf(rules), QStringLiteral("BuildingTypes"),
                                     dir_.filePath(QStringLiteral("none.dat"))),
                 unnamed);
    }

    // The names are made once and kept while the files stay as they were;
    // a change of the catalogue or a save into the rules file shows at once.
    void entriesFollowTheirFiles()
    {
        const QString rules = dir_.filePath(QStringLiteral("follow.ini"));
        const QString names = dir_.filePath(QStringLiteral("follow.dat"));
        writeBytes(rules, "[BuildingTypes]\r\n1=GAPOWR\r\n");
        writeGbk(names, QStringLiteral("[type]\r\nGAPOWR=盟军发电厂\r\nGAPILE=盟军兵营\r\n"));
        const auto entries = [&] {
            return entriesFromTypeList(readingOf(rules), QStringLiteral("BuildingTypes"), names);
        };
        QCOMPARE(entries(), QStringList{QStringLiteral("GAPOWR=盟军发电厂")});
        QCOMPARE(entries(), QStringList{QStringLiteral("GAPOWR=盟军发电厂")});
        writeGbk(names, QStringLiteral("[type]\r\nGAPOWR=发电厂\r\nGAPILE=兵营\r\n"));
        QCOMPARE(entries(), QStringList{QStringLiteral("GAPOWR=发电厂")});
        QVERIFY(zerabel::rules::WriteToINI(QStringLiteral("BuildingTypes"), QStringLiteral("2"),
                                           QStringLiteral("GAPILE"), rules));
        QCOMPARE(entries(), (QStringList{QStringLiteral("GAPOWR=发电厂"), QStringLiteral("GAPILE=兵营")}));
        QVERIFY(QFile::remove(names));
        QCOMPARE(entries(), (QStringList{QStringLiteral("GAPOWR="), QStringLiteral("GAPILE=")}));
    }

    void ids_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entryId");
        QTest::addColumn<QString>("idPart");
        QTest::newRow("entry") << QStringLiteral("GAPOWR=盟军发电厂") << "GAPOWR"
                               << "GAPOWR";
        QTest::newRow("two =") << "A=B=C"
                               << "A"
                               << "A";
        QTest::newRow("no =") << "GAPOWR"
                              << ""
                              << "GAPOWR";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("empty ID") << "=name"
                                  << ""
                                  << "";
    }
    void ids()
    {
        QFETCH(QString, text);
        QFETCH(QString, entryId);
        QFETCH(QString, idPart);
        QCOMPARE(zerabel::catalogue::entryId(text), entryId);
        QCOMPARE(zerabel::catalogue::idPart(text), idPart);
    }

    void errorMessages()
    {
        QCOMPARE(loadErrorMessage(53), QStringLiteral("对不起！载入过程中发生一个错误，错误代码为 53。请重新安装！"));
        QCOMPARE(unitLoadErrorMessage(76), QStringLiteral("对不起！发生错误！错误代码为 76。请重新安装！"));
        QCOMPARE(loadErrorMessage(-5), QStringLiteral("对不起！载入过程中发生一个错误，错误代码为-5。请重新安装！"));
    }
};

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
