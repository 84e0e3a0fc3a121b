// Two readings compared object by object, as the game reads them: changed,
// added and removed keys with their lines, repeated keys and sections,
// capitals, comments, include files, inherited values and "+=" entries.
#include "session/comparison.h"

#include "files.h"

#include <QFileInfo>
#include <QTest>

using namespace zerabel;
using namespace zerabel::session;
using namespace Qt::StringLiterals;

namespace {

using Includes = test::IncludeFiles;

// One change as the table writes it: "changed [A] K: 1 → 3 (2/2)", the lines
// in the mod and the base ("-" for a side without one).
QString written(const Comparison& comparison, const SectionChanges& section, const KeyChange& change)
{
    static const char* const kinds[] = {"changed", "added", "removed"};
    const QString line = change.line < 0 ? u"-"_s : Comparison::place(comparison.mod(), change.line);
    const QString baseLine = change.baseLine < 0 ? u"-"_s : Comparison::place(comparison.base(), change.baseLine);
    return u"%1 [%2] %3: %4 → %5 (%6/%7)"_s.arg(QString::fromLatin1(kinds[change.kind]), section.name, change.key,
                                                change.base, change.value, line, baseLine);
}

QStringList writtenAll(const Comparison& comparison)
{
    QStringList all;
    for (const SectionChanges& section : comparison.sections())
        for (const KeyChange& change : section.changes)
            all << written(comparison, section, change);
    return all;
}

} // namespace

class ComparisonTest : public QObject {
    Q_OBJECT
private slots:
    void changes_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("mod");
        QTest::addColumn<Includes>("includes");
        QTest::addColumn<QStringList>("expected");
        const int game = int(rules::Engine::Game);
        const int ares = int(rules::Engine::Ares);
        const int phobos = int(rules::Engine::Phobos);

        QTest::newRow("alike: comments, blanks, line ends, a bare header")
            << game << "[A]\r\nK=1 ; one\r\n  L = 2\r\n"_ba
            << "[A]\nK=1\nL=2   ;two\n\n[Empty]\n; K=9\n"_ba << Includes{} << QStringList{};
        QTest::newRow("changed, added, removed")
            << game << "[A]\nK=1\nL=2\n"_ba
            << "[A]\nK=3\nM=4\n"_ba << Includes{}
            << QStringList{u"changed [A] K: 1 → 3 (2/2)"_s, u"added [A] M:  → 4 (3/-)"_s,
                           u"removed [A] L: 2 →  (-/3)"_s};
        QTest::newRow("the later line of a key")
            << game << "[A]\nK=2\nK=1\nL=1\n"_ba
            << "[A]\nK=1\nL=1\nL=5\n"_ba << Includes{} << QStringList{u"changed [A] L: 1 → 5 (4/4)"_s};
        QTest::newRow("a section twice") << game << "[A]\nK=1\n[B]\nX=1\n"_ba
                                         << "[A]\nK=1\n[B]\nX=1\n[A]\nK=2\nN=1\n"_ba << Includes{}
                                         << QStringList{u"changed [A] K: 1 → 2 (6/2)"_s, u"added [A] N:  → 1 (7/-)"_s};
        QTest::newRow("capitals") << game << "[Virus]\nStrength=1\n"_ba
                                  << "[VIRUS]\nStrength=1\n[Virus]\nstrength=1\n"_ba << Includes{}
                                  << QStringList{u"added [VIRUS] Strength:  → 1 (2/-)"_s,
                                                 u"added [Virus] strength:  → 1 (4/-)"_s,
                                                 u"removed [Virus] Strength: 1 →  (-/2)"_s};
        QTest::newRow("a section removed")
            << game << "[A]\nK=1\n[Gone]\nX=1\nY=2\n"_ba
            << "[A]\nK=1\n"_ba << Includes{}
            << QStringList{u"removed [Gone] X: 1 →  (-/4)"_s, u"removed [Gone] Y: 2 →  (-/5)"_s};
        QTest::newRow("an empty value is a value")
            << game << "[A]\nK=1\n"_ba
            << "[A]\nK=1\nE=\nK=\n"_ba << Includes{}
            << QStringList{u"changed [A] K: 1 →  (4/2)"_s, u"added [A] E:  →  (3/-)"_s};
        QTest::newRow("an include file") << ares << "[A]\nK=1\n"_ba
                                         << "[#include]\n1=inc.ini\n[A]\nK=1\n"_ba
                                         << Includes{{u"inc.ini"_s, "[A]\nK=5\n[B]\nX=1\n"_ba}}
                                         << QStringList{u"added [#include] 1:  → inc.ini (2/-)"_s,
                                                        u"changed [A] K: 1 → 5 (inc.ini:2/2)"_s,
                                                        u"added [B] X:  → 1 (inc.ini:4/-)"_s};
        QTest::newRow("inherited by $Inherits")
            << phobos << "[P]\nK=5\n[C]\nK=4\n"_ba
            << "[P]\nK=5\n[C]\n$Inherits=P\n"_ba << Includes{}
            << QStringList{u"added [C] $Inherits:  → P (4/-)"_s, u"changed [C] K: 4 → 5 (2/4)"_s};
        QTest::newRow("an Ares child's copy")
            << ares << "[P]\nK=5\n[C]\nK=4\nL=1\n"_ba
            << "[P]\nK=5\n[C]:[P]\nL=1\n"_ba << Includes{} << QStringList{u"changed [C] K: 4 → 5 (2/4)"_s};
        QTest::newRow("+= entries by their values")
            << ares << "[L]\n+=A\n+=B\n"_ba
            << "[L]\n+=B\n+=C\n+=B\n"_ba << Includes{}
            << QStringList{u"added [L] +:  → C (3/-)"_s, u"added [L] +:  → B (4/-)"_s, u"removed [L] +: A →  (-/2)"_s};
    }
    void changes()
    {
        QFETCH(int, engine);
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, mod);
        QFETCH(Includes, includes);
        QFETCH(QStringList, expected);
        const auto comparison = compareReadings(test::readingWithIncludes(base, rules::Engine(engine)),
                                                test::readingWithIncludes(mod, rules::Engine(engine), includes));
        QCOMPARE(writtenAll(*comparison), expected);

        // The counts, and the objects a list marks.
        int changed = 0, added = 0, removed = 0;
        QStringList sections;
        for (const QString& line : expected) {
            changed += line.startsWith(u"changed");
            added += line.startsWith(u"added");
            removed += line.startsWith(u"removed");
            const QString section = line.section(u'[', 1).section(u']', 0, 0);
            if (!sections.contains(section))
                sections << section;
        }
        QCOMPARE(comparison->changed(), changed);
        QCOMPARE(comparison->added(), added);
        QCOMPARE(comparison->removed(), removed);
        QCOMPARE(comparison->equal(), expected.isEmpty());
        QCOMPARE(comparison->changedSections(), sections);
        for (const auto* read : {&comparison->base(), &comparison->mod()})
            for (const rules::RulesReading::Section& section : read->sections())
                QCOMPARE(comparison->differs(section.name), sections.contains(section.name));
    }

    void theSameFileIsEqual()
    {
        for (const QString& path : test::corpusFiles()) {
            const QByteArray bytes = test::readBytes(path);
            const auto comparison = compareReadings(test::readingWithIncludes(bytes, rules::Engine::Ares),
                                                    test::readingWithIncludes(bytes, rules::Engine::Ares));
            QVERIFY2(comparison->equal(), qPrintable(path));
        }
    }

    void theStockFileAgainstALargeMod()
    {
        const QString stock = test::corpusDir() + u"/yr-rules.ini"_s;
        const QString mod = test::corpusDir() + u"/yr-large-mod.ini"_s;
        if (!QFileInfo::exists(stock) || !QFileInfo::exists(mod))
            QSKIP("the corpus is not here");
        const auto base = test::readingWithIncludes(test::readBytes(stock), rules::Engine::Ares);
        const auto large = test::readingWithIncludes(test::readBytes(mod), rules::Engine::Ares);
        const auto comparison = compareReadings(base, large);
        // Every change as the game reads each file: looked up again one by one.
        for (const SectionChanges& section : comparison->sections())
            for (const KeyChange& change : section.changes) {
                QVERIFY(!change.appended()); // neither file has "+=" entries
                const auto was = base->find(section.name, change.key);
                const auto now = large->find(section.name, change.key);
                QCOMPARE(bool(was), change.kind != KeyChange::Added);
                QCOMPARE(bool(now), change.kind != KeyChange::Removed);
                if (was)
                    QCOMPARE(base->line(was->line).value, change.base);
                if (now)
                    QCOMPARE(large->line(now->line).value, change.value);
            }
        // And the other way round: every key the mod reads otherwise is listed.
        int differing = 0;
        for (int s = 0; s < int(large->sections().size()); ++s)
            for (const rules::RulesReading::Key& key : large->keys(s)) {
                const auto was = base->find(large->section(s).name, key.key);
                differing += !was || base->line(was->line).value != large->line(key.value.line).value;
            }
        QCOMPARE(comparison->changed() + comparison->added(), differing);
        QVERIFY(comparison->count() > 1000);
    }
};

QTEST_GUILESS_MAIN(ComparisonTest)
#include "tst_comparison.moc"
