// The reading of a mod's files: one pass over each file's bytes, line by
// line, that keeps each entry line as it meets it.
#include "reading_scan.h"

#include "bytes.h"
#include "encoding.h"
#include "inidocument.h"

#include <QFileInfo>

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
        // those of a section opened again are moved there.
        keys.reserve(keys.size() + s.slotCount);
        lines.reserve(lines.size() + s.slotCount);
        const quint32 first = s.firstSlot;
        s.firstSlot = quint32(keys.size());
        for (quint32 i = 0; i < s.slotCount; ++i) {
            keys.push_back(keys[first + i]);
            lines.push_back(lines[first + i]);
        }
        movedSlots_ += s.slotCount;
    } else if (s.slotCount == 0) {
        s.firstSlot = quint32(keys.size());
    }
    ++generation_;
    for (quint32 i = s.firstSlot; i < s.firstSlot + s.slotCount; ++i)
        if (keys[i] != Structure::NoKey)
            stamps_[keys[i]] = (quint64(generation_) << 32) | i;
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

void RulesReading::Reader::readFile(int file, const IncludeSource& source, const QString& folder)
{
    const QByteArray bytes = r_.files_[std::size_t(file)].bytes; // shared, not copied
    const Encoding encoding = r_.files_[std::size_t(file)].encoding;
    const char* data = bytes.constData();
    const qsizetype size = std::min(bytes.size(), ReadableFileBytes);
    const bool extended = r_.engine_ != Engine::Game;
    const QString includeSection = r_.engine_ == Engine::Ares ? QStringLiteral("#include")
        : r_.engine_ == Engine::Phobos                        ? QStringLiteral("$Include")
                                                              : QString();

    // Room for every line the file may hold; it grows by half at least, so
    // that a mod of many files is not copied once a file.
    std::vector<Entry>& entries = r_.entries_;
    const std::size_t wanted = entries.size() + mostLines(data, size);
    if (wanted > entries.capacity()) {
        const std::size_t room = std::max(wanted, entries.capacity() + entries.capacity() / 2);
        entries.reserve(room);
        shape_->slotKeys.reserve(room);
        shape_->slotLines.reserve(room);
    }
    // The keys and values take at most a character a byte.
    text_->reserve(std::max(text_->size + std::size_t(size) * 3 / 4, text_->capacity));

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

    qsizetype pos = hasByteOrderMark(bytes) ? 3 : 0;
    int number = 0;
    while (pos < size) {
        ++number;
        const qsizetype begin = pos;
        const qsizetype end = lineEndFrom(data, size, pos);
        if (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n') {
            ++counts.crlfLines;
            pos = end + 2;
        } else if (end < size) {
            ++(data[end] == '\r' ? counts.crLines : counts.lfLines);
            pos = end + 1;
        } else {
            pos = end;
        }
        // The game reads a line to its 511th byte.
        const bool longLine = end - begin > GameLineBytes;
        const qsizetype gameEnd = longLine ? begin + GameLineBytes : end;

        qsizetype p = begin;
        while (p < gameEnd && isBlank(data[p]))
            ++p;
        if (p == gameEnd || data[p] == ';')
            continue;
        if (data[p] == '[') {
            const QByteArrayView rest(data + p + 1, gameEnd - p - 1);
            const qsizetype close = headerClose(rest, encoding);
            if (close < 0)
                continue;
            QByteArrayView parent;
            if (extended) {
                // "[Child]:[Parent]": the parent's name.
                const QByteArrayView after = rest.sliced(close + 1);
                if (after.size() >= 2 && after[0] == ':' && after[1] == '[') {
                    const QByteArrayView inner = after.sliced(2);
                    const qsizetype parentClose = headerClose(inner, encoding);
                    if (parentClose > 0)
                        parent = trimmedBlanks(inner.first(parentClose));
                }
            }
            const int section = sectionNamed(trimmedBlanks(rest.first(close)), encoding, true);
            if (inFile)
                headers_[lastHeader].end = quint32(begin);
            inFile = true;
            HeaderEntry header;
            header.file = quint16(file);
            header.number = quint32(number);
            header.begin = quint32(begin);
            header.body = quint32(pos);
            header.end = quint32(size);
            QString parentName;
            if (!parent.isEmpty()) {
                parentName = decodeAs(parent, encoding);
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
                const quint32 p2 =
                    shape_->exact.find(hash, [&](quint32 s) { return shape_->name(int(s)) == parentName; });
                if (p2 == IdTable::None || int(p2) == section) {
                    sectionProblems.push_back(
                        ReadProblem{ReadProblem::MissingParent, file, number, parentName, name.toString()});
                } else {
                    shape_->sections[p2].flags |= SectionEntry::Parent;
                    copyParent(int(p2));
                }
            }
            inInclude = !includeSection.isEmpty() && name == includeSection;
            continue;
        }
        if (!inFile)
            continue; // the game reads no entry before the first section
        const char* semicolon = static_cast<const char*>(std::memchr(data + p, ';', std::size_t(gameEnd - p)));
        const qsizetype gameStop = semicolon ? semicolon - data : gameEnd;
        const char* eq = static_cast<const char*>(std::memchr(data + p, '=', std::size_t(gameStop - p)));
        if (!eq) {
            if (longLine && !semicolon) {
                const QByteArrayView full(data + begin, end - begin);
                const qsizetype semicolonFull = full.indexOf(';');
                const qsizetype eqFull = full.indexOf('=');
                if (eqFull >= 0 && (semicolonFull < 0 || eqFull < semicolonFull))
                    lineProblems.push_back(ReadProblem{ReadProblem::CutLine, file, number, {}, {}});
            }
            continue;
        }
        const qsizetype eqAt = eq - data;
        qsizetype keyEnd = eqAt;
        while (keyEnd > p && isBlank(data[keyEnd - 1]))
            --keyEnd;
        if (keyEnd == p)
            continue;
        // The value the game reads, and the stored value, whole: what a save replaces.
        qsizetype gameValue = eqAt + 1;
        qsizetype gameValueEnd = gameStop;
        while (gameValue < gameValueEnd && isBlank(data[gameValue]))
            ++gameValue;
        while (gameValueEnd > gameValue && isBlank(data[gameValueEnd - 1]))
            --gameValueEnd;
        qsizetype storedEnd = semicolon ? gameStop : end;
        bool cut = false;
        if (longLine && !semicolon) {
            const auto* semicolonFull =
                static_cast<const char*>(std::memchr(data + begin, ';', std::size_t(end - begin)));
            storedEnd = semicolonFull ? semicolonFull - data : end;
            cut = !semicolonFull || semicolonFull - (data + begin) > GameLineBytes;
        }
        qsizetype vb = eqAt + 1;
        qsizetype ve = storedEnd;
        while (vb < ve && isBlank(data[vb]))
            ++vb;
        while (ve > vb && isBlank(data[ve - 1]))
            --ve;

        const quint32 key = keyOf(data + p, keyEnd - p, encoding);
        const bool appended = extended && keyEnd - p == 1 && data[p] == '+';
        Entry entry;
        entry.key = key;
        entry.value = quint32(text_->size);
        const qsizetype valueBytes = gameValueEnd - gameValue;
        if (asciiBytes(data + gameValue, valueBytes)) {
            widen(text_->room(std::size_t(valueBytes)), data + gameValue, valueBytes);
            text_->size += std::size_t(valueBytes);
            entry.valueLength = quint16(valueBytes);
        } else {
            const QString value = decodeAs(QByteArrayView(data + gameValue, valueBytes), encoding);
            text_->append(reinterpret_cast<const char16_t*>(value.utf16()), std::size_t(value.size()));
            entry.valueLength = quint16(value.size());
        }
        entry.number = quint32(number);
        entry.section = current_;
        entry.begin = quint32(begin);
        entry.file = quint16(file);
        const int index = int(entries.size());
        if (vb - begin > 0xFFFF || ve - vb > 0xFFFF || end - ve > 0xFFFF) {
            entry.flags |= Entry::Wide;
            shape_->wide.insert(index, WidePlaces{vb - begin, ve - vb, end - ve});
        } else {
            entry.valueOffset = quint16(vb - begin);
            entry.valueSize = quint16(ve - vb);
            entry.tail = quint16(end - ve);
        }
        if (cut)
            entry.flags |= Entry::Cut;
        if (appended)
            entry.flags |= Entry::Appended;
        entries.push_back(entry);
        if (cut)
            sectionProblems.push_back(
                ReadProblem{ReadProblem::CutLine, file, number, {}, shape_->name(current_).toString()});
        addLine(index, key, appended);
        if (inInclude && entry.valueLength > 0)
            includes.push_back(Named{text_->view(entry.value, entry.valueLength).toString(), number});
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
        included.encoding = detectEncoding(included.bytes);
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
    if (movedSlots_ * 2 > shape.slotKeys.size()) {
        std::vector<quint32> keys;
        std::vector<quint32> lines;
        keys.reserve(shape.slotKeys.size() - movedSlots_);
        lines.reserve(shape.slotKeys.size() - movedSlots_);
        for (SectionEntry& s : shape.sections) {
            const quint32 first = s.firstSlot;
            s.firstSlot = quint32(keys.size());
            keys.insert(keys.end(), shape.slotKeys.begin() + first, shape.slotKeys.begin() + first + s.slotCount);
            lines.insert(lines.end(), shape.slotLines.begin() + first, shape.slotLines.begin() + first + s.slotCount);
        }
        shape.slotKeys = std::move(keys);
        shape.slotLines = std::move(lines);
    }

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
