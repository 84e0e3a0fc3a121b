#pragma once
// The game's files (string tables, archives) are read only when they are
// regular files. A FIFO in their place would keep the open waiting for a
// writer forever, and a device (a link to /dev/zero) never ends: both are
// refused, and so is a file larger than its reader takes. The file is looked
// at before the open, opened without waiting, and looked at again through the
// handle opened, so that a file swapped in between is refused too.
// regularfile_posix.cpp and regularfile_windows.cpp make the system calls.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace zerabel::catalogue {

/// Why a file of the game was not read.
enum class FileRefusal {
    None,
    Missing,    // no file of that name
    NotRegular, // a folder, FIFO, socket or device
    Unreadable, // the system refused the open or a read
    TooLarge,   // larger than its reader takes
};

/// A file of the game, open for reading.
struct GameFile {
    std::unique_ptr<QFile> file; // null when refused
    qint64 size = 0;             // as the opened handle tells it
    FileRefusal refusal = FileRefusal::None;
};

/// Opens \a path for reading when it is a regular file (a link to one counts).
GameFile openGameFile(const QString& path);

struct GameFileBytes {
    std::optional<QByteArray> bytes;
    FileRefusal refusal = FileRefusal::None;
    qint64 size = -1; // the file's size, once it was opened
};

/// The whole file at \a path when it is a regular file of at most \a maxBytes
/// (TooLarge otherwise, found before anything is read; a file that grows past
/// it while it is read is refused as well).
GameFileBytes readGameFile(const QString& path, qint64 maxBytes);

/// Text of a refusal, for the hint line ("不是普通文件", ...).
QString fileRefusalText(FileRefusal refusal);

} // namespace zerabel::catalogue
