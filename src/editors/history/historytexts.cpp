#include "historytexts.h"

#include "rules/encoding.h"
#include "rules/platform.h"
#include "session/linediff.h"
#include "ui/historycommands.h"

#include <QFileInfo>
#include <QLocale>

namespace zerabel {

std::vector<LineChange> lineDifference(const QStringList& before, const QStringList& after, int maxEdits)
{
    std::vector<LineChange> changes;
    const auto edits = session::shortestEdit(
        int(before.size()), int(after.size()), [&](int i, int j) { return before[i] == after[j]; }, maxEdits);
    if (edits) {
        for (const session::SequenceEdit& edit : *edits)
            changes.push_back({edit.added, edit.index + 1, edit.added ? after[edit.index] : before[edit.index]});
        return changes;
    }
    // Too many to tell apart: every line between the common start and end.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    for (qsizetype i = head; i < before.size() - tail; ++i)
        changes.push_back({false, int(i) + 1, before[i]});
    for (qsizetype j = head; j < after.size() - tail; ++j)
        changes.push_back({true, int(j) + 1, after[j]});
    return changes;
}

QStringList textLines(const QByteArray& bytes)
{
    QString text = rules::decodeAs(bytes, rules::detectEncoding(bytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.isEmpty())
        return {};
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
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
    row.state = index == done - 1 ? QStringLiteral("◀ 当前") : index >= done ? QStringLiteral("已撤销") : QString();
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
            lines << QStringLiteral("− ") + line;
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
    const std::vector<LineChange> changes = lineDifference(textLines(*old), textLines(*now));
    int removed = 0;
    for (const LineChange& change : changes)
        removed += change.added ? 0 : 1;
    const int added = int(changes.size()) - removed;
    if (changes.empty())
        lines << QStringLiteral("每一行的文字都相同，只有换行符或编码不同。");
    else
        lines << QStringLiteral("备份中有 %1 行现在没有（−），现在有 %2 行备份中没有（+）；行号是各自文件中的行号。")
                     .arg(removed)
                     .arg(added);
    for (int i = 0; i < int(changes.size()) && i < maxLines; ++i) {
        const LineChange& change = changes[std::size_t(i)];
        lines << QStringLiteral("%1 %2: %3").arg(change.added ? u'+' : u'−').arg(change.number).arg(change.text);
    }
    if (int(changes.size()) > maxLines)
        lines << QStringLiteral("……还有 %1 行不同，没有显示。").arg(int(changes.size()) - maxLines);
    return lines.join(u'\n');
}

} // namespace zerabel
