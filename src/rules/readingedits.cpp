/*
 * Turns requested changes to keys and lines into byte splices, and applies splices to a file's
 * bytes. Planning looks each edit up in a reading, collects pending splices per file in the old
 * bytes' offsets, then sorts them and drops overlaps. Key edits go first, then the new sections
 * they need, then line edits, since a later step may rewrite what an earlier one left pending. A
 * refusal ends planning before any file's splices are handed out, while a conflict skips just its
 * own edit.
 */
#include "readingedits.h"

#include "bytes.h"
#include "encoding.h"
#include "gbk.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace zerabel::rules {

namespace {

// Callers take an empty result as text the file's encoding cannot hold and refuse the edit. The
// UTF-8 branch gives a value for any text, so that refusal can come only from the other branch.
std::optional<QByteArray> encodeAs(QStringView text, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return text.toUtf8();
    return toGbk(text);
}

bool holdsBreak(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Why a name or value cannot be written, or Refusal::None.
Refusal refusalOf(QStringView text, RefusedPart part)
{
    // Breaks and NULs are refused for every part before the part's own rules, as a break inside a
    // name or value would split one line into two.
    if (holdsBreak(text))
        return Refusal::LineBreak;
    if (text.contains(QChar(0)))
        return Refusal::Nul;
    switch (part) {
    case RefusedPart::Section:
        // A section's name is trimmed before it is looked up or written, so one made of blanks
        // alone would end up empty.
        if (trimBlanks(text).isEmpty() || text.contains(u']'))
            return Refusal::BadName;
        break;
    case RefusedPart::Key: {
        const QStringView key = trimBlanks(text);
        // A key holding "=" or ";" would be read back under another name; one
        // starting with "[" would read as a header.
        if (key.isEmpty() || key.contains(u'=') || key.contains(u';') || key.startsWith(u'['))
            return Refusal::BadName;
        break;
    }
    case RefusedPart::Value:
        // The game reads a value up to its first ";".
        if (text.contains(u';'))
            return Refusal::Comment;
        break;
    }
    return Refusal::None;
}

// Expects \a end to be where a line's text stops, and does not check that a break stands there.
// For "a=1\r\n" the text ends at 3 and the result is 2, so the next line starts at 5; a last line
// without a break gives 0.
qsizetype lineBreakLength(QByteArrayView bytes, qsizetype end)
{
    if (end >= bytes.size())
        return 0;
    if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
        return 2;
    return 1;
}

bool endsWithBreak(QByteArrayView bytes)
{
    return !bytes.isEmpty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

} // namespace

// The splices must be in ascending order and must not overlap, with places counted in the old
// bytes, not in the output. With "a=1\nb=2\n" and a splice of 2 to 3 by "10", bytes 0 to 2 are
// copied, "10" follows, and copying resumes at 3: "a=10\nb=2\n".
QByteArray applySplices(const QByteArray& bytes, const std::vector<IniDocument::Splice>& splices)
{
    QByteArray out;
    qsizetype grown = 0;
    for (const auto& s : splices)
        grown += s.bytes.size() - (s.end - s.begin);
    // Splices that shrink the file make the growth negative; it is then counted as 0, so the old
    // size is reserved.
    out.reserve(bytes.size() + std::max<qsizetype>(grown, 0));
    qsizetype at = 0;
    for (const auto& s : splices) {
        out.append(QByteArrayView(bytes).sliced(at, s.begin - at));
        out.append(s.bytes);
        at = s.end;
    }
    out.append(QByteArrayView(bytes).sliced(at));
    return out;
}

// On a refusal the returned plan has no file splices, though its sections, changed keys and
// conflicts may already hold what earlier edits noted. Check the refusal before using those.
EditPlan planEdits(const RulesReading& reading, const std::vector<KeyEdit>& keys, const std::vector<LineEdit>& lines)
{
    EditPlan plan;
    const std::vector<ReadFile>& files = reading.files();
    // Splices by file; insertions at one place keep the order of their edits.
    struct Pending {
        qsizetype begin;
        qsizetype end;
        QByteArray bytes;
        int order;
    };
    // Elements are only appended or changed in place until the final sort, so the indexes kept in
    // the maps below stay right. The map's order also puts the plan's files in ascending order.
    std::map<int, std::vector<Pending>> byFile;
    std::map<std::pair<int, qsizetype>, std::size_t> insertions; // (file, place) -> index in byFile[file]
    QHash<QString, std::size_t> newSections;                     // section -> index in added
    // Kept as a vector so that new sections are written in the order the edits first name them;
    // the hash above serves only for lookup.
    std::vector<std::pair<QByteArray, QByteArray>> added;        // new sections: header line, entries
    QHash<int, int> lineWritten;                                 // line index -> index of its pending splice
    int order = 0;
    // Each file's line break, as the reading counted its lines.
    auto breakOf = [&](int file) { return files[std::size_t(file)].lineBreak(); };
    auto noteSection = [&](const QString& section) {
        if (!plan.sections.contains(section))
            plan.sections << section;
    };
    // Only records the refusal: the caller has to return the plan itself.
    auto refuse = [&](int index, RefusedPart part, Refusal why) {
        plan.refusedIndex = index;
        plan.refusedPart = part;
        plan.refusal = why;
    };
    auto checkAll = [&](int index, const QString& section, const QString& key, const QString& value) {
        for (auto [text, part] : {std::pair<QStringView, RefusedPart>{section, RefusedPart::Section},
                                  {key, RefusedPart::Key},
                                  {value, RefusedPart::Value}})
            if (const Refusal why = refusalOf(text, part); why != Refusal::None) {
                refuse(index, part, why);
                return false;
            }
        return true;
    };
    // Replaces the stored value of a line.
    auto setLine = [&](int index, int lineIndex, const QString& value) {
        const RulesReading::Line& line = reading.line(lineIndex);
        if (line.value == value && !line.cut)
            return true;
        if (line.cut && line.value == value)
            return true; // the value as shown: the part the game reads stays as it is
        // Each file has its own encoding, so the same value may be writable in one file and
        // refused in another.
        const auto bytes = encodeAs(value, files[std::size_t(line.file)].encoding);
        if (!bytes) {
            refuse(index, RefusedPart::Value, Refusal::NotEncodable);
            return false;
        }
        auto& pending = byFile[line.file];
        // A line already pending keeps its one splice and gets the new bytes, so it is not counted
        // as a changed key twice.
        if (const auto found = lineWritten.constFind(lineIndex); found != lineWritten.constEnd())
            pending[std::size_t(*found)].bytes = *bytes;
        else {
            lineWritten.insert(lineIndex, int(pending.size()));
            pending.push_back(Pending{line.valueBegin, line.valueEnd, *bytes, order++});
            ++plan.changedKeys;
        }
        noteSection(reading.section(line.section).name.toString());
        return true;
    };

    for (int i = 0; i < int(keys.size()); ++i) {
        const KeyEdit& edit = keys[std::size_t(i)];
        if (!checkAll(i, edit.section, edit.key, edit.value))
            return plan;
        const QString section = trimBlanks(edit.section).toString();
        const QString key = trimBlanks(edit.key).toString();
        const auto found = reading.find(section, key);
        if (edit.checked) {
            // An absent key is an empty optional, so an edit that was shown no value conflicts
            // once the key exists, and the other way round. An inherited value counts as present
            // here.
            const std::optional<QString> now =
                found ? std::optional<QString>(reading.line(found->line).value.toString()) : std::nullopt;
            if (now != edit.shown) {
                const QString file = found ? reading.fileOf(found->line).path
                    : files.empty()        ? QString()
                                           : files[0].path;
                plan.conflicts.push_back(EditConflict{file, 0, section, key, edit.shown, now});
                continue;
            }
        }
        // An inherited line belongs to another section, and writing to it would change that
        // section too. Such a key gets a line of its own below instead.
        if (found && !found->inherited()) {
            if (!setLine(i, found->line, edit.value))
                return plan;
            continue;
        }
        if (found && reading.line(found->line).value == edit.value)
            continue; // inherited as it is: nothing to write
        // A line of the section's own: after the last entry of its last block.
        const int s = reading.findSection(section);
        int file = 0;
        // A section may be opened by several headers, even in different files; the last one takes
        // the new line. A section not found goes to file 0.
        if (s >= 0)
            file = reading.section(s).headers.back().file;
        const auto encoding = files[std::size_t(file)].encoding;
        const auto keyBytes = encodeAs(key, encoding);
        const auto valueBytes = encodeAs(edit.value, encoding);
        if (!keyBytes || !valueBytes) {
            refuse(i, keyBytes ? RefusedPart::Value : RefusedPart::Key, Refusal::NotEncodable);
            return plan;
        }
        const QByteArray lineBreak = breakOf(file);
        const QByteArray entry = *keyBytes + '=' + *valueBytes + lineBreak;
        auto& pending = byFile[file];
        if (s < 0) {
            // A new section at the end of the main file, after a blank line
            // (put there once every edit is planned, below).
            if (const auto known = newSections.constFind(section); known != newSections.constEnd()) {
                added[*known].second += entry;
            } else {
                const auto sectionBytes = encodeAs(section, encoding);
                if (!sectionBytes) {
                    refuse(i, RefusedPart::Section, Refusal::NotEncodable);
                    return plan;
                }
                newSections.insert(section, added.size());
                added.emplace_back('[' + *sectionBytes + ']' + lineBreak, entry);
            }
            ++plan.changedKeys;
            noteSection(section);
            continue;
        }
        const RulesReading::Header& header = reading.section(s).headers.back();
        // Starting from the header's body covers a block without entries. If the body starts at 4
        // and the block's last entry "x=1" ends at 7 before a "\n", the place becomes 8, ahead of
        // any blank lines that follow.
        qsizetype place = header.body;
        for (int l : reading.section(s).lines) {
            const RulesReading::Line& line = reading.line(l);
            // The section's lines can come from its other blocks or files, whose places must not
            // move this one.
            if (line.file == file && line.begin >= header.begin && line.begin < header.end)
                place = std::max(place, line.end + lineBreakLength(files[std::size_t(file)].bytes, line.end));
        }
        const QByteArray& bytes = files[std::size_t(file)].bytes;
        const std::pair<int, qsizetype> where{file, place};
        if (const auto known = insertions.find(where); known != insertions.end()) {
            // Further keys for the same place join the first one's splice, each entry ending in
            // its own break, so they need no break put before them.
            pending[known->second].bytes += entry;
        } else {
            // The line before has no line break when it ends the file.
            const bool needsBreak = place == bytes.size() && !bytes.isEmpty() && !endsWithBreak(bytes);
            insertions.emplace(where, pending.size());
            pending.push_back(Pending{place, place, (needsBreak ? lineBreak : QByteArray()) + entry, order++});
        }
        ++plan.changedKeys;
        noteSection(section);
    }

    if (!added.empty()) {
        // After whatever else goes at the end of the main file: the lines
        // added to its last section stay in that section.
        const QByteArray& bytes = files[0].bytes;
        const QByteArray lineBreak = breakOf(0);
        auto& pending = byFile[0];
        bool endsWithLine = endsWithBreak(bytes);
        for (const Pending& p : pending)
            endsWithLine |= p.begin == bytes.size() && p.end == p.begin;
        QByteArray tail;
        for (const auto& [header, entries] : added) {
            // For a file ending in "x=1" without a break, the first new section gets two breaks:
            // one ends that line, one makes the blank line. Later sections get one, as the entries
            // before them end in a break. In an empty file the first header stands at the very
            // start.
            if (!bytes.isEmpty() || !tail.isEmpty())
                tail += (endsWithLine || !tail.isEmpty() ? QByteArray() : lineBreak) + lineBreak;
            tail += header + entries;
        }
        pending.push_back(Pending{bytes.size(), bytes.size(), tail, order++});
    }

    for (int j = 0; j < int(lines.size()); ++j) {
        const LineEdit& edit = lines[std::size_t(j)];
        // Line edits are numbered after the key edits, so one refused index covers both lists:
        // with 3 key edits, the first line edit is 3.
        const int index = int(keys.size()) + j;
        if (edit.kind == LineEdit::SetValue)
            if (const Refusal why = refusalOf(edit.value, RefusedPart::Value); why != Refusal::None) {
                refuse(index, RefusedPart::Value, why);
                return plan;
            }
        int file = -1;
        for (int f = 0; f < int(files.size()); ++f)
            if (!files[std::size_t(f)].missing && files[std::size_t(f)].path == edit.file)
                file = f;
        // The line where it was, else the one line of the file that holds its text.
        int found = -1;
        // The text is compared byte for byte. A match at the recorded number wins at once, even
        // after matches elsewhere. Otherwise a line that moved from 10 to 12 is still found, but
        // the same text at both 12 and 20 gives two matches and a conflict.
        int matches = 0;
        if (file >= 0) {
            const QByteArrayView bytes(files[std::size_t(file)].bytes);
            for (int l = 0; l < int(reading.lines().size()); ++l) {
                const RulesReading::Line& line = reading.line(l);
                if (line.file != file || bytes.sliced(line.begin, line.end - line.begin) != edit.text)
                    continue;
                if (line.number == edit.number) {
                    found = l;
                    matches = 1;
                    break;
                }
                found = l;
                ++matches;
            }
        }
        if (found < 0 || matches != 1) {
            const QString shown = file >= 0 ? decodeAs(edit.text, files[std::size_t(file)].encoding) : QString();
            plan.conflicts.push_back(EditConflict{edit.file, edit.number, edit.section, edit.key, shown, std::nullopt});
            continue;
        }
        const RulesReading::Line& line = reading.line(found);
        if (edit.kind == LineEdit::SetValue) {
            if (!setLine(index, found, edit.value))
                return plan;
            continue;
        }
        auto& pending = byFile[file];
        // The removal takes the line's break along, so no blank line is left in its place.
        const qsizetype next = line.end + lineBreakLength(files[std::size_t(file)].bytes, line.end);
        if (const auto written = lineWritten.constFind(found); written != lineWritten.constEnd()) {
            Pending& p = pending[std::size_t(*written)];
            // A removal replaces the value change pending for the same line; kept apart, the two
            // splices would overlap.
            p = Pending{line.begin, next, {}, p.order};
        } else {
            lineWritten.insert(found, int(pending.size()));
            pending.push_back(Pending{line.begin, next, {}, order++});
            ++plan.changedKeys;
        }
        noteSection(reading.section(line.section).name.toString());
    }

    for (auto& [file, pending] : byFile) {
        // An insertion at 8 and a removal of 8 to 12 both survive in this order, as the insertion
        // ends at 8. The other way round, the removal's end at 12 would make the insertion look
        // overlapping and drop it.
        std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
            if (a.begin != b.begin)
                return a.begin < b.begin;
            // At one place, what is inserted there comes before what is replaced from there.
            if ((a.end == a.begin) != (b.end == b.begin))
                return a.end == a.begin;
            // At the end of the main file this keeps entries added to its last section ahead of
            // the new sections, which were given a later order.
            return a.order < b.order;
        });
        EditPlan::FileSplices out;
        out.file = file;
        for (const Pending& p : pending) {
            if (!out.splices.empty() && out.splices.back().end > p.begin)
                continue; // overlapping (a line changed and removed): the first stands
            out.splices.push_back(IniDocument::Splice{p.begin, p.end, p.bytes});
        }
        if (!out.splices.empty())
            plan.files.push_back(std::move(out));
    }
    return plan;
}

} // namespace zerabel::rules
