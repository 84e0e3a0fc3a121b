#pragma once
// Replacing a whole file so that a crash or a full disk never leaves half of it.

#include "platform.h"

#include <QByteArray>
#include <QString>

namespace zerabel::rules {

/// Replaces \a path with \a bytes: a temporary file in the same folder,
/// written, flushed to disk and renamed over the original, whose permission
/// bits, owner and group it keeps (a new file gets the bits the umask
/// allows). Returns false, with the file untouched and no temporary file
/// left, when it cannot be done.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes);

/// The same, saying why it failed.
platform::FileResult replaceFile(const QString& path, const QByteArray& bytes);

/// How old a temporary file of this program must be before it counts as a
/// leftover of a save that never finished.
inline constexpr int LeftoverAgeSeconds = 5 * 60;

/// Removes the leftover temporary files of this program in the folder of
/// \a file: names of its own pattern and check only, older than a few
/// minutes, of this user, and held open by no running save. Returns how
/// many were removed.
int removeLeftoverTemporaryFiles(const QString& file);

/// The same as a file is opened: a folder swept in this run is swept again
/// only once LeftoverAgeSeconds have passed (listing a folder costs more than
/// a command may take on some systems, and a sweep sooner could only find
/// files that have just come of age). Returns how many were removed.
int removeLeftoverTemporaryFilesOnOpen(const QString& file);

} // namespace zerabel::rules
