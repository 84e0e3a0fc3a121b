// The entries of a section as the game reads them, and line edits that
// change exactly the bytes they address.
#include "rules/sectionentries.h"

#include "files.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zerabel::rules;

Q_DECLARE_METATYPE(zerabel::rules::EntryEdit)

class TestSectionEntries : public QObject {
    Q_OBJECT
private slots:
    void entries();
    void edits_data();
    void edits();
    void refusals_data();
    void refusals();
    void onFile();
    void corpusSectionsMatchTheirLines();
};

namespace {

const QByteArray File = "[General]\r\nName=x\r\n"
                        "[GI]\r\n"
                        "; a comment line\r\n"
                        "Strength=125   ; tough\r\n"
                        "Owner = Americans,British\r\n"
                        "\r\n"
                        "Cost=200\r\n"
                        "Strength=150\r\n"
                        "Junk line\r\n"
                        "Empty=\r\n"
                        "[E2]\r\nCost=100\r\n"
                        "[gi]\r\n"
                        "Cost=300;later block\r\n"
                        "Speed=4";

QString describe(const SectionEntry& e)
{
    return u"%1=%2|%3|%4|b%5o%6%7"_s.arg(e.key, e.value, e.hasComment ? e.comment : u"-"_s)
        .arg(e.read ? u"r"_s : u"x"_s)
        .arg(e.block)
        .arg(e.occurrence)
        .arg(QString());
}

} // namespace

void TestSectionEntries::entries()
{
    const IniDocument document(File);
    const auto entries = sectionEntries(document, u" GI "_s);
    QVERIFY(entries);
    QStringList got;
    for (const SectionEntry& e : *entries)
        got << describe(e);
    const QStringList expected{
        u"Strength=125|tough|r|b0o0"_s, u"Owner=Americans,British|-|r|b0o0"_s,
        u"Cost=200|-|r|b0o0"_s,         u"Strength=150|-|x|b0o1"_s,
        u"Empty=|-|r|b0o0"_s,           u"Cost=300|later block|x|b1o1"_s,
        u"Speed=4|-|r|b1o0"_s,
    };
    QCOMPARE(got, expected);
    QCOMPARE(File.mid(entries->front().line, 8), "Strength"_ba);
    QVERIFY(!sectionEntries(document, u"Nowhere"_s));
}

void TestSectionEntries::edits_data()
{
    QTest::addColumn<QList<EntryEdit>>("edits");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("changed");

    QByteArray s = File;
    QTest::newRow("value keeps blanks and comment")
        << QList<EntryEdit>{{EntryEdit::SetValue, u"strength"_s, 0, u"300"_s}}
        << s.replace("Strength=125   ; tough", "Strength=300   ; tough") << 1;
    s = File;
    QTest::newRow("second occurrence only") << QList<EntryEdit>{{EntryEdit::SetValue, u"Strength"_s, 1, u"99"_s}}
                                            << s.replace("Strength=150\r\n", "Strength=99\r\n") << 1;
    s = File;
    QTest::newRow("later block, value before comment")
        << QList<EntryEdit>{{EntryEdit::SetValue, u"Cost"_s, 1, u"350"_s}}
        << s.replace("Cost=300;later", "Cost=350;later") << 1;
    s = File;
    QTest::newRow("empty value filled") << QList<EntryEdit>{{EntryEdit::SetValue, u"Empty"_s, 0, u"yes"_s}}
                                        << s.replace("Empty=\r\n", "Empty=yes\r\n") << 1;
    s = File;
    QTest::newRow("last line without break")
        << QList<EntryEdit>{{EntryEdit::SetValue, u"Speed"_s, 0, u"6"_s}} << s.replace("Speed=4", "Speed=6") << 1;
    s = File;
    QTest::newRow("remove takes the line") << QList<EntryEdit>{{EntryEdit::Remove, u"Owner"_s, 0, {}}}
                                           << s.replace("Owner = Americans,British\r\n", "") << 1;
    s = File;
    QTest::newRow("add after the first block's last entry") << QList<EntryEdit>{{EntryEdit::Add, u"Sight"_s, 0, u"5"_s}}
                                                            << s.replace("Empty=\r\n", "Empty=\r\nSight=5\r\n") << 1;
    s = File;
    QTest::newRow("all three at once") << QList<EntryEdit>{{EntryEdit::Remove, u"Cost"_s, 0, {}},
                                                           {EntryEdit::SetValue, u"Strength"_s, 0, u"1"_s},
                                                           {EntryEdit::Add, u"Ammo"_s, 0, u"2"_s}}
                                       << s.replace("Cost=200\r\n", "")
                                              .replace("Strength=125", "Strength=1")
                                              .replace("Empty=\r\n", "Empty=\r\nAmmo=2\r\n")
                                       << 3;
    QTest::newRow("same value changes nothing")
        << QList<EntryEdit>{{EntryEdit::SetValue, u"Strength"_s, 0, u"125"_s}} << File << 0;
}

void TestSectionEntries::edits()
{
    QFETCH(QList<EntryEdit>, edits);
    QFETCH(QByteArray, expected);
    QFETCH(int, changed);
    IniDocument document(File);
    const EntryEditResult result = applyEntryEdits(document, u"GI"_s, edits);
    QVERIFY(result.ok());
    QCOMPARE(result.changedLines, changed);
    QCOMPARE(document.bytes(), expected);
    // The document reads the edited file as a freshly parsed one would.
    QCOMPARE(document.value(u"E2"_s, u"Cost"_s), std::optional<QString>(u"100"_s));
}

void TestSectionEntries::refusals_data()
{
    QTest::addColumn<EntryEdit>("edit");
    QTest::addColumn<int>("problem");
    QTest::newRow("semicolon") << EntryEdit{EntryEdit::SetValue, u"Cost"_s, 0, u"1;2"_s}
                               << int(EntryEditProblem::Refused);
    QTest::newRow("line break") << EntryEdit{EntryEdit::SetValue, u"Cost"_s, 0, u"1\n[X]"_s}
                                << int(EntryEditProblem::Refused);
    QTest::newRow("not GBK") << EntryEdit{EntryEdit::SetValue, u"Cost"_s, 0, u"\U0001F600"_s}
                             << int(EntryEditProblem::Refused);
    QTest::newRow("gone line") << EntryEdit{EntryEdit::SetValue, u"Cost"_s, 2, u"1"_s}
                               << int(EntryEditProblem::Missing);
    QTest::newRow("add existing") << EntryEdit{EntryEdit::Add, u"speed"_s, 0, u"1"_s} << int(EntryEditProblem::Exists);
    QTest::newRow("bad key") << EntryEdit{EntryEdit::Add, u"A=B"_s, 0, u"1"_s} << int(EntryEditProblem::Refused);
}

void TestSectionEntries::refusals()
{
    QFETCH(EntryEdit, edit);
    QFETCH(int, problem);
    IniDocument document(File);
    // A good edit before the refused one is not made either.
    const EntryEditResult result =
        applyEntryEdits(document, u"GI"_s, {{EntryEdit::SetValue, u"Strength"_s, 0, u"1"_s}, edit});
    QCOMPARE(int(result.problem), problem);
    QCOMPARE(result.index, 1);
    QCOMPARE(document.bytes(), File);
}

void TestSectionEntries::onFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"rules.ini"_s);
    zerabel::test::writeBytes(path, File);
    const auto before = readSectionEntries(u"GI"_s, path);
    QVERIFY(before && before->size() == 7);
    const SectionWriteResult written = writeSectionEdits(u"GI"_s, {{EntryEdit::Add, u"Name"_s, 0, u"大兵"_s}}, path);
    QVERIFY(written.ok());
    QCOMPARE(written.write.changedKeys, 1);
    QByteArray expected = File;
    expected.replace("Empty=\r\n", "Empty=\r\nName=\xB4\xF3\xB1\xF8\r\n");
    QCOMPARE(zerabel::test::readBytes(path), expected);
    QCOMPARE(GetFromINI(u"GI"_s, u"Name"_s, path), u"大兵"_s);
    // A refused edit leaves the file alone and says which.
    const SectionWriteResult refused = writeSectionEdits(u"GI"_s, {{EntryEdit::Remove, u"Nope"_s, 0, {}}}, path);
    QCOMPARE(refused.edits.problem, EntryEditProblem::Missing);
    QVERIFY(!refused.write.ok());
    QCOMPARE(zerabel::test::readBytes(path), expected);
    const QString missing = dir.filePath(u"missing.ini"_s);
    QCOMPARE(writeSectionEdits(u"GI"_s, {{EntryEdit::Add, u"A"_s, 0, u"1"_s}}, missing).write.status,
             WriteStatus::FileMissing);
    QVERIFY(!QFile::exists(missing));
}

// Every entry of every object section of the real files: its value is the
// line's text between "=" and ";", and removing then re-adding nothing else
// round-trips the file.
void TestSectionEntries::corpusSectionsMatchTheirLines()
{
    const QStringList files = zerabel::test::corpusFiles();
    if (files.isEmpty())
        QSKIP("no corpus");
    int sections = 0;
    for (const QString& file : files) {
        const IniDocument document(zerabel::test::readBytes(file));
        for (const QString& list : {u"BuildingTypes"_s, u"InfantryTypes"_s, u"VehicleTypes"_s}) {
            for (QString id : document.sectionValues(list).value_or(QStringList())) {
                id = id.section(u';', 0, 0).trimmed();
                const auto entries = sectionEntries(document, id);
                if (!entries)
                    continue;
                ++sections;
                for (const SectionEntry& e : *entries) {
                    const QByteArray& bytes = document.bytes();
                    qsizetype end = e.line;
                    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
                        ++end;
                    const QString line = document.decode(QByteArrayView(bytes).sliced(e.line, end - e.line));
                    const QString read = line.section(u';', 0, 0);
                    QCOMPARE(read.section(u'=', 0, 0).trimmed(), e.key);
                    QCOMPARE(read.section(u'=', 1).trimmed(), e.value);
                }
                // Setting every value to itself changes no byte.
                IniDocument copy = document;
                QList<EntryEdit> same;
                for (const SectionEntry& e : *entries)
                    same.append({EntryEdit::SetValue, e.key, e.occurrence, e.value});
                const EntryEditResult result = applyEntryEdits(copy, id, same);
                QVERIFY2(result.ok(), qPrintable(id));
                QCOMPARE(result.changedLines, 0);
            }
        }
    }
    QVERIFY(sections > 1000);
}

QTEST_APPLESS_MAIN(TestSectionEntries)
#include "tst_sectionentries.moc"
