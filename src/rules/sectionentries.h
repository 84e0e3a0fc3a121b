#pragma once
// Every entry of one object's section as the game reads it, and edits
// addressed to single lines: the all-keys table shows and changes these.
//
// The game reads a section differently from the profile calls: a section
// whose header stands twice is one section (the later block adds to the
// earlier), a key that stands twice takes the value of its first line, and a
// value ends at its first ";" (the rest of the line is a comment). The
// entries here are every entry line of every block, in file order, each
// with the value the game sees and whether the game reads that line at all.

#include "inidocument.h"
#include "profile.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace zerabel::rules {

struct SectionEntry {
    QString key;     ///< as written, blanks around it removed
    QString value;   ///< up to the first ";", blanks around it removed, never cut
    QString comment; ///< the text after the first ";", blanks removed; "" when none
    bool hasComment = false;
    int block = 0;      ///< 0: the section's first block, 1: the second header of that name...
    int occurrence = 0; ///< 0: the first line of this key in the section, 1: the second...
    bool read = true;   ///< the game reads this line: the first of its key in the section
    qsizetype line = 0; ///< first byte of the line in the file
};

/// The entry lines of every block of \a section, in file order; nullopt when
/// the document has no such section. A line is an entry when, before its
/// first ";", it holds "=" after a key that is not blank.
std::optional<std::vector<SectionEntry>> sectionEntries(const IniDocument& document, const QString& section);

/// One change to a section, addressed as the entries were listed.
struct EntryEdit {
    enum Kind {
        SetValue, ///< the value of the line \a key / \a occurrence becomes \a value, its comment and blanks kept
        Remove,   ///< the line \a key / \a occurrence goes, with its line break
        Add,      ///< "key=value" goes after the last entry of the section's first block (a new section at the end)
    };
    Kind kind = SetValue;
    QString key;
    int occurrence = 0;
    QString value;
};

/// Why edits could not be made to a document.
enum class EntryEditProblem {
    None,
    Missing, ///< the line addressed is no longer there (the file changed)
    Exists,  ///< Add of a key the section has already
    Refused, ///< a value or name cannot be written (see Refusal)
};

struct EntryEditResult {
    EntryEditProblem problem = EntryEditProblem::None;
    int index = -1; ///< the edit refused
    Refusal refusal = Refusal::None;
    int changedLines = 0;
    bool ok() const { return problem == EntryEditProblem::None; }
};

/// Makes the edits in \a document, all or none. A value holding ";" is
/// refused as a line break is: the game would read only what comes before it.
EntryEditResult applyEntryEdits(IniDocument& document, const QString& section, const QList<EntryEdit>& edits);

// ---------------------------------------------------------------------------
// On files, through the profile layer's copies and its safe replacement.

/// The entries of \a section in \a file as it is now; nullopt when the file
/// cannot be read or has no such section.
std::optional<std::vector<SectionEntry>> readSectionEntries(const QString& section, const QString& file);

/// The result of writeSectionEdits: edit problems, or how the replacement ended.
struct SectionWriteResult {
    EntryEditResult edits;
    WriteResult write;
    bool ok() const { return edits.ok() && write.ok(); }
};

/// Makes the edits in \a file in one atomic replacement, as writeMany does
/// (same lock, same check that no other program changed the file meanwhile,
/// the file must exist). Nothing is written when any edit is refused.
SectionWriteResult writeSectionEdits(const QString& section, const QList<EntryEdit>& edits, const QString& file);
/// The same with the write's options (its backup); the file must exist whatever options.ifMissing says.
SectionWriteResult writeSectionEdits(const QString& section, const QList<EntryEdit>& edits, const QString& file,
                                     WriteOptions options);

} // namespace zerabel::rules
