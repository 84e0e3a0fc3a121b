// The search of objects by their values: what a query means, on a small mod
// whose values are its own, inherited and read from an include file.

#include "session/objectquery.h"

#include "rules/reading.h"
#include "files.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zerabel;
using namespace zerabel::session;
using namespace Qt::StringLiterals;

// Runs query strings through the parser and the search, and compares the IDs found, the line texts
// and the error messages with exact expectations. Qt Test calls initTestCase() once before the
// other slots; it writes a small mod to disk and builds the search that queries() and
// matchingLines() share. The art and Phobos tests build their own readings and searches, so their
// data can't disturb the shared mod. The parse error and comparison tests need no mod: they call
// the parser and compareValue() directly. Each slot ending in _data fills the table for the slot
// of the same name.
class TestObjectQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void queries_data();
    void queries();
    void matchingLines();
    void phobosInherits();
    void artFile();
    void parseErrors_data();
    void parseErrors();
    void comparisons_data();
    void comparisons();

private:
    // Declared before search_, so it is destroyed after it: the files outlast the search made from
    // them.
    QTemporaryDir dir_;
    std::unique_ptr<ObjectSearch> search_;
};

void TestObjectQuery::initTestCase()
{
    // Ares: TANKB copies TANKA's keys; TANKC and its Primary= come from an include file.
    test::writeBytes(dir_.filePath(u"rulesmd.ini"_s),
                     "[#include]\r\n1=more.ini\r\n"
                     "[VehicleTypes]\r\n0=TANKA\r\n1=TANKB\r\n2=TANKC\r\n"
                     "[TANKA]\r\nStrength=1200\r\nCost=800\r\n"
                     "Primary=120mm\r\nName=Tank A\r\nOwner=Russians,Cuba\r\n"
                     "[TANKB]:[TANKA]\r\nCost=450\r\n"
                     "[120mm]\r\nDamage=90\r\n"_ba);
    // The odd values serve single rows of queries_data(): Cost=abc is a value that is no number,
    // and the small "name" checks that a query for Name finds a key spelt otherwise.
    test::writeBytes(dir_.filePath(u"more.ini"_s),
                     "[TANKC]\r\nStrength=300\r\nCost=abc\r\nPrimary=none\r\n"
                     "name=Tank C\r\n"_ba);
    auto reading = std::make_shared<const rules::RulesReading>(
        test::readingOf(dir_.filePath(u"rulesmd.ini"_s), rules::Engine::Ares));
    auto index = std::make_shared<const ObjectIndex>(ObjectIndex::make(reading));
    // The search gets the same reading its index was made from, so object numbers and line numbers
    // refer to one set of data.
    search_ = std::make_unique<ObjectSearch>(index, reading);
}

void TestObjectQuery::queries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");

    // clang-format off
    QTest::newRow("number greater") << u"Strength>1000"_s << QStringList{u"TANKA"_s, u"TANKB"_s};
    QTest::newRow("number at least") << u"Strength>=300"_s << QStringList{u"TANKA"_s, u"TANKB"_s, u"TANKC"_s};
    // TANKB matches by its own 450; with the 800 it would inherit from TANKA it would not.
    QTest::newRow("own beats inherited") << u"Cost<500"_s << QStringList{u"TANKB"_s};
    QTest::newRow("two terms") << u"Strength>1000 Cost>=800"_s << QStringList{u"TANKA"_s};
    // As text "450.0" and "450" differ, so a match shows that both sides were compared as numbers.
    QTest::newRow("numbers equal") << u"Cost=450.0"_s << QStringList{u"TANKB"_s};
    QTest::newRow("text, case ignored") << u"Primary=120MM"_s << QStringList{u"TANKA"_s, u"TANKB"_s};
    QTest::newRow("from the include") << u"Primary=none"_s << QStringList{u"TANKC"_s};
    // Sections without a Primary, such as 120mm, are not found: "not equal" to a given value still
    // asks for the key to be there.
    QTest::newRow("not equal") << u"Primary!=120mm"_s << QStringList{u"TANKC"_s};
    // TANKC's Cost=abc fails a comparison with a number rather than counting as 0 or being
    // compared as text.
    QTest::newRow("text is no number") << u"Cost>0"_s << QStringList{u"TANKA"_s, u"TANKB"_s};
    QTest::newRow("text compared") << u"Cost=ABC"_s << QStringList{u"TANKC"_s};
    QTest::newRow("key in any capitals") << u"strength>1000"_s << QStringList{u"TANKA"_s, u"TANKB"_s};
    QTest::newRow("key spelt otherwise") << u"Name~tank"_s << QStringList{u"TANKA"_s, u"TANKB"_s, u"TANKC"_s};
    // The quotes keep the space inside the value; a space outside quotes separates terms and
    // words.
    QTest::newRow("quoted value") << u"Name=\"Tank A\""_s << QStringList{u"TANKA"_s, u"TANKB"_s};
    QTest::newRow("contains") << u"Owner~cuba"_s << QStringList{u"TANKA"_s, u"TANKB"_s};
    QTest::newRow("with a word") << u"Strength>1000 tankb"_s << QStringList{u"TANKB"_s};
    // TANKA's Owner holds a "c" in Cuba, yet TANKA is not found: plain words don't look through
    // such values.
    QTest::newRow("words only") << u"tank c"_s << QStringList{u"TANKC"_s};
    QTest::newRow("kind caption") << u"车辆"_s << QStringList{u"TANKA"_s, u"TANKB"_s, u"TANKC"_s};
    // An "=" with nothing right after it asks for objects without a value for the key. The 120
    // after the space is a separate word, and the one object it fits has Damage=90, so nothing is
    // left.
    QTest::newRow("without a value") << u"Damage= 120"_s << QStringList{};
    QTest::newRow("with a value") << u"Damage!="_s << QStringList{u"120mm"_s};
    // A misspelt key is no parse error; the query runs and finds nothing. matchingLines() checks
    // that the key is reported.
    QTest::newRow("no object has it") << u"Strenght>1"_s << QStringList{};
    QTest::newRow("empty") << u"  "_s
        << QStringList{u"TANKA"_s, u"TANKB"_s, u"TANKC"_s, u"120mm"_s, u"#include"_s, u"VehicleTypes"_s};
    // clang-format on
}

void TestObjectQuery::queries()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    const ObjectQuery parsed = ObjectQuery::parse(query);
    // QCOMPARE leaves the slot on failure, so a query with an error is never run.
    QCOMPARE(parsed.error, QString());
    const QueryResult result = search_->run(parsed);
    QStringList ids;
    for (int object : result.objects)
        ids << search_->index().object(object).id;
    // Compares order as well as content, so the rows must list IDs in the order the search returns
    // them.
    QCOMPARE(ids, found);
    // Lines are kept for each pair of object and term: "Strength>1000 Cost>=800" finds one object
    // with two terms, hence two lines.
    QCOMPARE(result.lines.size(), result.objects.size() * parsed.terms.size());
}

void TestObjectQuery::matchingLines()
{
    // TANKC drops out through Cost=abc, which leaves two objects with two lines each, shown object
    // by object in the order of the terms.
    const QueryResult result = search_->run(ObjectQuery::parse(u"Strength>0 Cost>0"_s));
    QStringList shown;
    for (std::size_t hit = 0; hit < result.objects.size(); ++hit)
        for (int term = 0; term < result.termCount; ++term)
            shown << search_->lineText(result.objects[hit], result.lineOf(hit, term));
    QCOMPARE(shown,
             (QStringList{u"Strength=1200  rulesmd.ini:8"_s, u"Cost=800  rulesmd.ini:9"_s,
                          u"Strength=1200  rulesmd.ini:8（继承自 [TANKA]）"_s, u"Cost=450  rulesmd.ini:14"_s}));

    const QueryResult included = search_->run(ObjectQuery::parse(u"Strength<1000"_s));
    QCOMPARE(included.objects.size(), std::size_t(1));
    // Line numbers count within the file that holds the line, not through the rules with the
    // include merged in.
    QCOMPARE(search_->lineText(included.objects[0], included.lineOf(0, 0)), u"Strength=300  more.ini:2"_s);
    QCOMPARE(search_->placeText(included.objects[0]), u"more.ini:1"_s);

    // "Damage=" met by an object without the key: no line to show.
    const QueryResult without = search_->run(ObjectQuery::parse(u"Damage= tankc"_s));
    QCOMPARE(without.objects.size(), std::size_t(1));
    QCOMPARE(without.lineOf(0, 0), -1);
    QCOMPARE(search_->lineText(without.objects[0], -1), QString());

    // Only the key no object has is named, in the user's spelling; Cost is known and stays out.
    QCOMPARE(search_->run(ObjectQuery::parse(u"Strenght>1 Cost>1"_s)).unknownKeys, QStringList{u"Strenght"_s});
}

void TestObjectQuery::artFile()
{
    // The art section is the one Image= names, else the ID; the rules' own keys come first.
    const auto reading = std::make_shared<const rules::RulesReading>(rules::RulesReading::ofBytes(
        "[VehicleTypes]\r\n0=TANKA\r\n1=TANKB\r\n[TANKA]\r\nImage=TANKART\r\nStrength=5\r\n"
        "[TANKB]\r\nPrimary=Gun\r\n[Gun]\r\nDamage=1\r\n"_ba));
    const auto art = std::make_shared<const rules::RulesReading>(rules::RulesReading::ofBytes(
        "[TANKART]\r\nVoxel=yes\r\nStrength=900\r\n[TANKA]\r\nVoxel=no\r\n[TANKB]\r\nVoxel=no\r\n"
        "[Gun]\r\nVoxel=yes\r\n"_ba));
    ObjectSearch search(std::make_shared<const ObjectIndex>(ObjectIndex::make(reading)), reading, art);
    auto found = [&](const QString& query) {
        QStringList ids;
        for (int object : search.run(ObjectQuery::parse(query)).objects)
            ids << search.index().object(object).id;
        return ids;
    };
    // TANKA is found through [TANKART], although the art file has a [TANKA] with Voxel=no. Gun
    // stays out despite its art section with Voxel=yes.
    QCOMPARE(found(u"Voxel=yes"_s), QStringList{u"TANKA"_s});
    QCOMPARE(found(u"voxel=NO"_s), QStringList{u"TANKB"_s});
    // TANKA's Strength=5 in the rules hides the 900 in its art section, which would have matched.
    QCOMPARE(found(u"Strength>100"_s), QStringList{});
    const QueryResult result = search.run(ObjectQuery::parse(u"Voxel!= Damage="_s));
    // Voxel stands only in the art file, and that is enough for it to count as a known key.
    QCOMPARE(result.unknownKeys, QStringList{});
    QCOMPARE(result.objects.size(), std::size_t(2));
    // A reading made from bytes has no file name here, so the place is just ":2", the line within
    // the art bytes.
    QCOMPARE(search.lineText(result.objects[0], result.lineOf(0, 0)), u"Voxel=yes  :2（图像 [TANKART]）"_s);
}

void TestObjectQuery::phobosInherits()
{
    // Phobos: an empty own value is looked up in the parents.
    QTemporaryDir dir;
    const QString main = dir.filePath(u"rulesmd.ini"_s);
    test::writeBytes(main,
                     "[VehicleTypes]\r\n0=KID\r\n"
                     "[PARENT]\r\nStrength=500\r\n"
                     "[KID]\r\n$Inherits=PARENT\r\nStrength=\r\nCost=10\r\n"_ba);
    auto reading = std::make_shared<const rules::RulesReading>(test::readingOf(main, rules::Engine::Phobos));
    ObjectSearch search(std::make_shared<const ObjectIndex>(ObjectIndex::make(reading)), reading);
    // PARENT has Strength=500 too but no Cost, so the second term leaves KID alone.
    const QueryResult result = search.run(ObjectQuery::parse(u"Strength>100 Cost>0"_s));
    QCOMPARE(result.objects.size(), std::size_t(1));
    QCOMPARE(search.index().object(result.objects[0]).id, u"KID"_s);
    QCOMPARE(search.lineText(result.objects[0], result.lineOf(0, 0)),
             u"Strength=500  rulesmd.ini:4（继承自 [PARENT]）"_s);
}

void TestObjectQuery::parseErrors_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("error");
    // Only "=" and "!=" may stand without a value, where they ask whether the key has one; an
    // ordering has nothing to compare with.
    QTest::newRow("no value") << u"Strength>"_s << u"“Strength>”后面缺少要比较的值。"_s;
    QTest::newRow("no key") << u"=120mm"_s << u"“=120mm”缺少键名：请写成 键=值，例如 Strength>1000。"_s;
    QTest::newRow("bang") << u"Cost!5"_s << u"“Cost!5”中的“!”后面应是“=”（不等于写作 !=）。"_s;
    QTest::newRow("open quote") << u"Name=\"Tank"_s << u"引号没有配对：请在值的末尾加上“\"”。"_s;
}

void TestObjectQuery::parseErrors()
{
    QFETCH(QString, query);
    QFETCH(QString, error);
    QCOMPARE(ObjectQuery::parse(query).error, error);
}

void TestObjectQuery::comparisons_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");
    // clang-format off
    QTest::newRow("10 > 9 as numbers") << u"10"_s << u">9"_s << true;
    QTest::newRow("-5 < 0") << u"-5"_s << u"<0"_s << true;
    QTest::newRow("0.5 <= .5") << u"0.5"_s << u"<=.5"_s << true;
    // The comma is not skipped as a digit separator, which would have made 12 of it.
    QTest::newRow("1,2 is text") << u"1,2"_s << u"=12"_s << false;
    // Compared as text, "50%" would come after "10" and match; a value that is no number fails an
    // ordering against a number.
    QTest::newRow("50% is text") << u"50%"_s << u">10"_s << false;
    QTest::newRow("text order") << u"beta"_s << u">Alpha"_s << true;
    QTest::newRow("== is =") << u"yes"_s << u"==YES"_s << true;
    QTest::newRow("contains") << u"GAPOWR,GAWEAP"_s << u"~gaweap"_s << true;
    QTest::newRow("not equal text") << u"yes"_s << u"!=no"_s << true;
    // clang-format on
}

void TestObjectQuery::comparisons()
{
    QFETCH(QString, value);
    QFETCH(QString, query);
    QFETCH(bool, matches);
    // The rows hold just operator and value, so a key is put in front to make a whole term.
    const ObjectQuery parsed = ObjectQuery::parse(u"Key"_s + query);
    // Must come before front(), which is undefined on an empty vector; a failure here leaves the
    // slot.
    QCOMPARE(parsed.terms.size(), std::size_t(1));
    QCOMPARE(compareValue(value, parsed.terms.front().compare, parsed.terms.front().value), matches);
}

QTEST_GUILESS_MAIN(TestObjectQuery)
#include "tst_objectquery.moc"
