#pragma once
// A rules file as the game reads it: the one reading under every window, the
// reference check and the command line.
//
// The game reads a file line by line, each line to its 511th byte. A line
// "[name]" opens a section; sections are merged by their exact names (their
// capitals count: [VIRUS] and [Virus] are two sections). A line "key=value"
// inside a section is an entry: the key is the text before the first "=",
// the value the text after it up to the first ";", both without the blanks
// around them. For a key set twice in a section the later line is the one
// read; the key keeps the place of its first line in the section's order.
//
// With the engine extensions more is read:
// - Ares: the files listed in [#include] are read after the file that lists
//   them, in the list's order, depth-first, each file once, and their lines
//   override what was read before; a header "[Child]:[Parent]" starts the
//   section with a copy of the parent's keys as they stand then; a line
//   "+=value" in a list section is one more entry of the list.
// - Phobos: the same, with [$Include] for the files (Ares' [#include] is then
//   not read), and "$Inherits=P1,P2": a key the section lacks or holds empty
//   is looked up in P1 (and its parents, depth-first), then in P2 and so on.
//
// A reading is made once from the files' bytes and does not change; it holds
// its own copy of the text, so that it may be used from any thread and kept
// as long as a window needs it. A large mod has millions of lines: the
// reading keeps each in a few dozen bytes and hands out its lines, headers
// and sections as small values made from them (line(), section()), whose
// views stay valid while the reading, or a reading made from it, lives.

#include "encoding.h"
#include "engine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zerabel::rules {

/// How many bytes of a line the game reads.
inline constexpr qsizetype GameLineBytes = 511;

/// One file the reading read, or one that a file named and that could not be read.
struct ReadFile {
    QString path;                      ///< the file's path (for the main file the path it was read from)
    QString named;                     ///< as the including file names it; "" for the main file
    QByteArray bytes;                  ///< its bytes; empty when missing
    Encoding encoding = Encoding::Gbk; ///< found from its bytes (detectEncoding)
    int parent = -1;                   ///< the file whose include list names it; -1 for the main file
    int namedAtLine = 0;               ///< the line of the parent that names it
    bool missing = false;              ///< named, but no such file could be read
    /// How many of its lines end with each line break.
    qsizetype crlfLines = 0, lfLines = 0, crLines = 0;
    /// The line break most of its lines end with (CR LF when none or tied).
    QByteArray lineBreak() const;
};

/// Something the game meets while it reads, that the check reports.
struct ReadProblem {
    enum Kind {
        MissingInclude, ///< an include file that does not exist (Ares skips it, Phobos stops)
        IncludedTwice,  ///< an include file named again: read once only
        MissingParent,  ///< a parent of $Inherits or of "[A]:[B]" that is not (yet) a section
        CutLine,        ///< a line longer than the game reads, cut inside its key or value
    };
    Kind kind;
    int file = 0; ///< where the problem stands
    int line = 0; ///< 1 for the file's first line
    QString name; ///< the file or the parent named
    QString section;
};

/// Reads an include file: its bytes, or nullopt when there is no such file or it cannot be read.
using IncludeSource = std::function<std::optional<QByteArray>(const QString& path)>;

class RulesReading {
public:
    /// One entry line of a file.
    struct Line {
        int file = 0;             ///< index into files()
        int number = 0;           ///< the line's number in its file, 1 for the first
        int section = -1;         ///< index into sections()
        qsizetype begin = 0;      ///< first byte of the line in its file
        qsizetype valueBegin = 0; ///< the stored value (blanks around it excluded, up to the first ";" or
        qsizetype valueEnd = 0;   ///< the line's end) in its file's bytes
        qsizetype end = 0;        ///< the end of the line's text, before its line break
        QStringView key;          ///< as the file spells it, blanks around it removed
        QStringView value;        ///< as the game reads it (cut where the game cuts the line)
        bool cut = false;         ///< the game cuts the line inside its key or value
        bool appended = false;    ///< an Ares "+=" entry: one more entry of a list
        int replacedBy = -1;      ///< the later line of the same key that the game reads instead; -1 when read
        bool isRead() const { return replacedBy < 0; }
    };
    /// One header of a section: a block of it.
    struct Header {
        int file = 0;
        int number = 0;
        qsizetype begin = 0; ///< first byte of the header line
        qsizetype body = 0;  ///< first byte after the header line
        qsizetype end = 0;   ///< first byte of the next header of the file, or the file's end
        QString parent;      ///< Ares "[Child]:[Parent]": the parent's name; "" when none
    };

    /// A run of values made by index from a reading: what lines(), sections()
    /// and a section's headers are. Indexed and walked as a vector is; each
    /// element is made when it is asked for.
    template <class T, T (RulesReading::*Make)(int) const> class Run {
    public:
        class iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = T;
            using difference_type = std::ptrdiff_t;
            using reference = T;
            struct pointer {
                T value;
                const T* operator->() const { return &value; }
            };
            iterator() = default;
            iterator(const RulesReading* reading, int at)
                : reading_(reading)
                , at_(at)
            {
            }
            T operator*() const { return (reading_->*Make)(at_); }
            pointer operator->() const { return pointer{**this}; }
            T operator[](difference_type n) const { return (reading_->*Make)(at_ + int(n)); }
            iterator& operator++() { return ++at_, *this; }
            iterator operator++(int) { return iterator(reading_, at_++); }
            iterator& operator--() { return --at_, *this; }
            iterator operator--(int) { return iterator(reading_, at_--); }
            iterator& operator+=(difference_type n) { return at_ += int(n), *this; }
            iterator& operator-=(difference_type n) { return at_ -= int(n), *this; }
            friend iterator operator+(iterator i, difference_type n) { return i += n; }
            friend iterator operator+(difference_type n, iterator i) { return i += n; }
            friend iterator operator-(iterator i, difference_type n) { return i -= n; }
            friend difference_type operator-(const iterator& a, const iterator& b) { return a.at_ - b.at_; }
            friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }
            friend auto operator<=>(const iterator& a, const iterator& b) { return a.at_ <=> b.at_; }

        private:
            const RulesReading* reading_ = nullptr;
            int at_ = 0;
        };
        using value_type = T;
        using size_type = std::size_t;
        Run() = default;
        Run(const RulesReading* reading, int first, int count)
            : reading_(reading)
            , first_(first)
            , count_(count)
        {
        }
        std::size_t size() const { return std::size_t(count_); }
        bool empty() const { return count_ == 0; }
        T operator[](std::size_t i) const { return (reading_->*Make)(first_ + int(i)); }
        T front() const { return (*this)[0]; }
        T back() const { return (*this)[size() - 1]; }
        iterator begin() const { return iterator(reading_, first_); }
        iterator end() const { return iterator(reading_, first_ + count_); }

    private:
        const RulesReading* reading_ = nullptr;
        int first_ = 0;
        int count_ = 0;
    };

    struct Section;
    inline Line line(int index) const;
    Section section(int index) const;

private:
    Header headerAt(int index) const;
    // One entry line as the reading keeps it: 32 bytes.
    struct Entry {
        enum Flag : quint16 {
            Cut = 1,
            Appended = 2,
            Replaced = 4, // another line of its key is read instead (Structure::replacedBy says which)
            Wide = 8,     // its places do not fit in 16 bits (Structure::wide holds them)
        };
        quint32 key = 0;   // index into the keys
        quint32 value = 0; // the value's first character: in text_, or past it in changed_
        quint32 number = 0;
        qint32 section = -1;
        quint32 begin = 0;
        quint16 valueOffset = 0; // valueBegin - begin
        quint16 valueSize = 0;   // valueEnd - valueBegin
        quint16 tail = 0;        // end - valueEnd
        quint16 file = 0;
        quint16 valueLength = 0; // characters
        quint16 flags = 0;
    };
    struct KeyName {
        quint32 at;
        quint32 size;
        quint32 hash;
    };

public:
    using Headers = Run<Header, &RulesReading::headerAt>;
    struct Section {
        QStringView name;           ///< exact
        Headers headers;            ///< in read order
        std::span<const int> lines; ///< its entry lines, in read order
        QStringList parents;        ///< Phobos $Inherits, in order
    };
    /// What the game reads for a key of a section.
    struct Value {
        int line = -1;    ///< the line it comes from
        int section = -1; ///< the section asked for
        int from = -1;    ///< the section whose line it is: the section itself, or a parent
        bool inherited() const { return from != section; }
    };
    /// An entry of a section as the game reads it.
    struct Key {
        QStringView key;
        Value value;
    };
    using Lines = Run<Line, &RulesReading::line>;
    using Sections = Run<Section, &RulesReading::section>;

    RulesReading();
    ~RulesReading();
    RulesReading(const RulesReading&);
    RulesReading(RulesReading&&) noexcept;
    RulesReading& operator=(const RulesReading&);
    RulesReading& operator=(RulesReading&&) noexcept;

    /// The reading of a main file's bytes by \a engine; include files are
    /// asked of \a source by their paths (relative to the main file's folder,
    /// found without regard to letter case by the source).
    static RulesReading read(const QString& path, const QByteArray& bytes, Engine engine,
                             const IncludeSource& source = {});
    /// The reading of bytes alone, no include files.
    static RulesReading ofBytes(const QByteArray& bytes, Engine engine = Engine::Game);

    Engine engine() const { return engine_; }
    const std::vector<ReadFile>& files() const { return files_; }
    const std::vector<ReadProblem>& problems() const { return problems_; }
    Lines lines() const;
    Sections sections() const;
    /// The exact name of a section.
    QStringView sectionName(int index) const;
    /// The entry lines of a section (section(index).lines).
    std::span<const int> sectionLines(int index) const;
    /// Whether the game reads the line (line(index).isRead()).
    bool isRead(int index) const { return !(entry(index).flags & Entry::Replaced); }

    /// The section of that exact name, or -1.
    int findSection(QStringView name) const;
    /// The section whose name matches only in other capitals, or -1 (the
    /// first in read order when several do).
    int findSectionIgnoringCase(QStringView name) const;
    bool hasSection(QStringView name) const { return findSection(name) >= 0; }

    /// What the game reads for \a key of \a section: its own line (or, with
    /// Ares, the parent's line copied at its header), else with Phobos a
    /// parent's; nullopt when neither has it.
    std::optional<Value> find(int section, QStringView key) const;
    std::optional<Value> find(QStringView section, QStringView key) const;
    /// The value the game reads; "" when there is none.
    QString value(QStringView section, QStringView key) const;
    QStringView valueView(QStringView section, QStringView key) const;
    /// The section's own line the game reads for \a key (no Phobos
    /// inheritance; an Ares copy counts), or -1.
    int ownLine(int section, QStringView key) const;

    /// Every key the game reads in the section, in its order: its own keys
    /// by their first line (an Ares copy at its header), then with Phobos
    /// the keys only its parents have, parent by parent. Appended "+="
    /// entries stand at their places.
    std::vector<Key> keys(int section) const;
    /// The values of a list section as the game reads them, in its order
    /// ("+=" entries included), each with its line.
    std::vector<int> listLines(int section) const;
    QStringList listValues(QStringView section) const;

    /// Bytes [begin, end) of a file replaced by \a bytes.
    struct Splice {
        qsizetype begin;
        qsizetype end;
        QByteArray bytes;
    };
    /// The reading of the same files once \a splices (of file \a file's bytes,
    /// ascending, not overlapping) are made in it, which give \a bytes: made
    /// from this reading without reading the files again when each splice
    /// - replaces the stored value of one entry line with a plain value (no
    ///   ";", no line break, no blanks around it, the line within the bytes
    ///   the game reads), or
    /// - replaces whole lines that hold no header with whole entry lines
    ///   (removes lines, adds them, or both), in sections no Ares header
    ///   copies from or into, or
    /// - adds sections of new names at the end of a mod's only file,
    /// and nothing else the reading depends on changes: an include list,
    /// $Inherits, the engine's marks ("+=", the include sections), the
    /// encoding the files are read in. nullopt when the files must be read again.
    std::optional<RulesReading> withSplices(int file, const std::vector<Splice>& splices,
                                            const QByteArray& bytes) const;

    /// The file and line of a line index: "rulesmd.ini:12" as a pair.
    const ReadFile& fileOf(int lineIndex) const { return files_[std::size_t(line(lineIndex).file)]; }

    /// The text of a line of a file as the game reads it: up to its 511th
    /// byte, decoded. For messages and for the table of every key.
    QString lineText(int file, qsizetype begin, qsizetype end) const;
    /// The comment of an entry line: the text after its first ";" (blanks removed), and whether it has one.
    std::optional<QString> comment(int lineIndex) const;

private:
    struct HeaderEntry;
    struct SectionEntry;
    struct Text;
    struct Keys;
    struct Structure;
    class Reader;
    class Patch;
    friend class Reader;
    friend class Patch;

    const Entry& entry(int index) const { return entries_[std::size_t(index)]; }
    QStringView keyOf(const Entry& e) const
    {
        const KeyName& k = keyNames_[e.key];
        return QStringView(keyText_ + k.at, k.size);
    }
    QStringView valueOf(const Entry& e) const
    {
        return QStringView(e.value < valuesSize_ ? values_ + e.value : changedValues_ + (e.value - valuesSize_),
                           e.valueLength);
    }
    /// The pointers below, once the shared parts are set.
    void refresh();
    void widePlaces(int index, Line& line) const;
    int replacedByOf(int index) const;
    /// The key's number in the reading, or -1 when no line of it has that key.
    qint64 keyId(QStringView key) const;
    /// The index of the section's slot of \a key, or -1.
    int slotOf(int section, quint32 key) const;
    int ownLineOf(int section, quint32 key) const;
    std::optional<Value> findKey(int section, QStringView key, qint64 id) const;
    std::optional<Value> inherited(int section, quint32 key, int asked, std::vector<int>& visiting) const;

    Engine engine_ = Engine::Game;
    std::vector<ReadFile> files_;
    std::vector<ReadProblem> problems_;
    // The lines, in read order (the lines of one file stand together, the
    // files in the order read), and the headers, grouped by section.
    std::vector<Entry> entries_;
    std::vector<HeaderEntry> headers_;
    // What a reading made from this one by withSplices() shares with it.
    std::shared_ptr<const Text> text_;       // the values of the lines
    std::shared_ptr<const Text> changed_;    // values put in by withSplices(), after text_'s
    std::shared_ptr<const Keys> keys_;       // every key, once
    std::shared_ptr<const Structure> shape_; // the sections, their keys and lines
    // Into the shared parts, which do not change once shared.
    const char16_t* keyText_ = nullptr;
    const KeyName* keyNames_ = nullptr;
    const char16_t* values_ = nullptr;
    std::size_t valuesSize_ = 0;
    const char16_t* changedValues_ = nullptr;
};

RulesReading::Line RulesReading::line(int index) const
{
    const Entry& e = entry(index);
    Line l;
    l.file = e.file;
    l.number = int(e.number);
    l.section = e.section;
    l.begin = e.begin;
    if (e.flags & Entry::Wide) {
        widePlaces(index, l);
    } else {
        l.valueBegin = l.begin + e.valueOffset;
        l.valueEnd = l.valueBegin + e.valueSize;
        l.end = l.valueEnd + e.tail;
    }
    l.key = keyOf(e);
    l.value = valueOf(e);
    l.cut = e.flags & Entry::Cut;
    l.appended = e.flags & Entry::Appended;
    if (e.flags & Entry::Replaced)
        l.replacedBy = replacedByOf(index);
    return l;
}

/// The path of an include file named \a named (with "\" or "/") relative to
/// \a folder, as the game finds it: letter case ignored on systems that tell
/// it apart. The path as named under \a folder when no such file exists.
QString findIncludeFile(const QString& folder, const QString& named);

/// The include source that reads files from disk, regular files only.
IncludeSource diskIncludes();

/// What a file's bytes show of the engine extensions it is written for.
struct EngineMarks {
    bool phobosInclude = false;  ///< a [$Include] section
    bool phobosInherits = false; ///< a $Inherits= line
    bool aresInclude = false;    ///< an [#include] section
    bool aresHeaders = false;    ///< a header "[A]:[B]"
    bool aresAppend = false;     ///< a "+=" line
    bool any() const { return phobosInclude || phobosInherits || aresInclude || aresHeaders || aresAppend; }
};
EngineMarks engineMarks(QByteArrayView bytes);

/// The engine that reads a rules file: Phobos when its files use [$Include]
/// or $Inherits, or Phobos.dll lies in \a gameFolder; else Ares when they use
/// [#include], "[A]:[B]" headers or "+=", or Ares.dll lies there; else the
/// plain game. \a marks are those of the main file and its include files.
Engine detectEngine(const EngineMarks& marks, const QString& gameFolder);

} // namespace zerabel::rules
