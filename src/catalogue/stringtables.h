#pragma once
// The names the game shows: each object's UIName= label looked up in the
// string tables of the game folder, the way the game finds them.
//
// The game folder of a rules file is its own folder when that holds a string
// table of the rules file's edition, else its parent folder when that holds
// one; else there is none, and nothing is read. The tables are read in the
// game's order: the edition's loose table (ra2md.csf for Yuri's Revenge,
// ra2.csf for Red Alert 2), else the one inside the edition's language
// archive (langmd.mix, language.mix); then stringtable00.csf to
// stringtable99.csf, each replacing the labels it defines again. File names
// are matched without letter case.
//
// The tables are read when first needed and kept; like the rules file, they
// are checked against the disk once per user command (FreshnessScope) and
// read again when one of them changed or appeared.

#include "gamefiles/csf.h"
#include "rules/editions.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zerabel::rules {
class RulesReading;
}

namespace zerabel::catalogue {

/// The string tables of one game folder, merged.
class StringTables {
public:
    struct Text {
        QString text;
        int source = 0; // index into sources()
    };

    /// The label's text and the table that defined it last.
    std::optional<Text> text(QStringView label) const;
    /// The tables read, in order, as the hint line names them ("ra2md.csf",
    /// "langmd.mix 里的 ra2md.csf", "stringtable00.csf").
    const QStringList& sources() const { return sources_; }
    /// Tables found but refused, each with why ("ra2md.csf 未读入（字符串表不完整）").
    const QStringList& problems() const { return problems_; }
    bool empty() const { return sources_.isEmpty(); }
    /// Labels over all tables (one defined again by a later table counts twice).
    qsizetype labelCount() const;

    /// Adds a table over those read before: its labels replace theirs.
    void add(const QString& source, CsfTable table);
    void addProblem(const QString& problem) { problems_ << problem; }

private:
    // Each table as read; a label is looked up from the last one back, which
    // spares merging thousands of labels into one more table.
    QList<CsfTable> tables_;
    QStringList sources_;
    QStringList problems_;
};

/// The string tables the game would read for the rules file \a rulesPath of
/// \a edition; an empty set when its folders have none.
std::shared_ptr<const StringTables> stringTablesFor(const QString& rulesPath, rules::Edition edition);
/// The same, for the edition the rules file belongs to (rules::detectEdition).
std::shared_ptr<const StringTables> stringTablesFor(const QString& rulesPath);

/// Forgets every table read (tests).
void clearStringTables();
/// How many string tables were read from disk since the start (tests, the benchmark).
qint64 stringTableReads();

/// Where an object's name came from.
enum class NameOrigin {
    StringTable, // its UIName= label in a string table
    NoStr,       // its UIName= is "NOSTR:" and the text itself
    Catalogue,   // the catalogue shipped beside the program
    SectionName, // the section's own Name=
    None,        // nothing names it
};

struct ObjectName {
    QString name;
    NameOrigin origin = NameOrigin::None;
    QString source; // the table or catalogue file it came from
};

/// The name the player sees for the object \a id of the rules file as the
/// game reads it: its UIName= through the string tables, else
/// \a catalogueName (the name our catalogue gives it, may be empty), else the
/// section's Name=, else none. Line breaks inside a name become blanks, so
/// that an entry stays one line.
ObjectName playerName(const rules::RulesReading& rules, const StringTables& tables, const QString& id,
                      const QString& catalogueName, const QString& catalogueFile = {});
/// Entries "ID=name" with each name from playerName; an entry without "="
/// (a plain value) stays as it is, and so does the name part of a line
/// catalogue's entry when the rules file names the object no better.
QStringList namedLineEntries(const rules::RulesReading& rules, const QStringList& lines,
                             const QString& catalogueFile = {});
/// The hint line's words on where the names of the lists come from:
/// "名称来自 ra2md.csf" (with every table read, and the tables refused and
/// why); empty when the game folder has no string table.
QString namesHint(const QString& rulesPath);

} // namespace zerabel::catalogue
