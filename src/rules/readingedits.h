#pragma once
// Changes to a mod's files, addressed as a window saw them in a reading, and
// turned into byte splices of the files where the game reads what changes.
//
// A key's value is changed in the line the game reads, wherever it is (the
// main file or an include file), and only the part the game reads: the blanks
// before a comment and the comment stay. A value the game takes from a parent
// (Phobos $Inherits, an Ares "[Child]:[Parent]" copy) is written as a line of
// the section's own, never into the parent. A key the section lacks goes
// after the last entry of the section's last block the game reads; a section
// the files lack is added at the end of the main file, after a blank line.
// An earlier line of a key set twice stays as it is.
//
// Every edit says what the window showed. An edit whose key or line no longer
// holds that is a conflict: the file changed behind the window.

#include "inidocument.h"
#include "profile.h"
#include "reading.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zerabel::rules {

/// A change of a key, as the editors make it.
struct KeyEdit {
    QString section;
    QString key;
    QString value;
    /// The value the window showed (what the game read when it loaded);
    /// nullopt when it showed none; not checked when \a checked is false.
    std::optional<QString> shown;
    bool checked = true;
};

/// A change of one line, as the table of every key makes it.
struct LineEdit {
    enum Kind { SetValue, Remove };
    Kind kind = SetValue;
    QString file;    ///< the path of the file holding the line, as the reading names it
    int number = 0;  ///< its line number when the window read it
    QByteArray text; ///< the line's bytes then (without its line break)
    QString section; ///< for the report
    QString key;
    QString value; ///< SetValue: the new value of the part the game reads
};

/// A change that could not be made as asked.
struct EditConflict {
    QString file;
    int line = 0; ///< the line addressed, 0 when a key is addressed
    QString section;
    QString key;
    std::optional<QString> shown; ///< what the window showed
    std::optional<QString> now;   ///< what the file holds now (nullopt: the key or line is gone)
};

/// Which part of an edit cannot be written.
enum class RefusedPart { Section, Key, Value };

struct EditPlan {
    /// The splices of each file, by file index in the reading, ascending and not overlapping.
    struct FileSplices {
        int file = -1;
        std::vector<IniDocument::Splice> splices;
    };
    std::vector<FileSplices> files;
    std::vector<EditConflict> conflicts;
    /// The first edit that cannot be written: its index (key edits first,
    /// then line edits), the part and why; -1 when none.
    int refusedIndex = -1;
    RefusedPart refusedPart = RefusedPart::Value;
    Refusal refusal = Refusal::None;
    int changedKeys = 0;  ///< edits that change bytes
    QStringList sections; ///< the sections changed, each once
    bool refused() const { return refusedIndex >= 0; }
    bool empty() const { return files.empty(); }
};

/// The splices that make \a keys and \a lines in the files of \a reading.
/// Nothing is planned for an edit that changes nothing (the value the game
/// reads already). A conflict is listed and its edit left out; a refused
/// edit stops the plan.
EditPlan planEdits(const RulesReading& reading, const std::vector<KeyEdit>& keys,
                   const std::vector<LineEdit>& lines = {});

/// \a bytes with the splices made.
QByteArray applySplices(const QByteArray& bytes, const std::vector<IniDocument::Splice>& splices);

} // namespace zerabel::rules
