#pragma once
// What a RulesReading keeps, in the forms it keeps them in: a few dozen bytes
// a line, the texts of keys, values and names each in one buffer, and tables
// of numbers to find names by. Only the reading's own sources include this.

#include "reading.h"

#include <QHash>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace zerabel::rules {

/// The bytes of a file the reading reads: a line's places are kept in 32 bits.
inline constexpr qsizetype ReadableFileBytes = qsizetype(std::numeric_limits<quint32>::max());
/// How many files a mod's reading reads.
inline constexpr std::size_t ReadableFiles = std::numeric_limits<quint16>::max();

// The places of a line whose parts are longer than 16 bits count.
struct WidePlaces {
    qsizetype valueOffset;
    qsizetype valueSize;
    qsizetype tail;
};

// One header, 24 bytes.
struct RulesReading::HeaderEntry {
    quint32 number = 0;
    quint32 begin = 0;
    quint32 body = 0;
    quint32 end = 0;
    quint32 parent = 0;     // the parent's name in Structure::names
    quint16 parentSize = 0; // 0: no parent
    quint16 file = 0;
};

struct RulesReading::SectionEntry {
    enum Flag : quint32 {
        Child = 1,  // a header of it names an Ares parent
        Parent = 2, // an Ares header copied its keys
    };
    quint32 name = 0; // in Structure::names
    quint32 nameSize = 0;
    quint32 firstHeader = 0, headerCount = 0; // in headers_
    quint32 firstLine = 0, lineCount = 0;     // in Structure::lines
    quint32 firstSlot = 0, slotCount = 0;     // in Structure::slotKeys and slotLines
    qint32 parents = -1;                      // in Structure::parents (Phobos $Inherits)
    quint32 flags = 0;
};

// A growing buffer of UTF-16 text. Views of it are taken once it is whole.
struct RulesReading::Text {
    char16_t* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    Text() = default;
    Text(const Text& other) { append(other.data, other.size); }
    Text(Text&& other) noexcept
        : data(std::exchange(other.data, nullptr))
        , size(std::exchange(other.size, 0))
        , capacity(std::exchange(other.capacity, 0))
    {
    }
    Text& operator=(const Text&) = delete;
    Text& operator=(Text&& other) noexcept
    {
        std::swap(data, other.data);
        std::swap(size, other.size);
        std::swap(capacity, other.capacity);
        return *this;
    }
    ~Text() { std::free(data); }
    void reserve(std::size_t wanted)
    {
        if (wanted <= capacity)
            return;
        auto* grown = static_cast<char16_t*>(std::realloc(data, wanted * sizeof(char16_t)));
        if (!grown)
            throw std::bad_alloc();
        data = grown;
        capacity = wanted;
    }
    // Room for \a more characters at the end.
    char16_t* room(std::size_t more)
    {
        if (size + more > capacity)
            reserve(std::max(size + more, capacity + capacity / 2 + 64));
        return data + size;
    }
    void append(const char16_t* from, std::size_t count)
    {
        if (count == 0)
            return;
        std::memcpy(room(count), from, count * sizeof(char16_t));
        size += count;
    }
    QStringView view(quint32 at, qsizetype count) const { return QStringView(data + at, count); }
};

// A table of numbers (sections, keys) found by the hash of their names:
// open addressing, a hash and a number a slot.
class IdTable {
public:
    static constexpr quint32 None = std::numeric_limits<quint32>::max();
    template <class Same> quint32 find(quint32 hash, Same&& same) const
    {
        if (slots_.empty())
            return None;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = spread(hash) & mask;; i = (i + 1) & mask) {
            const quint64 slot = slots_[i];
            if (slot == Empty)
                return None;
            if (quint32(slot >> 32) == hash && same(quint32(slot)))
                return quint32(slot);
        }
    }
    /// Adds \a id, which the table does not hold.
    void insert(quint32 hash, quint32 id)
    {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        place(hash, id);
        ++count_;
    }
    void reserve(std::size_t count)
    {
        std::size_t size = 16;
        while (size < count * 2)
            size *= 2;
        if (size > slots_.size())
            rehash(size);
    }
    std::size_t count() const { return count_; }
    /// Empties the table, keeping its room.
    void clear()
    {
        std::fill(slots_.begin(), slots_.end(), Empty);
        count_ = 0;
    }

private:
    static constexpr quint64 Empty = std::numeric_limits<quint64>::max();
    static std::size_t spread(quint32 hash) { return std::size_t((hash ^ (hash >> 15)) * 0x2c1b3c6dU); }
    void place(quint32 hash, quint32 id)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = spread(hash) & mask;
        while (slots_[i] != Empty)
            i = (i + 1) & mask;
        slots_[i] = (quint64(hash) << 32) | id;
    }
    void grow() { rehash(std::max<std::size_t>(16, slots_.size() * 2)); }
    void rehash(std::size_t size)
    {
        std::vector<quint64> old = std::move(slots_);
        slots_.assign(size, Empty);
        for (quint64 slot : old)
            if (slot != Empty)
                place(quint32(slot >> 32), quint32(slot));
    }
    std::vector<quint64> slots_;
    std::size_t count_ = 0;
};

/// The hash of a name of ASCII characters, from its bytes, eight at a time
/// (the last eight, four or single bytes read where they stand, overlapping
/// those before: no byte past the name is read).
inline quint32 hashAscii(const char* bytes, qsizetype count)
{
    const auto load64 = [](const char* at) {
        quint64 word;
        std::memcpy(&word, at, 8);
        return word;
    };
    const auto load32 = [](const char* at) {
        quint32 word;
        std::memcpy(&word, at, 4);
        return quint64(word);
    };
    constexpr quint64 Mix = 0xFF51AFD7ED558CCDULL;
    quint64 h = 0x9E3779B97F4A7C15ULL ^ quint64(count);
    quint64 last;
    if (count >= 8) {
        for (qsizetype i = 0; i + 8 < count; i += 8) {
            h = (h ^ load64(bytes + i)) * Mix;
            h ^= h >> 32;
        }
        last = load64(bytes + count - 8);
    } else if (count >= 4) {
        last = (load32(bytes) << 32) | load32(bytes + count - 4);
    } else if (count > 0) {
        const auto byte = [&](qsizetype i) { return quint64(static_cast<unsigned char>(bytes[i])); };
        last = (byte(0) << 16) | (byte(count / 2) << 8) | byte(count - 1);
    } else {
        last = 0;
    }
    h = (h ^ last) * Mix;
    h ^= h >> 32;
    return quint32(h ^ (h >> 29));
}

/// The hash of a name: of its bytes when every character is ASCII (the
/// names of nearly every file), else of its UTF-16 code units. A name of
/// ASCII characters never equals one with others, so the two kinds never meet.
inline quint32 hashName(QStringView name)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(name.utf16());
    const qsizetype count = name.size();
    constexpr qsizetype Shortest = 256;
    char narrow[Shortest];
    bool ascii = count <= Shortest;
    for (qsizetype i = 0; i < count && ascii; ++i) {
        ascii = units[i] < 0x80;
        narrow[i] = char(units[i]);
    }
    if (ascii)
        return hashAscii(narrow, count);
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < count; ++i)
        h = (h ^ quint32(units[i])) * 16777619u;
    return h;
}

/// The hash of a name as names compare without regard to case: equal for
/// every two names that QString::compare(..., Qt::CaseInsensitive) finds equal.
quint32 hashFolded(QStringView name);

// Every key of a reading, once each.
struct RulesReading::Keys {
    using Name = KeyName;
    Text text;
    std::vector<Name> names;
    IdTable table;

    QStringView name(quint32 id) const { return text.view(names[id].at, names[id].size); }
    quint32 find(QStringView key) const
    {
        return table.find(hashName(key), [&](quint32 id) { return name(id) == key; });
    }
    /// The key's number, added when it is new.
    quint32 take(QStringView key, quint32 hash)
    {
        const quint32 found = table.find(hash, [&](quint32 id) { return name(id) == key; });
        if (found != IdTable::None)
            return found;
        return add(key, hash);
    }
    quint32 add(QStringView key, quint32 hash)
    {
        const auto id = quint32(names.size());
        names.push_back(Name{quint32(text.size), quint32(key.size()), hash});
        text.append(reinterpret_cast<const char16_t*>(key.utf16()), std::size_t(key.size()));
        table.insert(hash, id);
        return id;
    }
};

// The sections of a reading: their names, headers' parents, lines and keys.
struct RulesReading::Structure {
    static constexpr quint32 NoKey = std::numeric_limits<quint32>::max(); // a slot of an appended entry
    static constexpr quint32 Copied = 0x80000000u;                        // a slot copied from an Ares parent

    std::vector<SectionEntry> sections;
    Text names;
    std::vector<int> lines;           // each section's lines in read order, section after section
    std::vector<quint32> slotKeys;    // each section's keys in its order
    std::vector<quint32> slotLines;   // the line read for each, | Copied
    std::vector<QStringList> parents; // Phobos $Inherits
    IdTable exact;                    // sections by exact name
    IdTable folded;                   // the first section of each name in any capitals
    QHash<int, int> replacedBy;       // line -> the later line read instead
    QHash<int, WidePlaces> wide;      // line -> its places, for Entry::Wide

    QStringView name(int section) const
    {
        const SectionEntry& s = sections[std::size_t(section)];
        return names.view(s.name, s.nameSize);
    }
};

} // namespace zerabel::rules
