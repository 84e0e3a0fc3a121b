#pragma once
// Undo and redo of the open file's saves, as every window says them: the
// editors' Ctrl+Z and Ctrl+Y and the buttons of "修改历史" go through the
// session's history and answer in the same words.

#include "session/rulessession.h"

#include <QString>
#include <QStringList>

class QObject;

namespace zerabel {

class AppContext;

/// What an undo or a redo did.
struct HistoryCommandOutcome {
    bool done = false;
    /// For the hint line: "已撤销：…", "没有可以撤销的修改。", or why not (the step stays).
    QString line;
    /// Done: the sections the step changed.
    QStringList sections;
};

/// Undoes (\a redo: redoes) the last step of the open file's history for
/// the window \a from, which the change notices tell apart.
HistoryCommandOutcome undoLastStep(AppContext& context, const QObject* from, bool redo);

/// Why \a command ("撤销", "重做", "还原") could not be done, naming the file;
/// nothing was written.
QString historyFailureText(const session::CommitReport& report, const QString& command);

/// How the history names a step: its summary, or "第 N 步" without one.
QString stepName(const session::Step& step, int index);

} // namespace zerabel
