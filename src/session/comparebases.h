#pragma once
// What a mod is compared with: the stock rules file out of the game's own
// archives, any rules file the user chooses, or a backup of the mod (the
// "<name>.<yyyyMMdd-HHmmss>[-N].bak" files beside it), each read as the game
// reads it.

#include "comparison.h"
#include "rulessession.h"
#include "rules/editions.h"
#include "rules/engine.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zerabel::session {

/// A reading to compare with, or why there is none.
struct BaseReading {
    std::shared_ptr<const rules::RulesReading> reading;
    /// How the user knows it: "原版 rulesmd.ini", "rulesmd.ini.20260101-120000.bak".
    QString caption;
    /// Where it came from, for the hint line: "ra2md.mix 里的 localmd.mix 里的 rulesmd.ini", a path.
    QString source;
    /// Why it could not be read, in the user's words ("文件是空的", for a
    /// file with its name before it; a whole sentence for the stock file); "" when it was.
    QString error;
    bool ok() const { return reading != nullptr; }
};

/// The stock rules file of \a edition out of the archives of the game folder
/// of \a rulesPath, read by \a engine. Kept while the archives stay as they
/// are, so that asking again costs nothing.
BaseReading stockBase(const QString& rulesPath, rules::Edition edition, rules::Engine engine);

/// The rules file \a path with its include files, read by \a engine, or
/// by the engine its files and folder show when none is given.
BaseReading fileBase(const QString& path, std::optional<rules::Engine> engine = std::nullopt);

/// A backup of the mod: the file \a backupPath read by \a engine, its include
/// files found beside it as the mod's are.
BaseReading backupBase(const QString& backupPath, rules::Engine engine);

/// A backup beside a rules file.
struct BackupFile {
    QString path;
    QDateTime when; ///< from its name
    int counter = 1;
};
/// The backups of \a file beside it, by the names this program gives them, newest first.
std::vector<BackupFile> backupsOf(const QString& file);

/// The open file compared with the stock rules out of the game's archives;
/// nullptr when the game folder has none (\a error then says why). Kept
/// until the file or the archives change: what a list of objects asks to
/// mark the objects that differ (Comparison::differs).
std::shared_ptr<const Comparison> compareWithStock(RulesSession& session, QString* error = nullptr);

} // namespace zerabel::session
