#pragma once
// String tables: the CSF files the game takes the names it shows from
// (ra2md.csf, ra2.csf, stringtable00.csf ...).
//
// A table is a header (" FSC", version, label count, string count, an unused
// word, language) and then its labels: " LBL", the label's string count, its
// name in ASCII, and per string " RTS" or "WRTS", the length in UTF-16 code
// units and the text as UTF-16LE with every byte inverted ("WRTS" adds an
// ASCII value after it, which names nothing here and is kept as it is). All
// numbers are little-endian 32-bit words. Labels are matched without letter
// case, a later definition of a label replaces an earlier one, and a label's
// first string is the one the game shows.
//
// The writing functions work on a table's bytes and return new bytes; they
// write no file (the caller saves them as it saves any file).

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zerabel::catalogue {

/// The longest label name a table may hold, in bytes. The games' labels are
/// a few dozen characters; a longer one is no label but damage or an attack.
inline constexpr qsizetype CsfMaxLabelBytes = 255;
/// The longest text a table may hold, in UTF-16 code units. The games'
/// longest texts (mission briefings) are a few thousand; a name of millions
/// would freeze every list that shows it.
inline constexpr qsizetype CsfMaxTextUnits = 16384;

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

/// Why a string table was refused, or a change of it.
enum class CsfError {
    None,
    NotCsf,       // no " FSC" at its start
    Truncated,    // a label, a string or the header goes past the end (counts larger than the data)
    BadLabel,     // a label does not start with " LBL", or a string with " RTS"/"WRTS"
    LabelTooLong, // a label's name is longer than CsfMaxLabelBytes
    TextTooLong,  // a text is longer than CsfMaxTextUnits
    NameRefused,  // a label to be added has a name refuseLabelName refuses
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

// ---------------------------------------------------------------------------
// Writing

/// A new table of \a language (see CsfTable::language) without labels.
QByteArray newCsfTable(int language);

struct CsfEdit {
    std::optional<QByteArray> bytes; // the table with the change; nullopt on an error
    CsfError error = CsfError::None;
    bool added = false; // the label was not in the table and was appended
};

/// Sets the text the game shows for \a label in the table \a table: the first
/// string of the label's last definition (the one the game reads) takes
/// \a text in place, its "WRTS" value kept; a label without strings gets one;
/// a label the table lacks is appended after its last label, under a name
/// refuseLabelName accepts. The header's counts follow; every other byte
/// stays as it was, so a text set to what it was gives the same bytes.
/// Refused: a table parseCsf refuses, a text longer than CsfMaxTextUnits,
/// and a new label's name that refuseLabelName refuses (NameRefused).
CsfEdit setCsfText(QByteArrayView table, QStringView label, QStringView text);

/// Why a label name may not be given to a new label.
enum class LabelNameProblem {
    Empty,
    TooLong,   // more than LabelNameMaxLength characters
    NotAscii,  // a character beyond ASCII
    Blank,     // a blank or a control character
    Semicolon, // ";" starts a comment in the rules file, which names the label in UIName=
    Taken,     // the table has it already, in some letter case
};

/// The longest name a new label may have.
inline constexpr qsizetype LabelNameMaxLength = 31;

struct LabelNameRefusal {
    LabelNameProblem problem;
    QString chinese; // for the hint line or a message
    QString english;
};

/// Why \a name cannot name a new label: empty, longer than 31 characters,
/// beyond ASCII, with a blank, a control character or ";" in it; nullopt when
/// it can.
std::optional<LabelNameRefusal> refuseLabelName(QStringView name);
/// The same, and Taken when \a table holds a label of that name in any letter case.
std::optional<LabelNameRefusal> refuseNewLabelName(QStringView name, const CsfTable& table);
/// The refusal of a problem, in both languages.
LabelNameRefusal labelNameRefusal(LabelNameProblem problem);

// ---------------------------------------------------------------------------
// A whole table, kept as it was read

struct CsfString {
    QString text;
    bool wide = false; // "WRTS"
    QByteArray extra;  // the ASCII value after the text of a "WRTS"
};

struct CsfEntry {
    QByteArray label; // as the table spells it
    QList<CsfString> strings;
};

/// Every label of a table in the order of its bytes, every string of each,
/// and what the header says, so that writeCsfDocument gives the bytes back.
struct CsfDocument {
    quint32 version = 3;
    quint32 stringCount = 0; // the header's count of strings, as read (writers keep it true)
    quint32 unused = 0;
    qint32 language = 0;
    QList<CsfEntry> entries;
    QByteArray trailing; // whatever follows the last label
};

struct CsfDocumentRead {
    std::optional<CsfDocument> document;
    CsfError error = CsfError::None;
};

/// Reads a table whole, refusing what parseCsf refuses.
CsfDocumentRead readCsfDocument(QByteArrayView bytes);
/// The bytes of \a document: a document read from bytes gives them back unchanged.
QByteArray writeCsfDocument(const CsfDocument& document);

} // namespace zerabel::catalogue
