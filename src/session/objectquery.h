#pragma once
// A search of the index of objects by their values: "Strength>1000",
// "Primary=120mm", "Cost<500 Owner~Russians".
//
// A query is terms separated by blanks; an object matches when every term
// does. A term "Key<op>Value" compares the value the game reads for Key in
// the object's section (its own line, an inherited one, one of an include
// file: RulesReading::find) with Value:
//   =  != < > <= >=   as numbers when both sides are numbers (1200, -5, 0.5),
//                     else as text, letter case ignored; but < > <= >= with
//                     a number match only values that are numbers too
//                     ("Cost<500" is no match for Cost=abc);
//   ~                 the value holds Value as text, letter case ignored
//                     (a name in a list: "Prerequisite~GAPOWR").
// An object without a value for Key matches no comparison, but for
// "Key=" (nothing after "="), which asks for the objects without a value,
// and "Key!=", which asks for those with one. The key matches in any
// capitals (the spellings the file uses are looked up once). A term without
// an operator keeps the objects whose ID, name or kind caption holds it,
// letter case ignored. Double quotes keep blanks in a term: Name="Allied Power".
//
// With the mod's art file, a key an object's rules section does not have is
// looked up in its art section too (the one its Image= names, else its own
// ID): "Voxel=yes" finds the units drawn as voxels, "Sequence~Seq" the
// infantry of a sequence.

#include "objectindex.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "rules/reading.h"

namespace zerabel::session {

enum class Compare { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual, Contains };

struct QueryTerm {
    QString key; ///< as typed
    Compare compare = Compare::Equal;
    QString value; ///< as typed, without its quotes
};

struct ObjectQuery {
    std::vector<QueryTerm> terms;
    QStringList words; ///< the terms without an operator
    /// Why the text is no query ("“Strength>” 后面缺少要比较的值。"), "" when it is one.
    QString error;

    static ObjectQuery parse(QStringView text);
    bool isEmpty() const { return terms.empty() && words.isEmpty(); }
};

/// Whether \a text holds an operator, so that the window runs it as a query
/// rather than as a filter of names.
bool holdsOperator(QStringView text);

/// A number as the query compares it: an optional sign, digits with at most
/// one decimal point, nothing else; nullopt for any other text.
std::optional<double> queryNumber(QStringView text);

/// Whether a value the game reads satisfies one comparison.
bool compareValue(QStringView value, Compare compare, QStringView wanted);

/// The operator as written: "=", "!=", "<", ">", "<=", ">=", "~".
QString compareText(Compare compare);

struct QueryResult {
    std::vector<int> objects; ///< indexes into the index, in its order
    int termCount = 0;
    /// For each object, termCount lines: the line each term compared (-1
    /// for "Key=" met by an object without the key); a line of the art file
    /// is its index there plus the rules reading's number of lines.
    std::vector<int> lines;
    /// The keys of terms that no section of the files has, in any capitals.
    QStringList unknownKeys;
    int lineOf(std::size_t hit, int term) const { return lines[hit * std::size_t(termCount) + std::size_t(term)]; }
};

/// Runs queries over one index and the reading it was made from, keeping
/// what it learnt for the next ones (the spellings of the keys asked for,
/// the texts a word is looked for in).
class ObjectSearch {
public:
    /// \a art: the art file's reading, or nullptr when the mod has none.
    ObjectSearch(std::shared_ptr<const ObjectIndex> index, std::shared_ptr<const rules::RulesReading> reading,
                 std::shared_ptr<const rules::RulesReading> art = nullptr);

    const ObjectIndex& index() const { return *index_; }
    const rules::RulesReading& reading() const { return *reading_; }

    QueryResult run(const ObjectQuery& query);
    /// The object of that id (ObjectIndex::find), or -1.
    int find(QStringView id) const { return index_->find(*reading_, id); }
    /// The line a term compared, as the result list shows it:
    /// "Strength=1200  rulesmd.ini:2345", with "（继承自 [Parent]）" for a
    /// line of another section than the object's, "（图像 [Art]）" for a line
    /// of the art file.
    QString lineText(int object, int line) const;
    /// "rulesmd.ini:2345" for an object's definition.
    QString placeText(int object) const;

private:
    /// What the game reads for one key, for every object: found once per key.
    struct Column {
        QStringList spellings;       ///< of the key in the files, the one typed first; none when no line has it
        std::vector<int> lines;      ///< by object: the line read, or -1
        std::vector<double> numbers; ///< by object: its value as a number, NaN for none (made when first asked)
        bool inArt = false;          ///< some object has it in its art section only
    };
    const Column& column(const QString& key);
    /// A line of the rules reading or, past its lines, of the art file.
    rules::RulesReading::Line lineAt(int line) const;
    /// By object: its art section, or -1 (made when first asked).
    const std::vector<int>& artSections();
    const std::vector<double>& numbers(const QString& key);
    /// Runs \a query over \a candidates (in the index's order), or over every object.
    QueryResult runOver(const ObjectQuery& query, const std::vector<int>* candidates);

    /// The last queries run, with their results: typing goes back and forth.
    struct Ran {
        ObjectQuery query;
        QueryResult result;
    };
    static constexpr std::size_t KeptResults = 8;
    std::vector<Ran> ran_;

    std::shared_ptr<const ObjectIndex> index_;
    std::shared_ptr<const rules::RulesReading> reading_;
    std::shared_ptr<const rules::RulesReading> art_;
    int artBase_ = 0; // the rules reading's number of lines
    std::vector<int> artSections_;
    bool artSectionsMade_ = false;
    QHash<QString, Column> columns_; // folded key -> its column
    QStringList fileNames_;          // by file of the reading
    QStringList artFileNames_;       // by file of the art reading
};

} // namespace zerabel::session
