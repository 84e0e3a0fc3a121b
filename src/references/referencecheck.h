#pragma once
// The reference check: what in a rules file points nowhere, stands twice, or
// trips the game while it reads, as a modder needs to know it.
//
// Each finding stands on the line that holds the fault, in its own file (a
// line of an include file is one of that file), and has a severity:
// - 错误 (error): the game breaks or loses an object: a value names a weapon,
//   projectile or warhead that has no section, a registered ID has no
//   section, the game cuts a line inside its value, a Phobos include file is
//   missing;
// - 警告 (warning): true, and may matter: a prerequisite or house that names
//   nothing, a name of the wrong kind, a key set twice to different values
//   in one file, an ID registered twice, a missing Ares include file (the
//   game skips it), a missing parent, a type list the file lacks (one finding
//   for all the names it leaves unchecked);
// - 提示 (hint): harmless: a key set twice to the same value, or set again by
//   an include file (as include files are meant to), a country that has a
//   section but is registered nowhere, a file included twice.
//
// Only what the game reads is checked (the model says what that is): the
// later line of a key set twice (the earlier one gets the finding that names
// the later), the values inherited from a parent where their lines stand. A
// name that matches only in other capitals is a finding of its own: for the
// game it names nothing. References that make their object (FreeUnit,
// UndeploysInto, Spawns, ...: "makes" in the table) are satisfied by a
// section of that name, registered or not.
//
// A part of a rules file (no type list at all) has only its keys checked,
// and a Tiberian Sun rules file none: its houses are no countries of this game.

#include "referencemodel.h"

#include <QString>

#include <optional>
#include <vector>

namespace zerabel::rules {

enum class Severity { Error, Warning, Hint };

enum class FindingKind {
    Dangling,        // a value names nothing the file defines
    Capitals,        // a name matches an object only in other capitals
    NoSection,       // a type-list entry without a section
    RegisteredTwice, // an ID registered again
    DuplicateKey,    // a key set again later in its section: the finding is on the earlier line
    MissingList,     // values name a kind of object whose type list the file lacks
    MissingInclude,  // an include file that does not exist
    IncludedTwice,   // an include file named again
    MissingParent,   // a parent section that does not exist (yet)
    CutLine,         // a line the game cuts inside its key or value
};

struct Finding {
    FindingKind kind = FindingKind::Dangling;
    Severity severity = Severity::Warning;
    int file = 0;                // index into the reading's files
    QString fileName;            // "" for the main file, else the include file's path from the main file's folder
    int line = 0;                // the line at fault, 1 for its file's first
    QString section;             // its section, as the file spells it
    QString key;                 // its key, as the file spells it
    QString value;               // its value, as the game reads it
    QString name;                // the name at fault (Dangling, Capitals, NoSection, RegisteredTwice), the file or
                                 // parent named (MissingInclude, IncludedTwice, MissingParent), the list (MissingList)
    QString expected;            // Dangling, Capitals, MissingList: the id of the kind the key names
    QStringList actual;          // Dangling: the kinds the name has instead, when it has one
    QStringList lists;           // Dangling: the type lists a section of that name lacks registration in
    QString written;             // Capitals: the name as the file writes it
    bool writtenSection = false; // Capitals: what it names so is a section (else a registration)
    bool registered = false;     // Capitals: of a type-list entry, whose section only has other capitals
    bool writtenRegistered = false; // Capitals: the name so written is registered (the game finds it by name)
    bool writtenNamed = false;      // Capitals: another value names the section so written
    bool unused = false;            // NoSection: nothing names the ID; Dangling, Capitals: nothing names the object
                                    // whose line it is, which acts only where something makes it appear
    int otherFile = 0;              // RegisteredTwice: the first registration; DuplicateKey: the line the game reads
    QString otherFileName;
    int otherLine = 0;
    QString otherSection; // RegisteredTwice: the type list of that line
    QString otherValue;   // DuplicateKey: the value the game reads
    int count = 0;        // MissingList: how many names it leaves unchecked
};

/// What the check says of a file.
struct CheckReport {
    std::vector<Finding> findings; ///< by file and line
    bool namesChecked = true;      ///< false for a part of a rules file (no type list)
    bool tiberianSun = false;      ///< a Tiberian Sun rules file: not checked
};

/// Whether the file's names are checked: a part of a rules file (no type
/// list at all, as a fragment a mod pastes or includes) names what the rest
/// defines, so only its keys are.
bool checksNames(const ReferenceModel& model);

/// Whether the file is a rules file of Tiberian Sun: houses in [Houses],
/// no [Countries].
bool isTiberianSun(const ReferenceModel& model);

/// Every finding of the file, by file and line; none for a Tiberian Sun file.
CheckReport checkRules(const ReferenceModel& model);
std::vector<Finding> checkReferences(const ReferenceModel& model);

enum class MessageLanguage { Chinese, English };

/// What is wrong, in one sentence of that language (without the line and key).
QString findingMessage(const Finding& finding, const ReferenceTable& table, MessageLanguage language);
/// The message without the lines and files it names: the same fault says
/// the same wherever it stands (grouping, baselines).
QString findingSummary(const Finding& finding, const ReferenceTable& table, MessageLanguage language);

/// A short name of the finding's kind for machines: "dangling", "capitals",
/// "no-section", "registered-twice", "duplicate-key", "missing-list",
/// "missing-include", "included-twice", "missing-parent", "cut-line".
QString findingKindName(FindingKind kind);

/// "错误", "警告", "提示"; "error", "warning", "hint".
QString severityName(Severity severity, MessageLanguage language);
/// The severity of an English name ("error", "warning", "hint"); nullopt for another text.
std::optional<Severity> severityNamed(QStringView name);
/// Whether \a severity is \a threshold or graver.
inline bool atLeast(Severity severity, Severity threshold)
{
    return int(severity) <= int(threshold);
}

/// The path of a file of the reading from the main file's folder, as
/// findings name it: "" for the main file.
QString readFileName(const RulesReading& reading, int file);

} // namespace zerabel::rules
