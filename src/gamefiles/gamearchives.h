#pragma once
// Files out of the game's own archives: the stock rules file, which Yuri's
// Revenge keeps in ra2md.mix inside the archive localmd.mix (Red Alert 2 in
// ra2.mix, inside local.mix), for comparing a mod with the game as shipped.
//
// The game folder of a rules file is its own folder when that holds one of
// the edition's archives, else its parent folder when that does. The
// edition's main archive (ra2md.mix, ra2.mix) is searched first, then its
// language archive (langmd.mix, language.mix); in each, the file itself, then
// the archives inside (localmd.mix, local.mix and those the archive's "local
// mix database.dat" names), a few levels deep. Only indexes and the one file
// are read. Archive names are matched without letter case.

#include "rules/editions.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zerabel::catalogue {

/// The largest file taken out of an archive: the stock rules files are about
/// half a megabyte, a mod's a few megabytes.
inline constexpr qint64 MaxArchivedFileBytes = qint64(32) << 20;

struct ArchivedFile {
    std::optional<QByteArray> bytes;
    /// Where it was found, as the hint line names it ("ra2md.mix 里的 localmd.mix 里的 rulesmd.ini").
    QString source;
    /// Why it is not there (empty when it is), in Chinese for the hint line or a message.
    QString error;
};

/// The file \a name out of the archives of the game folder of the rules file
/// \a rulesPath of \a edition.
ArchivedFile fileFromGameArchives(const QString& rulesPath, rules::Edition edition, QByteArrayView name,
                                  qint64 maxBytes = MaxArchivedFileBytes);

/// The edition's stock rules file out of the game's archives: rulesmd.ini for
/// Yuri's Revenge, rules.ini for Red Alert 2.
ArchivedFile stockRulesFile(const QString& rulesPath, rules::Edition edition);

} // namespace zerabel::catalogue
