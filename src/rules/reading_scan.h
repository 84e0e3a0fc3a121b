#pragma once
// The reading's pass over a file's bytes (reading_scan.cpp), and the line
// functions that the reading's other parts share with it.

#include "reading_parts.h"

namespace zerabel::rules {

/// The end of the line starting at \a pos (its text, before the line break).
qsizetype lineEndFrom(const char* data, qsizetype size, qsizetype pos);
/// The start of the line after the one ending at \a end.
qsizetype nextLine(const char* data, qsizetype size, qsizetype end);

// Makes a reading: its files read one after another, their lines kept as
// they come, and what depends on all of them made at the end.
class RulesReading::Reader {
public:
    explicit Reader(RulesReading& reading);
    /// Reads the main file, already in the reading's files, and the files it includes.
    void read(const QString& folder, const IncludeSource& source);

    /// The section's own line of \a key, or -1.
    static int ownLine(const Structure& shape, int section, quint32 key);
    /// The index of the section's slot of \a key, or -1.
    static int slotIn(const Structure& shape, int section, quint32 key);

private:
    void readFile(int file, const IncludeSource& source, const QString& folder);
    void finish();
    quint32 keyOf(const char* bytes, qsizetype size, Encoding encoding);
    int sectionNamed(QByteArrayView nameBytes, Encoding encoding, bool create);
    /// Makes \a section the one whose lines are read: its keys at the end of the slots.
    void open(int section);
    void addSlot(quint32 key, quint32 line);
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
