#pragma once
// Backups of rules files: before the first save into a file in a run of the
// program, the file as it was is copied beside itself as
// "<file name>.<yyyyMMdd-HHmmss>.bak" (local time; "...-2.bak", "-3" and so
// on when that name is taken, for nothing is ever overwritten), and only the
// newest backups of that file are kept.

#include "platform.h"
#include "profile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>
#include <functional>

class QFileInfo;

namespace zerabel::rules {

/// How many backups of one file are kept; older ones (by their own time,
/// files of this program's backup names for that file only) are removed.
constexpr int KeptBackups = 10;

/// The backup name of \a file taken at \a when: "rules.ini.20261222-081500.bak".
QString backupName(const QString& file, const QDateTime& when);

struct BackupResult {
    bool ok = true;
    /// The backup made by this call; empty when the file had one already in
    /// this run (or does not exist: there is nothing to keep).
    QString made;
    /// Why no backup could be made, in the user's words (no stop at the
    /// end): the disk is full, the folder cannot take a new file, another
    /// program is writing the file, or the system's own text.
    QString error;
    /// The same as a status of the save that could not start.
    WriteStatus status = WriteStatus::Ok;
};

/// Which files have been backed up in this run of the program.
class Backups {
public:
    /// Makes the backup of \a file when this run has none yet, from the
    /// bytes a save would start from (the file once it held still), then
    /// removes the oldest backups beyond KeptBackups, never the one just
    /// made. A folder that cannot be listed keeps its old backups. A file
    /// that does not exist is not backed up (its save fails on its own).
    BackupResult beforeSave(const QString& file);
    /// Makes the backup of \a file before it is replaced whole (by a new
    /// rules file from a template), whatever this run backed up before: an
    /// earlier backup holds the file without this run's saves.
    BackupResult beforeReplace(const QString& file);
    /// Takes back the backup \a made by beforeSave when the save it was made
    /// for wrote nothing after all (that file only): the next save makes it again.
    void saveFailed(const QString& file, const QString& made);

    /// The clock that stamps the backups (local time; tests set their own).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    /// The call that makes a backup file, platform::createNewFile (tests
    /// give one that fails as a full disk does).
    using FileMaker =
        std::function<platform::FileResult(const QString& path, const QByteArray& bytes, const QString& modelFile)>;
    void setFileMaker(FileMaker maker) { maker_ = std::move(maker); }

private:
    /// The backups of one file as this run last listed them, oldest first,
    /// with those it made since; listed again once the deadline has passed.
    struct Known {
        QStringList backups;
        QDeadlineTimer relist;
    };
    QStringList backupsToPrune(const QFileInfo& file, const QString& made);

    QSet<QString> done_;
    QHash<QString, Known> known_;
    QHash<QString, int> lastCounter_; // per plain name: the counter this run took last
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    FileMaker maker_ = platform::createNewFile;
};

} // namespace zerabel::rules
