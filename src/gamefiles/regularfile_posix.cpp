// Opening the game's files on Linux and the other POSIX systems.
#include "regularfile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zerabel::catalogue {

namespace {

FileRefusal refusalOf(int error)
{
    return error == ENOENT || error == ENOTDIR ? FileRefusal::Missing : FileRefusal::Unreadable;
}

} // namespace

GameFile openGameFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat named { };
    if (::stat(native.constData(), &named) != 0)
        return {nullptr, 0, refusalOf(errno)};
    if (!S_ISREG(named.st_mode))
        return {nullptr, 0, FileRefusal::NotRegular};
    // O_NONBLOCK: a FIFO put there since the look returns at once instead of
    // waiting for a writer; a regular file reads as ever.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {nullptr, 0, refusalOf(errno)};
    struct stat opened { };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return {nullptr, 0, FileRefusal::NotRegular};
    }
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {nullptr, 0, FileRefusal::Unreadable};
    }
    return {std::move(file), qint64(opened.st_size), FileRefusal::None};
}

} // namespace zerabel::catalogue
