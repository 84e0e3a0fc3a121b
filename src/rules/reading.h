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
// as long as a window needs it.

#include "encoding.h"
#include "engine.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zerabel::rules {

/// How many bytes of a line the game reads.
inline constexpr qsizetype GameLineBytes = 511;

/// One file the reading read, or one that a file named and that could not be read.
struct ReadFile {
    QString path;     ///< the file's path (for the main file the path it was read from)
    QString named;    ///< as the including file names it; "" for the main file
    QByteArray bytes; ///< its bytes; empty when missing
    Encoding encoding = Encoding::Gbk;
    int parent = -1;      ///< the file whose include list names it; -1 for the main file
    int namedAtLine = 0;  ///< the line of the parent that names it
    bool missing = false; ///< named, but no such file could be read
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
    struct Section {
        QString name;                ///< exact
        std::vector<Header> headers; ///< in read order
        std::vector<int> lines;      ///< its entry lines, in read order
        QStringList parents;         ///< Phobos $Inherits, in order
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

    RulesReading() = default;
    /// The reading of a main file's bytes by \a engine; include files are
    /// asked of \a source by their paths (relative to the main file's folder,
    /// found without regard to letter case by the source).
    static RulesReading read(const QString& path, const QByteArray& bytes, Engine engine,
                             const IncludeSource& source = {});
    /// The reading of bytes alone, no include files.
    static RulesReading ofBytes(const QByteArray& bytes, Engine engine = Engine::Game);

    Engine engine() const { return engine_; }
    const std::vector<ReadFile>& files() const { return files_; }
    const std::vector<Section>& sections() const { return sections_; }
    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<ReadProblem>& problems() const { return problems_; }
    const Line& line(int index) const { return lines_[std::size_t(index)]; }
    const Section& section(int index) const { return sections_[std::size_t(index)]; }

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

    /// The reading of the same files once \a splices (of file \a file's bytes,
    /// ascending) are made in it, which give \a bytes: made from this reading
    /// without reading the files again when every splice replaces the stored
    /// value of one entry line with a plain value (no ";", no line break, no
    /// blanks around it, the line within the bytes the game reads) and changes
    /// nothing else the reading depends on (an include list, $Inherits).
    /// nullopt when the files must be read again.
    struct ValueSplice {
        qsizetype begin; ///< the stored value replaced: [begin, end) of the file's bytes
        qsizetype end;
        QByteArray bytes;
    };
    std::optional<RulesReading> withValues(int file, const std::vector<ValueSplice>& splices,
                                           const QByteArray& bytes) const;

    /// The file and line of a line index: "rulesmd.ini:12" as a pair.
    const ReadFile& fileOf(int lineIndex) const { return files_[std::size_t(line(lineIndex).file)]; }

    /// The text of a line of a file as the game reads it: up to its 511th
    /// byte, decoded. For messages and for the table of every key.
    QString lineText(int file, qsizetype begin, qsizetype end) const;
    /// The comment of an entry line: the text after its first ";" (blanks removed), and whether it has one.
    std::optional<QString> comment(int lineIndex) const;

private:
    struct Slot {
        int line;    // the line read
        bool copied; // copied from a parent at an Ares header
    };
    // The keys of a section as read so far, in their order. A section of a
    // few keys is looked through; a larger one gets an index of its keys.
    struct Slots {
        std::vector<Slot> order;
        std::shared_ptr<QHash<QStringView, int>> index; // exact key -> index into order (appended entries have none)
    };
    static constexpr std::size_t IndexedSlots = 24;
    /// The index into the section's order of its key, or -1.
    int slotOf(const Slots& keys, QStringView key) const;
    /// Adds a slot for a key the section did not have.
    void addSlot(Slots& keys, QStringView key, Slot slot);

    void readFile(int file, const IncludeSource& source, const QString& folder);
    void addLine(int section, int lineIndex);
    void copyParent(int child, int parent);
    void takeInherits(int section);
    std::optional<Value> inherited(int section, QStringView key, int asked, std::vector<int>& visiting) const;

    Engine engine_ = Engine::Game;
    std::vector<ReadFile> files_;
    std::vector<Section> sections_;
    std::vector<Slots> slots_; // by section
    std::vector<Line> lines_;
    std::vector<ReadProblem> problems_;
    QHash<QStringView, int> sectionIndex_; // exact name (a view of the section's own) -> index
    QHash<QString, int> foldedIndex_;      // case-folded name -> the first section of that name
    // The keys and values of the lines, one text after the other; each file's
    // text is a chunk of its own, so that earlier views stay valid while
    // later files are read.
    std::vector<QString> text_;
};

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
