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

/// The lines removed from the file \a before and added in \a after (their
/// bytes), in the order of the files, the text of each in its file's encoding
/// (GBK or UTF-8) without its line end: the shortest edit when at most
/// \a maxEdits lines differ between their common start and end, else every
/// line between them removed and then added. Line ends of any kind.
std::vector<LineChange> lineDifference(const QByteArray& before, const QByteArray& after, int maxEdits = 2000);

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
