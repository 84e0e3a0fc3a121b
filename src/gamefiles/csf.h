#pragma once
// String tables: the CSF files the game takes the names it shows from
// (ra2md.csf, ra2.csf, stringtable00.csf ...).
//
// A table is a header (" FSC", version, label count, string count, an unused
// word, language) and then its labels: " LBL", the label's string count, its
// name in ASCII, and per string " RTS" or "WRTS", the length in UTF-16 code
// units and the text as UTF-16LE with every byte inverted ("WRTS" adds an
// ASCII value after it, which names nothing and is skipped). All numbers are
// little-endian 32-bit words. Labels are matched without letter case, a later
// definition of a label replaces an earlier one, and a label's first string
// is the one the game shows.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

namespace zerabel::catalogue {

/// The folded form of a label (ASCII, lower-cased), the key the tables are looked up by.
QByteArray foldLabel(QByteArrayView label);
QByteArray foldLabel(QStringView label);

struct CsfTable {
    int version = 0;
    int language = 0; // 0 US English ... 9 Chinese; -1 "any" in some mod tools
    /// First string of each label, keyed by foldLabel(label).
    QHash<QByteArray, QString> strings;
    /// The label's text, or nullopt when the table has no such label.
    std::optional<QString> text(QStringView label) const;
};

/// Why a string table was refused.
enum class CsfError {
    None,
    NotCsf,    // no " FSC" at its start
    Truncated, // a label, a string or the header goes past the end (counts larger than the data)
    BadLabel,  // a label does not start with " LBL", or a string with " RTS"/"WRTS"
};

struct CsfRead {
    std::optional<CsfTable> table;
    CsfError error = CsfError::None;
};

/// Reads a whole string table from its bytes. Bad input is refused as a
/// whole (no partial table): a game that reads it would not show its names either.
CsfRead parseCsf(QByteArrayView bytes);

/// Text of an error, for the hint line ("不是字符串表", ...).
QString csfErrorText(CsfError error);

} // namespace zerabel::catalogue
