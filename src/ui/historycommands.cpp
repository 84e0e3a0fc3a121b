#include "historycommands.h"

#include "appcontext.h"

#include <QFileInfo>

namespace zerabel {

QString stepName(const session::Step& step, int index)
{
    return step.summary.isEmpty() ? QStringLiteral("第 %1 步").arg(index + 1) : step.summary;
}

QString historyFailureText(const session::CommitReport& report, const QString& command)
{
    const QString file = QFileInfo(report.failedFile).fileName();
    if (report.backupFailed)
        return QStringLiteral("无法%1：写入前无法备份 %2：%3。文件没有改动。")
            .arg(command, file, systemWords(report.write.systemMessage));
    switch (report.write.status) {
    case rules::WriteStatus::ChangedOnDisk:
        return QStringLiteral("无法%1：%2 在这次保存之后被另一个程序修改过，%1会覆盖那些修改。"
                              "文件没有改动，这一步仍在修改历史中。")
            .arg(command, file);
    case rules::WriteStatus::FileMissing:
        return QStringLiteral("无法%1：找不到 %2（可能已被移走或删除）。这一步仍在修改历史中。").arg(command, file);
    default: break;
    }
    return QStringLiteral("无法%1（%2）：").arg(command, file) + writeFailureText(report.write);
}

HistoryCommandOutcome undoLastStep(AppContext& context, const QObject* from, bool redo)
{
    HistoryCommandOutcome outcome;
    session::RulesSession* session = context.session();
    const QString command = redo ? QStringLiteral("重做") : QStringLiteral("撤销");
    if (!session || (redo ? !session->canRedo() : !session->canUndo())) {
        outcome.line = QStringLiteral("没有可以%1的修改。").arg(command);
        return outcome;
    }
    const int index = redo ? session->done() : session->done() - 1;
    const QString name = stepName(session->steps()[std::size_t(index)], index);
    const session::CommitReport report = redo ? session->redo(from) : session->undo(from);
    if (!report.saved()) {
        outcome.line = historyFailureText(report, command);
        return outcome;
    }
    outcome.done = true;
    outcome.sections = report.sections;
    outcome.line = QStringLiteral("已%1：%2。").arg(command, name);
    return outcome;
}

} // namespace zerabel
