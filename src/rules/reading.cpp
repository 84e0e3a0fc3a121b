#include "reading.h"

#include "bytes.h"
#include "encoding.h"
#include "inidocument.h"
#include "platform.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zerabel::rules {

namespace {

bool hasByteOrderMark(QByteArrayView bytes)
{
    return bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0;
}

// The end of the line starting at \a pos (its text, before the line break):
// sixteen bytes at a time where the processor compares them at once.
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

// The start of the line after the one ending at \a end.
qsizetype nextLine(const char* data, qsizetype size, qsizetype end)
{
    if (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n')
        return end + 2;
    return end < size ? end + 1 : end;
}

void appendDecoded(QString& text, QByteArrayView bytes, Encoding encoding)
{
    if (isAscii(bytes))
        text.append(QLatin1StringView(bytes));
    else
        text.append(decodeAs(bytes, encoding));
}

// A header of a file as the scan first sees it: the spans of its name and
// its Ares parent in the file's text, and how many entry lines came before it.
struct RawHeader {
    int number;
    qsizetype begin, end;
    qsizetype name, parent, parentEnd;
    std::size_t linesBefore;
};

// The spans of an entry line's key and value in the file's text.
struct Spans {
    qsizetype key, value, end;
};

QString folded(QStringView name)
{
    return name.toString().toCaseFolded();
}

} // namespace

RulesReading RulesReading::read(const QString& path, const QByteArray& bytes, Engine engine,
                                const IncludeSource& source)
{
    RulesReading reading;
    reading.engine_ = engine;
    ReadFile main;
    main.path = path;
    main.bytes = bytes;
    main.encoding = detectEncoding(bytes);
    reading.files_.push_back(std::move(main));
    const QString folder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    reading.readFile(0, source, folder);
    if (engine == Engine::Phobos)
        for (int s = 0; s < int(reading.sections_.size()); ++s)
            reading.takeInherits(s);
    reading.foldedIndex_.reserve(qsizetype(reading.sections_.size()));
    for (int s = 0; s < int(reading.sections_.size()); ++s) {
        const QString f = folded(reading.sections_[std::size_t(s)].name);
        if (!reading.foldedIndex_.contains(f))
            reading.foldedIndex_.insert(f, s);
    }
    return reading;
}

RulesReading RulesReading::ofBytes(const QByteArray& bytes, Engine engine)
{
    return read(QString(), bytes, engine, {});
}

void RulesReading::readFile(int file, const IncludeSource& source, const QString& folder)
{
    const QByteArray bytes = files_[std::size_t(file)].bytes; // shared, not copied
    const Encoding encoding = files_[std::size_t(file)].encoding;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const bool extended = engine_ != Engine::Game;

    text_.emplace_back();
    QString& text = text_.back();
    text.reserve(size / 2);
    std::vector<RawHeader> headers;
    std::vector<Spans> spans;
    const std::size_t firstLine = lines_.size();
    // About one entry in 24 bytes in real files; room grows by half at least,
    // so that a mod of many files is not copied once a file.
    const std::size_t wanted = firstLine + std::size_t(size / 24);
    if (wanted > lines_.capacity())
        lines_.reserve(std::max(wanted, lines_.capacity() + lines_.capacity() / 2));
    spans.reserve(std::size_t(size / 24));

    qsizetype pos = hasByteOrderMark(bytes) ? 3 : 0;
    int number = 0;
    while (pos < size) {
        ++number;
        const qsizetype end = lineEndFrom(data, size, pos);
        const qsizetype begin = pos;
        pos = nextLine(data, size, end);
        // The game reads a line to its 511th byte.
        const bool longLine = end - begin > GameLineBytes;
        const QByteArrayView line(data + begin, longLine ? GameLineBytes : end - begin);

        qsizetype p = 0;
        while (p < line.size() && isBlank(line[p]))
            ++p;
        if (p == line.size() || line[p] == ';')
            continue;
        if (line[p] == '[') {
            const QByteArrayView rest = line.sliced(p + 1);
            const qsizetype close = headerClose(rest, encoding);
            if (close < 0)
                continue;
            RawHeader header{number, begin, end, text.size(), 0, 0, lines_.size() - firstLine};
            appendDecoded(text, trimmedBlanks(rest.first(close)), encoding);
            header.parent = text.size();
            if (extended) {
                // "[Child]:[Parent]": the parent's name.
                const QByteArrayView after = rest.sliced(close + 1);
                if (after.size() >= 2 && after[0] == ':' && after[1] == '[') {
                    const QByteArrayView inner = after.sliced(2);
                    const qsizetype parentClose = headerClose(inner, encoding);
                    if (parentClose > 0)
                        appendDecoded(text, trimmedBlanks(inner.first(parentClose)), encoding);
                }
            }
            header.parentEnd = text.size();
            headers.push_back(header);
            continue;
        }
        if (headers.empty())
            continue; // the game reads no entry before the first section
        const QByteArrayView full(data + begin, end - begin);
        QByteArrayView game = line;
        const qsizetype semicolon = game.indexOf(';');
        if (semicolon >= 0)
            game = game.first(semicolon);
        const qsizetype eq = game.indexOf('=');
        if (eq < 0) {
            if (longLine && semicolon < 0) {
                const qsizetype semicolonFull = full.indexOf(';');
                const qsizetype eqFull = full.indexOf('=');
                if (eqFull >= 0 && (semicolonFull < 0 || eqFull < semicolonFull))
                    problems_.push_back(ReadProblem{ReadProblem::CutLine, file, number, {}, {}});
            }
            continue;
        }
        const QByteArrayView keyBytes = trimmedBlanks(game.first(eq));
        if (keyBytes.isEmpty())
            continue;
        Spans span;
        span.key = text.size();
        appendDecoded(text, keyBytes, encoding);
        span.value = text.size();
        appendDecoded(text, trimmedBlanks(game.sliced(eq + 1)), encoding);
        span.end = text.size();
        spans.push_back(span);
        // The stored value, whole: what a save replaces.
        qsizetype storedEnd = semicolon >= 0 ? semicolon : end - begin;
        bool cut = false;
        if (longLine && semicolon < 0) {
            const qsizetype semicolonFull = full.indexOf(';');
            storedEnd = semicolonFull >= 0 ? semicolonFull : full.size();
            cut = semicolonFull < 0 || semicolonFull > GameLineBytes;
        }
        qsizetype vb = eq + 1;
        qsizetype ve = storedEnd;
        while (vb < ve && isBlank(full[vb]))
            ++vb;
        while (ve > vb && isBlank(full[ve - 1]))
            --ve;
        Line entry;
        entry.file = file;
        entry.number = number;
        entry.begin = begin;
        entry.valueBegin = begin + vb;
        entry.valueEnd = begin + ve;
        entry.end = end;
        entry.cut = cut;
        lines_.push_back(entry);
    }
    text.squeeze();

    // The include list of this file: its own lines of the include section.
    const QString includeSection = engine_ == Engine::Ares ? QStringLiteral("#include")
        : engine_ == Engine::Phobos                        ? QStringLiteral("$Include")
                                                           : QString();
    struct Named {
        QString name;
        int line;
    };
    std::vector<Named> includes;

    const QStringView all(text);
    int current = -1;
    bool inInclude = false;
    std::vector<std::pair<qsizetype, std::pair<int, std::size_t>>> blocks; // header begin -> (section, header)
    std::size_t next = 0;                                                  // the next header to take
    const std::size_t fileLines = lines_.size() - firstLine;
    for (std::size_t i = 0; i <= fileLines; ++i) {
        while (next < headers.size() && headers[next].linesBefore == i) {
            const RawHeader& raw = headers[next++];
            const QStringView nameView = all.sliced(raw.name, raw.parent - raw.name);
            const QString parent = all.sliced(raw.parent, raw.parentEnd - raw.parent).toString();
            auto found = sectionIndex_.constFind(nameView);
            if (found == sectionIndex_.constEnd()) {
                // The index holds views of the sections' own names, whose text
                // stays where it is while the reading (or a copy of it) lives.
                sections_.push_back(Section{nameView.toString(), {}, {}, {}});
                found = sectionIndex_.insert(QStringView(sections_.back().name), int(sections_.size()) - 1);
                slots_.emplace_back();
            }
            const QString& name = sections_[std::size_t(*found)].name;
            current = *found;
            Header header;
            header.file = file;
            header.number = raw.number;
            header.begin = raw.begin;
            header.body = nextLine(data, size, raw.end);
            header.end = size;
            header.parent = parent;
            Section& section = sections_[std::size_t(current)];
            blocks.emplace_back(raw.begin, std::pair(current, section.headers.size()));
            section.headers.push_back(header);
            if (!parent.isEmpty()) {
                const int p = findSection(parent);
                if (p < 0 || p == current)
                    problems_.push_back(ReadProblem{ReadProblem::MissingParent, file, raw.number, parent, name});
                else
                    copyParent(current, p);
            }
            inInclude = !includeSection.isEmpty() && name == includeSection;
        }
        if (i == fileLines)
            break;
        const int index = int(firstLine + i);
        Line& line = lines_[std::size_t(index)];
        const Spans& span = spans[i];
        line.section = current;
        line.key = all.sliced(span.key, span.value - span.key);
        line.value = all.sliced(span.value, span.end - span.value);
        line.appended = extended && line.key == u"+";
        if (line.cut)
            problems_.push_back(
                ReadProblem{ReadProblem::CutLine, file, line.number, {}, sections_[std::size_t(current)].name});
        addLine(current, index);
        if (inInclude && !line.value.isEmpty())
            includes.push_back(Named{line.value.toString(), line.number});
    }
    // Each block ends at the next header of its file.
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        const auto [section, header] = blocks[i].second;
        sections_[std::size_t(section)].headers[header].end = blocks[i + 1].first;
    }

    for (const Named& named : includes) {
        const QString path = findIncludeFile(folder, named.name);
        const QString key = QFileInfo(path).absoluteFilePath().toCaseFolded();
        bool seen = false;
        for (const ReadFile& f : files_)
            if (!f.missing && QFileInfo(f.path).absoluteFilePath().toCaseFolded() == key)
                seen = true;
        if (seen) {
            problems_.push_back(ReadProblem{ReadProblem::IncludedTwice, file, named.line, named.name, {}});
            continue;
        }
        ReadFile included;
        included.path = path;
        included.named = named.name;
        included.parent = file;
        included.namedAtLine = named.line;
        std::optional<QByteArray> got = source ? source(path) : std::nullopt;
        if (!got) {
            included.missing = true;
            files_.push_back(std::move(included));
            problems_.push_back(ReadProblem{ReadProblem::MissingInclude, file, named.line, named.name, {}});
            continue;
        }
        included.bytes = std::move(*got);
        included.encoding = detectEncoding(included.bytes);
        files_.push_back(std::move(included));
        readFile(int(files_.size()) - 1, source, folder);
    }
}

void RulesReading::addLine(int section, int lineIndex)
{
    Slots& s = slots_[std::size_t(section)];
    Line& line = lines_[std::size_t(lineIndex)];
    sections_[std::size_t(section)].lines.push_back(lineIndex);
    if (line.appended) {
        s.order.push_back(Slot{lineIndex, false});
        return;
    }
    if (const int found = slotOf(s, line.key); found >= 0) {
        Slot& slot = s.order[std::size_t(found)];
        if (!slot.copied)
            lines_[std::size_t(slot.line)].replacedBy = lineIndex;
        slot = Slot{lineIndex, false};
        return;
    }
    addSlot(s, line.key, Slot{lineIndex, false});
}

int RulesReading::slotOf(const Slots& keys, QStringView key) const
{
    if (keys.index) {
        const auto found = keys.index->constFind(key);
        return found == keys.index->constEnd() ? -1 : *found;
    }
    for (std::size_t i = 0; i < keys.order.size(); ++i) {
        const Line& line = lines_[std::size_t(keys.order[i].line)];
        if (!line.appended && line.key.size() == key.size() && line.key == key)
            return int(i);
    }
    return -1;
}

void RulesReading::addSlot(Slots& keys, QStringView key, Slot slot)
{
    if (!keys.index && keys.order.size() >= IndexedSlots) {
        keys.index = std::make_shared<QHash<QStringView, int>>();
        keys.index->reserve(qsizetype(keys.order.size() * 2));
        for (std::size_t i = 0; i < keys.order.size(); ++i) {
            const Line& line = lines_[std::size_t(keys.order[i].line)];
            if (!line.appended)
                keys.index->insert(line.key, int(i));
        }
    }
    if (keys.index)
        keys.index->insert(key, int(keys.order.size()));
    keys.order.push_back(slot);
}

void RulesReading::copyParent(int child, int parent)
{
    const std::vector<Slot> fromOrder = slots_[std::size_t(parent)].order; // a copy: the child's may grow
    Slots& to = slots_[std::size_t(child)];
    for (const Slot& slot : fromOrder) {
        const Line& line = lines_[std::size_t(slot.line)];
        if (line.appended) {
            to.order.push_back(Slot{slot.line, true});
            continue;
        }
        if (const int found = slotOf(to, line.key); found >= 0) {
            to.order[std::size_t(found)] = Slot{slot.line, true};
            continue;
        }
        addSlot(to, line.key, Slot{slot.line, true});
    }
}

void RulesReading::takeInherits(int section)
{
    const int line = ownLine(section, u"$Inherits");
    if (line < 0)
        return;
    QStringList parents;
    for (QStringView part : lines_[std::size_t(line)].value.split(u','))
        if (const QStringView name = trimBlanks(part); !name.isEmpty())
            parents << name.toString();
    sections_[std::size_t(section)].parents = parents;
    for (const QString& parent : parents)
        if (findSection(parent) < 0) {
            const Line& l = lines_[std::size_t(line)];
            problems_.push_back(ReadProblem{ReadProblem::MissingParent, l.file, l.number, parent,
                                            sections_[std::size_t(section)].name});
        }
}

int RulesReading::findSection(QStringView name) const
{
    return sectionIndex_.value(name, -1);
}

int RulesReading::findSectionIgnoringCase(QStringView name) const
{
    const int exact = findSection(name);
    const int any = foldedIndex_.value(folded(name), -1);
    if (any < 0 || any != exact)
        return any;
    // The first match is the exact one: look for another.
    for (int s = 0; s < int(sections_.size()); ++s)
        if (s != exact && sections_[std::size_t(s)].name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return -1;
}

int RulesReading::ownLine(int section, QStringView key) const
{
    if (section < 0 || section >= int(slots_.size()))
        return -1;
    const Slots& keys = slots_[std::size_t(section)];
    const int found = slotOf(keys, key);
    return found < 0 ? -1 : keys.order[std::size_t(found)].line;
}

std::optional<RulesReading::Value> RulesReading::find(int section, QStringView key) const
{
    if (section < 0)
        return std::nullopt;
    const int own = ownLine(section, key);
    if (own >= 0 && (!lines_[std::size_t(own)].value.isEmpty() || sections_[std::size_t(section)].parents.isEmpty()))
        return Value{own, section, lines_[std::size_t(own)].section};
    if (!sections_[std::size_t(section)].parents.isEmpty()) {
        std::vector<int> visiting{section};
        if (auto found = inherited(section, key, section, visiting))
            return found;
    }
    if (own >= 0)
        return Value{own, section, lines_[std::size_t(own)].section};
    return std::nullopt;
}

std::optional<RulesReading::Value> RulesReading::find(QStringView section, QStringView key) const
{
    return find(findSection(section), key);
}

std::optional<RulesReading::Value> RulesReading::inherited(int section, QStringView key, int asked,
                                                           std::vector<int>& visiting) const
{
    for (const QString& name : sections_[std::size_t(section)].parents) {
        const int parent = findSection(name);
        if (parent < 0 || std::find(visiting.begin(), visiting.end(), parent) != visiting.end())
            continue;
        visiting.push_back(parent);
        const int own = ownLine(parent, key);
        if (own >= 0 && !lines_[std::size_t(own)].value.isEmpty())
            return Value{own, asked, lines_[std::size_t(own)].section};
        if (auto found = inherited(parent, key, asked, visiting))
            return found;
    }
    return std::nullopt;
}

QString RulesReading::value(QStringView section, QStringView key) const
{
    return valueView(section, key).toString();
}

QStringView RulesReading::valueView(QStringView section, QStringView key) const
{
    const auto found = find(section, key);
    return found ? lines_[std::size_t(found->line)].value : QStringView();
}

std::vector<RulesReading::Key> RulesReading::keys(int section) const
{
    std::vector<Key> out;
    if (section < 0)
        return out;
    QHash<QStringView, bool> seen;
    for (const Slot& slot : slots_[std::size_t(section)].order) {
        const Line& line = lines_[std::size_t(slot.line)];
        if (line.appended) {
            out.push_back(Key{line.key, Value{slot.line, section, line.section}});
            continue;
        }
        seen.insert(line.key, true);
        out.push_back(Key{line.key, *find(section, line.key)});
    }
    // With Phobos, the keys only the parents have, parent by parent, depth-first.
    std::vector<int> visiting{section};
    std::function<void(int)> walk = [&](int s) {
        for (const QString& name : sections_[std::size_t(s)].parents) {
            const int parent = findSection(name);
            if (parent < 0 || std::find(visiting.begin(), visiting.end(), parent) != visiting.end())
                continue;
            visiting.push_back(parent);
            for (const Slot& slot : slots_[std::size_t(parent)].order) {
                const Line& line = lines_[std::size_t(slot.line)];
                if (line.appended || seen.contains(line.key))
                    continue;
                if (auto found = find(section, line.key)) {
                    seen.insert(line.key, true);
                    out.push_back(Key{line.key, *found});
                }
            }
            walk(parent);
        }
    };
    walk(section);
    return out;
}

std::vector<int> RulesReading::listLines(int section) const
{
    std::vector<int> out;
    if (section < 0)
        return out;
    for (const Slot& slot : slots_[std::size_t(section)].order)
        out.push_back(slot.line);
    return out;
}

QStringList RulesReading::listValues(QStringView section) const
{
    QStringList out;
    for (int line : listLines(findSection(section)))
        out << lines_[std::size_t(line)].value.toString();
    return out;
}

std::optional<RulesReading> RulesReading::withValues(int file, const std::vector<ValueSplice>& splices,
                                                     const QByteArray& bytes) const
{
    if (file < 0 || file >= int(files_.size()) || splices.empty())
        return std::nullopt;
    const Encoding encoding = files_[std::size_t(file)].encoding;
    // The lines of one file stand together, in file order.
    int first = -1;
    int last = -1;
    for (int l = 0; l < int(lines_.size()); ++l)
        if (lines_[std::size_t(l)].file == file) {
            if (first < 0)
                first = l;
            last = l;
        }
    if (first < 0)
        return std::nullopt;
    const QString includeSection = engine_ == Engine::Ares ? QStringLiteral("#include")
        : engine_ == Engine::Phobos                        ? QStringLiteral("$Include")
                                                           : QString();
    RulesReading copy = *this;
    copy.files_[std::size_t(file)].bytes = bytes;
    // The new values, one text; the views are made once it is whole.
    QString text;
    struct Changed {
        int line;
        qsizetype from;
        qsizetype size;
    };
    std::vector<Changed> changed;
    int l = first;
    for (const ValueSplice& splice : splices) {
        while (l <= last && lines_[std::size_t(l)].valueBegin < splice.begin)
            ++l;
        if (l > last)
            return std::nullopt;
        const Line& line = lines_[std::size_t(l)];
        if (line.file != file || line.valueBegin != splice.begin || line.valueEnd != splice.end || line.cut ||
            line.appended)
            return std::nullopt;
        const QByteArrayView value(splice.bytes);
        if (value.contains(';') || value.contains('\n') || value.contains('\r') ||
            trimmedBlanks(value).size() != value.size())
            return std::nullopt;
        const qsizetype length = line.end - line.begin + value.size() - (splice.end - splice.begin);
        if (length > GameLineBytes)
            return std::nullopt;
        if (line.key == u"$Inherits" ||
            (!includeSection.isEmpty() && sections_[std::size_t(line.section)].name == includeSection))
            return std::nullopt;
        changed.push_back(Changed{l, text.size(), 0});
        appendDecoded(text, value, encoding);
        changed.back().size = text.size() - changed.back().from;
    }
    copy.text_.push_back(text);
    const QStringView all(copy.text_.back());
    // Every place after a splice moves by what the splices before it added.
    auto shifted = [&splices](qsizetype at) {
        qsizetype by = 0;
        for (const ValueSplice& splice : splices) {
            if (splice.end > at)
                break;
            by += splice.bytes.size() - (splice.end - splice.begin);
        }
        return at + by;
    };
    std::size_t next = 0;
    for (int i = first; i <= last; ++i) {
        Line& line = copy.lines_[std::size_t(i)];
        if (line.file != file)
            continue;
        const qsizetype begin = line.begin;
        line.begin = shifted(line.begin);
        if (next < changed.size() && changed[next].line == i) {
            const qsizetype valueBegin = line.begin + (line.valueBegin - begin);
            line.valueBegin = valueBegin;
            line.valueEnd = valueBegin + splices[next].bytes.size();
            line.end = shifted(line.end);
            line.value = all.sliced(changed[next].from, changed[next].size);
            ++next;
        } else {
            line.valueBegin = shifted(line.valueBegin);
            line.valueEnd = shifted(line.valueEnd);
            line.end = shifted(line.end);
        }
    }
    for (Section& section : copy.sections_)
        for (Header& header : section.headers)
            if (header.file == file) {
                header.begin = shifted(header.begin);
                header.body = shifted(header.body);
                header.end = header.end == files_[std::size_t(file)].bytes.size() ? bytes.size() : shifted(header.end);
            }
    return copy;
}

QString RulesReading::lineText(int file, qsizetype begin, qsizetype end) const
{
    const ReadFile& f = files_[std::size_t(file)];
    end = std::min(end, begin + GameLineBytes);
    return decodeAs(QByteArrayView(f.bytes).sliced(begin, end - begin), f.encoding);
}

std::optional<QString> RulesReading::comment(int lineIndex) const
{
    const Line& l = line(lineIndex);
    const ReadFile& f = files_[std::size_t(l.file)];
    const QByteArrayView full = QByteArrayView(f.bytes).sliced(l.begin, l.end - l.begin);
    const qsizetype semicolon = full.indexOf(';');
    if (semicolon < 0)
        return std::nullopt;
    return decodeAs(trimmedBlanks(full.sliced(semicolon + 1)), f.encoding);
}

QString findIncludeFile(const QString& folder, const QString& named)
{
    QString name = named;
    name.replace(u'\\', u'/');
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    QString path = folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString exact = path + u'/' + part;
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        // Windows finds names without regard to letter case; so does the game.
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        QString match;
        for (const QString& entry : entries)
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                match = entry;
                break;
            }
        if (match.isEmpty()) {
            // No such file: the path as named from here on.
            return QDir::cleanPath(path + u'/' + parts.mid(i).join(u'/'));
        }
        path += u'/' + match;
    }
    return QDir::cleanPath(path);
}

IncludeSource diskIncludes()
{
    return [](const QString& path) -> std::optional<QByteArray> {
        if (!platform::fileIdentity(path).exists)
            return std::nullopt;
        return platform::readWholeFile(path);
    };
}

EngineMarks engineMarks(QByteArrayView bytes)
{
    // Each mark is rare: its places are searched for, and each counts where
    // it stands as the game reads it: at the start of a line (blanks before
    // it aside), within the bytes the game reads of the line.
    EngineMarks marks;
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    const std::string_view all(data, std::size_t(size));
    const qsizetype first = hasByteOrderMark(bytes) ? 3 : 0;
    // The first byte of the line \a at stands on.
    auto lineBegin = [&](qsizetype at) {
        while (at > first && data[at - 1] != '\n' && data[at - 1] != '\r')
            --at;
        return at;
    };
    // The first byte of the line's text, blanks before it aside.
    auto textBegin = [&](qsizetype begin) {
        while (begin < size && isBlank(data[begin]))
            ++begin;
        return begin;
    };
    // The line from \a at when its text starts there, within what the game reads.
    auto startingAt = [&](qsizetype at) -> QByteArrayView {
        const qsizetype begin = lineBegin(at);
        if (at - begin >= GameLineBytes || textBegin(begin) != at)
            return {};
        return QByteArrayView(data + at, lineEndFrom(data, size, at) - at);
    };
    auto each = [&](std::string_view mark, auto&& counts) {
        for (std::size_t at = all.find(mark, std::size_t(first)); at != std::string_view::npos;
             at = all.find(mark, at + 1))
            if (counts(qsizetype(at)))
                return true;
        return false;
    };
    const auto equalsFollows = [](QByteArrayView rest) { return trimmedBlanks(rest).startsWith('='); };
    marks.phobosInclude = each("[$Include]", [&](qsizetype at) { return !startingAt(at).isEmpty(); });
    marks.aresInclude = each("[#include]", [&](qsizetype at) { return !startingAt(at).isEmpty(); });
    // "[A]:[B]": a header line whose first "]" is followed by ":[".
    marks.aresHeaders = each("]:[", [&](qsizetype at) {
        const qsizetype begin = lineBegin(at);
        const qsizetype text = textBegin(begin);
        if (at - begin >= GameLineBytes || text >= at || data[text] != '[')
            return false;
        return std::memchr(data + text, ']', std::size_t(at - text)) == nullptr;
    });
    marks.phobosInherits = each("$Inherits", [&](qsizetype at) {
        const QByteArrayView line = startingAt(at);
        return !line.isEmpty() && equalsFollows(line.sliced(9));
    });
    marks.aresAppend = each("+", [&](qsizetype at) {
        const QByteArrayView line = startingAt(at);
        return !line.isEmpty() && equalsFollows(line.sliced(1));
    });
    return marks;
}

Engine detectEngine(const EngineMarks& marks, const QString& gameFolder)
{
    if (marks.phobosInclude || marks.phobosInherits)
        return Engine::Phobos;
    auto lies = [&](const char* name) {
        if (gameFolder.isEmpty())
            return false;
        const QString path = findIncludeFile(gameFolder, QString::fromLatin1(name));
        return QFileInfo(path).isFile();
    };
    if (lies("Phobos.dll"))
        return Engine::Phobos;
    if (marks.aresInclude || marks.aresHeaders || marks.aresAppend || lies("Ares.dll"))
        return Engine::Ares;
    return Engine::Game;
}

} // namespace zerabel::rules
