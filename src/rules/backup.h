#pragma once
// Backups of rules files: before the first save into a file in a run of the
// program, the file as it was is copied beside itself as
// "<file name>.<yyyyMMdd-HHmmss>.bak" (local time), and only the newest
// backups of that file are kept.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>

namespace zerabel::rules {

/// How many backups of one file are kept; older ones are removed.
constexpr int KeptBackups = 10;

/// The backup name of \a file taken at \a when: "rules.ini.20261222-081500.bak".
QString backupName(const QString& file, const QDateTime& when);

struct BackupResult {
    bool ok = true;
    /// The backup made by this call; empty when the file had one already in
    /// this run (or does not exist: there is nothing to keep).
    QString made;
    /// Why no backup could be made: the system's own text, and that the
    /// folder cannot take a new file when that is the reason.
    QString error;
};

/// Which files have been backed up in this run of the program.
class Backups {
public:
    /// Makes the backup of \a file when this run has none yet, then removes
    /// the oldest backups beyond KeptBackups. A file that does not exist is
    /// not backed up (its save fails on its own).
    BackupResult beforeSave(const QString& file);
    /// Takes back the backup \a made by beforeSave when the save it was made
    /// for wrote nothing after all: the next save makes it again.
    void saveFailed(const QString& file, const QString& made);

    /// The clock that stamps the backups (local time; tests set their own).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

private:
    QSet<QString> done_;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
};

} // namespace zerabel::rules
