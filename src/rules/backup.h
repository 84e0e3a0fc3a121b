#pragma once
// Backups of rules files: at the first save into a file in a run of the
// program, the file as it was stays beside itself as
// "<file name>.<yyyyMMdd-HHmmss>.bak" (local time; "...-2.bak", "-3" and so
// on when that name is taken, for nothing is ever overwritten), and only the
// newest backups of that file are kept. The save makes the backup as it
// replaces the file (see WriteOptions in profile.h): the old file keeps its
// bytes, owner and attributes under the backup's name, linked there, or
// copied where the file system makes no links.

#include "platform.h"
#include "profile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>
#include <functional>
#include <vector>

class QFileInfo;

namespace zerabel::rules {

/// How many backups of one file are kept; older ones (files of this
/// program's backup names for that file only) are removed: by the date and
/// counter in their names, those dated ahead of the clock (by name or by file
/// time: backups made while the clock was set wrong) first.
constexpr int KeptBackups = 10;

/// The backup name of \a file taken at \a when: "rules.ini.20261222-081500.bak".
QString backupName(const QString& file, const QDateTime& when);

/// Whether \a name (a file name, no folder) is one this program could have
/// given a backup of the file named \a file: a real date and time of day,
/// and a counter from 2 up to 999 written without leading zeros, if any.
/// Only such files are ever pruned.
bool isBackupName(QStringView name, QStringView file);

/// A backup of a file as this program names it, and the time in its name.
struct BackupFile {
    QString path;
    QDateTime when;
    int counter = 1; ///< 1 for a name without one, else the "-N" of the name
};

/// The backups beside \a file that carry this program's names for it, newest
/// first by the date and counter of their names; none when the folder cannot
/// be listed.
std::vector<BackupFile> backupFiles(const QString& file);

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

    // The backup made by a save as it replaces the file (profile.cpp).

    /// Whether a save of \a file now makes a backup: \a always (a new file
    /// from a template replaces it whole), or when this run has none yet.
    bool wanted(const QString& file, bool always) const;
    /// How a backup is put under a name: Exists when the name is taken,
    /// Unsupported when it can only be a copy.
    using Placer = std::function<platform::FileResult(const QString& name)>;
    /// Makes a backup of \a file under a name of its own: by \a place (a link
    /// of the file, made by the replacement), else as a copy of the bytes
    /// \a bytes gives (read only then). made is the backup, or ok is false
    /// with why; nothing is recorded before kept() or dropped().
    BackupResult keep(const QString& file, const Placer& place, const std::function<SettledBytes()>& bytes);
    /// The save \a made was kept for replaced the file: the file has its
    /// backup in this run, and the oldest beyond KeptBackups are removed.
    void kept(const QString& file, const QString& made);
    /// It did not: the backup \a made is removed.
    void dropped(const QString& made);

    /// The clock that stamps the backups (local time; tests set their own).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    /// The call that makes a backup file as a copy, platform::createNewFile
    /// (tests give one that fails as a full disk does). A maker given makes
    /// every backup a copy from then on, as on a file system without links.
    using FileMaker =
        std::function<platform::FileResult(const QString& path, const QByteArray& bytes, const QString& modelFile)>;
    void setFileMaker(FileMaker maker)
    {
        maker_ = std::move(maker);
        copiesOnly_ = true;
    }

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
    bool copiesOnly_ = false;
};

} // namespace zerabel::rules
