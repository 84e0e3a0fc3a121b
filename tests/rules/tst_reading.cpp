// The game's reading of a rules file: later lines win, names keep their
// capitals, lines end at their 511th byte, and the engine extensions' include
// files, inheritance and "+=" entries.

#include "rules/reading.h"

#include "rules/gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel::rules;
using namespace Qt::StringLiterals;

namespace {

// Files of a mod held in memory, by path under /mod (C:/mod on Windows).
struct Mod {
    // Holds the main file as well as the include files. Keys are always spelled with /mod and
    // forward slashes, on Windows too.
    QHash<QString, QByteArray> files;
    // The returned function captures this Mod by pointer, so the Mod must outlive it. A path that
    // isn't in the hash gives nullopt, which is different from a file that exists but is empty.
    IncludeSource source() const
    {
        return [this](const QString& path) -> std::optional<QByteArray> {
            // On Windows the absolute form of /mod gains a drive, so a path asked for as
            // C:/mod/a.ini is turned back into the key /mod/a.ini. The replacement works on a copy
            // because replace() changes the string in place.
            const auto it = files.constFind(QString(path).replace(QFileInfo(u"/mod"_s).absoluteFilePath(), u"/mod"_s));
            if (it == files.constEnd())
                return std::nullopt;
            return *it;
        };
    }
    RulesReading read(Engine engine) const
    {
        return RulesReading::read(u"/mod/rulesmd.ini"_s, files.value(u"/mod/rulesmd.ini"_s), engine, source());
    }
};

// "value @file:line" of a key, "-" when the game reads none.
QString where(const RulesReading& reading, const QString& section, const QString& key)
{
    // An entry with an empty value still counts as found. Only a key without any entry becomes
    // "-".
    const auto found = reading.find(section, key);
    if (!found)
        return u"-"_s;
    const RulesReading::Line& line = reading.line(found->line);
    // File 0 is the main file and line numbers start at 1, so "2 @0:3" means the value 2 on the
    // third line of the main file.
    QString text = line.value.toString() + u" @"_s + QString::number(line.file) + u':' + QString::number(line.number);
    // An inherited value also names the section it was taken from, which may be a parent's parent:
    // "heavy @0:13 from G".
    if (found->inherited())
        text += u" from "_s + reading.section(found->from).name.toString();
    return text;
}

// How strictly a path from findIncludeFile is compared with the one the test created. On Windows
// the same file may come back in either spelling.
Qt::CaseSensitivity caseOfFileNames()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows of a slot X from the slot X_data. The
// two names must stay paired, or the test runs without its rows and QFETCH fails.
class TestReading : public QObject {
    Q_OBJECT
private slots:
    void plainGame_data();
    void plainGame();
    void keysKeepTheirFirstPlace();
    void longLines();
    void includes_data();
    void includes();
    void includeFileNamesIgnoreCase();
    void phobosInheritance_data();
    void phobosInheritance();
    void aresParents();
    void appendedEntries();
    void engineMarks_data();
    void engineMarks();
    void aLargeFileReadsAsItsBlocks_data();
    void aLargeFileReadsAsItsBlocks();
};

void TestReading::plainGame_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("later line wins") << "[A]\r\nCost=1\r\nCost=2\r\n"_ba << u"A"_s << u"Cost"_s << u"2 @0:3"_s;
    QTest::newRow("later block wins") << "[A]\nCost=1\n[B]\nX=1\n[A]\nCost=3\n"_ba << u"A"_s << u"Cost"_s
                                      << u"3 @0:6"_s;
    QTest::newRow("merged blocks") << "[A]\nCost=1\n[A]\nPower=5\n"_ba << u"A"_s << u"Cost"_s << u"1 @0:2"_s;
    // [VIRUS] and [Virus] are two sections, so the later Cost=2 replaces nothing.
    QTest::newRow("section capitals") << "[VIRUS]\nCost=1\n[Virus]\nCost=2\n"_ba << u"VIRUS"_s << u"Cost"_s
                                      << u"1 @0:2"_s;
    QTest::newRow("other capitals are another section") << "[Virus]\nCost=2\n"_ba << u"VIRUS"_s << u"Cost"_s << u"-"_s;
    QTest::newRow("key capitals") << "[A]\ncost=1\n"_ba << u"A"_s << u"Cost"_s << u"-"_s;
    QTest::newRow("value to its comment") << "[A]\nCost = 12 ; twelve\n"_ba << u"A"_s << u"Cost"_s << u"12 @0:2"_s;
    QTest::newRow("tabs around") << "[A]\n\tCost\t=\t7\t\n"_ba << u"A"_s << u"Cost"_s << u"7 @0:2"_s;
    QTest::newRow("commented line") << "[A]\n;Cost=1\n"_ba << u"A"_s << u"Cost"_s << u"-"_s;
    // The semicolon ends the readable part of the line before its "=", so neither "Co" nor "Cost"
    // becomes a key.
    QTest::newRow("comment in key") << "[A]\nCo;st=1\n"_ba << u"A"_s << u"Co"_s << u"-"_s;
    // The expected text starts with a space because the value before " @0:2" is empty. The key
    // itself is found, unlike the rows that expect "-".
    QTest::newRow("empty value") << "[A]\nCost=\n"_ba << u"A"_s << u"Cost"_s << u" @0:2"_s;
    QTest::newRow("before any header") << "Cost=1\n[A]\n"_ba << u"A"_s << u"Cost"_s << u"-"_s;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF[A]\nCost=1\n"_ba << u"A"_s << u"Cost"_s << u"1 @0:2"_s;
    QTest::newRow("lone CR") << "[A]\rCost=1\rCost=4\r"_ba << u"A"_s << u"Cost"_s << u"4 @0:3"_s;
    QTest::newRow("include not read") << "[#include]\n1=a.ini\n[A]\nCost=1\n"_ba << u"A"_s << u"Cost"_s << u"1 @0:4"_s;
    QTest::newRow("parent header not read") << "[P]\nCost=9\n[A]:[P]\nX=1\n"_ba << u"A"_s << u"Cost"_s << u"-"_s;
    // Without an extension "+" is an ordinary key, so the second line replaces the first instead
    // of adding to it.
    QTest::newRow("plus is a key") << "[L]\n+=A\n+=B\n"_ba << u"L"_s << u"+"_s << u"B @0:3"_s;
}

void TestReading::plainGame()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Mod mod;
    mod.files.insert(u"/mod/rulesmd.ini"_s, file);
    // Present for all rows so that "include not read" proves something: if the plain game followed
    // [#include], Cost=100 or a second file would show up.
    mod.files.insert(u"/mod/a.ini"_s, "[A]\nCost=100\n"_ba);
    const RulesReading reading = mod.read(Engine::Game);
    QCOMPARE(where(reading, section, key), expected);
    QCOMPARE(reading.files().size(), std::size_t(1));
}

void TestReading::keysKeepTheirFirstPlace()
{
    // X gets its value from the second block but stays ahead of Y, because a key's place is set by
    // its first appearance and its value by its last.
    const RulesReading reading = RulesReading::ofBytes("[A]\nX=1\nY=2\n[A]\nX=3\nZ=4\n"_ba);
    QStringList keys;
    for (const RulesReading::Key& key : reading.keys(reading.findSection(u"A")))
        keys << key.key.toString() + u'=' + reading.line(key.value.line).value.toString();
    QCOMPARE(keys, (QStringList{u"X=3"_s, u"Y=2"_s, u"Z=4"_s}));
    // The earlier line of X is not read, and says which line is.
    const RulesReading::Section& a = reading.section(reading.findSection(u"A"));
    // The section's lines gather both blocks and include the replaced X=1: X=1, Y=2, X=3, Z=4.
    // Index 0 is therefore the old X and index 2 the one that wins.
    QCOMPARE(a.lines.size(), std::size_t(4));
    QCOMPARE(reading.line(a.lines[0]).replacedBy, a.lines[2]);
    QVERIFY(reading.line(a.lines[2]).isRead());
    QCOMPARE(a.headers.size(), std::size_t(2));
    // The second [A] is the fourth line of the file. A section keeps one header for each block
    // that opened it.
    QCOMPARE(a.headers[1].number, 4);
}

void TestReading::longLines()
{
    const QByteArray longValue(520, 'x');
    // Short runs to 486 bytes with its value, and the cut at 511 falls inside the comment. Long
    // needs 525 bytes, so its value is cut. The "=" of Far comes after 603 bytes, outside what the
    // game reads.
    const QByteArray file = "[A]\nShort=" + QByteArray(480, 'y') + " ; " + QByteArray(60, 'c') + "\nLong=" + longValue +
        "\nFar" + QByteArray(600, ' ') + "=1\n";
    const RulesReading reading = RulesReading::ofBytes(file);
    // A comment cut by the game changes nothing of the value.
    const auto shortValue = reading.find(u"A", u"Short");
    QVERIFY(shortValue);
    QCOMPARE(reading.line(shortValue->line).value.size(), 480);
    QVERIFY(!reading.line(shortValue->line).cut);
    // A value cut: the game reads the line's first 511 bytes.
    const auto cut = reading.find(u"A", u"Long");
    QVERIFY(cut);
    const RulesReading::Line& line = reading.line(cut->line);
    QVERIFY(line.cut);
    // The five bytes of "Long=" count towards the 511, which leaves 506 for the value.
    QCOMPARE(line.value.size(), 511 - 5);
    // The stored value is all of it: a save replaces every byte of it.
    QCOMPARE(line.valueEnd - line.valueBegin, 520);
    // "=" beyond the cut: no entry for the game.
    QVERIFY(!reading.find(u"A", u"Far"));
    // Long and Far are the two lines reported. Short loses only part of its comment and isn't
    // marked as cut.
    int cutProblems = 0;
    for (const ReadProblem& p : reading.problems())
        cutProblems += p.kind == ReadProblem::CutLine;
    QCOMPARE(cutProblems, 2);
}

// The names column lists which files of the library in includes() exist in the mod, so a row makes
// an include missing by leaving its name out. The files column gives the reading order, which is
// also the file number in expected.
void TestReading::includes_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("main");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("problems");

    QTest::newRow("included later wins") << int(Engine::Ares) << QStringList{u"a.ini"_s}
                                         << "[#include]\n1=a.ini\n[E1]\nStrength=200\n"_ba << u"300 @1:3"_s
                                         << u"rulesmd.ini,a.ini,c.ini"_s << u"missing c.ini"_s;
    // c.ini is read as soon as a.ini is done, before b.ini. That makes b.ini file 3 and the last
    // to set Strength, hence "500 @3:3".
    QTest::newRow("depth first") << int(Engine::Ares) << QStringList{u"a.ini"_s, u"b.ini"_s, u"c.ini"_s}
                                 << "[#include]\n1=a.ini\n2=b.ini\n[E1]\nStrength=200\n"_ba << u"500 @3:3"_s
                                 << u"rulesmd.ini,a.ini,c.ini,b.ini"_s << u""_s;
    // A.INI and a.ini count as the same file. The second mention is reported under the spelling it
    // was written with, and the file isn't read again.
    QTest::newRow("each file once") << int(Engine::Ares) << QStringList{u"a.ini"_s}
                                    << "[#include]\n1=a.ini\n2=A.INI\n"_ba << u"300 @1:3"_s
                                    << u"rulesmd.ini,a.ini,c.ini"_s << u"missing c.ini;twice A.INI"_s;
    QTest::newRow("missing skipped") << int(Engine::Ares) << QStringList{}
                                     << "[#include]\n1=gone.ini\n[E1]\nStrength=200\n"_ba << u"200 @0:4"_s
                                     << u"rulesmd.ini,gone.ini"_s << u"missing gone.ini"_s;
    // The file is looked up with a forward slash, while the reading keeps the name as the include
    // line wrote it.
    QTest::newRow("backslash folder") << int(Engine::Ares) << QStringList{u"sub/d.ini"_s}
                                      << "[#include]\n1=sub\\d.ini\n"_ba << u"700 @1:3"_s << u"rulesmd.ini,sub\\d.ini"_s
                                      << u""_s;
    // The [#include] inside a.ini means nothing under Phobos, so c.ini is neither read nor
    // reported as missing.
    QTest::newRow("phobos include") << int(Engine::Phobos) << QStringList{u"a.ini"_s}
                                    << "[$Include]\n0=a.ini\n[E1]\nStrength=200\n"_ba << u"300 @1:3"_s
                                    << u"rulesmd.ini,a.ini"_s << u""_s;
    QTest::newRow("ares include under phobos")
        << int(Engine::Phobos) << QStringList{u"a.ini"_s} << "[#include]\n1=a.ini\n[E1]\nStrength=200\n"_ba
        << u"200 @0:4"_s << u"rulesmd.ini"_s << u""_s;
    // The main file counts as already read, so naming itself causes no loop, only a "twice"
    // problem.
    QTest::newRow("include of the main file itself")
        << int(Engine::Ares) << QStringList{} << "[#include]\n1=rulesmd.ini\n[E1]\nStrength=200\n"_ba << u"200 @0:4"_s
        << u"rulesmd.ini"_s << u"twice rulesmd.ini"_s;
}

void TestReading::includes()
{
    QFETCH(int, engine);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, main);
    QFETCH(QString, expected);
    QFETCH(QString, files);
    QFETCH(QString, problems);
    const QHash<QString, QByteArray> library{
        {u"a.ini"_s, "\n[E1]\nStrength=300\n[#include]\n1=c.ini\n"_ba},
        {u"b.ini"_s, "\n[E1]\nStrength=500\n"_ba},
        {u"c.ini"_s, "\n[E1]\nStrength=400\n"_ba},
        {u"sub/d.ini"_s, "\n[E1]\nStrength=700\n"_ba},
    };
    Mod mod;
    mod.files.insert(u"/mod/rulesmd.ini"_s, main);
    for (const QString& name : names)
        mod.files.insert(u"/mod/"_s + name, library.value(name));
    const RulesReading reading = mod.read(Engine(engine));
    QCOMPARE(where(reading, u"E1"_s, u"Strength"_s), expected);
    QStringList read;
    for (const ReadFile& file : reading.files())
        read << (file.named.isEmpty() ? QFileInfo(file.path).fileName() : file.named);
    QCOMPARE(read.join(u','), files);
    QStringList found;
    // Any kind other than MissingInclude is labelled "twice", so a row that raised another kind of
    // problem would show it under that word.
    for (const ReadProblem& p : reading.problems())
        found << (p.kind == ReadProblem::MissingInclude ? u"missing "_s : u"twice "_s) + p.name;
    QCOMPARE(found.join(u';'), problems);
}

// Uses a real folder, since matching letter case depends on listing what is on disk. Both the
// folder and the file are asked for in a different spelling from the one created.
void TestReading::includeFileNamesIgnoreCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"Mod"_s));
    QFile file(dir.filePath(u"Mod/Rules_Units.INI"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\n[E1]\nStrength=900\n");
    // Closing flushes the text to disk, so that the read through diskIncludes() below finds it.
    file.close();
    // Where the file system ignores letter case, the name may come back as written.
    QCOMPARE(findIncludeFile(dir.path(), u"mod\\rules_units.ini"_s)
                 .compare(dir.filePath(u"Mod/Rules_Units.INI"_s), caseOfFileNames()),
             0);
    // For a file that doesn't exist, the folder still takes its spelling from disk and the last
    // part stays as asked.
    QCOMPARE(findIncludeFile(dir.path(), u"mod/none.ini"_s).compare(dir.filePath(u"Mod/none.ini"_s), caseOfFileNames()),
             0);
    // The main file's bytes are passed in directly and rulesmd.ini is never created; its path only
    // tells where the includes are searched.
    const RulesReading reading = RulesReading::read(
        dir.filePath(u"rulesmd.ini"_s), "[#include]\n1=MOD\\rules_units.ini\n"_ba, Engine::Ares, diskIncludes());
    QCOMPARE(reading.value(u"E1", u"Strength"), u"900"_s);
}

void TestReading::phobosInheritance_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // [C] inherits from P1 (itself from G) and P2.
    QTest::newRow("own wins") << u"Cost"_s << u"1 @0:3"_s;
    QTest::newRow("first parent") << u"Speed"_s << u"5 @0:7 from P1"_s;
    // Parents are searched in depth: P1, then P1's parent G, and only then P2. Armor is therefore
    // heavy from G, though P2 says light.
    QTest::newRow("parent's parent before the next parent") << u"Armor"_s << u"heavy @0:13 from G"_s;
    QTest::newRow("second parent") << u"Sight"_s << u"8 @0:11 from P2"_s;
    QTest::newRow("empty own line looks further") << u"Strength"_s << u"300 @0:8 from P1"_s;
    QTest::newRow("nobody has it") << u"Ammo"_s << u"-"_s;
}

void TestReading::phobosInheritance()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QByteArray file = "[C]\n$Inherits=P1,P2,NOPE\nCost=1\nStrength=\n"
                            "[P1]\n$Inherits=G\nSpeed=5\nStrength=300\n"
                            "[P2]\nArmor=light\nSight=8\n"
                            "[G]\nArmor=heavy\n"_ba;
    const RulesReading reading = RulesReading::ofBytes(file, Engine::Phobos);
    QCOMPARE(where(reading, u"C"_s, key), expected);
    // NOPE has no section, yet it stays in the list of parents; it is also the single problem
    // reported.
    QCOMPARE(reading.section(reading.findSection(u"C")).parents, (QStringList{u"P1"_s, u"P2"_s, u"NOPE"_s}));
    QCOMPARE(reading.problems().size(), std::size_t(1));
    QCOMPARE(reading.problems()[0].name, u"NOPE"_s);
    // The keys of the section: its own first, then those only its parents have.
    QStringList keys;
    for (const RulesReading::Key& k : reading.keys(reading.findSection(u"C")))
        keys << k.key.toString();
    // Strength keeps its place among the section's own keys even though its value comes from P1.
    // Armor comes before Sight because G is reached before P2.
    QCOMPARE(keys, (QStringList{u"$Inherits"_s, u"Cost"_s, u"Strength"_s, u"Speed"_s, u"Armor"_s, u"Sight"_s}));
    // Without Phobos nothing is inherited.
    QVERIFY(!RulesReading::ofBytes(file, Engine::Ares).find(u"C", u"Speed"));
}

void TestReading::aresParents()
{
    // The second [P] block follows [C]:[P] on purpose: it shows that the child takes a copy at its
    // header and doesn't follow the parent afterwards.
    const QByteArray file = "[P]\nCost=9\nSpeed=4\n"
                            "[C]:[P]\nSpeed=6\n"
                            "[P]\nCost=10\nSight=3\n"
                            "[D]:[LATER]\n[LATER]\nCost=1\n"_ba;
    const RulesReading reading = RulesReading::ofBytes(file, Engine::Ares);
    // The parent's keys as they stood at the header; the child's own lines win.
    QCOMPARE(where(reading, u"C"_s, u"Cost"_s), u"9 @0:2 from P"_s);
    QCOMPARE(where(reading, u"C"_s, u"Speed"_s), u"6 @0:5"_s);
    QCOMPARE(where(reading, u"C"_s, u"Sight"_s), u"-"_s);
    QCOMPARE(where(reading, u"P"_s, u"Cost"_s), u"10 @0:7"_s);
    // A parent that comes later is none.
    QCOMPARE(where(reading, u"D"_s, u"Cost"_s), u"-"_s);
    QCOMPARE(reading.problems().size(), std::size_t(1));
    QCOMPARE(reading.problems()[0].kind, ReadProblem::MissingParent);
    QCOMPARE(reading.problems()[0].name, u"LATER"_s);
    // The copied line stays the parent's own read line.
    QVERIFY(reading.line(reading.find(u"C", u"Cost")->line).replacedBy >= 0); // P's Cost=9 gave way to Cost=10
    QCOMPARE(reading.section(reading.findSection(u"C")).headers[0].parent, u"P"_s);
}

void TestReading::appendedEntries()
{
    const QByteArray file = "[InfantryTypes]\n1=E1\n+=E2\n+=E3\n1=E4\n[InfantryTypes]\n+=E5\n"_ba;
    // Under Ares each "+=" line is an entry of its own, even across blocks, while 1=E4 replaces
    // 1=E1 in the first place.
    QCOMPARE(RulesReading::ofBytes(file, Engine::Ares).listValues(u"InfantryTypes"),
             (QStringList{u"E4"_s, u"E2"_s, u"E3"_s, u"E5"_s}));
    // For the plain game the three "+=" lines share the key "+", so only the last, E5, remains.
    QCOMPARE(RulesReading::ofBytes(file, Engine::Game).listValues(u"InfantryTypes"), (QStringList{u"E4"_s, u"E5"_s}));
}

void TestReading::engineMarks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "[General]\nName=x\n"_ba << int(Engine::Game);
    QTest::newRow("ares include") << "[#include]\n1=a.ini\n"_ba << int(Engine::Ares);
    QTest::newRow("ares header") << "[A]:[B]\n"_ba << int(Engine::Ares);
    QTest::newRow("ares append") << "[VehicleTypes]\n += MTNK\n"_ba << int(Engine::Ares);
    QTest::newRow("phobos include") << "[$Include]\n0=a.ini\n"_ba << int(Engine::Phobos);
    // With marks of both extensions in one file, Phobos is the answer.
    QTest::newRow("phobos inherits") << "[A]\n$Inherits = B\n[#include]\n"_ba << int(Engine::Phobos);
    QTest::newRow("commented") << ";[#include]\n[A]\n;+=x\n"_ba << int(Engine::Game);
    QTest::newRow("marks inside values") << "[A]\nName=[B]:[C]\nX=[#include]\nY=$Inherits=Z\nZ=+=1\n"_ba
                                         << int(Engine::Game);
    // The name ends at the first "]", and a parent counts only if ":[" follows right there. In
    // "[C]x]:[D]" an x follows, so the later "]:[" is no mark.
    QTest::newRow("a header's first bracket decides") << "[A] ; note ]:[B]\n[C]x]:[D]\n"_ba << int(Engine::Game);
    QTest::newRow("after the byte order mark") << "\xEF\xBB\xBF[#include]\n1=a.ini\n"_ba << int(Engine::Ares);
    QTest::newRow("carriage returns alone") << "[A]\r\t$Inherits=B\r"_ba << int(Engine::Phobos);
    // The spaces use up all the bytes the game reads of the first line, so its "+=" begins just
    // after them. The second line pushes its "]:[" out of reach in the same way.
    QTest::newRow("beyond the bytes the game reads")
        << QByteArray(QByteArray(GameLineBytes, ' ') + "+=X\n[A]" + QByteArray(GameLineBytes, 'a') + "]:[B]\n")
        << int(Engine::Game);
}

void TestReading::engineMarks()
{
    QFETCH(QByteArray, file);
    QFETCH(int, expected);
    // The empty folder name leaves the marks in the file as the only evidence.
    QCOMPARE(int(detectEngine(zerabel::rules::engineMarks(file), QString())), expected);
    // The extensions' libraries in the game folder tell it too.
    QTemporaryDir dir;
    // The file is empty and its name has unusual capitals, so the library is recognised by its
    // name alone, whatever the letter case.
    QFile dll(dir.filePath(u"ares.DLL"_s));
    QVERIFY(dll.open(QIODevice::WriteOnly));
    dll.close();
    // Checked only for rows whose file has no marks, where the answer Ares can come from nothing
    // but the library.
    if (expected == int(Engine::Game))
        QCOMPARE(detectEngine(zerabel::rules::engineMarks(file), dir.path()), Engine::Ares);
}

void TestReading::aLargeFileReadsAsItsBlocks_data()
{
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<int>("engine");
    QTest::newRow("GBK, plain game") << true << int(Engine::Game);
    QTest::newRow("UTF-8, Ares") << false << int(Engine::Ares);
}

// A file large enough to be read in several runs at once reads as each of its
// blocks read alone: the same lines in the same places, the same problems,
// whatever run a block falls in; a section met in every block keeps only its
// last line of a key.
void TestReading::aLargeFileReadsAsItsBlocks()
{
    QFETCH(bool, gbk);
    QFETCH(int, engine);
    const auto encoded = [gbk](const QString& text) { return gbk ? *toGbk(text) : text.toUtf8(); };
    QList<QByteArray> blocks;
    QByteArray file;
    for (int r = 0; r < 2000; ++r) {
        const QByteArray n = QByteArray::number(r);
        // Every third block ends its lines with LF alone and the others with CR LF, so both kinds
        // occur throughout the file and block sizes differ.
        const QByteArray lineBreak = r % 3 == 0 ? "\n"_ba : "\r\n"_ba;
        QByteArray block = "[Shared]" + lineBreak + "Key=" + n + lineBreak + "[Own" + n + "]" + lineBreak;
        block += encoded(u"Name=盟军坦克"_s + QString::number(r) + u" ; 注释"_s) + lineBreak;
        block += encoded(u"名称=中文"_s) + lineBreak;
        block += "  Cost\t= " + n + " ;c" + lineBreak;
        // With "Long=" these lines are 505 to 544 bytes long, so some stay within the 511 bytes
        // and others are cut.
        block += "Long=" + QByteArray(500 + r % 40, 'x') + lineBreak;
        block += "List+=A" + n + lineBreak + "List+=B" + n + lineBreak + ";" + QByteArray(r % 90, ';') + lineBreak;
        blocks << block;
        file += block;
    }
    // Guards the premise of the test: if the blocks were made shorter, the file could become too
    // small to be read in several runs, and the comparison would prove little.
    QVERIFY(file.size() > 4 * 256 * 1024);
    const RulesReading whole = RulesReading::ofBytes(file, Engine(engine));
    QCOMPARE(whole.files().front().encoding, gbk ? Encoding::Gbk : Encoding::Utf8);

    // Three running positions of the current block in the whole file: the index of the next entry,
    // the count of line breaks before the block, and its byte offset.
    int line = 0;
    int number = 0;
    qsizetype at = 0;
    QStringList problems;
    QStringList expectedProblems;
    for (const ReadProblem& p : whole.problems())
        problems << QString::number(p.kind) + u'@' + QString::number(p.line);
    for (int r = 0; r < blocks.size(); ++r) {
        const RulesReading alone = RulesReading::ofBytes(blocks[r], Engine(engine));
        // Each block holds Chinese text, so its encoding can be told from the block alone.
        // Otherwise the values compared below could be decoded differently.
        QCOMPARE(alone.files().front().encoding, whole.files().front().encoding);
        for (const RulesReading::Line& expected : alone.lines()) {
            const RulesReading::Line got = whole.line(line++);
            const QString place = u"block %1 line %2"_s.arg(r).arg(expected.number);
            QVERIFY2(got.key == expected.key && got.value == expected.value, qPrintable(place));
            QCOMPARE(got.number, expected.number + number);
            QCOMPARE(got.begin, expected.begin + at);
            QCOMPARE(got.valueBegin, expected.valueBegin + at);
            QCOMPARE(got.valueEnd, expected.valueEnd + at);
            QCOMPARE(got.end, expected.end + at);
            QCOMPARE(got.cut, expected.cut);
            QCOMPARE(got.appended, expected.appended);
            // Names are compared because section numbers differ: a block read alone has just its
            // own two sections.
            QCOMPARE(whole.sectionName(got.section), alone.sectionName(expected.section));
            const bool sharedKey = expected.key == u"Key";
            // [Shared] recurs in every block, so Key is read only in the last one. The [Own...]
            // sections have a number in their name and can't replace one another.
            QCOMPARE(got.isRead(), sharedKey ? r == blocks.size() - 1 : expected.isRead());
        }
        for (const ReadProblem& p : alone.problems())
            expectedProblems << QString::number(p.kind) + u'@' + QString::number(p.line + number);
        // Counting "\n" suits both kinds of line break, since CR LF also contains exactly one.
        number += int(blocks[r].count('\n'));
        at += blocks[r].size();
    }
    // The loop only looks up lines it expects, so this shows that the whole reading has no extra
    // ones at the end.
    QCOMPARE(line, int(whole.lines().size()));
    // Sorted on both sides, so the test demands the same problems but not the same order.
    problems.sort();
    expectedProblems.sort();
    QCOMPARE(problems, expectedProblems);
    QCOMPARE(whole.find(u"Shared", u"Key").value().line, whole.sectionLines(whole.findSection(u"Shared")).back());
    const ReadFile& read = whole.files().front();
    // Of the numbers 0 to 1999, 667 are divisible by three, and those blocks have ten LF lines
    // each. CR LF lines are counted separately, and the two counts add up to all line breaks.
    QCOMPARE(read.lfLines, qsizetype(667 * 10));
    QCOMPARE(read.crlfLines + read.lfLines, qsizetype(number));
}

// Runs the tests without creating an application object. The moc include after it is needed
// because a Q_OBJECT class is defined in this .cpp.
QTEST_APPLESS_MAIN(TestReading)
#include "tst_reading.moc"
