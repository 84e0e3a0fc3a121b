#include "historytexts.h"

#include "rules/encoding.h"
#include "rules/platform.h"
#include "session/linediff.h"
#include "ui/historycommands.h"

#include <QFileInfo>
#include <QLocale>

namespace zerabel {

namespace {

// The lines of \a bytes without their line ends (of any kind); a last line end starts no empty line.
std::vector<QByteArrayView> byteLines(const QByteArray& bytes)
{
    std::vector<QByteArrayView> lines;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        lines.push_back(QByteArrayView(bytes).sliced(at, end - at));
        at = end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? end + 2
                                                                                                          : end + 1;
    }
    return lines;
}

} // namespace

std::vector<LineChange> lineDifference(const QByteArray& before, const QByteArray& after, int maxEdits)
{
    // Compared as bytes; only the lines that differ are decoded, each in its file's encoding.
    const std::vector<QByteArrayView> a = byteLines(before);
    const std::vector<QByteArrayView> b = byteLines(after);
    const rules::Encoding beforeEncoding = rules::detectEncoding(before);
    const rules::Encoding afterEncoding = rules::detectEncoding(after);
    std::vector<LineChange> changes;
    auto removed = [&](std::size_t i) {
        changes.push_back({false, int(i) + 1, rules::decodeAs(a[i], beforeEncoding)});
    };
    auto added = [&](std::size_t j) { changes.push_back({true, int(j) + 1, rules::decodeAs(b[j], afterEncoding)}); };
    const auto edits = session::shortestEdit(
        int(a.size()), int(b.size()), [&](int i, int j) { return a[std::size_t(i)] == b[std::size_t(j)]; }, maxEdits);
    if (edits) {
        for (const session::SequenceEdit& edit : *edits)
            edit.added ? added(std::size_t(edit.index)) : removed(std::size_t(edit.index));
        return changes;
    }
    // Too many to tell apart: every line between the common start and end.
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    for (std::size_t i = head; i < a.size() - tail; ++i)
        removed(i);
    for (std::size_t j = head; j < b.size() - tail; ++j)
        added(j);
    return changes;
}

namespace {

// The lines a step changed, counted over its files.
std::pair<qsizetype, qsizetype> changedLineCounts(const session::Step& step)
{
    qsizetype before = 0;
    qsizetype after = 0;
    for (const session::Step::File& file : step.files) {
        before += file.linesBefore.size();
        after += file.linesAfter.size();
    }
    return {before, after};
}

} // namespace

StepRow stepRow(const session::Step& step, int index, int done)
{
    StepRow row;
    row.number = QString::number(index + 1);
    row.time = step.when.toString(QStringLiteral("HH:mm:ss"));
    row.window = step.window.isEmpty() ? QStringLiteral("—") : step.window;
    row.summary = stepName(step, index);
    QStringList shown = step.sections.mid(0, 3);
    QString sections = shown.join(QStringLiteral("、"));
    if (step.sections.size() > shown.size())
        sections += QStringLiteral(" 等 %1 个节").arg(step.sections.size());
    if (step.changedKeys > 0 && !step.undoOf)
        sections += QStringLiteral("（%1 个键）").arg(step.changedKeys);
    if (sections.isEmpty())
        sections = QStringLiteral("—");
    row.sections = sections;
    const auto [before, after] = changedLineCounts(step);
    row.lines =
        before == after ? QStringLiteral("%1 行").arg(before) : QStringLiteral("%1 → %2 行").arg(before).arg(after);
    row.state = index == done - 1 ? QStringLiteral("← 当前") : index >= done ? QStringLiteral("已撤销") : QString();
    return row;
}

QString stepDetails(const session::RulesSession& session, int index)
{
    if (index < 0 || index >= int(session.steps().size()))
        return QString();
    const session::Step& step = session.steps()[std::size_t(index)];
    const StepRow row = stepRow(step, index, session.done());
    QStringList lines;
    lines << QStringLiteral("第 %1 步（%2，%3）：%4%5")
                 .arg(row.number, row.time, row.window, row.summary,
                      index >= session.done() ? QStringLiteral("（已撤销）") : QString());
    for (const session::RulesSession::ChangedLines& file : session.changedLines(index)) {
        lines << QString() << QFileInfo(file.file).fileName() + QStringLiteral("：") << QStringLiteral("修改前：");
        for (const QString& line : file.before)
            lines << QStringLiteral("- ") + line;
        lines << QStringLiteral("修改后：");
        for (const QString& line : file.after)
            lines << QStringLiteral("+ ") + line;
    }
    return lines.join(u'\n');
}

QString backupTime(const rules::BackupFile& backup)
{
    QString time = backup.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (backup.counter > 1)
        time += QStringLiteral("-%1").arg(backup.counter);
    return time;
}

QString backupDetails(const rules::BackupFile& backup, const QString& file, const std::optional<QByteArray>& now,
                      int maxLines)
{
    const QString name = QFileInfo(backup.path).fileName();
    const QString fileName = QFileInfo(file).fileName();
    const std::optional<QByteArray> old = rules::platform::readWholeFile(backup.path);
    if (!old)
        return QStringLiteral("无法读取备份 %1。").arg(name);
    if (!now)
        return QStringLiteral("无法读取 %1，不能与备份 %2 比较。").arg(fileName, name);
    QStringList lines;
    lines << QStringLiteral("备份 %1（%2，%3 字节）与现在的 %4 相比：")
                 .arg(name, backupTime(backup), QLocale(QLocale::Chinese).toString(qsizetype(old->size())), fileName);
    if (*old == *now) {
        lines << QStringLiteral("内容完全相同。");
        return lines.join(u'\n');
    }
    const std::vector<LineChange> changes = lineDifference(*old, *now);
    int removed = 0;
    for (const LineChange& change : changes)
        removed += change.added ? 0 : 1;
    const int added = int(changes.size()) - removed;
    if (changes.empty())
        lines << QStringLiteral("每一行都相同，只有换行符不同。");
    else
        lines << QStringLiteral("备份中有 %1 行现在没有（-），现在有 %2 行备份中没有（+）；行号是各自文件中的行号。")
                     .arg(removed)
                     .arg(added);
    for (int i = 0; i < int(changes.size()) && i < maxLines; ++i) {
        const LineChange& change = changes[std::size_t(i)];
        lines << (change.added ? QStringLiteral("+ ") : QStringLiteral("- ")) + QString::number(change.number) +
                QStringLiteral(": ") + change.text;
    }
    if (int(changes.size()) > maxLines)
        lines << QStringLiteral("……还有 %1 行不同，没有显示。").arg(int(changes.size()) - maxLines);
    return lines.join(u'\n');
}

} // namespace zerabel
