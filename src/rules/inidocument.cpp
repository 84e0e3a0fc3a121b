#include "inidocument.h"

#include "bytes.h"
#include "encoding.h"
#include "gbk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zerabel::rules {

namespace {

constexpr qsizetype MaxValueBytes = 254;

bool hasByteOrderMark(QByteArrayView bytes)
{
    return bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0;
}

// A name of the file as the program matches it. Names with non-ASCII bytes
// are decoded first: in GBK the second byte of a character can look like an
// ASCII letter, and must not be folded as one.
QString foldBytes(QByteArrayView name, Encoding encoding)
{
    QString folded(name.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80)
            return decodeAs(name, encoding).toCaseFolded();
        out[i] = QChar(char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    return folded;
}

// Whether a name of the file folds to \a folded, without making a string
// of it when it is ASCII.
bool sameFolded(QByteArrayView name, QStringView folded, Encoding encoding)
{
    if (name.size() != folded.size()) {
        for (const char c : name)
            if (static_cast<unsigned char>(c) >= 0x80)
                return foldBytes(name, encoding) == folded;
        return false;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80)
            return foldBytes(name, encoding) == folded;
        if (char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c) != folded[i].unicode())
            return false;
    }
    return true;
}

// FNV-1a over the UTF-16 units of a folded name.
quint32 nameHash(QStringView folded)
{
    quint32 h = 2166136261u;
    for (QChar c : folded)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

// The same number for a name of the file, without making a string of it
// when it is ASCII.
quint32 nameHash(QByteArrayView name, Encoding encoding)
{
    quint32 h = 2166136261u;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80)
            return nameHash(foldBytes(name, encoding));
        h = (h ^ (c >= 'A' && c <= 'Z' ? c + 32u : c)) * 16777619u;
    }
    return h;
}

// The end of the text of the line starting at \a pos: one short line, looked
// through byte by byte.
qsizetype lineEnd(const char* data, qsizetype pos, qsizetype limit)
{
    while (pos < limit && data[pos] != '\n' && data[pos] != '\r')
        ++pos;
    return pos;
}

// How many lines of \a bytes end with each kind of line break: CR LF, a lone
// LF, a lone CR (as LineScanner reads them).
struct LineBreakCounts {
    qsizetype crlf = 0, lf = 0, cr = 0;
};

LineBreakCounts countLineBreaks(QByteArrayView bytes)
{
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    LineBreakCounts counts;
    const qsizetype lfs = std::count(data, data + size, '\n');
    qsizetype crs = 0;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\r', size_t(data + size - p))));) {
        ++crs;
        if (++p < data + size && *p == '\n')
            ++counts.crlf;
    }
    counts.lf = lfs - counts.crlf;
    counts.cr = crs - counts.crlf;
    return counts;
}

// The key of an entry line ("key=value" whose key is no ";" comment); empty
// for every other line.
QByteArrayView entryKey(QByteArrayView line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return {};
    const QByteArrayView key = trimmedBlanks(line.first(eq));
    if (key.isEmpty() || key[0] == ';')
        return {};
    return key;
}

// Walks the lines of a byte range. A line ends at CR LF, LF or a lone CR; the
// next CR and LF are looked up once each and remembered, so that a file with
// only one kind of line break is not searched again for the other per line.
class LineScanner {
public:
    struct Span {
        qsizetype end;  // end of the line's text
        qsizetype next; // first byte of the next line
    };

    LineScanner(const char* data, qsizetype limit)
        : data_(data)
        , limit_(limit)
    {
    }

    Span at(qsizetype pos)
    {
        if (lf_ < pos)
            lf_ = find('\n', pos);
        if (cr_ < pos)
            cr_ = find('\r', pos);
        if (cr_ < lf_)
            return {cr_, cr_ + 1 == lf_ && lf_ < limit_ ? lf_ + 1 : cr_ + 1};
        if (lf_ < limit_)
            return {lf_, lf_ + 1};
        return {limit_, limit_};
    }

private:
    qsizetype find(char c, qsizetype from) const
    {
        const void* hit = std::memchr(data_ + from, c, size_t(limit_ - from));
        return hit ? static_cast<const char*>(hit) - data_ : limit_;
    }

    const char* data_;
    qsizetype limit_;
    qsizetype lf_ = -1;
    qsizetype cr_ = -1;
};

} // namespace

QStringView trimBlanks(QStringView name)
{
    qsizetype b = 0;
    qsizetype e = name.size();
    while (b < e && (name[b] == u' ' || name[b] == u'\t'))
        ++b;
    while (e > b && (name[e - 1] == u' ' || name[e - 1] == u'\t'))
        --e;
    return name.sliced(b, e - b);
}

QString foldName(QStringView name)
{
    name = trimBlanks(name);
    QString folded(name.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return name.toString().toCaseFolded();
        out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return folded;
}

IniDocument::IniDocument(QByteArray bytes)
    : bytes_(std::move(bytes))
{
    parse();
}

const QByteArray& IniDocument::bytes() const
{
    // Pending edits exist only in a document that set() was called on, which
    // is therefore not a const object: applying them here is sound.
    const_cast<IniDocument*>(this)->applyPending();
    return bytes_;
}

std::optional<QByteArray> IniDocument::encode(QStringView text) const
{
    if (encoding_ == Encoding::Gbk)
        return toGbk(text);
    // UTF-8 holds every character; only a lone half of a surrogate pair is no text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return std::nullopt;
    }
    return text.toUtf8();
}

QString IniDocument::decode(QByteArrayView bytes) const
{
    return decodeAs(bytes, encoding_);
}

void IniDocument::parse(std::optional<Encoding> known)
{
    headers_.clear();
    names_.clear();
    keyIndexes_.clear();
    scans_.clear();
    pending_ = {};
    lastSection_ = -1;
    encoding_ = known ? *known : detectEncoding(bytes_);
    const char* data = bytes_.constData();
    const qsizetype size = bytes_.size();
    // A UTF-8 byte-order mark before the first line is no part of its text.
    qsizetype pos = hasByteOrderMark(bytes_) ? 3 : 0;
    qsizetype crlf = 0;
    qsizetype lf = 0;
    qsizetype cr = 0;
    LineScanner lines(data, size);
    while (pos < size) {
        const auto [end, next] = lines.at(pos);
        if (next - end == 2)
            ++crlf;
        else if (next - end == 1)
            ++(data[end] == '\n' ? lf : cr);

        qsizetype p = pos;
        while (p < end && isBlank(data[p]))
            ++p;
        if (p < end && data[p] == '[') {
            const QByteArrayView text(data + p + 1, end - p - 1);
            const qsizetype close = headerClose(text, encoding_);
            if (close >= 0) {
                names_.push_back(Name{nameHash(trimmedBlanks(text.first(close)), encoding_), int(headers_.size())});
                headers_.push_back(pos);
            }
        }
        pos = next;
    }
    std::sort(names_.begin(), names_.end(),
              [](const Name& a, const Name& b) { return a.hash != b.hash ? a.hash < b.hash : a.section < b.section; });
    chooseLineBreak(crlf, lf, cr);
}

void IniDocument::chooseLineBreak(qsizetype crlfLines, qsizetype lfLines, qsizetype crLines) const
{
    // Added lines take the line break most lines of the file end with, CR LF
    // when the file has none or when two kinds are equally common.
    if (lfLines > crlfLines && lfLines >= crLines)
        lineBreak_ = "\n";
    else if (crLines > crlfLines && crLines > lfLines)
        lineBreak_ = "\r";
    else
        lineBreak_ = "\r\n";
    lineBreakKnown_ = true;
}

QByteArrayView IniDocument::lineBreak() const
{
    if (!lineBreakKnown_) {
        // Counted again over the whole file rather than adjusted by what the
        // edits added or took away: a removal can join a lone CR and a lone
        // LF into one CR LF, and adjusted counts drift from the file over a
        // run of edits.
        const LineBreakCounts counts = countLineBreaks(bytes_);
        chooseLineBreak(counts.crlf, counts.lf, counts.cr);
    }
    return lineBreak_;
}

const IniDocument::KeyIndex& IniDocument::index(int section) const
{
    if (const auto found = keyIndexes_.constFind(section); found != keyIndexes_.constEnd())
        return *found;
    KeyIndex index;
    const qsizetype header = headers_[std::size_t(section)];
    const qsizetype end = sectionEnd(section);
    LineScanner lines(bytes_.constData(), end);
    qsizetype pos = lines.at(header).next;
    index.insertAt = pos - header;
    while (pos < end) {
        const auto [lineEnd, next] = lines.at(pos);
        const QByteArrayView key = entryKey(QByteArrayView(bytes_).sliced(pos, lineEnd - pos));
        if (!key.isEmpty()) {
            const QString folded = foldBytes(key, encoding_);
            if (!index.keys.contains(folded))
                index.keys.insert(folded, pos - header);
            index.insertAt = next - header;
        }
        pos = next;
    }
    return *keyIndexes_.insert(section, std::move(index));
}

qsizetype IniDocument::scanForKey(int section, const QString& folded) const
{
    const qsizetype header = headers_[std::size_t(section)];
    const qsizetype end = sectionEnd(section);
    LineScanner lines(bytes_.constData(), end);
    const QByteArrayView bytes(bytes_);
    for (qsizetype pos = lines.at(header).next; pos < end;) {
        const auto [lineEnd, next] = lines.at(pos);
        const QByteArrayView key = entryKey(bytes.sliced(pos, lineEnd - pos));
        if (!key.isEmpty() && sameFolded(key, folded, encoding_))
            return pos;
        pos = next;
    }
    return -1;
}

qsizetype IniDocument::sectionEnd(int section) const
{
    return std::size_t(section) + 1 < headers_.size() ? headers_[std::size_t(section) + 1] : bytes_.size();
}

QByteArrayView IniDocument::sectionName(int section) const
{
    const char* data = bytes_.constData();
    qsizetype p = headers_[std::size_t(section)];
    while (isBlank(data[p]))
        ++p;
    const QByteArrayView text(data + p + 1, lineEnd(data, p + 1, bytes_.size()) - p - 1);
    return trimmedBlanks(text.first(headerClose(text, encoding_)));
}

int IniDocument::findSection(const QString& section) const
{
    if (lastSection_ < 0 || section != lastSectionAsked_) {
        lastSectionAsked_ = section;
        lastSection_ = int(headers_.size());
        const QString folded = foldName(section);
        const quint32 hash = nameHash(folded);
        auto it =
            std::lower_bound(names_.begin(), names_.end(), hash, [](const Name& n, quint32 h) { return n.hash < h; });
        for (; it != names_.end() && it->hash == hash; ++it)
            if (foldBytes(sectionName(it->section), encoding_) == folded) {
                lastSection_ = it->section;
                break;
            }
    }
    return lastSection_ < int(headers_.size()) ? lastSection_ : -1;
}

IniDocument::Slot IniDocument::locate(const QString& section, const QString& key) const
{
    Slot slot;
    slot.section = findSection(section);
    const QString folded = foldName(key);
    if (slot.section >= 0) {
        const std::size_t s = std::size_t(slot.section);
        if (scans_.size() <= s)
            scans_.resize(headers_.size());
        // The first looks into a section read its lines; a section asked
        // for more keys is indexed.
        if (!keyIndexes_.contains(slot.section) && scans_[s] < SectionScans) {
            ++scans_[s];
            if (const qsizetype line = scanForKey(slot.section, folded); line >= 0) {
                slot.line = line;
                return slot;
            }
        } else {
            const KeyIndex& keys = index(slot.section);
            if (const auto k = keys.keys.constFind(folded); k != keys.keys.constEnd()) {
                slot.line = headers_[s] + *k;
                return slot;
            }
        }
    }
    if (pending_.grown.empty())
        return slot;
    slot.growth =
        slot.section >= 0 ? pending_.grownOf.value(slot.section, -1) : pending_.createdOf.value(foldName(section), -1);
    if (slot.growth >= 0)
        slot.added = pending_.grown[std::size_t(slot.growth)].keys.value(folded, -1);
    return slot;
}

std::pair<qsizetype, qsizetype> IniDocument::valueRange(qsizetype line, qsizetype limit) const
{
    const char* data = bytes_.constData();
    // Not searched to the end of the section for a kind of line break the file may not have.
    const qsizetype end = lineEnd(data, line, limit);
    qsizetype b = static_cast<const char*>(std::memchr(data + line, '=', size_t(end - line))) - data + 1;
    qsizetype e = end;
    while (b < e && isBlank(data[b]))
        ++b;
    while (e > b && isBlank(data[e - 1]))
        --e;
    return {b, e};
}

QString IniDocument::shown(QByteArrayView raw) const
{
    if (raw.size() <= MaxValueBytes)
        return decode(raw);
    // Cut on a whole character: one that would be split at the limit is left out.
    qsizetype cut = 0;
    if (encoding_ == Encoding::Utf8) {
        cut = MaxValueBytes;
        for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(raw[cut]) & 0xC0) == 0x80; ++back)
            --cut;
    } else {
        while (cut < MaxValueBytes) {
            const qsizetype width = isGbkLead(raw, cut) ? 2 : 1;
            if (cut + width > MaxValueBytes)
                break;
            cut += width;
        }
    }
    return decode(raw.first(cut));
}

std::optional<QByteArrayView> IniDocument::storedValue(const QString& section, const QString& key) const
{
    const Slot slot = locate(section, key);
    if (slot.line >= 0) {
        if (const auto r = pending_.replacedAt.constFind(slot.line); r != pending_.replacedAt.constEnd())
            return QByteArrayView(pending_.replaced[std::size_t(*r)].value);
        const auto [b, e] = valueRange(slot.line, sectionEnd(slot.section));
        return QByteArrayView(bytes_).sliced(b, e - b);
    }
    if (slot.added >= 0)
        return QByteArrayView(pending_.grown[std::size_t(slot.growth)].lines[std::size_t(slot.added)].value);
    return std::nullopt;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    if (const std::optional<QByteArrayView> raw = storedValue(section, key))
        return shown(*raw);
    return std::nullopt;
}

std::optional<QString> IniDocument::wholeValue(const QString& section, const QString& key) const
{
    if (const std::optional<QByteArrayView> raw = storedValue(section, key))
        return decode(*raw);
    return std::nullopt;
}

QByteArray IniDocument::withGameValue(const QString& section, const QString& key, const QByteArray& valueBytes) const
{
    const std::optional<QByteArrayView> raw = storedValue(section, key);
    if (!raw)
        return valueBytes;
    // Neither ";" nor a blank is ever the second byte of a GBK character or
    // part of a UTF-8 one: the bytes can be searched as they are.
    qsizetype end = raw->indexOf(';');
    if (end < 0)
        end = raw->size();
    while (end > 0 && isBlank((*raw)[end - 1]))
        --end;
    qsizetype begin = 0;
    while (begin < end && isBlank((*raw)[begin]))
        ++begin;
    QByteArray out;
    out.reserve(raw->size() - (end - begin) + valueBytes.size());
    out.append(raw->first(begin)).append(valueBytes).append(raw->sliced(end));
    return out;
}

bool IniDocument::set(const QString& section, const QString& key, const QByteArray& keyBytes,
                      const QByteArray& sectionBytes, const QByteArray& valueBytes)
{
    Slot slot = locate(section, key);
    if (slot.line >= 0) {
        if (const auto r = pending_.replacedAt.constFind(slot.line); r != pending_.replacedAt.constEnd()) {
            QByteArray& pendingValue = pending_.replaced[std::size_t(*r)].value;
            if (pendingValue == valueBytes)
                return false;
            pendingValue = valueBytes;
            return true;
        }
        const auto [b, e] = valueRange(slot.line, sectionEnd(slot.section));
        if (QByteArrayView(bytes_).sliced(b, e - b) == QByteArrayView(valueBytes))
            return false;
        pending_.replacedAt.insert(slot.line, int(pending_.replaced.size()));
        pending_.replaced.push_back(Replacement{b, e, valueBytes, slot.section});
        return true;
    }
    if (slot.added >= 0) {
        QByteArray& pendingValue = pending_.grown[std::size_t(slot.growth)].lines[std::size_t(slot.added)].value;
        if (pendingValue == valueBytes)
            return false;
        pendingValue = valueBytes;
        return true;
    }
    if (slot.growth < 0) {
        slot.growth = int(pending_.grown.size());
        Growth growth;
        growth.section = slot.section;
        if (slot.section >= 0) {
            pending_.grownOf.insert(slot.section, slot.growth);
        } else {
            growth.name = sectionBytes;
            growth.folded = foldName(section);
            pending_.createdOf.insert(growth.folded, slot.growth);
        }
        pending_.grown.push_back(std::move(growth));
    }
    Growth& growth = pending_.grown[std::size_t(slot.growth)];
    growth.keys.insert(foldName(key), int(growth.lines.size()));
    growth.lines.push_back(Added{keyBytes, valueBytes});
    return true;
}

// Puts every pending edit into the bytes in one pass: the new bytes are built
// once, and the section index is moved along instead of parsed again. Only the
// sections that were edited lose their key index (it is rebuilt when they are
// next read); the others keep it, as their keys are counted from their header.
void IniDocument::applyPending()
{
    if (pending_.empty())
        return;
    struct Op {
        qsizetype at;      // where in the old bytes
        qsizetype removed; // bytes replaced from there
        int order;         // among ops at the same place: value, then added entries, then new sections
        QByteArray text;
    };
    const qsizetype size = bytes_.size();
    if (!pending_.grown.empty())
        lineBreak(); // the choice for the file before these lines are added
    // The file's last line has no line break: it gets one before anything goes after it.
    const char last = size > 0 ? bytes_.constData()[size - 1] : '\n';
    const bool open = size > (hasByteOrderMark(bytes_) ? 3 : 0) && last != '\n' && last != '\r';
    bool lastLineClosed = false;
    std::vector<Op> ops;
    std::vector<int> touched;
    ops.reserve(pending_.replaced.size() + pending_.grown.size());
    for (Replacement& r : pending_.replaced) {
        ops.push_back(Op{r.begin, r.end - r.begin, 0, std::move(r.value)});
        touched.push_back(r.section);
    }
    const auto appendEntries = [this](QByteArray& text, const Growth& growth) {
        for (const Added& line : growth.lines)
            text.append(line.key).append('=').append(line.value).append(lineBreak_);
    };
    QByteArray created;
    std::vector<qsizetype> createdHeaders; // offsets in `created`
    for (const Growth& growth : pending_.grown) {
        if (growth.section < 0)
            continue;
        const qsizetype at = headers_[std::size_t(growth.section)] + index(growth.section).insertAt;
        QByteArray text;
        if (open && at == size) {
            text.append(lineBreak_);
            lastLineClosed = true;
        }
        appendEntries(text, growth);
        ops.push_back(Op{at, 0, 1, std::move(text)});
        touched.push_back(growth.section);
    }
    for (const Growth& growth : pending_.grown) {
        if (growth.section >= 0)
            continue;
        if (open && !lastLineClosed) {
            created.append(lineBreak_);
            lastLineClosed = true;
        }
        createdHeaders.push_back(created.size());
        created.append('[').append(growth.name).append(']').append(lineBreak_);
        appendEntries(created, growth);
    }
    if (!created.isEmpty())
        ops.push_back(Op{size, 0, 2, created});
    if (lastLineClosed && !headers_.empty())
        touched.push_back(int(headers_.size()) - 1);
    std::stable_sort(ops.begin(), ops.end(),
                     [](const Op& a, const Op& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });

    qsizetype newSize = size;
    for (const Op& op : ops)
        newSize += op.text.size() - op.removed;
    // One buffer of the final size, written once.
    QByteArray out(newSize, Qt::Uninitialized);
    char* to = out.data();
    const auto copy = [&to](const char* from, qsizetype n) {
        if (n > 0)
            std::memcpy(to, from, size_t(n));
        to += n;
    };
    qsizetype from = 0;
    for (const Op& op : ops) {
        copy(bytes_.constData() + from, op.at - from);
        copy(op.text.constData(), op.text.size());
        from = op.at + op.removed;
    }
    copy(bytes_.constData() + from, size - from);
    bytes_ = std::move(out);

    std::size_t next = 0;
    qsizetype delta = 0;
    for (qsizetype& header : headers_) {
        for (; next < ops.size() && ops[next].at + ops[next].removed <= header; ++next)
            delta += ops[next].text.size() - ops[next].removed;
        header += delta;
    }
    for (int s : touched)
        keyIndexes_.remove(s);
    const qsizetype createdAt = newSize - created.size();
    std::size_t header = 0;
    for (const Growth& growth : pending_.grown) {
        if (growth.section >= 0)
            continue;
        const Name name{nameHash(growth.folded), int(headers_.size())};
        headers_.push_back(createdAt + createdHeaders[header++]);
        names_.insert(std::upper_bound(names_.begin(), names_.end(), name.hash,
                                       [](quint32 h, const Name& n) { return h < n.hash; }),
                      name);
    }
    pending_ = {};
    lastSection_ = -1;
    lineBreakKnown_ = false;
}

// ---------------------------------------------------------------------------
// Whole sections

std::optional<QStringList> IniDocument::sectionValues(const QString& section) const
{
    const_cast<IniDocument*>(this)->applyPending(); // as in bytes()
    const int s = findSection(section);
    if (s < 0)
        return std::nullopt;
    const qsizetype sectionEnds = sectionEnd(s);
    QStringList values;
    LineScanner lines(bytes_.constData(), sectionEnds);
    for (qsizetype pos = lines.at(headers_[std::size_t(s)]).next; pos < sectionEnds;) {
        const auto [end, next] = lines.at(pos);
        if (!entryKey(QByteArrayView(bytes_).sliced(pos, end - pos)).isEmpty()) {
            const auto [b, e] = valueRange(pos, sectionEnds);
            values << decode(QByteArrayView(bytes_).sliced(b, e - b));
        }
        pos = next;
    }
    return values;
}

std::vector<IniDocument::Block> IniDocument::sectionBlocks(const QString& section) const
{
    const_cast<IniDocument*>(this)->applyPending(); // as in bytes()
    std::vector<Block> blocks;
    const QString folded = foldName(section);
    const quint32 hash = nameHash(folded);
    auto it = std::lower_bound(names_.begin(), names_.end(), hash, [](const Name& n, quint32 h) { return n.hash < h; });
    // Names of one hash are sorted by section, so the blocks come in file order.
    for (; it != names_.end() && it->hash == hash; ++it) {
        if (foldBytes(sectionName(it->section), encoding_) != folded)
            continue;
        const qsizetype header = headers_[std::size_t(it->section)];
        const qsizetype end = sectionEnd(it->section);
        LineScanner lines(bytes_.constData(), end);
        blocks.push_back(Block{header, lines.at(header).next, end});
    }
    return blocks;
}

bool IniDocument::keepsStructure(const std::vector<Splice>& splices) const
{
    const char* data = bytes_.constData();
    const qsizetype size = bytes_.size();
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    // A line starts at \a at: the file's start, or after a line break (not
    // between the CR and the LF of one).
    const auto lineStart = [&](qsizetype at) {
        if (at == 0 || at == size)
            return true;
        return data[at - 1] == '\n' || (data[at - 1] == '\r' && data[at] != '\n');
    };
    if (hasByteOrderMark(bytes_) && !splices.empty() && splices.front().begin < 3)
        return false;
    for (const Splice& sp : splices) {
        if (std::any_of(sp.bytes.cbegin(), sp.bytes.cend(), isBreak) || sp.bytes.startsWith('['))
            return false;
        // No header within the bytes replaced, nor one that starts right after them.
        const auto header = std::lower_bound(headers_.cbegin(), headers_.cend(), sp.begin);
        if (header != headers_.cend() && *header < sp.end)
            return false;
        const bool breaks = std::any_of(data + sp.begin, data + sp.end, isBreak);
        if (breaks && !(sp.bytes.isEmpty() && lineStart(sp.begin) && lineStart(sp.end)))
            return false;
        // Text put at the start of a line could make it a header.
        if (!sp.bytes.isEmpty() && lineStart(sp.begin))
            return false;
    }
    return true;
}

void IniDocument::splice(std::vector<Splice> splices)
{
    applyPending();
    if (splices.empty())
        return;
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
    const bool inPlace = keepsStructure(splices);
    QByteArray out;
    qsizetype size = bytes_.size();
    for (const Splice& s : splices)
        size += s.bytes.size() - (s.end - s.begin);
    out.reserve(size);
    qsizetype from = 0;
    for (const Splice& s : splices) {
        out.append(QByteArrayView(bytes_).sliced(from, s.begin - from));
        out.append(s.bytes);
        from = s.end;
    }
    out.append(QByteArrayView(bytes_).sliced(from));
    bytes_ = std::move(out);
    if (!inPlace) {
        // The edits were made in the file's encoding, which they keep.
        parse(encoding_);
        return;
    }
    // The headers after a splice move by what it added or took away; the
    // keys of every section are read again when next asked.
    std::size_t next = 0;
    qsizetype delta = 0;
    for (qsizetype& header : headers_) {
        for (; next < splices.size() && splices[next].end <= header; ++next)
            delta += splices[next].bytes.size() - (splices[next].end - splices[next].begin);
        header += delta;
    }
    keyIndexes_.clear();
    scans_.clear();
    lastSection_ = -1;
    lineBreakKnown_ = false;
}

bool IniDocument::hasNamedSection() const
{
    const_cast<IniDocument*>(this)->applyPending(); // as in bytes()
    for (std::size_t s = 0; s < headers_.size(); ++s)
        if (!sectionName(int(s)).isEmpty())
            return true;
    return false;
}

} // namespace zerabel::rules
