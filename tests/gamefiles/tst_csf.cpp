// String tables (CSF): labels and their texts, and input that is refused.
#include "gamefiles.h"

#include "gamefiles/csf.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zerabel::catalogue;
using namespace zerabel::test;

namespace {

QByteArray sample()
{
    return csfBytes({
        {"Name:HTNK", QStringLiteral("犀牛坦克")},
        {"name:mtnk", QStringLiteral("灰熊坦克"), "grizzly", true},
        {"Name:E1", QStringLiteral("美国大兵"), {}, false, {QStringLiteral("second string")}},
        {"Name:Empty", QString()},
        {"NAME:HTNK", QStringLiteral("天启坦克")},
        {"GUI:Line", QStringLiteral("one\ntwo")},
    });
}

void put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

class CsfTest : public QObject {
    Q_OBJECT

private slots:
    void readsLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("later definition wins, any case") << QStringLiteral("Name:HTNK") << QStringLiteral("天启坦克");
        QTest::newRow("WRTS, its extra value skipped") << QStringLiteral("NAME:MTNK") << QStringLiteral("灰熊坦克");
        QTest::newRow("first string of a label") << QStringLiteral("name:e1") << QStringLiteral("美国大兵");
        QTest::newRow("empty text") << QStringLiteral("Name:Empty") << QString();
        QTest::newRow("line break kept") << QStringLiteral("GUI:Line") << QStringLiteral("one\ntwo");
    }
    void readsLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        const CsfRead read = parseCsf(sample());
        QCOMPARE(read.error, CsfError::None);
        QVERIFY(read.table);
        QCOMPARE(read.table->text(label), std::optional<QString>(text));
        QCOMPARE(read.table->strings.size(), 5);
        QCOMPARE(read.table->language, 9);
        QCOMPARE(read.table->text(u"Name:None"), std::nullopt);
    }

    void anyLanguage()
    {
        const CsfRead read = parseCsf(csfBytes({{"A", QStringLiteral("a")}}, -1));
        QVERIFY(read.table);
        QCOMPARE(read.table->language, -1);
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CsfError>("error");
        const QByteArray good = sample();
        QTest::newRow("empty") << QByteArray() << CsfError::Truncated;
        QTest::newRow("not a table") << QByteArray("[General]\r\nName=x\r\n") << CsfError::NotCsf;
        QTest::newRow("header cut") << good.left(20) << CsfError::Truncated;
        QByteArray moreLabels = good;
        put32(moreLabels, 8, 7);
        QTest::newRow("label count too large") << moreLabels << CsfError::Truncated;
        QByteArray hugeLabels = good;
        put32(hugeLabels, 8, 0xffffffffu);
        QTest::newRow("label count huge") << hugeLabels << CsfError::Truncated;
        QByteArray badTag = good;
        badTag[24 + 1] = 'X';
        QTest::newRow("label tag damaged") << badTag << CsfError::BadLabel;
        // The first label: " LBL", count, name length at 32, "Name:HTNK", " RTS", length at 49.
        QByteArray hugeName = good;
        put32(hugeName, 32, 0x7fffffffu);
        QTest::newRow("name past the end") << hugeName << CsfError::Truncated;
        QByteArray hugeText = good;
        put32(hugeText, 49, 0xffffffffu);
        QTest::newRow("text past the end") << hugeText << CsfError::Truncated;
        QByteArray hugeCount = good;
        put32(hugeCount, 28, 0xffffffffu);
        QTest::newRow("string count too large") << hugeCount << CsfError::BadLabel;
        QByteArray badString = good;
        badString[45] = 'Q';
        QTest::newRow("string tag damaged") << badString << CsfError::BadLabel;
    }
    void badInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CsfError, error);
        const CsfRead read = parseCsf(bytes);
        QCOMPARE(read.error, error);
        QVERIFY(!read.table);
    }

    // Every table cut short is refused, wherever the cut falls.
    void everyTruncationRefused()
    {
        const QByteArray good = sample();
        for (qsizetype length = 0; length < good.size(); ++length) {
            const CsfRead read = parseCsf(good.left(length));
            if (read.table)
                QFAIL(qPrintable(QStringLiteral("a table cut to %1 bytes was read").arg(length)));
        }
    }

    // Random and damaged tables: never a crash, and a table read has only
    // the labels its bytes hold.
    void fuzz()
    {
        QRandomGenerator random(23);
        const QByteArray good = sample();
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes;
            if (round % 3 == 0) {
                bytes.resize(random.bounded(200));
                for (char& c : bytes)
                    c = char(random.bounded(256));
                if (round % 2)
                    bytes.replace(0, qMin<qsizetype>(4, bytes.size()), " FSC");
            } else {
                bytes = good;
                for (int flips = 1 + random.bounded(6); flips > 0; --flips)
                    bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            }
            const CsfRead read = parseCsf(bytes);
            QVERIFY(read.table.has_value() == (read.error == CsfError::None));
            if (read.table)
                QVERIFY(read.table->strings.size() <= bytes.size() / 12);
        }
    }
};

QTEST_GUILESS_MAIN(CsfTest)
#include "tst_csf.moc"
