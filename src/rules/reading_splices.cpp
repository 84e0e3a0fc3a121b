// A reading made from another once a file of it changed by splices, without
// reading the files again.
#include "reading_scan.h"

#include "bytes.h"
#include "encoding.h"

#include <algorithm>

namespace zerabel::rules {

std::optional<RulesReading> RulesReading::withSplices(int file, const std::vector<Splice>& splices,
                                                      const QByteArray& bytes) const
{
    if (file < 0 || file >= int(files_.size()) || splices.empty())
        return std::nullopt;
    const ReadFile& before = files_[std::size_t(file)];
    if (bytes.size() > ReadableFileBytes || before.bytes.size() > ReadableFileBytes)
        return std::nullopt;
    const Encoding encoding = before.encoding;
    // The lines of one file stand together, the files in the order read.
    const auto first =
        std::lower_bound(entries_.begin(), entries_.end(), file, [](const Entry& e, int f) { return int(e.file) < f; });
    const auto last =
        std::upper_bound(first, entries_.end(), file, [](int f, const Entry& e) { return f < int(e.file); });
    if (first == last)
        return std::nullopt;
    const QString includeSection = engine_ == Engine::Ares ? QStringLiteral("#include")
        : engine_ == Engine::Phobos                        ? QStringLiteral("$Include")
                                                           : QString();
    // The new values, one text after those of the readings before.
    auto text = std::make_shared<Text>(*changed_);
    struct Changed {
        int line;
        quint32 value;
        quint16 length;
    };
    std::vector<Changed> changed;
    bool wide = false; // bytes beyond ASCII go or come: the encoding is found again
    auto l = first;
    for (const Splice& splice : splices) {
        while (l != last && qsizetype(l->begin) + l->valueOffset < splice.begin)
            ++l;
        if (l == last)
            return std::nullopt;
        const int index = int(l - entries_.begin());
        const Line line = this->line(index);
        if (line.valueBegin != splice.begin || line.valueEnd != splice.end || line.cut || line.appended)
            return std::nullopt;
        const QByteArrayView value(splice.bytes);
        if (value.contains(';') || value.contains('\n') || value.contains('\r') ||
            trimmedBlanks(value).size() != value.size())
            return std::nullopt;
        const qsizetype length = line.end - line.begin + value.size() - (splice.end - splice.begin);
        if (length > GameLineBytes)
            return std::nullopt;
        if (line.key == u"$Inherits" || (!includeSection.isEmpty() && shape_->name(line.section) == includeSection))
            return std::nullopt;
        wide = wide || !isAscii(value) ||
            !isAscii(QByteArrayView(before.bytes).sliced(splice.begin, splice.end - splice.begin));
        const QString decoded = decodeAs(value, encoding);
        changed.push_back(Changed{index, quint32(text_->size + text->size), quint16(decoded.size())});
        text->append(reinterpret_cast<const char16_t*>(decoded.utf16()), std::size_t(decoded.size()));
    }
    if (wide && detectEncoding(bytes) != encoding)
        return std::nullopt;

    RulesReading copy = *this;
    copy.files_[std::size_t(file)].bytes = bytes;
    copy.changed_ = std::move(text);
    copy.refresh();
    // Every place after a splice moves by what the splices before it added.
    std::size_t next = 0;
    std::size_t passed = 0;
    qsizetype by = 0;
    for (auto e = copy.entries_.begin() + (first - entries_.begin()),
              end = copy.entries_.begin() + (last - entries_.begin());
         e != end; ++e) {
        while (passed < splices.size() && splices[passed].end <= qsizetype(e->begin)) {
            by += splices[passed].bytes.size() - (splices[passed].end - splices[passed].begin);
            ++passed;
        }
        const qsizetype oldBegin = e->begin;
        e->begin = quint32(e->begin + by);
        if (next < changed.size() && changed[next].line == int(e - copy.entries_.begin())) {
            if (splices[next].bytes.isEmpty()) {
                // An empty value stands where a reading of the file finds it:
                // past the blanks after it, at the ";" or the line's end.
                const qsizetype after = oldBegin + e->valueOffset + e->valueSize;
                quint16 blanks = 0;
                while (blanks < e->tail && isBlank(before.bytes[after + blanks]))
                    ++blanks;
                e->valueOffset = quint16(e->valueOffset + blanks);
                e->tail = quint16(e->tail - blanks);
            }
            e->valueSize = quint16(splices[next].bytes.size());
            e->value = changed[next].value;
            e->valueLength = changed[next].length;
            ++next;
        }
    }
    // A place of the old bytes in the new: moved by the splices before it
    // (compared where they stood in the old bytes, as the place is).
    auto shifted = [&splices](qsizetype at) {
        qsizetype moved = 0;
        for (const Splice& splice : splices) {
            if (splice.end > at)
                break;
            moved += splice.bytes.size() - (splice.end - splice.begin);
        }
        return at + moved;
    };
    const qsizetype oldSize = before.bytes.size();
    for (HeaderEntry& header : copy.headers_)
        if (header.file == file) {
            header.begin = quint32(shifted(header.begin));
            header.body = quint32(shifted(header.body));
            header.end = quint32(header.end == oldSize ? bytes.size() : shifted(header.end));
        }
    return copy;
}

} // namespace zerabel::rules
