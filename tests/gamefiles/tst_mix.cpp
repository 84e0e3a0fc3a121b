// Archives (MIX): file ids, the ciphers, the three layouts, the names of the
// local mix database, archives inside archives, and archives that are refused.
#include "files.h"
#include "gamefiles.h"

#include "gamefiles/mix.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel::catalogue;
using namespace zerabel::test;

Q_DECLARE_METATYPE(MixOptions)

namespace {

const QList<MixMember> members()
{
    return {
        {"ra2md.csf", QByteArray(" FSC table bytes")},
        {"rulesmd.ini", QByteArray("[General]\r\n")},
        {"empty.txt", QByteArray()},
        {"cameo/htnkicon.shp", QByteArray(1000, 'x')},
    };
}

MixIndexRead indexOf(const QByteArray& bytes, const MixKey& key)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readMixIndex(buffer, bytes.size(), key);
}

} // namespace

class MixTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    void layouts()
    {
        QTest::addColumn<MixOptions>("options");
        QTest::addColumn<MixKey>("readKey");
        QTest::newRow("oldest, no flags") << MixOptions{MixLayout::Old} << gameMixKey();
        QTest::newRow("plain") << MixOptions{MixLayout::Plain} << gameMixKey();
        QTest::newRow("plain, checksum") << MixOptions{MixLayout::Plain, true} << gameMixKey();
        QTest::newRow("encrypted, test key")
            << MixOptions{MixLayout::Encrypted, false, false, testMixPrivateKey()} << testMixPublicKey();
        QTest::newRow("encrypted, checksum, test key")
            << MixOptions{MixLayout::Encrypted, true, true, testMixPrivateKey()} << testMixPublicKey();
        QTest::newRow("encrypted, checksum, the games' key")
            << MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()} << gameMixKey();
    }

private slots:
    void fileIds_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<quint32>("id");
        // CRC-32 of the padded, upper-cased names, worked out on their own.
        QTest::newRow("padded") << QByteArray("ra2md.csf") << 0xbd835079u;
        QTest::newRow("local mix database") << QByteArray("local mix database.dat") << 0x366e051fu;
        QTest::newRow("whole words") << QByteArray("RULESMD.INI") << 0x8218f9f4u;
        QTest::newRow("one letter") << QByteArray("a") << 0xeb978531u;
        QTest::newRow("slash is a backslash") << QByteArray("ab/c.shp") << 0x4a424f42u;
        QTest::newRow("slash, the same") << QByteArray("AB\\C.SHP") << 0x4a424f42u;
    }
    void fileIds()
    {
        QFETCH(QByteArray, name);
        QFETCH(quint32, id);
        QCOMPARE(mixFileId(name), id);
    }

    void blowfishKnownAnswers()
    {
        // The cipher's published test vectors.
        QCOMPARE(blowfishEcb(QByteArray(8, '\0'), QByteArray(8, '\0'), true).toHex(), QByteArray("4ef997456198dd78"));
        QCOMPARE(blowfishEcb(QByteArray(8, '\xff'), QByteArray(8, '\xff'), true).toHex(),
                 QByteArray("51866fd5b85ecb8a"));
        const QByteArray key = QByteArray::fromHex("0123456789abcdeffedcba9876543210");
        const QByteArray text("sixteen bytes!!!");
        QCOMPARE(blowfishEcb(key, blowfishEcb(key, text, true), false), text);
        QCOMPARE(blowfishEcb(key, QByteArray("seven b"), true), QByteArray());
    }

    void keyBlocksTurnBack()
    {
        QByteArray m(40, '\0');
        for (int i = 0; i < 39; ++i)
            m[i] = char(i * 7 + 1);
        for (const auto& [privateKey, publicKey] :
             {std::pair{gameMixPrivateKey(), gameMixKey()}, std::pair{testMixPrivateKey(), testMixPublicKey()}}) {
            const QByteArray c = mixKeyBlock(m, privateKey.exponent, privateKey.modulus);
            QCOMPARE(c.size(), 40);
            QVERIFY(c != m);
            QCOMPARE(mixKeyBlock(c, publicKey.exponent, publicKey.modulus), m);
        }
    }

    void readsEveryLayout_data() { layouts(); }
    void readsEveryLayout()
    {
        QFETCH(MixOptions, options);
        QFETCH(MixKey, readKey);
        const QByteArray bytes = mixBytes(members(), options);
        const QString path = dir_.filePath(QStringLiteral("test.mix"));
        writeBytes(path, bytes);
        for (const MixMember& member : members()) {
            const MixFileRead read = readMixFile(path, member.name, readKey);
            QCOMPARE(read.error, MixError::None);
            QCOMPARE(read.bytes, std::optional<QByteArray>(member.bytes));
        }
        QCOMPARE(readMixFile(path, "missing.csf", readKey).error, MixError::NoSuchFile);
        QCOMPARE(readMixFile(path, "cameo/htnkicon.shp", readKey, 999).error, MixError::TooLarge);
        QCOMPARE(readMixFile(path, "cameo/htnkicon.shp", readKey, 1000).bytes->size(), 1000);
        const MixIndexRead index = indexOf(bytes, readKey);
        QVERIFY(index.index);
        QCOMPARE(index.index->encrypted, options.layout == MixLayout::Encrypted);
        QCOMPARE(index.index->checksum, options.checksum);
        if (options.layout == MixLayout::Encrypted) {
            // Header, key blocks, the padded encrypted index, body, checksum.
            const qint64 count = members().size() + (options.localDatabase ? 1 : 0);
            const qint64 p = (12 * count + 5) & ~7;
            QCOMPARE(index.index->bodyStart, 92 + p);
            QCOMPARE(bytes.size(), 92 + p + index.index->bodySize + (options.checksum ? 20 : 0));
        }
        QHash<quint32, QString> expectedNames;
        if (options.localDatabase)
            for (const MixMember& member : members())
                expectedNames.insert(mixFileId(member.name), QString::fromLatin1(member.name));
        QCOMPARE(mixNames(path, readKey), expectedNames);
    }

    // An encrypted archive read with another key gives no index, or one of
    // garbage that the checks refuse.
    void wrongKeyRefused()
    {
        const QByteArray bytes =
            mixBytes(members(), MixOptions{MixLayout::Encrypted, false, false, testMixPrivateKey()});
        const MixIndexRead read = indexOf(bytes, gameMixKey());
        QVERIFY(!read.index);
        QVERIFY(read.error != MixError::None);
    }

    void everyTruncationRefused_data() { layouts(); }
    void everyTruncationRefused()
    {
        QFETCH(MixOptions, options);
        QFETCH(MixKey, readKey);
        options.checksum = false; // a cut checksum leaves the body whole
        const QByteArray bytes = mixBytes(members(), options);
        for (qsizetype length = 0; length < bytes.size(); ++length)
            if (indexOf(bytes.left(length), readKey).index)
                QFAIL(qPrintable(QStringLiteral("an archive cut to %1 bytes was read").arg(length)));
    }

    void indexOutsideTheFileRefused_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<quint32>("value");
        // Plain layout: count at 4, body size at 6, entries from 10 (id, offset, size).
        QTest::newRow("body larger than the file") << 6 << 100000u;
        QTest::newRow("offset past the body") << 14 << 5000u;
        QTest::newRow("size past the body") << 18 << 0xfffffff0u;
        QTest::newRow("more entries than the file holds") << 4 << 0xffffu;
    }
    void indexOutsideTheFileRefused()
    {
        QFETCH(int, at);
        QFETCH(quint32, value);
        QByteArray bytes = mixBytes(members(), MixOptions{MixLayout::Plain});
        const int width = at == 4 ? 2 : 4;
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
        const MixIndexRead read = indexOf(bytes, gameMixKey());
        QVERIFY(!read.index);
        QVERIFY(read.error == MixError::BadIndex || read.error == MixError::Truncated);
    }

    // Only the header, the index and the one file are read, however large
    // the rest of the archive.
    void readsOnlyWhatIsNeeded()
    {
        const QString path = dir_.filePath(QStringLiteral("large.mix"));
        writeBytes(path,
                   mixBytes({{"big.shp", QByteArray(4 << 20, 'b')}, {"ra2md.csf", QByteArray(100, 'c')}},
                            MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()}));
        const MixFileRead read = readMixFile(path, "ra2md.csf");
        QCOMPARE(read.bytes, std::optional<QByteArray>(QByteArray(100, 'c')));
        QVERIFY2(read.bytesRead < 300, qPrintable(QString::number(read.bytesRead)));
        const MixFound found = findInMix(path, "ra2md.csf", {}, 3, 1000);
        QCOMPARE(found.bytes, read.bytes);
        QVERIFY2(found.bytesRead < 300, qPrintable(QString::number(found.bytesRead)));
    }

    // Archives inside archives: looked into by the ids of the names given or
    // listed, down to the depth asked for.
    void nestedArchives_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QByteArray>("bytes"); // empty: not found
        QTest::addColumn<QStringList>("within");
        const QStringList outer{QStringLiteral("outer.mix")};
        const QStringList local = outer + QStringList{QStringLiteral("localmd.mix")};
        QTest::newRow("in the archive itself") << QByteArray("readme.txt") << 1 << QByteArray("outer") << outer;
        QTest::newRow("one level down") << QByteArray("rulesmd.ini") << 2 << QByteArray("[General]") << local;
        QTest::newRow("the outer file first") << QByteArray("art.ini") << 3 << QByteArray("outer art") << outer;
        QTest::newRow("two levels down, named by the database")
            << QByteArray("deep.ini") << 3 << QByteArray("deep") << local + QStringList{QStringLiteral("extra.mix")};
        QTest::newRow("deeper than asked") << QByteArray("deep.ini") << 2 << QByteArray() << QStringList();
        QTest::newRow("nowhere") << QByteArray("missing.ini") << 5 << QByteArray() << QStringList();
    }
    void nestedArchives()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, depth);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, within);
        const QByteArray deepest = mixBytes({{"deep.ini", QByteArray("deep")}}, MixOptions{MixLayout::Old});
        // The inner archive lists extra.mix in its database; names it does
        // not know are never guessed at.
        const QByteArray local = mixBytes(
            {{"rulesmd.ini", QByteArray("[General]")}, {"art.ini", QByteArray("inner art")}, {"extra.mix", deepest}},
            MixOptions{MixLayout::Encrypted, false, true, gameMixPrivateKey()}, 7);
        const QByteArray damaged = QByteArray(local).left(120);
        const QString path = dir_.filePath(QStringLiteral("outer.mix"));
        writeBytes(path,
                   mixBytes({{"readme.txt", QByteArray("outer")},
                             {"local.mix", damaged},
                             {"localmd.mix", local},
                             {"art.ini", QByteArray("outer art")}},
                            MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()}));
        const MixFound found =
            findInMix(path, name, {QByteArrayLiteral("local.mix"), QByteArrayLiteral("localmd.mix")}, depth, 1 << 20);
        if (bytes.isEmpty()) {
            QCOMPARE(found.error, MixError::NoSuchFile);
            QVERIFY(!found.bytes);
            return;
        }
        QCOMPARE(found.error, MixError::None);
        QCOMPARE(found.bytes, std::optional<QByteArray>(bytes));
        QCOMPARE(found.within, within);
    }

    void nestedRefusals()
    {
        const QString path = dir_.filePath(QStringLiteral("refusing.mix"));
        const QByteArray inner = mixBytes({{"rulesmd.ini", QByteArray(500, 'r')}}, MixOptions{MixLayout::Plain});
        writeBytes(path, mixBytes({{"localmd.mix", inner}}, MixOptions{MixLayout::Plain}));
        const MixFound large = findInMix(path, "rulesmd.ini", {QByteArrayLiteral("localmd.mix")}, 2, 499);
        QCOMPARE(large.error, MixError::TooLarge);
        QCOMPARE(large.within, (QStringList{QStringLiteral("refusing.mix"), QStringLiteral("localmd.mix")}));
        writeBytes(path, mixBytes({{"localmd.mix", inner}}, MixOptions{MixLayout::Plain}).left(30));
        QCOMPARE(findInMix(path, "rulesmd.ini", {QByteArrayLiteral("localmd.mix")}, 2, 1000).error, MixError::BadIndex);
        QCOMPARE(findInMix(dir_.filePath(QStringLiteral("none.mix")), "rulesmd.ini", {}, 2, 1000).error,
                 MixError::Unreadable);
        QCOMPARE(findInMix(dir_.path(), "rulesmd.ini", {}, 2, 1000).error, MixError::NotRegular);
    }

    void missingArchive()
    {
        QCOMPARE(readMixFile(dir_.filePath(QStringLiteral("none.mix")), "ra2md.csf").error, MixError::Unreadable);
        QVERIFY(mixNames(dir_.filePath(QStringLiteral("none.mix"))).isEmpty());
    }

    // Random and damaged archives of every layout: never a crash, and an
    // index that is read lies inside the file.
    void fuzz()
    {
        QRandomGenerator random(23);
        const QByteArray encrypted =
            mixBytes(members(), MixOptions{MixLayout::Encrypted, true, false, testMixPrivateKey()});
        const QByteArray plain = mixBytes(members(), MixOptions{MixLayout::Plain, true});
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes;
            if (round % 3 == 0) {
                bytes.resize(random.bounded(300));
                for (char& c : bytes)
                    c = char(random.bounded(256));
            } else {
                bytes = round % 3 == 1 ? encrypted : plain;
                for (int flips = 1 + random.bounded(4); flips > 0; --flips)
                    bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            }
            const MixIndexRead read = indexOf(bytes, testMixPublicKey());
            QVERIFY(read.index.has_value() == (read.error == MixError::None));
            if (read.index)
                for (const MixEntry& entry : read.index->entries)
                    QVERIFY(read.index->bodyStart + entry.offset + entry.size <= bytes.size());
        }
    }
};

QTEST_GUILESS_MAIN(MixTest)
#include "tst_mix.moc"
