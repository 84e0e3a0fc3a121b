#pragma once
// An INI file held as its bytes, with an index of its sections.
// Reads and edits address the first occurrence of a section and of a key;
// an edit changes only the bytes it addresses.
//
// A line ends at CR LF, at LF or at a lone CR. The file's text is GBK or
// UTF-8, decided once from its bytes when they are parsed; names and values
// are matched, read and written in that encoding, and a UTF-8 byte-order mark
// stays where there is one.

#include "encoding.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zerabel::rules {

class IniDocument {
public:
    explicit IniDocument(QByteArray bytes = {});

    /// The file's bytes, every set() made so far applied.
    const QByteArray& bytes() const;

    Encoding encoding() const { return encoding_; }
    /// The line break of the lines a set() adds: the file's own.
    QByteArrayView lineBreak() const;
    /// Text in the file's encoding; nullopt when the encoding cannot hold it.
    std::optional<QByteArray> encode(QStringView text) const;
    /// Bytes of the file's encoding as text (invalid bytes become U+FFFD).
    QString decode(QByteArrayView bytes) const;

    /// The value of a key (R4: text after the first "=", blanks at both ends
    /// removed, cut to 254 bytes on a whole character); nullopt when missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    /// The same value whole, however long it is.
    std::optional<QString> wholeValue(const QString& section, const QString& key) const;
    /// The bytes a key's value becomes when the part the game reads (up to
    /// the first ";", blanks around it excluded) is replaced by \a valueBytes
    /// and the rest of the stored value is kept byte for byte: the blanks
    /// before the comment and the comment. \a valueBytes alone when the key
    /// is missing.
    QByteArray withGameValue(const QString& section, const QString& key, const QByteArray& valueBytes) const;

    /// Sets a key, adding it (or its section) when missing. Names and value
    /// are given in the file's encoding (see encode()). Returns false when the
    /// key already held that value.
    ///
    /// The edits are collected and put into the bytes in one pass when the
    /// bytes or a whole section are next asked for, so that a save of many
    /// keys costs about what one costs; value() sees them at once.
    bool set(const QString& section, const QString& key, const QByteArray& keyBytes, const QByteArray& sectionBytes,
             const QByteArray& valueBytes);

    /// The values of the entries of the first section of that name, in file
    /// order, each with the blanks at both ends removed and not cut; nullopt
    /// when the section is missing.
    std::optional<QStringList> sectionValues(const QString& section) const;

    /// Whether any section header of the file names a section: "[" after
    /// blanks at the start of a line, a name that is not blank, then "]".
    bool hasNamedSection() const;

    /// One block of a section: its header line and the lines up to the next
    /// header. A section whose header stands twice in the file has two.
    struct Block {
        qsizetype header; // first byte of the "[name]" line
        qsizetype body;   // first byte of the line after it
        qsizetype end;    // first byte of the next header, or the end of the file
    };
    /// Every block of a section, in file order; empty when it is missing.
    std::vector<Block> sectionBlocks(const QString& section) const;

    /// Bytes [begin, end) of the file replaced by \a bytes.
    struct Splice {
        qsizetype begin;
        qsizetype end;
        QByteArray bytes;
    };
    /// Replaces byte ranges of the file (pending set()s are applied first);
    /// the ranges must not overlap. The file reads afterwards as if parsed
    /// again: values and whole lines are spliced in place, anything else is
    /// parsed again.
    void splice(std::vector<Splice> splices);

    /// How many section headers the file holds (edits not counted).
    int sectionCount() const { return int(headers_.size()); }

private:
    // The keys of one section, made when the section is first read.
    struct KeyIndex {
        // Where an added entry goes, counted from the header: after the line
        // of the last entry, or after the header line when there is none.
        qsizetype insertAt = 0;
        QHash<QString, qsizetype> keys; // folded key -> start of its line, from the header (first occurrence)
    };
    // A section's name as a number, for finding it among many: a large mod
    // has a hundred thousand sections or more, and the index of a file should
    // take a small part of the file's own size.
    struct Name {
        quint32 hash; // of the folded name
        int section;
    };
    struct Replacement {
        qsizetype begin; // the value's bytes in the file
        qsizetype end;
        QByteArray value;
        int section;
    };
    struct Added {
        QByteArray key;
        QByteArray value;
    };
    // Entries added to one section, an existing one or a new one.
    struct Growth {
        int section = -1; // -1: a new section named `name`
        QByteArray name;
        QString folded;
        std::vector<Added> lines;
        QHash<QString, int> keys; // folded key -> index in lines
    };
    struct Pending {
        std::vector<Replacement> replaced;
        QHash<qsizetype, int> replacedAt; // start of the entry's line -> index in replaced
        std::vector<Growth> grown;
        QHash<int, int> grownOf;       // existing section -> index in grown
        QHash<QString, int> createdOf; // folded name of a new section -> index in grown
        bool empty() const { return replaced.empty() && grown.empty(); }
    };
    // Where a key is, or would go.
    struct Slot {
        int section = -1;    // the existing section, or -1
        qsizetype line = -1; // start of the key's line in that section, or -1
        int growth = -1;     // the section's pending growth, or -1
        int added = -1;      // the key's line in that growth, or -1
    };

    /// Indexes the bytes; the encoding is detected unless it is given.
    void parse(std::optional<Encoding> known = std::nullopt);
    void applyPending();
    const KeyIndex& index(int section) const;
    /// The start of the first entry line of \a folded in the section, found
    /// by reading its lines without indexing them; -1 when it has none.
    qsizetype scanForKey(int section, const QString& folded) const;
    qsizetype sectionEnd(int section) const;
    /// The name in a section's header, blanks around it removed.
    QByteArrayView sectionName(int section) const;
    int findSection(const QString& section) const;
    Slot locate(const QString& section, const QString& key) const;
    /// Byte range of the trimmed value of the entry line starting at \a line.
    std::pair<qsizetype, qsizetype> valueRange(qsizetype line, qsizetype limit) const;
    QString shown(QByteArrayView raw) const;
    /// The stored bytes of a key's value (trimmed), or nullopt when missing.
    std::optional<QByteArrayView> storedValue(const QString& section, const QString& key) const;

    /// The kind of line break added lines take, from how many lines end with each.
    void chooseLineBreak(qsizetype crlfLines, qsizetype lfLines, qsizetype crLines) const;
    /// Whether the splices leave every section header, the byte-order mark
    /// and every line break other than those of whole lines removed as they were.
    bool keepsStructure(const std::vector<Splice>& splices) const;

    QByteArray bytes_;
    Encoding encoding_ = Encoding::Gbk;
    mutable QByteArrayView lineBreak_ = "\r\n";
    // Whether lineBreak_ is the choice for the bytes as they are: an edit
    // leaves it to be counted again when a line is next added (a count of
    // the whole file, which a save of values alone never needs).
    mutable bool lineBreakKnown_ = true;
    std::vector<qsizetype> headers_; // first byte of each section's "[name]" line, in file order
    std::vector<Name> names_;        // by hash, then by section
    mutable QHash<int, KeyIndex> keyIndexes_;
    // How often a section without an index was looked through for a key: a
    // list reads one or two keys of each of hundreds of sections, where an
    // index of every key would cost more than the looks.
    mutable std::vector<quint8> scans_;
    static constexpr quint8 SectionScans = 2;
    Pending pending_;
    // Lists read one section many times in a row.
    mutable QString lastSectionAsked_;
    mutable int lastSection_ = -1;
};

/// The name without the blanks (space and tab) at its ends, as names are
/// matched on both sides; other white space is part of the name.
QStringView trimBlanks(QStringView name);

/// The name as the program matches it: blanks around it removed, case folded.
QString foldName(QStringView name);

} // namespace zerabel::rules
