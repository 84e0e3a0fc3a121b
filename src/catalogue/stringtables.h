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
//
// Only regular files are read (a FIFO or a device in a table's place is
// skipped), each table up to MaxTableBytes and all of a folder's tables up to
// MaxTablesBytes together; what is not read is listed with why, for the hint
// line. A loose table that is no regular file counts as missing, so the
// language archive is read in its place.
//
// Names are written into the table the game reads last among the loose
// files of the game folder (nameTableTarget); never into an archive.

#include "gamefiles/csf.h"
#include "rules/editions.h"
#include "rules/engine.h"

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
    /// A table found but not read, and why.
    struct Skipped {
        QString source; // as sources() names a table
        QString reason; // "不是普通文件", "字符串表不完整", ...
        bool operator==(const Skipped&) const = default;
    };

    /// The tables read, in order, as the hint line names them ("ra2md.csf",
    /// "langmd.mix 里的 ra2md.csf", "stringtable00.csf").
    const QStringList& sources() const { return sources_; }
    /// The tables found but not read, in the order they were looked at.
    const QList<Skipped>& skipped() const { return skipped_; }
    bool empty() const { return sources_.isEmpty(); }
    /// Labels over all tables (one defined again by a later table counts twice).
    qsizetype labelCount() const;

    /// Adds a table over those read before: its labels replace theirs.
    void add(const QString& source, CsfTable table);
    void skip(const QString& source, const QString& reason) { skipped_ << Skipped{source, reason}; }

private:
    // Each table as read; a label is looked up from the last one back, which
    // spares merging thousands of labels into one more table.
    QList<CsfTable> tables_;
    QStringList sources_;
    QList<Skipped> skipped_;
};

/// The largest string table read: the games' own are under 2 MB.
inline constexpr qint64 MaxTableBytes = qint64(8) << 20;
/// The most bytes the tables of one game folder are read for together
/// (loose tables, and the index and table of a language archive).
inline constexpr qint64 MaxTablesBytes = qint64(32) << 20;

/// The string tables the game would read for the rules file \a rulesPath of
/// \a edition; an empty set when its folders have none.
std::shared_ptr<const StringTables> stringTablesFor(const QString& rulesPath, rules::Edition edition);
/// The same, for the edition the rules file belongs to (rules::detectEdition).
std::shared_ptr<const StringTables> stringTablesFor(const QString& rulesPath);

/// Forgets every table read: for tests, and for a caller that has just
/// written a table, whose folder's time may not yet tell the new file apart
/// within the same clock tick.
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
/// "名称来自 ra2md.csf、stringtable00.csf；未读取 stringtable07.csf（不是普通文件）"
/// (every table read, then those not read and why); empty when the game
/// folder has no string table.
QString namesHint(const QString& rulesPath);

/// Why \a name cannot name a new label (refuseLabelName), or Taken when one
/// of the tables the game reads holds it already, in any letter case.
std::optional<LabelNameRefusal> refuseNewLabelName(QStringView name, const StringTables& tables);

/// The string table a name is written into, and what to start from.
struct NameTableTarget {
    /// The file to write; empty when none may be written (see error).
    QString path;
    /// Whether path is a table there now; false for a new table.
    bool exists = false;
    /// The bytes to start from: the table's own, or for a new table a copy of
    /// the one the game read from the language archive, or an empty table.
    QByteArray bytes;
    /// For a new table copied from the language archive: that table
    /// ("langmd.mix 里的 ra2md.csf"); empty otherwise.
    QString copiedFrom;
    /// Why no table may be written (in Chinese); empty when one may.
    QString error;
};

/// The language of a new table that copies none: Chinese, the program's players'.
inline constexpr int NewTableLanguage = 9;

/// Where a name for the rules file \a rulesPath of \a edition, read by
/// \a engine, is written: in the game folder (as the tables are found), the
/// loose table the game reads last: the last of stringtable00.csf to
/// stringtable99.csf when one is there and the engine is Ares or Phobos,
/// else the edition's ra2md.csf / ra2.csf. When there is none, a new loose
/// table there, which copies the table inside the language archive when the
/// game reads one from there, so that no name the game showed is lost.
/// Refused (error) when that table is no regular file, too large, damaged,
/// or a language archive's table to copy cannot be read. Read from disk at
/// each call; nothing is written.
NameTableTarget nameTableTarget(const QString& rulesPath, rules::Edition edition, rules::Engine engine);

} // namespace zerabel::catalogue
