// The reading of a mod's files: one pass over each file's bytes, line by
// line, that keeps each entry line as it meets it.
#include "reading_scan.h"

#include "bytes.h"
#include "encoding.h"
#include "inidocument.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zerabel::rules {

namespace {

bool hasByteOrderMark(QByteArrayView bytes)
{
    return bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0;
}

// The bits set in a 16-bit mask (the processors the program is built for may lack an instruction for it).
int bitCount(unsigned mask)
{
    mask = mask - ((mask >> 1) & 0x5555u);
    mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
    mask = (mask + (mask >> 4)) & 0x0F0Fu;
    return int((mask + (mask >> 8)) & 0x1Fu);
}

// How many lines the bytes hold at most: one more than their line breaks.
std::size_t mostLines(const char* data, qsizetype size)
{
    std::size_t breaks = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const unsigned lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
        const unsigned crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)));
        // A CR LF is one break: its CR is not counted when its LF is in the chunk.
        breaks += std::size_t(bitCount(lfs) + bitCount(crs & ~(lfs >> 1)));
    }
#endif
    for (; i < size; ++i)
        breaks += data[i] == '\n' || (data[i] == '\r' && !(i + 1 < size && data[i + 1] == '\n'));
    return breaks + 1;
}

bool asciiBytes(const char* data, qsizetype size)
{
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

void widen(char16_t* to, const char* from, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        to[i] = char16_t(static_cast<unsigned char>(from[i]));
}

bool sameAscii(QStringView text, const char* bytes, qsizetype size)
{
    if (text.size() != size)
        return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < size; ++i)
        if (units[i] != char16_t(static_cast<unsigned char>(bytes[i])))
            return false;
    return true;
}

} // namespace

qsizetype lineEndFrom(const char* data, qsizetype size, qsizetype pos)
{
    qsizetype end = pos;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end + 16 <= size) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + end));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)));
        if (mask != 0)
            return end + __builtin_ctz(unsigned(mask));
        end += 16;
    }
#endif
    while (end < size && data[end] != '\n' && data[end] != '\r')
        ++end;
    return end;
}

qsizetype nextLine(const char* data, qsizetype size, qsizetype end)
{
    if (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n')
        return end + 2;
    return end < size ? end + 1 : end;
}

quint32 hashFolded(QStringView name)
{
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else {
            if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), name[++i].unicode());
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ quint32(c)) * 16777619u;
    }
    return h;
}

// ---------------------------------------------------------------------------

RulesReading::Reader::Reader(RulesReading& reading)
    : r_(reading)
    , text_(std::make_shared<Text>())
    , keys_(std::make_shared<Keys>())
    , shape_(std::make_shared<Structure>())
{
    static_assert(sizeof(Entry) == 32);
}

void RulesReading::Reader::read(const QString& folder, const IncludeSource& source)
{
    readFile(0, source, folder);
    finish();
}

quint32 RulesReading::Reader::keyOf(const char* bytes, qsizetype size, Encoding encoding)
{
    quint32 id;
    if (asciiBytes(bytes, size)) {
        const quint32 hash = size <= 256 ? hashAscii(bytes, size) : hashName(QString::fromLatin1(bytes, size));
        id = keys_->table.find(hash, [&](quint32 k) { return sameAscii(keys_->name(k), bytes, size); });
        if (id == IdTable::None) {
            scratch_.resize(size);
            widen(reinterpret_cast<char16_t*>(scratch_.data()), bytes, size);
            id = keys_->add(scratch_, hash);
        }
    } else {
        const QString key = decodeAs(QByteArrayView(bytes, size), encoding);
        id = keys_->take(key, hashName(key));
    }
    if (id >= stamps_.size())
        stamps_.resize(std::max<std::size_t>(id + 1, stamps_.size() * 2), 0);
    return id;
}

int RulesReading::Reader::sectionNamed(QByteArrayView nameBytes, Encoding encoding, bool create)
{
    QStringView name;
    if (asciiBytes(nameBytes.data(), nameBytes.size())) {
        scratch_.resize(nameBytes.size());
        widen(reinterpret_cast<char16_t*>(scratch_.data()), nameBytes.data(), nameBytes.size());
    } else {
        scratch_ = decodeAs(nameBytes, encoding);
    }
    name = scratch_;
    const quint32 hash = hashName(name);
    const quint32 found = shape_->exact.find(hash, [&](quint32 s) { return shape_->name(int(s)) == name; });
    if (found != IdTable::None || !create)
        return found == IdTable::None ? -1 : int(found);
    SectionEntry entry;
    entry.name = quint32(shape_->names.size);
    entry.nameSize = quint32(name.size());
    shape_->names.append(reinterpret_cast<const char16_t*>(name.utf16()), std::size_t(name.size()));
    shape_->sections.push_back(entry);
    const auto section = quint32(shape_->sections.size() - 1);
    shape_->exact.insert(hash, section);
    return int(section);
}

void RulesReading::Reader::open(int section)
{
    if (section == current_)
        return;
    current_ = section;
    SectionEntry& s = shape_->sections[std::size_t(section)];
    std::vector<quint32>& keys = shape_->slotKeys;
    std::vector<quint32>& lines = shape_->slotLines;
    if (s.slotCount > 0 && s.firstSlot + s.slotCount != keys.size()) {
        // The section's keys go on at the end, where its new ones are added:
        // those of a section opened again are moved there, and the gaps they
        // leave are closed once they hold more than the keys.
        if (movedSlots_ > std::max<std::size_t>(4096, keys.size() - movedSlots_)) {
            compactSlots();
        } else {
            if (keys.size() + s.slotCount > keys.capacity()) {
                const std::size_t room = std::max(keys.size() + s.slotCount, keys.capacity() + keys.capacity() / 2);
                keys.reserve(room);
                lines.reserve(room);
            }
            const quint32 first = s.firstSlot;
            s.firstSlot = quint32(keys.size());
            for (quint32 i = 0; i < s.slotCount; ++i) {
                keys.push_back(keys[first + i]);
                lines.push_back(lines[first + i]);
            }
            movedSlots_ += s.slotCount;
        }
    } else if (s.slotCount == 0) {
        s.firstSlot = quint32(keys.size());
    }
    ++generation_;
    for (quint32 i = s.firstSlot; i < s.firstSlot + s.slotCount; ++i)
        if (keys[i] != Structure::NoKey)
            stamps_[keys[i]] = (quint64(generation_) << 32) | i;
}

void RulesReading::Reader::compactSlots()
{
    Structure& shape = *shape_;
    std::vector<quint32> keys;
    std::vector<quint32> lines;
    const std::size_t room = std::max(shape.slotKeys.capacity(), shape.slotKeys.size() - movedSlots_);
    keys.reserve(room);
    lines.reserve(room);
    // The open section's keys stay last, where it adds its new ones.
    auto take = [&](SectionEntry& s) {
        const quint32 first = s.firstSlot;
        s.firstSlot = quint32(keys.size());
        keys.insert(keys.end(), shape.slotKeys.begin() + first, shape.slotKeys.begin() + first + s.slotCount);
        lines.insert(lines.end(), shape.slotLines.begin() + first, shape.slotLines.begin() + first + s.slotCount);
    };
    for (std::size_t s = 0; s < shape.sections.size(); ++s)
        if (int(s) != current_)
            take(shape.sections[s]);
    if (current_ >= 0)
        take(shape.sections[std::size_t(current_)]);
    shape.slotKeys = std::move(keys);
    shape.slotLines = std::move(lines);
    movedSlots_ = 0;
}

void RulesReading::Reader::addSlot(quint32 key, quint32 line)
{
    SectionEntry& s = shape_->sections[std::size_t(current_)];
    if (key != Structure::NoKey)
        stamps_[key] = (quint64(generation_) << 32) | quint32(shape_->slotKeys.size());
    shape_->slotKeys.push_back(key);
    shape_->slotLines.push_back(line);
    ++s.slotCount;
}

int RulesReading::Reader::slotNow(quint32 key) const
{
    const quint64 stamp = stamps_[key];
    return quint32(stamp >> 32) == generation_ ? int(quint32(stamp)) : -1;
}

void RulesReading::Reader::addLine(int index, quint32 key, bool appended)
{
    if (appended) {
        addSlot(Structure::NoKey, quint32(index));
        return;
    }
    if (const int slot = slotNow(key); slot >= 0) {
        quint32& read = shape_->slotLines[std::size_t(slot)];
        if (!(read & Structure::Copied)) {
            r_.entries_[read].flags |= Entry::Replaced;
            shape_->replacedBy.insert(int(read), index);
        }
        read = quint32(index);
        return;
    }
    addSlot(key, quint32(index));
}

void RulesReading::Reader::copyParent(int parent)
{
    const SectionEntry& p = shape_->sections[std::size_t(parent)];
    // A copy: the child's keys grow behind the parent's.
    const std::vector<quint32> keys(shape_->slotKeys.begin() + p.firstSlot,
                                    shape_->slotKeys.begin() + p.firstSlot + p.slotCount);
    const std::vector<quint32> lines(shape_->slotLines.begin() + p.firstSlot,
                                     shape_->slotLines.begin() + p.firstSlot + p.slotCount);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const quint32 line = lines[i] | Structure::Copied;
        if (keys[i] != Structure::NoKey)
            if (const int slot = slotNow(keys[i]); slot >= 0) {
                shape_->slotLines[std::size_t(slot)] = line;
                continue;
            }
        addSlot(keys[i], line);
    }
}

// What a scan of a run of lines found, for the merge: each line the game
// reads something of, its key and ASCII value kept in the scan's own tables.
struct ScannedLine {
    enum Kind : quint8 {
        Header,
        Entry,      // key and value in the scan's tables
        Unscanned,  // an entry whose key or value is not ASCII, or whose places are wide: scanned in the merge
        CutNoEntry, // nothing the game reads, yet a "=" beyond the bytes it reads
    };
    quint32 begin;
    quint32 number; // from the run's first line, 1 for it
    quint32 key;    // the scan's
    quint32 value;  // in the scan's text
    quint16 valueLength;
    quint16 valueOffset, valueSize, tail;
    Kind kind;
    bool cut;
    bool plus; // the key is "+"
};

struct RulesReading::Reader::Scan {
    qsizetype from = 0, to = 0;
    std::vector<ScannedLine> lines;
    Keys keys;
    Text text;
    quint32 lineCount = 0;
    qsizetype crlf = 0, lf = 0, cr = 0;

    /// Takes the room of a merged scan, emptied, to scan this one's run: the
    /// runs of a large file reuse a few buffers rather than each its own.
    void reuse(Scan&& merged)
    {
        lines = std::move(merged.lines);
        lines.clear();
        text = std::move(merged.text);
        text.size = 0;
        keys.text = std::move(merged.keys.text);
        keys.text.size = 0;
        keys.names = std::move(merged.keys.names);
        keys.names.clear();
        keys.table = std::move(merged.keys.table);
        keys.table.clear();
    }
};

namespace {

} // namespace

// Scans the lines [from, to) of a file's bytes: where they end, what they
// hold, their keys and values as far as they are ASCII. Runs on any thread.
void RulesReading::Reader::scanRun(Scan& scan, const char* data, qsizetype size, Encoding encoding, bool extended,
                                   bool encodingKnown)
{
    auto& lines = scan.lines;
    lines.reserve(std::size_t((scan.to - scan.from) / 20) + 16);
    scan.keys.table.reserve(2048);
    scan.text.reserve(std::size_t(scan.to - scan.from) / 2 + 64);
    qsizetype pos = scan.from;
    quint32 number = 0;
    while (pos < scan.to) {
        ++number;
        const qsizetype begin = pos;
        const qsizetype end = lineEndFrom(data, size, pos);
        if (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n') {
            ++scan.crlf;
            pos = end + 2;
        } else if (end < size) {
            ++(data[end] == '\r' ? scan.cr : scan.lf);
            pos = end + 1;
        } else {
            pos = end;
        }
        ScannedLine line{};
        line.begin = quint32(begin);
        line.number = number;
        if (!encodingKnown) {
            // Where a header's name ends depends on the encoding once it holds more than ASCII.
            qsizetype p = begin;
            while (p < end && isBlank(data[p]))
                ++p;
            if (p < end && data[p] == '[' && !asciiBytes(data + p, std::min(end, begin + GameLineBytes) - p)) {
                line.kind = ScannedLine::Header;
                lines.push_back(line);
                continue;
            }
        }
        const LineParts parts = lineParts(data, begin, end, encoding, extended);
        if (parts.kind == LineParts::Header) {
            line.kind = ScannedLine::Header;
            lines.push_back(line);
            continue;
        }
        if (parts.kind != LineParts::Entry) {
            if (parts.cutBeforeEntry) {
                line.kind = ScannedLine::CutNoEntry;
                lines.push_back(line);
            }
            continue;
        }
        const qsizetype keySize = parts.keyEnd - parts.key;
        const qsizetype valueSize = parts.valueEnd - parts.value;
        line.cut = parts.cut;
        line.plus = keySize == 1 && data[parts.key] == '+';
        if (parts.stored - begin > 0xFFFF || parts.storedEnd - parts.stored > 0xFFFF ||
            end - parts.storedEnd > 0xFFFF || keySize > 256 || !asciiBytes(data + parts.key, keySize) ||
            !asciiBytes(data + parts.value, valueSize)) {
            line.kind = ScannedLine::Unscanned;
            lines.push_back(line);
            continue;
        }
        line.kind = ScannedLine::Entry;
        const char* key = data + parts.key;
        const quint32 hash = hashAscii(key, keySize);
        line.key = scan.keys.table.find(hash, [&](quint32 k) { return sameAscii(scan.keys.name(k), key, keySize); });
        if (line.key == IdTable::None) {
            line.key = quint32(scan.keys.names.size());
            scan.keys.names.push_back(KeyName{quint32(scan.keys.text.size), quint32(keySize), hash});
            widen(scan.keys.text.room(std::size_t(keySize)), key, keySize);
            scan.keys.text.size += std::size_t(keySize);
            scan.keys.table.insert(hash, line.key);
        }
        line.value = quint32(scan.text.size);
        widen(scan.text.room(std::size_t(valueSize)), data + parts.value, valueSize);
        scan.text.size += std::size_t(valueSize);
        line.valueLength = quint16(valueSize);
        line.valueOffset = quint16(parts.stored - begin);
        line.valueSize = quint16(parts.storedEnd - parts.stored);
        line.tail = quint16(end - parts.storedEnd);
        lines.push_back(line);
    }
    scan.lineCount = number;
}

namespace {

// Where the runs of a file's lines start: at line starts, about \a run bytes apart.
std::vector<qsizetype> runStarts(const char* data, qsizetype from, qsizetype size, qsizetype run)
{
    std::vector<qsizetype> starts{from};
    // The first run is short: the merge begins with it.
    for (qsizetype at = from + std::max<qsizetype>(run / 4, 16 * 1024); at < size;) {
        const qsizetype start = nextLine(data, size, lineEndFrom(data, size, at));
        if (start >= size)
            break;
        starts.push_back(start);
        at = start + run;
    }
    return starts;
}

// The threads that scan runs of a large file while the reading merges the
// runs before: a pool of its own, so that no other work delays a reading.
QThreadPool& scanPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 7));
        made->setExpiryTimeout(30000);
        return made;
    }();
    return *pool;
}

} // namespace

void RulesReading::Reader::readFile(int file, const IncludeSource& source, const QString& folder)
{
    const QByteArray bytes = r_.files_[std::size_t(file)].bytes; // shared, not copied
    const char* data = bytes.constData();
    const qsizetype size = std::min(bytes.size(), ReadableFileBytes);
    const bool extended = r_.engine_ != Engine::Game;
    const QString includeSection = r_.engine_ == Engine::Ares ? QStringLiteral("#include")
        : r_.engine_ == Engine::Phobos                        ? QStringLiteral("$Include")
                                                              : QString();
    // Large files are scanned in runs on several threads, each run merged
    // once it and those before it are scanned; a few runs ahead at most, so
    // that what is scanned and not yet merged stays small. The file's
    // encoding is found meanwhile: the scan leaves the few lines whose
    // parts depend on it to the merge.
    const qsizetype first = hasByteOrderMark(bytes) ? 3 : 0;
    constexpr qsizetype SmallFile = 256 * 1024;
    const int threads = size - first > SmallFile ? scanPool().maxThreadCount() : 0;
    Encoding encoding = Encoding::Gbk;
    if (threads == 0) {
        encoding = detectEncoding(bytes);
        r_.files_[std::size_t(file)].encoding = encoding;
    }

    // Room for every line the file may hold (counted in a large file, where
    // growing would hold two copies at once; a small one grows by half at
    // least, so that a mod of many files is not copied once a file).
    std::vector<Entry>& entries = r_.entries_;
    constexpr qsizetype CountedFile = 16 * 1024 * 1024;
    const std::size_t wanted =
        entries.size() + (size > CountedFile ? mostLines(data, size) : std::size_t(size / 20 + 16));
    if (wanted > entries.capacity()) {
        const std::size_t room = std::max(wanted, entries.capacity() + entries.capacity() / 2);
        entries.reserve(room);
        shape_->slotKeys.reserve(room);
        shape_->slotLines.reserve(room);
    }
    // The keys and values take at most a character a byte.
    text_->reserve(std::max(text_->size + std::size_t(size) * 3 / 4, text_->capacity));
    shape_->exact.reserve(shape_->exact.count() + std::size_t(size / 400));

    struct Named {
        QString name;
        int line;
    };
    std::vector<Named> includes;
    // The problems met in the lines before those met with the sections, as
    // the game tells them.
    std::vector<ReadProblem> lineProblems;
    std::vector<ReadProblem> sectionProblems;
    ReadFile counts;
    bool inFile = false;    // a header was read in this file
    bool inInclude = false; // in the include section
    std::size_t lastHeader = 0;
    quint32 numberBase = 0;
    std::vector<quint32> keyMap; // the scan's keys -> the reading's

    // A run's lines, in order.
    auto merge = [&](Scan& scan) {
        keyMap.resize(scan.keys.names.size());
        for (std::size_t k = 0; k < keyMap.size(); ++k) {
            const KeyName& name = scan.keys.names[k];
            keyMap[k] = keys_->take(scan.keys.text.view(name.at, name.size), name.hash);
        }
        if (!keys_->names.empty() && keys_->names.size() > stamps_.size())
            stamps_.resize(std::max(keys_->names.size(), stamps_.size() * 2), 0);
        const auto textBase = quint32(text_->size);
        text_->append(scan.text.data, scan.text.size);
        counts.crlfLines += scan.crlf;
        counts.lfLines += scan.lf;
        counts.crLines += scan.cr;
        for (const ScannedLine& line : scan.lines) {
            const qsizetype begin = line.begin;
            const int number = int(numberBase + line.number);
            if (line.kind == ScannedLine::Header) {
                const qsizetype end = lineEndFrom(data, size, begin);
                const LineParts parts = lineParts(data, begin, end, encoding, extended);
                if (parts.kind != LineParts::Header)
                    continue; // a "[" whose "]" the encoding reads as part of a character
                const int section = sectionNamed(parts.name, encoding, true);
                if (inFile)
                    headers_[lastHeader].end = quint32(begin);
                inFile = true;
                HeaderEntry header;
                header.file = quint16(file);
                header.number = quint32(number);
                header.begin = quint32(begin);
                header.body = quint32(nextLine(data, size, end));
                header.end = quint32(size);
                QString parentName;
                if (!parts.parent.isEmpty()) {
                    parentName = decodeAs(parts.parent, encoding);
                    header.parent = quint32(shape_->names.size);
                    header.parentSize = quint16(std::min<qsizetype>(parentName.size(), 0xFFFF));
                    shape_->names.append(reinterpret_cast<const char16_t*>(parentName.utf16()), header.parentSize);
                }
                lastHeader = headers_.size();
                headers_.push_back(header);
                headerSection_.push_back(section);
                open(section);
                const QStringView name = shape_->name(section);
                if (!parentName.isEmpty()) {
                    shape_->sections[std::size_t(section)].flags |= SectionEntry::Child;
                    const quint32 hash = hashName(parentName);
                    const quint32 parent =
                        shape_->exact.find(hash, [&](quint32 s) { return shape_->name(int(s)) == parentName; });
                    if (parent == IdTable::None || int(parent) == section) {
                        sectionProblems.push_back(
                            ReadProblem{ReadProblem::MissingParent, file, number, parentName, name.toString()});
                    } else {
                        shape_->sections[parent].flags |= SectionEntry::Parent;
                        copyParent(int(parent));
                    }
                }
                inInclude = !includeSection.isEmpty() && name == includeSection;
                continue;
            }
            if (!inFile)
                continue; // the game reads no entry before the first section
            if (line.kind == ScannedLine::CutNoEntry) {
                lineProblems.push_back(ReadProblem{ReadProblem::CutLine, file, number, {}, {}});
                continue;
            }
            Entry entry;
            entry.number = quint32(number);
            entry.section = current_;
            entry.begin = quint32(begin);
            entry.file = quint16(file);
            const int index = int(entries.size());
            if (line.kind == ScannedLine::Entry) {
                entry.key = keyMap[line.key];
                entry.value = textBase + line.value;
                entry.valueLength = line.valueLength;
                entry.valueOffset = line.valueOffset;
                entry.valueSize = line.valueSize;
                entry.tail = line.tail;
            } else {
                const qsizetype end = lineEndFrom(data, size, begin);
                const LineParts parts = lineParts(data, begin, end, encoding, extended);
                entry.key = keyOf(data + parts.key, parts.keyEnd - parts.key, encoding);
                entry.value = quint32(text_->size);
                const QString value =
                    decodeAs(QByteArrayView(data + parts.value, parts.valueEnd - parts.value), encoding);
                text_->append(reinterpret_cast<const char16_t*>(value.utf16()), std::size_t(value.size()));
                entry.valueLength = quint16(value.size());
                const qsizetype vb = parts.stored;
                const qsizetype ve = parts.storedEnd;
                if (vb - begin > 0xFFFF || ve - vb > 0xFFFF || end - ve > 0xFFFF) {
                    entry.flags |= Entry::Wide;
                    shape_->wide.insert(index, WidePlaces{vb - begin, ve - vb, end - ve});
                } else {
                    entry.valueOffset = quint16(vb - begin);
                    entry.valueSize = quint16(ve - vb);
                    entry.tail = quint16(end - ve);
                }
            }
            const bool appended = extended && line.plus;
            if (line.cut)
                entry.flags |= Entry::Cut;
            if (appended)
                entry.flags |= Entry::Appended;
            entries.push_back(entry);
            if (line.cut)
                sectionProblems.push_back(
                    ReadProblem{ReadProblem::CutLine, file, number, {}, shape_->name(current_).toString()});
            addLine(index, entry.key, appended);
            if (inInclude && entry.valueLength > 0)
                includes.push_back(Named{text_->view(entry.value, entry.valueLength).toString(), number});
        }
        numberBase += scan.lineCount;
    };

    const qsizetype run =
        threads == 0 ? size : std::clamp<qsizetype>((size - first) / (threads + 1) + 1, 64 * 1024, 1024 * 1024);
    const std::vector<qsizetype> starts = runStarts(data, first, size, run);
    const int runs = int(starts.size());
    std::vector<Scan> scans(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        scans[std::size_t(i)].from = starts[std::size_t(i)];
        scans[std::size_t(i)].to = i + 1 < runs ? starts[std::size_t(i) + 1] : size;
    }
    if (threads == 0) {
        for (Scan& scan : scans) {
            scanRun(scan, data, size, encoding, extended, true);
            merge(scan);
            scan = Scan();
        }
    } else {
        const int ahead = threads + 2;
        std::mutex mutex;
        std::condition_variable scannedOne; // the merge waits for the run it merges next
        std::condition_variable mergedOne;  // the threads wait for room ahead of the merge, and the merge for them
        std::vector<char> scanned(std::size_t(runs), 0);
        int next = 0;            // the next run to scan
        int merged = 0;          // runs merged so far
        int working = 0;         // threads of the pool still at work
        std::vector<Scan> spare; // merged scans whose room a scan takes
        // Scans runs, as long as there are runs within reach of the merge.
        auto work = [&](bool helper) {
            std::unique_lock lock(mutex);
            for (;;) {
                if (next >= runs || (helper && scanned[std::size_t(merged)]))
                    return;
                if (next >= merged + ahead) {
                    if (helper)
                        return;
                    mergedOne.wait(lock);
                    continue;
                }
                const int mine = next++;
                if (!spare.empty()) {
                    scans[std::size_t(mine)].reuse(std::move(spare.back()));
                    spare.pop_back();
                }
                lock.unlock();
                scanRun(scans[std::size_t(mine)], data, size, Encoding::Utf8, extended, false);
                lock.lock();
                scanned[std::size_t(mine)] = 1;
                if (mine == merged)
                    scannedOne.notify_one();
            }
        };
        const int started = std::min(threads, runs - 1);
        working = started;
        for (int t = 0; t < started; ++t)
            scanPool().start([&] {
                work(false);
                std::lock_guard lock(mutex);
                if (--working == 0)
                    mergedOne.notify_all();
            });
        encoding = detectEncoding(bytes);
        r_.files_[std::size_t(file)].encoding = encoding;
        for (int i = 0; i < runs; ++i) {
            // The merge scans what it waits for itself when no thread has begun it.
            work(true);
            {
                std::unique_lock lock(mutex);
                scannedOne.wait(lock, [&] { return scanned[std::size_t(i)] != 0; });
            }
            merge(scans[std::size_t(i)]);
            std::lock_guard lock(mutex);
            spare.push_back(std::move(scans[std::size_t(i)]));
            merged = i + 1;
            if (next < runs && next >= i + ahead)
                mergedOne.notify_all();
        }
        std::unique_lock lock(mutex);
        mergedOne.wait(lock, [&] { return working == 0; });
    }
    ReadFile& read = r_.files_[std::size_t(file)];
    read.crlfLines = counts.crlfLines;
    read.lfLines = counts.lfLines;
    read.crLines = counts.crLines;
    r_.problems_.insert(r_.problems_.end(), lineProblems.begin(), lineProblems.end());
    r_.problems_.insert(r_.problems_.end(), sectionProblems.begin(), sectionProblems.end());

    for (const Named& named : includes) {
        const QString path = findIncludeFile(folder, named.name);
        const QString key = QFileInfo(path).absoluteFilePath().toCaseFolded();
        bool seen = false;
        for (const ReadFile& f : r_.files_)
            if (!f.missing && QFileInfo(f.path).absoluteFilePath().toCaseFolded() == key)
                seen = true;
        if (seen) {
            r_.problems_.push_back(ReadProblem{ReadProblem::IncludedTwice, file, named.line, named.name, {}});
            continue;
        }
        if (r_.files_.size() >= ReadableFiles)
            break; // more files than any mod holds: the rest is not read
        ReadFile included;
        included.path = path;
        included.named = named.name;
        included.parent = file;
        included.namedAtLine = named.line;
        std::optional<QByteArray> got = source ? source(path) : std::nullopt;
        if (!got) {
            included.missing = true;
            r_.files_.push_back(std::move(included));
            r_.problems_.push_back(ReadProblem{ReadProblem::MissingInclude, file, named.line, named.name, {}});
            continue;
        }
        included.bytes = std::move(*got);
        r_.files_.push_back(std::move(included));
        readFile(int(r_.files_.size()) - 1, source, folder);
    }
}

void RulesReading::Reader::finish()
{
    Structure& shape = *shape_;
    const std::size_t sectionCount = shape.sections.size();
    if (r_.engine_ == Engine::Phobos) {
        const quint32 inherits = keys_->find(u"$Inherits");
        for (std::size_t s = 0; s < sectionCount && inherits != IdTable::None; ++s) {
            const int line = ownLine(shape, int(s), inherits);
            if (line < 0)
                continue;
            QStringList parents;
            const Entry& held = r_.entries_[std::size_t(line)];
            for (QStringView part : text_->view(held.value, held.valueLength).split(u','))
                if (const QStringView name = trimBlanks(part); !name.isEmpty())
                    parents << name.toString();
            shape.sections[s].parents = int(shape.parents.size());
            shape.parents.push_back(parents);
            for (const QString& parent : parents)
                if (shape.exact.find(hashName(parent), [&](quint32 p) { return shape.name(int(p)) == parent; }) ==
                    IdTable::None) {
                    const Entry& e = r_.entries_[std::size_t(line)];
                    r_.problems_.push_back(ReadProblem{ReadProblem::MissingParent, int(e.file), int(e.number), parent,
                                                       shape.name(int(s)).toString()});
                }
        }
    }

    // Each section's lines, section after section, in read order.
    std::vector<Entry>& entries = r_.entries_;
    for (const Entry& e : entries)
        ++shape.sections[std::size_t(e.section)].lineCount;
    quint32 at = 0;
    for (SectionEntry& s : shape.sections) {
        s.firstLine = at;
        at += s.lineCount;
        s.lineCount = 0;
    }
    shape.lines.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SectionEntry& s = shape.sections[std::size_t(entries[i].section)];
        shape.lines[s.firstLine + s.lineCount++] = int(i);
    }

    // The headers, section after section: as read when each section has one block.
    bool grouped = true;
    for (std::size_t h = 0; h + 1 < headerSection_.size() && grouped; ++h)
        grouped = headerSection_[h] <= headerSection_[h + 1];
    for (int section : headerSection_)
        ++shape.sections[std::size_t(section)].headerCount;
    at = 0;
    for (SectionEntry& s : shape.sections) {
        s.firstHeader = at;
        at += s.headerCount;
    }
    if (grouped) {
        r_.headers_ = std::move(headers_);
    } else {
        r_.headers_.resize(headers_.size());
        std::vector<quint32> placed(sectionCount, 0);
        for (std::size_t h = 0; h < headers_.size(); ++h) {
            const auto s = std::size_t(headerSection_[h]);
            r_.headers_[shape.sections[s].firstHeader + placed[s]++] = headers_[h];
        }
    }
    headers_ = {};

    // Keys moved when their sections were opened again leave gaps: closed
    // when they are many.
    if (movedSlots_ * 2 > shape.slotKeys.size())
        compactSlots();

    shape.folded.reserve(sectionCount);
    for (std::size_t s = 0; s < sectionCount; ++s) {
        const QStringView name = shape.name(int(s));
        const quint32 hash = hashFolded(name);
        if (shape.folded.find(hash, [&](quint32 other) {
                return shape.name(int(other)).compare(name, Qt::CaseInsensitive) == 0;
            }) == IdTable::None)
            shape.folded.insert(hash, quint32(s));
    }

    r_.text_ = std::move(text_);
    r_.keys_ = std::move(keys_);
    r_.shape_ = std::move(shape_);
    r_.refresh();
}

int RulesReading::Reader::ownLine(const Structure& shape, int section, quint32 key)
{
    const int slot = slotIn(shape, section, key);
    return slot < 0 ? -1 : int(shape.slotLines[std::size_t(slot)] & ~Structure::Copied);
}

int RulesReading::Reader::slotIn(const Structure& shape, int section, quint32 key)
{
    const SectionEntry& s = shape.sections[std::size_t(section)];
    const quint32* keys = shape.slotKeys.data() + s.firstSlot;
    const quint32 count = s.slotCount;
    quint32 i = 0;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi32(int(key));
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i));
        if (const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted))))
            return int(s.firstSlot + i + quint32(__builtin_ctz(unsigned(mask))));
    }
#endif
    for (; i < count; ++i)
        if (keys[i] == key)
            return int(s.firstSlot + i);
    return -1;
}

} // namespace zerabel::rules
