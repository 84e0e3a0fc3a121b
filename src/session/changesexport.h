#pragma once
// A mod's changes as a file of their own: an overlay that, read after the
// base, gives the mod's values. Online clients merge such a file (the
// GlobalCode.ini of their map-code folder) over the stock rules; Ares and
// Phobos read it as an include file.
//
// An overlay holds every changed and added key in its section: sections in
// the mod's order, keys in the section's order, each as "Key=value" with
// the value the game reads in the mod. An overlay can set a value, never
// remove a key: the keys the mod removed are listed in a comment block at
// the top instead. The engine's include section is not written (what the
// mod's include files change is written as the rest is). With Phobos, a key
// the mod keeps as the base has it, but that would read otherwise after the
// overlay (inherited from a parent the overlay changes), is written too.
//
// The same changes may go into a file that exists (GlobalCode.ini, an include
// file of the mod): each key into the line that file's game reads, new keys
// at the end of their section, new sections at the end; every other line
// stays byte for byte.

#include "comparison.h"
#include "rulessession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zerabel::session {

/// One key an overlay sets.
struct OverlayEntry {
    QString section;
    QString key; ///< "+" for an Ares "+=" entry
    QString value;
};

/// What an overlay writes, and what it cannot.
struct OverlayContent {
    /// In the mod's order of sections, then of keys.
    std::vector<OverlayEntry> entries;
    /// The keys only the base has: "[Section] Key=base value", as the comment lists them.
    QStringList removed;
    /// The include section's changes left out ("#include", "$Include"); "" when none.
    QString includeSectionLeftOut;
};

/// What a comparison's overlay sets: the changes, and with Phobos the keys
/// that the overlay would change through inheritance.
OverlayContent overlayContent(const Comparison& comparison);

/// A new overlay file: the comment block (what it is, the removed keys),
/// then the sections, CR LF at every line end, in the mod's encoding (its
/// byte-order mark where it has one). \a modName and \a baseName name the
/// two in the comment.
struct OverlayFile {
    QByteArray bytes;
    /// A value the mod's encoding (GBK) cannot hold made it UTF-8, with a byte-order mark.
    bool utf8Instead = false;
};
OverlayFile overlayFile(const OverlayContent& content, const rules::RulesReading& mod, const QString& modName,
                        const QString& baseName);

/// \a content written into an existing file \a path of bytes \a bytes.
struct OverlayMerge {
    QByteArray bytes;                                ///< the file with the changes made
    std::vector<rules::IniDocument::Splice> splices; ///< the same as splices of \a bytes
    int changedKeys = 0;                             ///< keys whose lines changed or were added
    rules::Refusal refusal = rules::Refusal::None;   ///< why an entry cannot be written there
    std::optional<OverlayEntry> refused;             ///< which
};
OverlayMerge mergeOverlay(const OverlayContent& content, const QString& path, const QByteArray& bytes,
                          rules::Engine engine);

/// \a overlay read after \a base by \a engine: as an include file named
/// last by the base's main file (with the plain game: as the two files one
/// after the other). The base's include files are those \a base read.
rules::RulesReading readAfter(const rules::RulesReading& base, const QByteArray& overlay, rules::Engine engine);

/// Where an export goes.
struct ExportTarget {
    enum Kind {
        NewFile,     ///< a file of its own, made or replaced whole
        IncludeFile, ///< a file named in the mod's include section (added there when it is not)
        Merge,       ///< an existing file, such as GlobalCode.ini, whose other lines stay
    };
    Kind kind = NewFile;
    QString path;
};

/// The commit that writes \a content to \a target, for the mod \a mod read by
/// \a engine: a FileWrite of the file (its bytes now expected, so that a file
/// changed meanwhile is not written over), and for an include file the line
/// that names it. \a error says, in the user's words, why it cannot be made.
struct ExportPlan {
    CommitRequest request;
    int keys = 0;             ///< the keys the file sets (merged: those it changes)
    bool utf8Instead = false; ///< see OverlayFile
    bool merged = false;      ///< into a file that exists, whose other lines stay
    bool includeAdded = false;
    QString includeName; ///< as the include section names the file
    QString error;
    bool ok() const { return error.isEmpty(); }
};
ExportPlan planExport(const OverlayContent& content, const Comparison& comparison, const ExportTarget& target,
                      const QString& baseName);

/// The include section an engine reads: "#include" (Ares), "$Include" (Phobos), "" (the plain game).
QString includeSectionOf(rules::Engine engine);

} // namespace zerabel::session
