#include "changesexport.h"

#include "rules/bytes.h"
#include "rules/gbk.h"
#include "rules/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstring>

namespace zerabel::session {

using rules::Engine;
using rules::RulesReading;

namespace {

using namespace Qt::StringLiterals;

// How often the Phobos overlay is read back to find the keys its parents
// change; each round writes those keys as the section's own, which no
// parent changes, so that one or two rounds settle it.
constexpr int InheritanceRounds = 4;

const QByteArray LineBreak = "\r\n";
const QByteArray ByteOrderMark = "\xEF\xBB\xBF";

std::optional<QByteArray> encodeAs(QStringView text, rules::Encoding encoding)
{
    if (encoding == rules::Encoding::Utf8)
        return text.toUtf8();
    return rules::toGbk(text);
}

// Text of a comment: what the encoding cannot hold becomes "?".
QByteArray encodeLossy(QStringView text, rules::Encoding encoding)
{
    if (auto whole = encodeAs(text, encoding))
        return *whole;
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const auto one = encodeAs(text.sliced(i, n), encoding);
        out += one ? *one : QByteArray("?");
        i += n - 1;
    }
    return out;
}

bool hasByteOrderMark(QByteArrayView bytes)
{
    return bytes.size() >= 3 && std::memcmp(bytes.data(), ByteOrderMark.constData(), 3) == 0;
}

bool samePath(const QString& a, const QString& b)
{
    // Windows and the game find names without regard to letter case.
    return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

// The mod's files the reading read (the main one first).
bool readsFile(const RulesReading& reading, const QString& path)
{
    for (const rules::ReadFile& file : reading.files())
        if (!file.missing && samePath(file.path, path))
            return true;
    return false;
}

QString removedLine(const SectionChanges& section, const KeyChange& change)
{
    if (change.appended())
        return u"[%1] +=%2"_s.arg(section.name, change.base);
    return u"[%1] %2=%3"_s.arg(section.name, change.key, change.base);
}

// The entries for the keys \a wanted (by section of the mod, then key; "+="
// entries by their line), in the mod's order.
struct Wanted {
    QHash<int, QSet<QStringView>> keys; // mod section -> keys
    QSet<int> appendedLines;
    bool has(int section, QStringView key) const
    {
        const auto it = keys.constFind(section);
        return it != keys.constEnd() && it->contains(key);
    }
};

std::vector<OverlayEntry> entriesOf(const RulesReading& mod, const Wanted& wanted)
{
    std::vector<OverlayEntry> entries;
    std::vector<int> sections;
    for (auto it = wanted.keys.constBegin(); it != wanted.keys.constEnd(); ++it)
        sections.push_back(it.key());
    for (int line : wanted.appendedLines)
        sections.push_back(mod.line(line).section);
    std::sort(sections.begin(), sections.end());
    sections.erase(std::unique(sections.begin(), sections.end()), sections.end());
    for (int s : sections) {
        const QString name = mod.section(s).name.toString();
        for (const RulesReading::Key& key : mod.keys(s)) {
            const RulesReading::Line& line = mod.line(key.value.line);
            const bool take = line.appended ? wanted.appendedLines.contains(key.value.line) : wanted.has(s, key.key);
            if (take)
                entries.push_back(OverlayEntry{name, key.key.toString(), line.value.toString()});
        }
    }
    return entries;
}

// The changes of \a comparison to write: changed and added keys, outside the include section.
void addChanges(const Comparison& comparison, const QString& includeSection, Wanted& wanted, bool* leftOut)
{
    for (const SectionChanges& section : comparison.sections()) {
        if (section.section < 0)
            continue;
        for (const KeyChange& change : section.changes) {
            if (change.kind == KeyChange::Removed)
                continue;
            if (!includeSection.isEmpty() && section.name == includeSection) {
                if (leftOut)
                    *leftOut = true;
                continue;
            }
            if (change.appended())
                wanted.appendedLines.insert(change.line);
            else
                wanted.keys[section.section].insert(change.key);
        }
    }
}

// The entries as the lines of an overlay, without its comment: for reading it back.
QByteArray plainOverlay(const std::vector<OverlayEntry>& entries)
{
    QByteArray out;
    QString section;
    for (const OverlayEntry& entry : entries) {
        if (out.isEmpty() || entry.section != section) {
            section = entry.section;
            out += '[' + section.toUtf8() + ']' + LineBreak;
        }
        out += (entry.key == u"+" ? QByteArray("+") : entry.key.toUtf8()) + '=' + entry.value.toUtf8() + LineBreak;
    }
    return ByteOrderMark + out;
}

} // namespace

QString includeSectionOf(Engine engine)
{
    switch (engine) {
    case Engine::Ares: return u"#include"_s;
    case Engine::Phobos: return u"$Include"_s;
    case Engine::Game: break;
    }
    return {};
}

OverlayContent overlayContent(const Comparison& comparison)
{
    OverlayContent content;
    const RulesReading& mod = comparison.mod();
    const QString includeSection = includeSectionOf(mod.engine());
    Wanted wanted;
    bool leftOut = false;
    addChanges(comparison, includeSection, wanted, &leftOut);
    if (leftOut)
        content.includeSectionLeftOut = includeSection;
    for (const SectionChanges& section : comparison.sections())
        for (const KeyChange& change : section.changes)
            if (change.kind == KeyChange::Removed && section.name != includeSection)
                content.removed << removedLine(section, change);
    content.entries = entriesOf(mod, wanted);

    if (mod.engine() == Engine::Phobos) {
        // The overlay read after the base: a key it leaves to a parent may read otherwise now.
        for (int round = 0; round < InheritanceRounds; ++round) {
            const auto after = std::make_shared<const RulesReading>(
                readAfter(comparison.base(), plainOverlay(content.entries), Engine::Phobos));
            const Comparison again(after, comparison.modReading());
            qsizetype more = 0;
            for (const SectionChanges& section : again.sections()) {
                if (section.section < 0 || section.name == includeSection)
                    continue;
                for (const KeyChange& change : section.changes) {
                    if (change.kind == KeyChange::Removed || change.appended())
                        continue;
                    auto& keys = wanted.keys[section.section];
                    if (!keys.contains(change.key)) {
                        keys.insert(change.key);
                        ++more;
                    }
                }
            }
            if (more == 0)
                break;
            content.entries = entriesOf(mod, wanted);
        }
    }
    return content;
}

OverlayFile overlayFile(const OverlayContent& content, const RulesReading& mod, const QString& modName,
                        const QString& baseName)
{
    OverlayFile file;
    const rules::ReadFile& main = mod.files().front();
    rules::Encoding encoding = main.encoding;
    bool mark = hasByteOrderMark(main.bytes);

    // Every name and value in the file's encoding; UTF-8 when one cannot be.
    auto bodyIn = [&](rules::Encoding as) -> std::optional<QByteArray> {
        QByteArray body;
        QString section;
        bool first = true;
        for (const OverlayEntry& entry : content.entries) {
            if (first || entry.section != section) {
                section = entry.section;
                const auto name = encodeAs(section, as);
                if (!name)
                    return std::nullopt;
                if (!first)
                    body += LineBreak;
                body += '[' + *name + ']' + LineBreak;
                first = false;
            }
            const auto key = encodeAs(entry.key, as);
            const auto value = encodeAs(entry.value, as);
            if (!key || !value)
                return std::nullopt;
            body += *key + '=' + *value + LineBreak;
        }
        return body;
    };
    std::optional<QByteArray> body = bodyIn(encoding);
    if (!body) {
        encoding = rules::Encoding::Utf8;
        mark = true;
        file.utf8Instead = true;
        body = bodyIn(encoding);
    }

    QStringList comment;
    comment << u"Zerabel 导出的修改：%1 相对于 %2。"_s.arg(modName, baseName)
            << u"读在 %1 之后（例如作为包含文件、联机的 GlobalCode.ini），得到模组中的值。"_s.arg(baseName);
    if (!content.includeSectionLeftOut.isEmpty())
        comment << u"包含文件中的修改已写在下面；[%1] 节本身没有写入。"_s.arg(content.includeSectionLeftOut);
    if (!content.removed.isEmpty()) {
        comment << QString()
                << u"以下 %1 个键在模组中被删除。覆盖文件只能修改或添加键，无法删除键，请另行处理："_s.arg(
                       content.removed.size());
        for (const QString& line : content.removed)
            comment << u"  "_s + line;
    }
    QByteArray out = mark ? ByteOrderMark : QByteArray();
    for (const QString& line : comment)
        out += (line.isEmpty() ? QByteArray(";") : "; " + encodeLossy(line, encoding)) + LineBreak;
    if (!body->isEmpty())
        out += LineBreak + *body;
    file.bytes = out;
    return file;
}

OverlayMerge mergeOverlay(const OverlayContent& content, const QString& path, const QByteArray& bytes, Engine engine)
{
    OverlayMerge merge;
    // The file's own lines only: its include files are not written.
    const RulesReading reading = RulesReading::read(path, bytes, engine, {});
    std::vector<rules::KeyEdit> edits;
    std::vector<const OverlayEntry*> of;
    // A "+=" entry the file has already is not added twice.
    QHash<QString, QHash<QString, int>> listed;
    for (const OverlayEntry& entry : content.entries) {
        if (entry.key == u"+" && engine == Engine::Ares) {
            auto& values = listed[entry.section];
            if (values.isEmpty())
                for (int line : reading.listLines(reading.findSection(entry.section)))
                    if (reading.line(line).appended)
                        ++values[reading.line(line).value.toString()];
            if (int& n = values[entry.value]; n > 0) {
                --n;
                continue;
            }
        }
        edits.push_back(rules::KeyEdit{entry.section, entry.key, entry.value, std::nullopt, false});
        of.push_back(&entry);
    }
    const rules::EditPlan plan = rules::planEdits(reading, edits);
    if (plan.refused()) {
        merge.refusal = plan.refusal;
        merge.refused = *of[std::size_t(plan.refusedIndex)];
        return merge;
    }
    merge.changedKeys = plan.changedKeys;
    for (const auto& file : plan.files)
        if (file.file == 0)
            merge.splices = file.splices;
    merge.bytes = rules::applySplices(bytes, merge.splices);
    return merge;
}

RulesReading readAfter(const RulesReading& base, const QByteArray& overlay, Engine engine)
{
    const rules::ReadFile& main = base.files().front();
    if (engine == Engine::Game) {
        // One file after the other: the overlay's text in the base's encoding.
        QByteArrayView body(overlay);
        if (hasByteOrderMark(body))
            body = body.sliced(3);
        QByteArray text = body.toByteArray();
        const rules::Encoding own = rules::detectEncoding(overlay);
        if (own != main.encoding && !rules::isAscii(body))
            if (auto converted = encodeAs(rules::decodeAs(body, own), main.encoding))
                text = *converted;
        QByteArray both = main.bytes;
        if (!both.isEmpty() && !both.endsWith('\n') && !both.endsWith('\r'))
            both += LineBreak;
        both += text;
        return RulesReading::read(main.path, both, engine, {});
    }
    // The overlay named last in the include section of the base's main file.
    const QString name = u"zerabel-overlay-read-after.ini"_s;
    QByteArray both = main.bytes;
    both += LineBreak + '[' + includeSectionOf(engine).toLatin1() + ']' + LineBreak +
        "ZerabelOverlay=" + name.toLatin1() + LineBreak;
    const std::vector<rules::ReadFile> files = base.files();
    const rules::IncludeSource source = [&](const QString& path) -> std::optional<QByteArray> {
        if (QFileInfo(path).fileName() == name)
            return overlay;
        for (const rules::ReadFile& file : files)
            if (!file.missing && file.path == path)
                return file.bytes;
        return std::nullopt;
    };
    return RulesReading::read(main.path, both, engine, source);
}

ExportPlan planExport(const OverlayContent& content, const Comparison& comparison, const ExportTarget& target,
                      const QString& baseName)
{
    ExportPlan plan;
    const RulesReading& mod = comparison.mod();
    const QString modPath = mod.files().front().path;
    const QString modName = QFileInfo(modPath).fileName();
    const QString targetName = QFileInfo(target.path).fileName();
    plan.request.window = u"比较"_s;
    if (target.path.isEmpty()) {
        plan.error = u"没有选择要写入的文件。"_s;
        return plan;
    }
    if (samePath(target.path, modPath)) {
        plan.error = u"不能导出到配置文件 %1 本身：请选择另一个文件。"_s.arg(modName);
        return plan;
    }
    const rules::Engine engine = mod.engine();
    QString includeSection;
    if (target.kind == ExportTarget::IncludeFile) {
        includeSection = includeSectionOf(engine);
        if (includeSection.isEmpty()) {
            plan.error = u"原版游戏不读取包含文件：只有 Ares 和 Phobos 读取 [#include] / [$Include]。"
                         "请导出为新文件，或合并到已有的文件。"_s;
            return plan;
        }
        const QString relative = QDir(QFileInfo(modPath).absolutePath()).relativeFilePath(target.path);
        if (relative.startsWith(u"../") || relative == u".." || QDir::isAbsolutePath(relative)) {
            plan.error = u"包含文件必须在配置文件所在的文件夹（或其中的文件夹）里：%1 不在。"_s.arg(target.path);
            return plan;
        }
        plan.includeName = QString(relative).replace(u'/', u'\\');
    } else if (target.kind == ExportTarget::NewFile && readsFile(mod, target.path)) {
        plan.error = u"%1 是模组的包含文件，整个替换会丢掉其中的内容：请用“合并到已有文件”。"_s.arg(targetName);
        return plan;
    }

    const bool exists = rules::platform::fileIdentity(target.path).exists;
    const std::optional<QByteArray> now = exists ? rules::platform::readWholeFile(target.path) : std::nullopt;
    if (exists && !now) {
        plan.error = u"无法读取 %1：它可能不是普通文件，或者您无权读取它。"_s.arg(target.path);
        return plan;
    }
    const bool merge = target.kind == ExportTarget::Merge || (target.kind == ExportTarget::IncludeFile && now);
    if (target.kind == ExportTarget::Merge && !now) {
        plan.error = u"无法读取 %1：文件不存在或无法读取。"_s.arg(target.path);
        return plan;
    }
    FileWrite write;
    write.path = target.path;
    if (merge) {
        const OverlayMerge merged = mergeOverlay(content, target.path, *now, engine);
        if (merged.refused) {
            plan.error = u"无法写入 %1：[%2] %3 的值不能写进这个文件（%4）。"_s.arg(
                targetName, merged.refused->section, merged.refused->key,
                merged.refusal == rules::Refusal::NotEncodable ? u"文件的编码无法表示其中的字符"_s
                                                               : u"值中有换行或分号"_s);
            return plan;
        }
        write.bytes = merged.bytes;
        write.expected = *now;
        write.splices = merged.splices;
        plan.keys = merged.changedKeys;
        plan.merged = true;
    } else {
        const OverlayFile file = overlayFile(content, mod, modName, baseName);
        write.bytes = file.bytes;
        // Nothing there yet, or what is there now.
        write.expected = now ? *now : QByteArray();
        plan.keys = int(content.entries.size());
        plan.utf8Instead = file.utf8Instead;
    }
    plan.request.writes.push_back(write);
    plan.request.summary = u"导出修改到 %1（%2 个键）"_s.arg(targetName).arg(plan.keys);

    if (target.kind == ExportTarget::IncludeFile && !readsFile(mod, target.path)) {
        // One more line of the include section, after its highest number.
        int highest = 0;
        const int section = mod.findSection(includeSection);
        if (section >= 0)
            for (int line : mod.section(section).lines)
                highest = std::max(highest, mod.line(line).key.toInt());
        plan.request.keys.push_back(
            rules::KeyEdit{includeSection, QString::number(highest + 1), plan.includeName, std::nullopt, true});
        plan.includeAdded = true;
    }
    return plan;
}

} // namespace zerabel::session
