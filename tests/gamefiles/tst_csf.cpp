// String tables (CSF): labels and their texts, input that is refused, and
// tables changed and written.
#include "gamefiles.h"

#include "gamefiles/csf.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zerabel::catalogue;
using namespace zerabel::test;

Q_DECLARE_METATYPE(QList<CsfLabel>)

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
        QByteArray longName = good;
        put32(longName, 32, quint32(good.size() - 36 + 1));
        QTest::newRow("name past the end") << longName << CsfError::Truncated;
        QByteArray hugeName = good;
        put32(hugeName, 32, 0x7fffffffu);
        QTest::newRow("name longer than any label") << hugeName << CsfError::LabelTooLong;
        QByteArray longText = good;
        put32(longText, 49, quint32(CsfMaxTextUnits));
        QTest::newRow("text past the end") << longText << CsfError::Truncated;
        // A small file that claims a text of 30 million characters.
        QByteArray hugeText = good;
        put32(hugeText, 49, 30000000u);
        QTest::newRow("text longer than any name") << hugeText << CsfError::TextTooLong;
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

    // The longest name and text a table may hold are read; one more is refused.
    void limits()
    {
        const QByteArray longest(CsfMaxLabelBytes, 'L');
        const QString longText(CsfMaxTextUnits, u'字');
        const CsfRead read = parseCsf(csfBytes({{longest, longText}}));
        QVERIFY(read.table);
        QCOMPARE(read.table->text(QString::fromLatin1(longest)), std::optional<QString>(longText));
        QCOMPARE(parseCsf(csfBytes({{longest + 'L', QString()}})).error, CsfError::LabelTooLong);
        QCOMPARE(parseCsf(csfBytes({{"A", longText + u'字'}})).error, CsfError::TextTooLong);
    }

    // A text set in a table: the bytes are those of the table written with
    // that one change, so every other label stays as it was.
    void setText_data()
    {
        QTest::addColumn<QList<CsfLabel>>("before");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<CsfLabel>>("after");
        QTest::addColumn<bool>("added");
        const QList<CsfLabel> table{
            {"Name:HTNK", QStringLiteral("犀牛坦克")},
            {"Name:MTNK", QStringLiteral("灰熊坦克"), "grizzly", true},
            {"Name:E1", QStringLiteral("美国大兵"), {}, false, {QStringLiteral("second")}},
            {"Name:Bare", {}, {}, false, {}, true},
            {"GUI:Tail", QStringLiteral("末尾")},
        };
        auto with = [&table](int at, const CsfLabel& label) {
            QList<CsfLabel> changed = table;
            changed[at] = label;
            return changed;
        };
        QTest::newRow("longer text") << table << QStringLiteral("Name:HTNK") << QStringLiteral("天启坦克（重型）")
                                     << with(0, {"Name:HTNK", QStringLiteral("天启坦克（重型）")}) << false;
        QTest::newRow("shorter text, label in another case")
            << table << QStringLiteral("gui:tail") << QStringLiteral("尾")
            << with(4, {"GUI:Tail", QStringLiteral("尾")}) << false;
        QTest::newRow("empty text") << table << QStringLiteral("Name:HTNK") << QString()
                                    << with(0, {"Name:HTNK", QString()}) << false;
        QTest::newRow("WRTS keeps its value")
            << table << QStringLiteral("Name:MTNK") << QStringLiteral("灰熊")
            << with(1, {"Name:MTNK", QStringLiteral("灰熊"), "grizzly", true}) << false;
        QTest::newRow("first string only")
            << table << QStringLiteral("Name:E1") << QStringLiteral("大兵")
            << with(2, {"Name:E1", QStringLiteral("大兵"), {}, false, {QStringLiteral("second")}}) << false;
        QTest::newRow("label without strings gets one") << table << QStringLiteral("Name:Bare") << QStringLiteral("新")
                                                        << with(3, {"Name:Bare", QStringLiteral("新")}) << false;
        QList<CsfLabel> appended = table;
        appended << CsfLabel{"Name:NEW1", QStringLiteral("新单位")};
        QTest::newRow("new label appended")
            << table << QStringLiteral("Name:NEW1") << QStringLiteral("新单位") << appended << true;
        QTest::newRow("into a new table") << QList<CsfLabel>{} << QStringLiteral("Name:X") << QStringLiteral("x")
                                          << QList<CsfLabel>{{"Name:X", QStringLiteral("x")}} << true;
        // The game reads the last definition: that is the one changed.
        const QList<CsfLabel> twice{{"Name:HTNK", QStringLiteral("一")}, {"NAME:HTNK", QStringLiteral("二")}};
        QTest::newRow("the last definition")
            << twice << QStringLiteral("name:htnk") << QStringLiteral("三")
            << QList<CsfLabel>{{"Name:HTNK", QStringLiteral("一")}, {"NAME:HTNK", QStringLiteral("三")}} << false;
    }
    void setText()
    {
        QFETCH(QList<CsfLabel>, before);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QList<CsfLabel>, after);
        QFETCH(bool, added);
        const QByteArray start = before.isEmpty() ? newCsfTable(9) : csfBytes(before);
        const CsfEdit edit = setCsfText(start, label, text);
        QCOMPARE(edit.error, CsfError::None);
        QCOMPARE(edit.added, added);
        QCOMPARE(edit.bytes, std::optional<QByteArray>(csfBytes(after)));
        QCOMPARE(parseCsf(*edit.bytes).table->text(label), std::optional<QString>(text));
    }

    void setTextRefused_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<CsfError>("error");
        const QByteArray good = sample();
        QTest::newRow("damaged table") << good.left(60) << QStringLiteral("Name:HTNK") << QStringLiteral("x")
                                       << CsfError::Truncated;
        QTest::newRow("not a table") << QByteArray("[General]") << QStringLiteral("Name:HTNK") << QStringLiteral("x")
                                     << CsfError::NotCsf;
        QTest::newRow("text too long") << good << QStringLiteral("Name:HTNK") << QString(CsfMaxTextUnits + 1, u'x')
                                       << CsfError::TextTooLong;
        QTest::newRow("new label with a blank")
            << good << QStringLiteral("Name:NEW UNIT") << QStringLiteral("x") << CsfError::NameRefused;
        QTest::newRow("new label too long") << good << QStringLiteral("Name:ABCDEFGHIJKLMNOPQRSTUVWXYZ0")
                                            << QStringLiteral("x") << CsfError::NameRefused;
    }
    void setTextRefused()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(CsfError, error);
        const CsfEdit edit = setCsfText(table, label, text);
        QCOMPARE(edit.error, error);
        QVERIFY(!edit.bytes);
        QVERIFY(!csfErrorText(error).isEmpty());
    }

    // A label already there keeps its name, whatever the rules for new ones.
    void setTextOfALongLabel()
    {
        const QByteArray name("Name:A_LABEL_LONGER_THAN_THIRTY_ONE");
        const CsfEdit edit =
            setCsfText(csfBytes({{name, QStringLiteral("旧")}}), QString::fromLatin1(name), QStringLiteral("新"));
        QCOMPARE(edit.bytes, std::optional<QByteArray>(csfBytes({{name, QStringLiteral("新")}})));
    }

    void labelNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("problem"); // -1: accepted
        QTest::newRow("plain") << QStringLiteral("Name:NEWTANK") << -1;
        QTest::newRow("31 characters") << QStringLiteral("Name:ABCDEFGHIJKLMNOPQRSTUVWXYZ") << -1;
        QTest::newRow("signs") << QStringLiteral("NAME:Tank_2-b.x") << -1;
        QTest::newRow("empty") << QString() << int(LabelNameProblem::Empty);
        QTest::newRow("32 characters") << QString(32, u'A') << int(LabelNameProblem::TooLong);
        QTest::newRow("Chinese") << QStringLiteral("Name:坦克") << int(LabelNameProblem::NotAscii);
        QTest::newRow("Latin-1") << QStringLiteral("Name:Caf\u00e9") << int(LabelNameProblem::NotAscii);
        QTest::newRow("blank") << QStringLiteral("Name: TANK") << int(LabelNameProblem::Blank);
        QTest::newRow("tab") << QStringLiteral("Name:\tTANK") << int(LabelNameProblem::Blank);
        QTest::newRow("control character") << QStringLiteral("Name:\x01TANK") << int(LabelNameProblem::Blank);
        QTest::newRow("semicolon") << QStringLiteral("Name:TANK;2") << int(LabelNameProblem::Semicolon);
        QTest::newRow("taken, another case") << QStringLiteral("name:htnk") << int(LabelNameProblem::Taken);
    }
    void labelNames()
    {
        QFETCH(QString, name);
        QFETCH(int, problem);
        const CsfTable table = *parseCsf(sample()).table;
        const auto refusal = refuseNewLabelName(name, table);
        QCOMPARE(refusal ? int(refusal->problem) : -1, problem);
        if (refusal) {
            QVERIFY(!refusal->chinese.isEmpty());
            QVERIFY(!refusal->english.isEmpty());
            QVERIFY(refusal->chinese != refusal->english);
        }
        // The form alone does not look at the table.
        if (problem == int(LabelNameProblem::Taken))
            QVERIFY(!refuseLabelName(name));
    }

    // A table read whole and written back is the same bytes, its oddities
    // kept: a header's string count that is off, the unused word, a label
    // without strings, a "WRTS" value, bytes after the last label.
    void roundTrip()
    {
        QByteArray bytes = sample();
        put32(bytes, 12, 99);
        put32(bytes, 16, 0x12345678u);
        bytes += "trailing bytes";
        const CsfDocumentRead read = readCsfDocument(bytes);
        QCOMPARE(read.error, CsfError::None);
        QVERIFY(read.document);
        const CsfDocument& document = *read.document;
        QCOMPARE(document.entries.size(), 6);
        QCOMPARE(document.entries.at(1).label, QByteArray("name:mtnk"));
        QCOMPARE(document.entries.at(1).strings.at(0).extra, QByteArray("grizzly"));
        QCOMPARE(document.entries.at(2).strings.size(), 2);
        QCOMPARE(document.stringCount, 99u);
        QCOMPARE(document.trailing, QByteArray("trailing bytes"));
        QCOMPARE(writeCsfDocument(document), bytes);

        // Every label set to its own text: the same bytes again.
        QByteArray same = bytes;
        for (const CsfEntry& entry : document.entries) {
            if (entry.strings.isEmpty())
                continue;
            const CsfEdit edit = setCsfText(same, QString::fromLatin1(entry.label), entry.strings.first().text);
            QVERIFY(edit.bytes);
            same = *edit.bytes;
        }
        QCOMPARE(same, bytes);

        // A new label goes before the trailing bytes, and the counts follow.
        const CsfEdit added = setCsfText(bytes, u"Name:NEW", u"新");
        QVERIFY(added.added);
        const CsfDocument grown = *readCsfDocument(*added.bytes).document;
        QCOMPARE(grown.entries.size(), 7);
        QCOMPARE(grown.entries.last().label, QByteArray("Name:NEW"));
        QCOMPARE(grown.stringCount, 100u);
        QCOMPARE(grown.trailing, QByteArray("trailing bytes"));

        QCOMPARE(readCsfDocument(bytes.left(50)).error, CsfError::Truncated);
        QCOMPARE(parseCsf(newCsfTable(-1)).table->language, -1);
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
