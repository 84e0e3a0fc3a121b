#pragma once
// Replacing a whole file so that a crash or a full disk never leaves half of it.

#include <QByteArray>
#include <QString>

namespace zerabel::rules {

/// True when \a path may not be replaced: an existing file that this user may
/// not write or whose permission bits let nobody write it, or, for a file not
/// there yet, a folder that is missing or whose bits let nobody write in it.
/// The bits count for the administrator too, for whom the system would allow
/// the replacement anyway.
bool isReadOnlyTarget(const QString& path);

/// Replaces \a path with \a bytes: a temporary file in the same folder,
/// written, flushed to disk and renamed over the original, whose permission
/// bits it keeps (a new file gets those the umask allows). Returns false, with
/// the file untouched and no temporary file left, when it cannot be done.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace zerabel::rules
