// Opening the game's files on Windows: wide-character Win32 calls, so that
// paths with Chinese characters work.
#include "regularfile.h"

#include <QDir>
#include <QFileInfo>

#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace zerabel::catalogue {

namespace {

FileRefusal refusalOf(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_DRIVE
        ? FileRefusal::Missing
        : FileRefusal::Unreadable;
}

} // namespace

GameFile openGameFile(const QString& path)
{
    const std::wstring native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    WIN32_FILE_ATTRIBUTE_DATA named{};
    if (!::GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &named))
        return {nullptr, 0, refusalOf(::GetLastError())};
    if (named.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return {nullptr, 0, FileRefusal::NotRegular};
    // Others may go on reading, writing, renaming or removing it meanwhile.
    const HANDLE handle =
        ::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {nullptr, 0, refusalOf(::GetLastError())};
    // A name such as NUL or a pipe opens a device, not a file on a disk.
    BY_HANDLE_FILE_INFORMATION opened{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &opened) ||
        (opened.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        ::CloseHandle(handle);
        return {nullptr, 0, FileRefusal::NotRegular};
    }
    const qint64 size = qint64(opened.nFileSizeHigh) << 32 | qint64(opened.nFileSizeLow);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return {nullptr, 0, FileRefusal::Unreadable};
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return {nullptr, 0, FileRefusal::Unreadable};
    }
    return {std::move(file), size, FileRefusal::None};
}

} // namespace zerabel::catalogue
