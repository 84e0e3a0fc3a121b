#pragma once
// What "修改历史" shows, made without widgets: the rows of the steps, the
// lines in which a backup differs from the file now, and the texts of the
// pane that shows a step or a backup.

#include "rules/backup.h"
#include "session/rulessession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace zerabel {

/// One line of a difference: removed (from the old text, numbered there) or
/// added (to the new text, numbered there), numbers from 1.
struct LineChange {
    bool added = false;
    int number = 0;
    QString text;
};

/// The lines removed from \a before and added in \a after, in the order of
/// the texts: the shortest edit when there are at most \a maxEdits changes
/// between their common start and end, else every line between them removed
/// and then added.
std::vector<LineChange> lineDifference(const QStringList& before, const QStringList& after, int maxEdits = 2000);

/// The lines of a file's bytes as text of its encoding (GBK or UTF-8), with
/// line ends of any kind; a last line end starts no empty line.
QStringList textLines(const QByteArray& bytes);

/// The columns of a step's row.
struct StepRow {
    QString number;   ///< "3"
    QString time;     ///< "12:01:05"
    QString window;   ///< "建筑编辑", "—" when unknown
    QString summary;  ///< what, "GAPOWR=盟军发电厂"
    QString sections; ///< "GAPOWR（1 个键）"
    QString lines;    ///< "1 行", "1 → 2 行"
    QString state;    ///< "当前", "已撤销", ""
};
StepRow stepRow(const session::Step& step, int index, int done);

/// The pane for step \a index of \a session: what, when, where, and the lines before and after.
QString stepDetails(const session::RulesSession& session, int index);

/// The pane for a backup of \a file: how its lines differ from the file now
/// (\a now: its bytes, nullopt when it cannot be read), at most \a maxLines of them.
QString backupDetails(const rules::BackupFile& backup, const QString& file, const std::optional<QByteArray>& now,
                      int maxLines = 1000);

/// "2027-01-04 10:15:00" for a backup's time, "-2" after it for its counter.
QString backupTime(const rules::BackupFile& backup);

} // namespace zerabel
