// Edits planned against the game's reading land in the line the game reads,
// in the file that holds it, and keep every other byte.

#include "rules/readingedits.h"

#include <QFileInfo>
#include <QTest>

using namespace zerabel::rules;
using namespace Qt::StringLiterals;

namespace {

// The main file and one include file, read by Ares or Phobos.
struct Files {
    QByteArray main;
    QByteArray included;
    RulesReading read(Engine engine) const
    {
        const QByteArray inc = included;
        return RulesReading::read(u"/mod/rulesmd.ini"_s, main, engine, [inc](const QString& path) {
            const bool part = path == QFileInfo(u"/mod/part.ini"_s).absoluteFilePath();
            return part && !inc.isNull() ? std::optional<QByteArray>(inc) : std::nullopt;
        });
    }
};

// Every file's bytes after the plan: "main|included".
QString after(const RulesReading& reading, const EditPlan& plan)
{
    QStringList out;
    // Latin-1, so that the bytes of GBK text can be compared as they are.
    for (int f = 0; f < int(reading.files().size()); ++f) {
        QByteArray bytes = reading.files()[std::size_t(f)].bytes;
        for (const auto& file : plan.files)
            if (file.file == f)
                bytes = applySplices(bytes, file.splices);
        out << QString::fromLatin1(bytes);
    }
    return out.join(u'|');
}

KeyEdit set(const QString& section, const QString& key, const QString& value)
{
    return KeyEdit{section, key, value, std::nullopt, false};
}

} // namespace

class TestReadingEdits : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void conflicts();
    void refusals_data();
    void refusals();
    void lines();
    void newSectionsAfterTheLastSection();
};

void TestReadingEdits::keys_data()
{
    QTest::addColumn<QByteArray>("main");
    QTest::addColumn<QByteArray>("included");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const int game = int(Engine::Game), ares = int(Engine::Ares), phobos = int(Engine::Phobos);
    QTest::newRow("the later line") << "[N]\r\nPower=-50\r\n[X]\r\n[N]\r\nPower=-100 ; more\r\n"_ba << QByteArray()
                                    << game << u"N"_s << u"Power"_s << u"-150"_s
                                    << u"[N]\r\nPower=-50\r\n[X]\r\n[N]\r\nPower=-150 ; more\r\n"_s;
    QTest::newRow("blanks and comment kept") << "[A]\nCost = 10\t;c\n"_ba << QByteArray() << game << u"A"_s << u"Cost"_s
                                             << u"20"_s << u"[A]\nCost = 20\t;c\n"_s;
    QTest::newRow("added to the last block")
        << "[A]\r\nX=1\r\n[B]\r\nY=2\r\n[A]\r\nZ=3\r\n\r\n[C]\r\n"_ba << QByteArray() << game << u"A"_s << u"New"_s
        << u"7"_s << u"[A]\r\nX=1\r\n[B]\r\nY=2\r\n[A]\r\nZ=3\r\nNew=7\r\n\r\n[C]\r\n"_s;
    QTest::newRow("added to an empty block")
        << "[A]\n[B]\n"_ba << QByteArray() << game << u"A"_s << u"K"_s << u"v"_s << u"[A]\nK=v\n[B]\n"_s;
    QTest::newRow("added at the end without a break")
        << "[A]\nX=1"_ba << QByteArray() << game << u"A"_s << u"K"_s << u"v"_s << u"[A]\nX=1\nK=v\n"_s;
    QTest::newRow("new section") << "[A]\r\nX=1"_ba << QByteArray() << game << u"NEWTANK"_s << u"Cost"_s << u"500"_s
                                 << u"[A]\r\nX=1\r\n\r\n[NEWTANK]\r\nCost=500\r\n"_s;
    QTest::newRow("capitals are another key")
        << "[A]\ncost=1\n"_ba << QByteArray() << game << u"A"_s << u"Cost"_s << u"2"_s << u"[A]\ncost=1\nCost=2\n"_s;
    QTest::newRow("in the included file") << "[#include]\n1=part.ini\n[E1]\nStrength=100\n"_ba
                                          << "\n[E1]\nStrength=300\n"_ba << ares << u"E1"_s << u"Strength"_s << u"350"_s
                                          << u"[#include]\n1=part.ini\n[E1]\nStrength=100\n|\n[E1]\nStrength=350\n"_s;
    QTest::newRow("added where the section is read last")
        << "[#include]\n1=part.ini\n[E1]\nStrength=100\n"_ba
        << "\n[E1]\nCost=3\n"_ba << ares << u"E1"_s << u"Speed"_s << u"4"_s
        << u"[#include]\n1=part.ini\n[E1]\nStrength=100\n|\n[E1]\nCost=3\nSpeed=4\n"_s;
    QTest::newRow("inherited goes into the child")
        << "[P]\nSpeed=5\n[C]\n$Inherits=P\nCost=1\n"_ba << QByteArray() << phobos << u"C"_s << u"Speed"_s << u"6"_s
        << u"[P]\nSpeed=5\n[C]\n$Inherits=P\nCost=1\nSpeed=6\n"_s;
    QTest::newRow("inherited as it is") << "[P]\nSpeed=5\n[C]\n$Inherits=P\n"_ba << QByteArray() << phobos << u"C"_s
                                        << u"Speed"_s << u"5"_s << u"[P]\nSpeed=5\n[C]\n$Inherits=P\n"_s;
    QTest::newRow("ares copy goes into the child")
        << "[P]\nSpeed=5\n[C]:[P]\nCost=1\n"_ba << QByteArray() << ares << u"C"_s << u"Speed"_s << u"6"_s
        << u"[P]\nSpeed=5\n[C]:[P]\nCost=1\nSpeed=6\n"_s;
    QTest::newRow("same value changes nothing")
        << "[A]\nX= 1 \n"_ba << QByteArray() << game << u"A"_s << u"X"_s << u"1"_s << u"[A]\nX= 1 \n"_s;
    QTest::newRow("GBK text") << "[A]\nName=a\n"_ba << QByteArray() << game << u"A"_s << u"Name"_s << u"坦克"_s
                              << u"[A]\nName=\xCC\xB9\xBF\xCB\n"_s;
}

void TestReadingEdits::keys()
{
    QFETCH(QByteArray, main);
    QFETCH(QByteArray, included);
    QFETCH(int, engine);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const RulesReading reading = Files{main, included}.read(Engine(engine));
    const EditPlan plan = planEdits(reading, {set(section, key, value)});
    QVERIFY(!plan.refused());
    QVERIFY(plan.conflicts.empty());
    QCOMPARE(after(reading, plan), expected);
    QCOMPARE(plan.changedKeys, plan.files.empty() ? 0 : 1);
}

void TestReadingEdits::conflicts()
{
    const RulesReading reading = RulesReading::ofBytes("[A]\nCost=20\nPower=5\n"_ba);
    // The window showed 10: another program made it 20 since.
    const EditPlan plan = planEdits(reading,
                                    {KeyEdit{u"A"_s, u"Cost"_s, u"30"_s, u"10"_s, true},
                                     KeyEdit{u"A"_s, u"Power"_s, u"6"_s, u"5"_s, true},
                                     KeyEdit{u"A"_s, u"Gone"_s, u"1"_s, u"2"_s, true}});
    QCOMPARE(plan.conflicts.size(), std::size_t(2));
    QCOMPARE(plan.conflicts[0].key, u"Cost"_s);
    QCOMPARE(plan.conflicts[0].now, std::optional<QString>(u"20"_s));
    QCOMPARE(plan.conflicts[1].now, std::optional<QString>());
    // The edit without a conflict is planned.
    QCOMPARE(QString::fromLatin1(applySplices(reading.files()[0].bytes, plan.files[0].splices)),
             u"[A]\nCost=20\nPower=6\n"_s);
}

void TestReadingEdits::refusals_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("refusal");
    QTest::newRow("comment") << u"A"_s << u"X"_s << u"1;2"_s << int(RefusedPart::Value) << int(Refusal::Comment);
    QTest::newRow("line break") << u"A"_s << u"X"_s << u"1\n2"_s << int(RefusedPart::Value) << int(Refusal::LineBreak);
    QTest::newRow("nul") << u"A"_s << u"X"_s << u"1\0"_s << int(RefusedPart::Value) << int(Refusal::Nul);
    QTest::newRow("not GBK") << u"A"_s << u"X"_s << u"\U0001F600"_s << int(RefusedPart::Value)
                             << int(Refusal::NotEncodable);
    QTest::newRow("key not GBK") << u"B"_s << u"\U0001F600"_s << u"1"_s << int(RefusedPart::Key)
                                 << int(Refusal::NotEncodable);
    QTest::newRow("key with =") << u"A"_s << u"X=Y"_s << u"1"_s << int(RefusedPart::Key) << int(Refusal::BadName);
    QTest::newRow("section with ]") << u"A]"_s << u"X"_s << u"1"_s << int(RefusedPart::Section)
                                    << int(Refusal::BadName);
}

void TestReadingEdits::refusals()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, part);
    QFETCH(int, refusal);
    const RulesReading reading = RulesReading::ofBytes("[A]\nX=0\n[B]\n"_ba);
    const EditPlan plan = planEdits(reading, {set(u"A"_s, u"X"_s, u"5"_s), set(section, key, value)});
    QCOMPARE(plan.refusedIndex, 1);
    QCOMPARE(int(plan.refusedPart), part);
    QCOMPARE(int(plan.refusal), refusal);
}

void TestReadingEdits::lines()
{
    // The table of every key addresses lines, also those the game does not read.
    const QByteArray bytes = "[A]\r\nCost=1\r\nCost=2 ;c\r\nX=3\r\n"_ba;
    const RulesReading reading = RulesReading::ofBytes(bytes);
    auto plan = [&](std::vector<LineEdit> edits) {
        for (LineEdit& e : edits)
            e.file = QString();
        return planEdits(reading, {}, edits);
    };
    EditPlan p = plan({LineEdit{LineEdit::SetValue, {}, 2, "Cost=1"_ba, u"A"_s, u"Cost"_s, u"9"_s},
                       LineEdit{LineEdit::Remove, {}, 4, "X=3"_ba, u"A"_s, u"X"_s, {}}});
    QVERIFY(p.conflicts.empty());
    QCOMPARE(applySplices(bytes, p.files[0].splices), "[A]\r\nCost=9\r\nCost=2 ;c\r\n"_ba);
    QCOMPARE(p.changedKeys, 2);
    // A line that moved is found by its text; one that changed is a conflict.
    p = plan({LineEdit{LineEdit::SetValue, {}, 7, "Cost=2 ;c"_ba, u"A"_s, u"Cost"_s, u"4"_s},
              LineEdit{LineEdit::Remove, {}, 2, "Cost=5"_ba, u"A"_s, u"Cost"_s, {}}});
    QCOMPARE(applySplices(bytes, p.files[0].splices), "[A]\r\nCost=1\r\nCost=4 ;c\r\nX=3\r\n"_ba);
    QCOMPARE(p.conflicts.size(), std::size_t(1));
    QCOMPARE(p.conflicts[0].line, 2);
}

void TestReadingEdits::newSectionsAfterTheLastSection()
{
    // A key added to the last section, and new sections, all at the end of the
    // file: the key stays in its section, whatever the order of the edits,
    // and one blank line stands before each new section.
    for (const QByteArray& bytes : {"[A]\r\nX=1"_ba, "[A]\r\nX=1\r\n"_ba}) {
        const RulesReading reading = RulesReading::ofBytes(bytes);
        const EditPlan plan = planEdits(reading,
                                        {set(u"N1"_s, u"K"_s, u"1"_s), set(u"A"_s, u"Y"_s, u"2"_s),
                                         set(u"N2"_s, u"L"_s, u"3"_s), set(u"N1"_s, u"M"_s, u"4"_s)});
        QCOMPARE(plan.changedKeys, 4);
        QCOMPARE(applySplices(bytes, plan.files[0].splices),
                 "[A]\r\nX=1\r\nY=2\r\n\r\n[N1]\r\nK=1\r\nM=4\r\n\r\n[N2]\r\nL=3\r\n"_ba);
    }
    const RulesReading empty = RulesReading::ofBytes({});
    const EditPlan plan = planEdits(empty, {set(u"N1"_s, u"K"_s, u"1"_s), set(u"N2"_s, u"L"_s, u"2"_s)});
    QCOMPARE(applySplices({}, plan.files[0].splices), "[N1]\r\nK=1\r\n\r\n[N2]\r\nL=2\r\n"_ba);
}

QTEST_APPLESS_MAIN(TestReadingEdits)
#include "tst_readingedits.moc"
