#include "inidocument.h"

#include "gbk.h"

#include <cstring>

namespace zerabel::rules {

namespace {

constexpr qsizetype MaxValueBytes = 254;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.sliced(b, e - b);
}

// The closing "]" of a section header, found character by character: the
// trail byte of a GBK character can look like "]".
qsizetype headerClose(QByteArrayView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (isGbkLead(text, i))
            ++i;
        else if (text[i] == ']')
            return i;
    }
    return -1;
}

QString foldBytes(QByteArrayView name)
{
    QString folded(name.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80)
            return fromGbk(name).toCaseFolded();
        out[i] = QChar(char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    return folded;
}

} // namespace

QString foldName(QStringView name)
{
    name = name.trimmed();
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

QByteArrayView IniDocument::content(int line) const
{
    const Line& l = lines_[line];
    return QByteArrayView(bytes_).sliced(l.start, l.end - l.start);
}

void IniDocument::parse()
{
    lines_.clear();
    sections_.clear();
    sectionIndex_.clear();
    lastSection_ = -1;
    const char* data = bytes_.constData();
    const qsizetype size = bytes_.size();
    qsizetype pos = 0;
    // A UTF-8 byte-order mark before the first line is no part of its text.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        pos = 3;
    lines_.reserve(std::size_t(size / 16 + 1));
    while (pos < size) {        const char* nl = static_cast<const char*>(std::memchr(data + pos, '\n', size_t(size - pos)));
        const qsizetype lineEnd = nl ? nl - data : size;
        qsizetype end = lineEnd;
        if (end > pos && data[end - 1] == '\r')
            --end;
        const int lineNo = int(lines_.size());
        lines_.push_back({pos, end, nl ? lineEnd + 1 : size});

        qsizetype p = pos;
        while (p < end && (data[p] == ' ' || data[p] == '\t'))
            ++p;
        if (p < end && data[p] == '[') {
            const QByteArrayView text(data + pos, end - pos);
            const qsizetype close = headerClose(text, p - pos + 1);
            if (close >= 0) {
                if (!sections_.empty())
                    sections_.back().end = lineNo;
                sections_.push_back(Section{lineNo, lineNo + 1, false, {}});
                const QString name = foldBytes(trimmed(text.sliced(p - pos + 1, close - (p - pos + 1))));
                if (!sectionIndex_.contains(name))
                    sectionIndex_.insert(name, int(sections_.size()) - 1);
            }
        }
        pos = nl ? lineEnd + 1 : size;
    }
    if (!sections_.empty())
        sections_.back().end = int(lines_.size());
}

QByteArrayView IniDocument::entryKey(int line) const
{
    const QByteArrayView text = content(line);
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return {};
    const QByteArrayView key = trimmed(text.first(eq));
    if (key.isEmpty() || key[0] == ';')
        return {};
    return key;
}

void IniDocument::index(const Section& section) const
{
    if (section.indexed)
        return;
    section.indexed = true;
    section.keys.reserve(section.end - section.header);
    for (int line = section.header + 1; line < section.end; ++line) {
        const QByteArrayView key = entryKey(line);
        if (key.isEmpty())
            continue;
        const QString folded = foldBytes(key);
        if (!section.keys.contains(folded))
            section.keys.insert(folded, line - section.header);
    }
}

int IniDocument::findKey(const QString& section, const QString& key, int* sectionIndex) const
{
    if (lastSection_ < 0 || section != lastSectionAsked_) {
        const auto s = sectionIndex_.constFind(foldName(section));
        lastSectionAsked_ = section;
        lastSection_ = s == sectionIndex_.constEnd() ? int(sections_.size()) : *s;
    }
    const int found = lastSection_ < int(sections_.size()) ? lastSection_ : -1;
    if (sectionIndex)
        *sectionIndex = found;
    if (found < 0)
        return -1;
    const Section& sec = sections_[found];
    index(sec);
    const auto k = sec.keys.constFind(foldName(key));
    return k == sec.keys.constEnd() ? -1 : sec.header + *k;
}

std::pair<qsizetype, qsizetype> IniDocument::valueRange(int line) const
{
    const Line& l = lines_[line];
    const char* data = bytes_.constData();
    qsizetype b = l.start;
    while (data[b] != '=')
        ++b;
    ++b;
    qsizetype e = l.end;
    while (b < e && isBlank(data[b]))
        ++b;
    while (e > b && isBlank(data[e - 1]))
        --e;
    return {b, e};
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const int line = findKey(section, key, nullptr);
    if (line < 0)
        return std::nullopt;
    auto [b, e] = valueRange(line);
    QByteArrayView text = QByteArrayView(bytes_).sliced(b, e - b);
    if (text.size() > MaxValueBytes) {
        // Cut on a whole character: a two-byte character that would be split
        // at the limit is left out.
        qsizetype cut = 0;
        while (cut < MaxValueBytes) {
            const qsizetype width = isGbkLead(text, cut) ? 2 : 1;
            if (cut + width > MaxValueBytes)
                break;
            cut += width;
        }
        text = text.first(cut);
    }
    return fromGbk(text);
}

bool IniDocument::set(const QString& section, const QString& key, const QByteArray& keyBytes,
                      const QByteArray& sectionBytes, const QByteArray& valueBytes)
{
    int sectionNo = -1;
    const int line = findKey(section, key, &sectionNo);
    if (line >= 0) {
        auto [b, e] = valueRange(line);
        if (QByteArrayView(bytes_).sliced(b, e - b) == QByteArrayView(valueBytes))
            return false;
        bytes_.replace(b, e - b, valueBytes);
        const qsizetype delta = valueBytes.size() - (e - b);
        lines_[line].end += delta;
        lines_[line].next += delta;
        for (std::size_t l = std::size_t(line) + 1; l < lines_.size(); ++l) {
            lines_[l].start += delta;
            lines_[l].end += delta;
            lines_[l].next += delta;
        }
        return true;
    }

    const QByteArray entry = keyBytes + '=' + valueBytes + "\r\n";
    if (sectionNo < 0) {
        // A new section goes at the end of the file.
        if (!bytes_.isEmpty() && !bytes_.endsWith('\n')) {
            bytes_.append("\r\n");
            if (!lines_.empty())
                lines_.back().next = bytes_.size();
        }
        const QByteArray header = '[' + sectionBytes + "]\r\n";
        const qsizetype at = bytes_.size();
        bytes_.append(header).append(entry);
        const int headerLine = int(lines_.size());
        lines_.push_back({at, at + header.size() - 2, at + header.size()});
        const qsizetype entryAt = at + header.size();
        lines_.push_back({entryAt, entryAt + entry.size() - 2, entryAt + entry.size()});
        sections_.push_back(Section{headerLine, headerLine + 2, false, {}});
        sectionIndex_.insert(foldName(section), int(sections_.size()) - 1);
        lastSection_ = -1;
        return true;
    }

    Section& sec = sections_[sectionNo];
    // After the section's last entry, so that blank lines and comments before
    // the next section stay before it.
    int after = sec.header;
    for (int l = sec.end - 1; l > sec.header; --l) {
        if (!entryKey(l).isEmpty()) {
            after = l;
            break;
        }
    }
    Line& prev = lines_[after];
    if (prev.next == 0 || bytes_.at(prev.next - 1) != '\n') {
        // The file's last line has no line break: it gets one first.
        bytes_.insert(prev.next, "\r\n");
        prev.next += 2;
    }
    const qsizetype at = prev.next;
    bytes_.insert(at, entry);
    for (std::size_t l = std::size_t(after) + 1; l < lines_.size(); ++l) {
        lines_[l].start += entry.size();
        lines_[l].end += entry.size();
        lines_[l].next += entry.size();
    }
    const int newLine = after + 1;
    lines_.insert(lines_.begin() + newLine, Line{at, at + entry.size() - 2, at + entry.size()});
    for (std::size_t s = std::size_t(sectionNo) + 1; s < sections_.size(); ++s) {
        ++sections_[s].header;
        ++sections_[s].end;
    }
    ++sec.end;
    if (sec.indexed)
        sec.keys.insert(foldName(key), newLine - sec.header);
    return true;
}

// ---------------------------------------------------------------------------
// Whole sections

std::optional<QStringList> IniDocument::sectionValues(const QString& section) const
{
    const auto s = sectionIndex_.constFind(foldName(section));
    if (s == sectionIndex_.constEnd())
        return std::nullopt;
    const Section& sec = sections_[*s];
    QStringList values;
    for (int line = sec.header + 1; line < sec.end; ++line) {
        if (entryKey(line).isEmpty())
            continue;
        const auto [b, e] = valueRange(line);
        values << fromGbk(QByteArrayView(bytes_).sliced(b, e - b));
    }
    return values;
}

} // namespace zerabel::rules
