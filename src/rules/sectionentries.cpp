#include "sectionentries.h"

#include "bytes.h"

#include <QHash>

#include <cstring>

#include <algorithm>

namespace zerabel::rules {

namespace {

// Where the parts of one entry line lie, as offsets into the file. ";" and
// "=" are below every trail byte of GBK and UTF-8, so they are found byte by
// byte in either encoding.
struct EntryLine {
    qsizetype line = 0;    // first byte of the line
    qsizetype textEnd = 0; // end of its text, before the line break
    qsizetype next = 0;    // first byte of the next line
    qsizetype keyBegin = 0, keyEnd = 0;
    qsizetype valueBegin = 0, valueEnd = 0; // the value the game reads
    qsizetype semicolon = -1;               // the first ";" of the line, or -1
};

std::optional<EntryLine> entryAt(const QByteArray& bytes, qsizetype line, qsizetype textEnd)
{
    const char* d = bytes.constData();
    EntryLine e;
    e.line = line;
    e.textEnd = textEnd;
    const void* semi = std::memchr(d + line, ';', size_t(textEnd - line));
    e.semicolon = semi ? static_cast<const char*>(semi) - d : -1;
    const qsizetype readEnd = e.semicolon >= 0 ? e.semicolon : textEnd;
    const void* eq = std::memchr(d + line, '=', size_t(readEnd - line));
    if (!eq)
        return std::nullopt;
    const qsizetype at = static_cast<const char*>(eq) - d;
    e.keyBegin = line;
    e.keyEnd = at;
    while (e.keyBegin < e.keyEnd && isBlank(d[e.keyBegin]))
        ++e.keyBegin;
    while (e.keyEnd > e.keyBegin && isBlank(d[e.keyEnd - 1]))
        --e.keyEnd;
    if (e.keyBegin == e.keyEnd || d[e.keyBegin] == '[')
        return std::nullopt;
    e.valueBegin = at + 1;
    e.valueEnd = readEnd;
    while (e.valueBegin < e.valueEnd && isBlank(d[e.valueBegin]))
        ++e.valueBegin;
    while (e.valueEnd > e.valueBegin && isBlank(d[e.valueEnd - 1]))
        --e.valueEnd;
    return e;
}

// The entry lines of every block of a section, with the block each is in.
std::vector<std::pair<EntryLine, int>> entryLines(const IniDocument& document, const QString& section)
{
    std::vector<std::pair<EntryLine, int>> lines;
    const std::vector<IniDocument::Block> blocks = document.sectionBlocks(section);
    const QByteArray& bytes = document.bytes();
    const char* d = bytes.constData();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        qsizetype pos = blocks[b].body;
        const qsizetype end = blocks[b].end;
        while (pos < end) {
            qsizetype textEnd = pos;
            while (textEnd < end && d[textEnd] != '\n' && d[textEnd] != '\r')
                ++textEnd;
            qsizetype next = textEnd;
            if (next < end && d[next] == '\r')
                ++next;
            if (next < end && d[next] == '\n' && (next == textEnd || d[next - 1] == '\r'))
                ++next;
            if (std::optional<EntryLine> e = entryAt(bytes, pos, textEnd)) {
                e->next = next;
                lines.emplace_back(*e, int(b));
            }
            pos = next;
        }
    }
    return lines;
}

QString trimmedText(const IniDocument& document, qsizetype begin, qsizetype end)
{
    const QByteArray& bytes = document.bytes();
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
    return document.decode(QByteArrayView(bytes).sliced(begin, end - begin));
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

std::optional<std::vector<SectionEntry>> sectionEntries(const IniDocument& document, const QString& section)
{
    if (document.sectionBlocks(section).empty())
        return std::nullopt;
    const auto lines = entryLines(document, section);
    std::vector<SectionEntry> entries;
    entries.reserve(lines.size());
    QHash<QString, int> seen; // folded key -> lines of it so far
    const QByteArray& bytes = document.bytes();
    for (const auto& [e, block] : lines) {
        SectionEntry entry;
        entry.key = document.decode(QByteArrayView(bytes).sliced(e.keyBegin, e.keyEnd - e.keyBegin));
        entry.value = document.decode(QByteArrayView(bytes).sliced(e.valueBegin, e.valueEnd - e.valueBegin));
        entry.hasComment = e.semicolon >= 0;
        if (entry.hasComment)
            entry.comment = trimmedText(document, e.semicolon + 1, e.textEnd);
        entry.block = block;
        entry.line = e.line;
        const QString folded = foldName(entry.key);
        int& count = seen[folded];
        entry.occurrence = count++;
        entry.read = entry.occurrence == 0; // the game keeps the first line of a key
        entries.push_back(std::move(entry));
    }
    return entries;
}

EntryEditResult applyEntryEdits(IniDocument& document, const QString& section, const QList<EntryEdit>& edits)
{
    EntryEditResult result;
    const auto refuse = [&result](EntryEditProblem problem, qsizetype index, Refusal refusal = Refusal::None) {
        result = EntryEditResult{};
        result.problem = problem;
        result.index = int(index);
        result.refusal = refusal;
        return result;
    };
    // Every value and name is checked first: all or nothing.
    std::vector<QByteArray> encoded(std::size_t(edits.size()));
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const EntryEdit& edit = edits[i];
        if (edit.kind == EntryEdit::Remove)
            continue;
        if (hasLineBreak(edit.value) || hasLineBreak(edit.key) || edit.value.contains(u';'))
            return refuse(EntryEditProblem::Refused, i, Refusal::LineBreak);
        if (edit.value.contains(QChar(0)) || edit.key.contains(QChar(0)))
            return refuse(EntryEditProblem::Refused, i, Refusal::Nul);
        if (edit.kind == EntryEdit::Add) {
            const QStringView key = trimBlanks(edit.key);
            if (key.isEmpty() || key.contains(u'=') || key.contains(u';') || key.startsWith(u'['))
                return refuse(EntryEditProblem::Refused, i, Refusal::BadName);
            if (trimBlanks(section).isEmpty() || section.contains(u']') || hasLineBreak(section))
                return refuse(EntryEditProblem::Refused, i, Refusal::BadName);
        }
        const std::optional<QByteArray> value = document.encode(edit.value);
        if (!value || (edit.kind == EntryEdit::Add && (!document.encode(edit.key) || !document.encode(section))))
            return refuse(EntryEditProblem::Refused, i, Refusal::NotEncodable);
        encoded[std::size_t(i)] = *value;
    }

    const auto lines = entryLines(document, section);
    QHash<std::pair<QString, int>, std::size_t> where; // (folded key, occurrence) -> line
    {
        QHash<QString, int> seen;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const EntryLine& e = lines[l].first;
            const QString folded =
                foldName(document.decode(QByteArrayView(document.bytes()).sliced(e.keyBegin, e.keyEnd - e.keyBegin)));
            where.insert({folded, seen[folded]++}, l);
        }
    }
    // A key may be added where all its lines are removed by the same edits.
    QHash<QString, int> removedLines;
    for (const EntryEdit& edit : edits)
        if (edit.kind == EntryEdit::Remove)
            ++removedLines[foldName(edit.key)];
    std::vector<IniDocument::Splice> splices;
    std::vector<std::size_t> touched;
    QList<qsizetype> adds;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const EntryEdit& edit = edits[i];
        if (edit.kind == EntryEdit::Add) {
            const QString folded = foldName(edit.key);
            if (where.contains({folded, removedLines.value(folded)}) || edit.key.isEmpty())
                return refuse(EntryEditProblem::Exists, i);
            if (std::any_of(adds.cbegin(), adds.cend(), [&](qsizetype a) { return foldName(edits[a].key) == folded; }))
                return refuse(EntryEditProblem::Exists, i);
            adds << i;
            continue;
        }
        const auto it = where.constFind({foldName(edit.key), edit.occurrence});
        if (it == where.constEnd() || std::find(touched.begin(), touched.end(), *it) != touched.end())
            return refuse(EntryEditProblem::Missing, i);
        touched.push_back(*it);
        const EntryLine& e = lines[*it].first;
        if (edit.kind == EntryEdit::Remove) {
            splices.push_back({e.line, e.next, {}});
        } else {
            const QByteArray& value = encoded[std::size_t(i)];
            if (QByteArrayView(document.bytes()).sliced(e.valueBegin, e.valueEnd - e.valueBegin) == value)
                continue;
            splices.push_back({e.valueBegin, e.valueEnd, value});
        }
        ++result.changedLines;
    }
    document.splice(std::move(splices));
    for (qsizetype i : std::as_const(adds)) {
        const EntryEdit& edit = edits[i];
        const QString key = trimBlanks(edit.key).toString();
        if (document.set(section, key, *document.encode(key), *document.encode(trimBlanks(section)),
                         encoded[std::size_t(i)]))
            ++result.changedLines;
    }
    return result;
}

std::optional<std::vector<SectionEntry>> readSectionEntries(const QString& section, const QString& file)
{
    std::optional<std::vector<SectionEntry>> entries;
    readDocument(file, [&](const IniDocument& document) { entries = sectionEntries(document, section); });
    return entries;
}

SectionWriteResult writeSectionEdits(const QString& section, const QList<EntryEdit>& edits, const QString& file)
{
    return writeSectionEdits(section, edits, file, WriteOptions{});
}

SectionWriteResult writeSectionEdits(const QString& section, const QList<EntryEdit>& edits, const QString& file,
                                     WriteOptions options)
{
    SectionWriteResult out;
    options.ifMissing = IfMissing::Fail;
    out.write = editFile(file, options, [&](IniDocument& document, WriteResult& result) {
        out.edits = applyEntryEdits(document, section, edits);
        if (!out.edits.ok()) {
            result.status = WriteStatus::Refused;
            result.refusedIndex = out.edits.index;
            result.refusal = out.edits.refusal;
            return false;
        }
        result.changedKeys = out.edits.changedLines;
        return true;
    });
    return out;
}

} // namespace zerabel::rules
