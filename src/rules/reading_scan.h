#pragma once
// The reading's pass over a file's bytes (reading_scan.cpp), and the line
// functions that the reading's other parts share with it.

#include "bytes.h"
#include "reading_parts.h"

#include <cstring>

namespace zerabel::rules {

/// The end of the line starting at \a pos (its text, before the line break).
qsizetype lineEndFrom(const char* data, qsizetype size, qsizetype pos);
/// The start of the line after the one ending at \a end.
qsizetype nextLine(const char* data, qsizetype size, qsizetype end);

/// What the game makes of one line: a header, an entry, or nothing.
struct LineParts {
    enum Kind { Nothing, Header, Entry } kind = Nothing;
    /// Nothing the game reads, yet a "=" stands beyond the bytes it reads (a CutLine problem).
    bool cutBeforeEntry = false;
    QByteArrayView name;   ///< a header's name, blanks around it removed
    QByteArrayView parent; ///< its Ares parent's, when the engine reads them
    // An entry's parts, as places in the file's bytes.
    qsizetype key = 0, keyEnd = 0;       ///< the key, blanks around it removed
    qsizetype value = 0, valueEnd = 0;   ///< the value the game reads
    qsizetype stored = 0, storedEnd = 0; ///< the stored value, whole: what a save replaces
    bool cut = false;                    ///< the game cuts the line inside its key or value
};

/// Narrows the places [\a from, \a to) of \a data to leave out the blanks at either end.
inline void trimBlanksOf(const char* data, qsizetype& from, qsizetype& to)
{
    while (from < to && isBlank(data[from]))
        ++from;
    while (to > from && isBlank(data[to - 1]))
        --to;
}

/// The parts of the line [\a begin, \a end) (its text, before its line break) of a file's bytes.
inline LineParts lineParts(const char* data, qsizetype begin, qsizetype end, Encoding encoding, bool extended)
{
    LineParts parts;
    // The game reads a line to its 511th byte.
    const bool longLine = end - begin > GameLineBytes;
    const qsizetype gameEnd = longLine ? begin + GameLineBytes : end;
    qsizetype p = begin;
    while (p < gameEnd && isBlank(data[p]))
        ++p;
    if (p == gameEnd || data[p] == ';')
        return parts;
    if (data[p] == '[') {
        const QByteArrayView rest(data + p + 1, gameEnd - p - 1);
        const qsizetype close = headerClose(rest, encoding);
        if (close < 0)
            return parts;
        parts.kind = LineParts::Header;
        parts.name = trimmedBlanks(rest.first(close));
        if (extended) {
            // "[Child]:[Parent]": the parent's name.
            const QByteArrayView after = rest.sliced(close + 1);
            if (after.size() >= 2 && after[0] == ':' && after[1] == '[') {
                const QByteArrayView inner = after.sliced(2);
                const qsizetype parentClose = headerClose(inner, encoding);
                if (parentClose > 0)
                    parts.parent = trimmedBlanks(inner.first(parentClose));
            }
        }
        return parts;
    }
    const auto* semicolon = static_cast<const char*>(std::memchr(data + p, ';', std::size_t(gameEnd - p)));
    const qsizetype gameStop = semicolon ? semicolon - data : gameEnd;
    const auto* eq = static_cast<const char*>(std::memchr(data + p, '=', std::size_t(gameStop - p)));
    if (!eq) {
        if (longLine && !semicolon) {
            const QByteArrayView full(data + begin, end - begin);
            const qsizetype semicolonFull = full.indexOf(';');
            const qsizetype eqFull = full.indexOf('=');
            parts.cutBeforeEntry = eqFull >= 0 && (semicolonFull < 0 || eqFull < semicolonFull);
        }
        return parts;
    }
    const qsizetype eqAt = eq - data;
    qsizetype keyEnd = eqAt;
    while (keyEnd > p && isBlank(data[keyEnd - 1]))
        --keyEnd;
    if (keyEnd == p)
        return parts;
    parts.kind = LineParts::Entry;
    parts.key = p;
    parts.keyEnd = keyEnd;
    qsizetype value = eqAt + 1;
    qsizetype valueEnd = gameStop;
    trimBlanksOf(data, value, valueEnd);
    parts.value = value;
    parts.valueEnd = valueEnd;
    qsizetype storedEnd = semicolon ? gameStop : end;
    if (longLine && !semicolon) {
        const auto* semicolonFull = static_cast<const char*>(std::memchr(data + begin, ';', std::size_t(end - begin)));
        storedEnd = semicolonFull ? semicolonFull - data : end;
        parts.cut = !semicolonFull || semicolonFull - (data + begin) > GameLineBytes;
    }
    qsizetype stored = eqAt + 1;
    trimBlanksOf(data, stored, storedEnd);
    parts.stored = stored;
    parts.storedEnd = storedEnd;
    return parts;
}

// Makes a reading: its files read one after another, their lines kept as
// they come, and what depends on all of them made at the end.
class RulesReading::Reader {
public:
    struct Scan;
    explicit Reader(RulesReading& reading);
    /// Reads the main file, already in the reading's files, and the files it includes.
    void read(const QString& folder, const IncludeSource& source);

    /// The section's own line of \a key, or -1.
    static int ownLine(const Structure& shape, int section, quint32 key);
    /// The index of the section's slot of \a key, or -1.
    static int slotIn(const Structure& shape, int section, quint32 key);

private:
    /// Scans a run; without \a encodingKnown the headers that hold more than ASCII are left to the merge.
    static void scanRun(Scan& scan, const char* data, qsizetype size, Encoding encoding, bool extended,
                        bool encodingKnown);
    void readFile(int file, const IncludeSource& source, const QString& folder);
    void finish();
    quint32 keyOf(const char* bytes, qsizetype size, Encoding encoding);
    int sectionNamed(QByteArrayView nameBytes, Encoding encoding, bool create);
    /// Makes \a section the one whose lines are read: its keys at the end of the slots.
    void open(int section);
    void addSlot(quint32 key, quint32 line);
    /// Closes the gaps the keys of sections opened again left, the open section's keys last.
    void compactSlots();
    /// The slot of \a key in the open section, or -1.
    int slotNow(quint32 key) const;
    void addLine(int index, quint32 key, bool appended);
    void copyParent(int parent);

    RulesReading& r_;
    std::shared_ptr<Text> text_;
    std::shared_ptr<Keys> keys_;
    std::shared_ptr<Structure> shape_;
    std::vector<HeaderEntry> headers_; // in read order
    std::vector<int> headerSection_;   // the section of each
    // The open section's slot of each key: the generation it was set in, and the slot.
    std::vector<quint64> stamps_;
    quint32 generation_ = 0;
    int current_ = -1;
    std::size_t movedSlots_ = 0;
    QString scratch_;
};

} // namespace zerabel::rules
