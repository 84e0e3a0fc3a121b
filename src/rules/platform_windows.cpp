// The platform calls on Windows: wide-character Win32 calls throughout, so
// that paths with Chinese characters work.
#include "platform.h"

#include "gbk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winternl.h>

#include <aclapi.h>

namespace zerabel::rules::platform {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring wide(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString systemText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, int(length)).trimmed() : QString::number(error);
    if (buffer)
        ::LocalFree(buffer);
    return text;
}

FileResult failed(FileError kind, DWORD error)
{
    return FileResult{kind, systemText(error)};
}

// The error kind of a failed call; \a denied is what "access denied" means
// for that call (the file, or the folder that should take a new file).
FileError kindOf(DWORD error, FileError denied)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FileError::DiskFull;
    case ERROR_FILE_NOT_FOUND: return FileError::FileMissing;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return FileError::FolderMissing;
    case ERROR_ACCESS_DENIED: return denied;
    case ERROR_WRITE_PROTECT: return FileError::ReadOnly;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED: return FileError::InUse;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return FileError::Exists;
    default: return FileError::Other;
    }
}

FileResult lastFailure(FileError denied)
{
    const DWORD error = ::GetLastError();
    return failed(kindOf(error, denied), error);
}

// FILETIME and the system's file times count 100 ns steps from 1601-01-01.
constexpr std::int64_t From1601To1970 = 116444736000000000LL;

std::int64_t nanoseconds(std::int64_t since1601)
{
    return (since1601 - From1601To1970) * 100;
}

std::int64_t nanoseconds(const FILETIME& time)
{
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return nanoseconds(std::int64_t(value.QuadPart));
}

// What the system tells of the volume that a folder lies on.
struct Volume {
    std::uint64_t serial = 0;
    bool preciseTimes = false; // NTFS or ReFS: file times in 100 ns steps
};

QString folderKey(const QString& folder)
{
    // Windows paths ignore letter case; "C:/" and "C:" are one folder.
    QString key = folder.toLower();
    if (key.endsWith(u'/'))
        key.chop(1);
    return key;
}

std::mutex volumeGuard;
QHash<QString, Volume> knownVolumes;

// The volume of the folder \a folder, asked of a handle to a file in it (or
// to the folder) once per folder while the program runs. Asking for it goes
// to the volume's driver (under Wine, to another process) and costs more
// than all else a look at a file does; a folder stays on its volume. The
// serial is 0 when the system does not tell.
Volume volumeOf(HANDLE handle, const QString& folder)
{
    const QString key = folderKey(folder);
    {
        const std::lock_guard<std::mutex> lock(volumeGuard);
        if (const auto it = knownVolumes.constFind(key); it != knownVolumes.cend())
            return *it;
    }
    DWORD serial = 0;
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, fileSystem, MAX_PATH + 1))
        return {}; // asked again next time
    // FAT and exFAT keep two-second (or 10 ms) times; a network share names
    // the server's file system (a NAS says "NTFS" whatever it keeps), so it
    // counts as unknown. Only local NTFS and ReFS are known to be precise.
    const QString name = QString::fromWCharArray(fileSystem);
    Volume volume{serial,
                  name.compare(QStringView(u"NTFS"), Qt::CaseInsensitive) == 0 ||
                      name.compare(QStringView(u"ReFS"), Qt::CaseInsensitive) == 0};
    if (volume.preciseTimes) {
        constexpr ULONG RemoteDevice = 0x10; // FILE_REMOTE_DEVICE
        FILE_FS_DEVICE_INFORMATION device{};
        IO_STATUS_BLOCK status;
        volume.preciseTimes =
            ::NtQueryVolumeInformationFile(handle, &status, &device, sizeof device, FileFsDeviceInformation) >= 0 &&
            !(device.Characteristics & RemoteDevice);
    }
    const std::lock_guard<std::mutex> lock(volumeGuard);
    knownVolumes.insert(key, volume);
    return volume;
}

// The identity of the file open as \a handle, in \a folder. The size, the
// times and the file index come from the file system's own records of the
// open file (what GetFileInformationByHandle reads too, without the volume,
// which volumeOf() knows).
FileIdentity identityOf(HANDLE handle, const QString& folder)
{
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    FILE_INTERNAL_INFORMATION internal;
    IO_STATUS_BLOCK status;
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) || standard.Directory ||
        (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        ::NtQueryInformationFile(handle, &status, &internal, sizeof internal, FileInternalInformation) < 0)
        return {};
    FileIdentity id;
    id.exists = true;
    id.size = standard.EndOfFile.QuadPart;
    id.mtimeNs = nanoseconds(basic.LastWriteTime.QuadPart);
    id.fileId = std::uint64_t(internal.IndexNumber.QuadPart);
    id.volume = volumeOf(handle, folder).serial;
    return id;
}

bool isFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

FileIdentity fileIdentity(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::wstring native = QDir::toNativeSeparators(absolute).toStdWString();
    const HANDLE handle = ::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A file that another program (the game) holds open sharing nothing
        // may refuse even this open; it is there all the same, and the read
        // that follows tells why it cannot be had.
        if (::GetLastError() != ERROR_SHARING_VIOLATION)
            return {};
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!::GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return {};
        FileIdentity held;
        held.exists = true;
        held.size = std::int64_t((std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        held.mtimeNs = nanoseconds(data.ftLastWriteTime);
        return held;
    }
    const FileIdentity id = identityOf(handle, absolute.left(absolute.lastIndexOf(u'/')));
    ::CloseHandle(handle);
    return id;
}

bool timesArePrecise(const QString& folder)
{
    {
        const std::lock_guard<std::mutex> lock(volumeGuard);
        if (const auto it = knownVolumes.constFind(folderKey(folder)); it != knownVolumes.cend())
            return it->preciseTimes;
    }
    const HANDLE handle = ::CreateFileW(wide(folder).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool precise = volumeOf(handle, folder).preciseTimes;
    ::CloseHandle(handle);
    return precise;
}

std::optional<QByteArray> readWholeFile(const QString& path, QString* error)
{
    // Others may go on reading, writing, renaming or removing it meanwhile.
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    const auto fail = [&](DWORD code) -> std::optional<QByteArray> {
        if (error)
            *error = systemText(code);
        return std::nullopt;
    };
    if (handle == INVALID_HANDLE_VALUE)
        return fail(::GetLastError());
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle, &size)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        return fail(code);
    }
    // Read up to the end, which may lie beyond the size seen when the file grows meanwhile.
    QByteArray bytes(qsizetype(size.QuadPart) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() * 2);
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        DWORD n = 0;
        if (!::ReadFile(handle, bytes.data() + done, chunk, &n, nullptr)) {
            const DWORD code = ::GetLastError();
            ::CloseHandle(handle);
            return fail(code);
        }
        if (n == 0)
            break;
        done += n;
    }
    ::CloseHandle(handle);
    bytes.truncate(done);
    return bytes;
}

bool fileHoldsBytes(const QString& path, QByteArrayView expected)
{
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // A whole-file buffer would be a fresh mapping of the address space each
    // time, its pages faulted in one by one; a piece is reused.
    constexpr DWORD Piece = 64 * 1024;
    const std::unique_ptr<char[]> piece(new char[Piece]);
    qsizetype done = 0;
    bool same = true;
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(handle, piece.get(), Piece, &n, nullptr)) {
            same = false;
            break;
        }
        if (n == 0) {
            same = done == expected.size();
            break;
        }
        if (qsizetype(n) > expected.size() - done || std::memcmp(piece.get(), expected.data() + done, n) != 0) {
            same = false;
            break;
        }
        done += n;
    }
    ::CloseHandle(handle);
    return same;
}

FileResult checkReplaceable(const QString& path)
{
    const std::wstring file = wide(path);
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return failed(FileError::Other, ERROR_DIRECTORY);
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return FileResult{FileError::ReadOnly, {}}; // the attribute says so, not the system
        // Write access as this user has it; opening for writing changes nothing.
        const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return lastFailure(FileError::ReadOnly);
        ::CloseHandle(handle);
    } else {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return failed(kindOf(error, FileError::ReadOnly), error);
    }
    // The folder's read-only attribute means nothing to Windows; whether it
    // takes the temporary file shows when the replacement makes it.
    if (!isFolder(wide(folderOf(path))))
        return failed(FileError::FolderMissing, ERROR_PATH_NOT_FOUND);
    return {};
}

// ---------------------------------------------------------------------------
// Replacement

struct Replacement::Impl {
    std::wstring target;
    QString folder;
    QString temporaryPath;
    std::wstring temporary; // empty until made
    std::wstring kept;      // the name reserved for the original by keepOriginalAs
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileIdentity written;

    void close()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    void discard()
    {
        close();
        if (!temporary.empty())
            ::DeleteFileW(temporary.c_str());
        temporary.clear();
        temporaryPath.clear();
    }
};

Replacement::Replacement(const QString& target)
    : impl_(std::make_unique<Impl>())
{
    impl_->target = wide(target);
    impl_->folder = folderOf(target);
}

Replacement::~Replacement()
{
    impl_->discard();
}

FileResult Replacement::write(const QByteArray& bytes)
{
    Impl& d = *impl_;
    d.discard();
    for (int attempt = 0; attempt < 100 && d.handle == INVALID_HANDLE_VALUE; ++attempt) {
        const QString path = d.folder + u'/' + newTemporaryName();
        const std::wstring name = wide(path);
        // No delete sharing: while a save runs, no leftover sweep can remove
        // its temporary file; others may still open it and set its times.
        d.handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (d.handle != INVALID_HANDLE_VALUE) {
            d.temporary = name;
            d.temporaryPath = path;
        } else if (::GetLastError() != ERROR_FILE_EXISTS) {
            return lastFailure(FileError::FolderNotWritable);
        }
    }
    if (d.handle == INVALID_HANDLE_VALUE)
        return failed(FileError::Other, ERROR_FILE_EXISTS);

    qsizetype done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        DWORD n = 0;
        if (!::WriteFile(d.handle, bytes.constData() + done, chunk, &n, nullptr) || n == 0) {
            const FileResult result = lastFailure(FileError::Other);
            d.discard();
            return result;
        }
        done += n;
    }
    // The original's hidden, system and not-indexed attributes go with the
    // new bytes (ReplaceFileW does not keep them everywhere); the archive
    // attribute is set, as for any changed file, so that backups take it.
    const DWORD original = ::GetFileAttributesW(d.target.c_str());
    if (original != INVALID_FILE_ATTRIBUTES && !(original & FILE_ATTRIBUTE_DIRECTORY)) {
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        FILE_BASIC_INFO basic = {}; // times of zero stay as they are
        basic.FileAttributes = (original & kept) | FILE_ATTRIBUTE_ARCHIVE;
        if (!::SetFileInformationByHandle(d.handle, FileBasicInfo, &basic, sizeof basic)) {
            const FileResult result = lastFailure(FileError::Other);
            d.discard();
            return result;
        }
    }
    if (!::FlushFileBuffers(d.handle)) {
        const FileResult result = lastFailure(FileError::Other);
        d.discard();
        return result;
    }
    d.written = identityOf(d.handle, d.folder);
    return {};
}

FileIdentity Replacement::written() const
{
    return impl_->written;
}

FileResult Replacement::commit()
{
    Impl& d = *impl_;
    if (d.temporary.empty())
        return failed(FileError::Other, ERROR_INVALID_FUNCTION);
    // The replacing calls open the temporary file themselves.
    d.close();
    const bool replacing = ::GetFileAttributesW(d.target.c_str()) != INVALID_FILE_ATTRIBUTES;
    // ReplaceFileW keeps the original's attributes and security; a file
    // that is new is moved into place, flushed through to the disk. Should
    // the result not carry the temporary file's index and time, written()
    // simply differs from the file and the next use reads it again.
    const auto move = [&] {
        return ::MoveFileExW(d.temporary.c_str(), d.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    };
    BOOL moved = replacing
        ? ::ReplaceFileW(d.target.c_str(), d.temporary.c_str(), d.kept.empty() ? nullptr : d.kept.c_str(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)
        : move();
    if (!moved && replacing) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ||
            (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && d.kept.empty())) {
            // ReplaceFileW removed the original but could not rename the
            // temporary file: the new bytes are only there, so it is moved
            // into place, and kept should even that fail.
            if (!move()) {
                const FileResult result = lastFailure(FileError::Other);
                d.close();
                return result;
            }
            moved = TRUE;
        } else if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER ||
                   error == ERROR_INVALID_FUNCTION) {
            // A file system that cannot replace (some network shares, FAT):
            // the temporary file, which carries the attributes already, is
            // moved over the original in one step, the original first to
            // the name kept for it.
            moved =
                (d.kept.empty() ||
                 ::MoveFileExW(d.target.c_str(), d.kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) &&
                move();
        } else {
            ::SetLastError(error);
        }
    }
    if (!moved) {
        const FileResult result = lastFailure(FileError::ReadOnly);
        d.discard();
        return result;
    }
    d.temporary.clear();
    d.temporaryPath.clear();
    return {};
}

QString Replacement::temporaryPath() const
{
    return impl_->temporaryPath;
}

namespace {

// Makes the empty file \a name, which must not exist yet: a name taken for
// a file that a move will put there.
FileResult reserveName(const std::wstring& name)
{
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFailure(FileError::FolderNotWritable);
    ::CloseHandle(handle);
    return {};
}

} // namespace

FileResult Replacement::keepOriginalAs(const QString& name)
{
    Impl& d = *impl_;
    const std::wstring kept = wide(name);
    if (const FileResult reserved = reserveName(kept); !reserved.ok())
        return reserved;
    d.kept = kept;
    return {};
}

FileResult Replacement::commit(const ExpectedFile& expected)
{
    Impl& d = *impl_;
    if (d.temporary.empty())
        return failed(FileError::Other, ERROR_INVALID_FUNCTION);
    d.close();
    const auto changed = [&d] {
        d.discard();
        return FileResult{FileError::NotTheFileRead, {}};
    };
    const auto move = [&d] { return ::MoveFileExW(d.temporary.c_str(), d.target.c_str(), MOVEFILE_WRITE_THROUGH); };
    if (!expected.exists) {
        // Never over a file that another program made meanwhile.
        if (move()) {
            d.temporary.clear();
            d.temporaryPath.clear();
            return {};
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            return changed();
        const FileResult result = failed(kindOf(error, FileError::FolderNotWritable), error);
        d.discard();
        return result;
    }
    // The original goes aside, to the name kept for it (the backup) or to a
    // name of this program's own that is removed once the file there is
    // known to be the one the save read.
    std::wstring aside = d.kept;
    QString asidePath = QString::fromStdWString(aside);
    const bool ownAside = aside.empty();
    for (int attempt = 0; attempt < 100 && aside.empty(); ++attempt) {
        const QString path = d.folder + u'/' + newTemporaryName();
        const FileResult reserved = reserveName(wide(path));
        if (reserved.ok()) {
            aside = wide(path);
            asidePath = path;
        } else if (reserved.error != FileError::Exists) {
            d.discard();
            return reserved;
        }
    }
    if (aside.empty()) {
        d.discard();
        return failed(FileError::Other, ERROR_FILE_EXISTS);
    }
    const auto dropAside = [&] {
        if (ownAside)
            ::DeleteFileW(aside.c_str());
    };
    BOOL moved = ::ReplaceFileW(d.target.c_str(), d.temporary.c_str(), aside.c_str(),
                                REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
    if (!moved) {
        const DWORD error = ::GetLastError();
        const bool byHand =
            error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION;
        if (error == ERROR_FILE_NOT_FOUND) {
            dropAside();
            return changed(); // another program removed the file
        }
        if (byHand &&
            !::MoveFileExW(d.target.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            // A file system that cannot replace (some network shares, FAT)
            // takes the same two steps one by one; the first one failed.
            const FileResult result = lastFailure(FileError::ReadOnly);
            d.discard();
            dropAside();
            return result;
        }
        if (byHand || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The original lies aside; the new file is moved in, and should
            // that fail, the original goes back.
            if (!move()) {
                const DWORD moveError = ::GetLastError();
                ::MoveFileExW(aside.c_str(), d.target.c_str(), MOVEFILE_WRITE_THROUGH);
                dropAside();
                if (moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS)
                    return changed();
                const FileResult result = failed(kindOf(moveError, FileError::Other), moveError);
                d.discard();
                return result;
            }
            moved = TRUE;
        } else {
            const FileResult result = failed(kindOf(error, FileError::ReadOnly), error);
            d.discard();
            dropAside();
            return result;
        }
    }
    d.temporary.clear();
    d.temporaryPath.clear();
    // The new file is in place: the file it moved aside must be the one the
    // save read, else that other program's file goes back (ours goes).
    if (!expected.isIt(asidePath)) {
        ::MoveFileExW(aside.c_str(), d.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        return FileResult{FileError::NotTheFileRead, {}};
    }
    dropAside();
    return {};
}

FileResult whyUnreadable(const QString& path)
{
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFailure(FileError::Other);
    ::CloseHandle(handle);
    return {};
}

FileResult createNewFile(const QString& path, const QByteArray& bytes, const QString& modelFile)
{
    const std::wstring name = wide(path);
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFailure(FileError::FolderNotWritable);
    FileResult result;
    qsizetype done = 0;
    while (result.ok() && done < bytes.size()) {
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        DWORD n = 0;
        if (!::WriteFile(handle, bytes.constData() + done, chunk, &n, nullptr) || n == 0)
            result = lastFailure(FileError::Other);
        else
            done += n;
    }
    if (result.ok() && !::FlushFileBuffers(handle))
        result = lastFailure(FileError::Other);
    ::CloseHandle(handle);
    if (!result.ok()) {
        ::DeleteFileW(name.c_str());
        return result;
    }
    // A copy of a read-only file is read-only too.
    const DWORD model = ::GetFileAttributesW(wide(modelFile).c_str());
    if (model != INVALID_FILE_ATTRIBUTES && (model & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY);
    return result;
}

// ---------------------------------------------------------------------------
// Save lock: a mutex named after the folder, which every copy of the program
// meets. No file is held open for it, so other programs may still remove,
// rename or replace the rules file during a save (the check before the
// replacement sees that), and the system releases it when a copy that holds
// it ends.

struct SaveLock::Impl {
    HANDLE mutex = nullptr;
    bool held = false;
    FileResult failure;
};

SaveLock::SaveLock(const QString& target)
    : impl_(std::make_unique<Impl>())
{
    const QString folder = QFileInfo(folderOf(target)).canonicalFilePath();
    if (folder.isEmpty())
        return; // no folder: the save reports what is missing
    // Windows paths ignore letter case, and so does the name of the lock.
    const QByteArray key =
        QCryptographicHash::hash(QDir::toNativeSeparators(folder).toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
    for (const char* scope : {"Global", "Local"}) {
        const std::wstring name =
            (QString::fromLatin1(scope) + QStringLiteral("\\zerabel-save-") + QString::fromLatin1(key)).toStdWString();
        impl_->mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
        if (impl_->mutex)
            break;
    }
    if (!impl_->mutex)
        return; // no lock to be had: the save goes on without it
    const DWORD waited = ::WaitForSingleObject(impl_->mutex, 5000);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        impl_->held = true;
        return;
    }
    if (waited == WAIT_TIMEOUT)
        impl_->failure = FileResult{FileError::AnotherCopySaving, {}};
    ::CloseHandle(impl_->mutex);
    impl_->mutex = nullptr;
}

SaveLock::~SaveLock()
{
    if (impl_->held)
        ::ReleaseMutex(impl_->mutex);
    if (impl_->mutex)
        ::CloseHandle(impl_->mutex);
}

bool SaveLock::held() const
{
    return impl_->held;
}

FileResult SaveLock::failure() const
{
    return impl_->failure;
}

// ---------------------------------------------------------------------------
// Leftovers

namespace {

// Whether the file belongs to this user: its owner is the user, or the owner
// the user's new files get (the administrators group, for an elevated
// process). A file system that keeps no owners (FAT) leaves it to the other
// tests.
bool ownedByThisUser(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return true;
    bool ours = !owner;
    HANDLE token = nullptr;
    if (!ours && ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
            DWORD size = 0;
            ::GetTokenInformation(token, kind, nullptr, 0, &size);
            std::vector<char> buffer(size);
            if (size == 0 || !::GetTokenInformation(token, kind, buffer.data(), size, &size))
                continue;
            const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                               : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
            ours = ours || ::EqualSid(owner, sid);
        }
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return ours;
}

} // namespace

bool removeUnusedTemporaryFile(const QString& path)
{
    // A running replacement holds its temporary file open without delete
    // sharing, so this open fails while it runs; the file removed is the one
    // opened, through the same handle.
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL, ShareAll,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool removed = false;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(handle, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        ownedByThisUser(handle)) {
        FILE_DISPOSITION_INFO disposition = {};
        disposition.DeleteFile = TRUE;
        removed = ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    }
    ::CloseHandle(handle);
    return removed;
}

// ---------------------------------------------------------------------------
// Code page 936

namespace {
constexpr UINT Gbk = 936;

// One character's bytes as the code page reads them, or nothing when it cannot.
bool decodeStrict(QByteArrayView bytes, QString& out)
{
    if (bytes.isEmpty())
        return true;
    const int n = ::MultiByteToWideChar(Gbk, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0)
        return false;
    const qsizetype at = out.size();
    out.resize(at + n);
    ::MultiByteToWideChar(Gbk, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                          reinterpret_cast<wchar_t*>(out.data() + at), n);
    return true;
}
} // namespace

QString fromCodePage936(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    if (decodeStrict(bytes, text))
        return text;
    // Some bytes are no GBK: each character on its own, those that are not
    // read as replacement characters, as Qt's codec does.
    text.clear();
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = isGbkLead(bytes, i) ? 2 : 1;
        if (!decodeStrict(bytes.sliced(i, length), text))
            text += QChar(QChar::ReplacementCharacter);
        i += length;
    }
    return text;
}

std::optional<QByteArray> toCodePage936(QStringView text)
{
    if (text.isEmpty())
        return QByteArray();
    const auto* source = reinterpret_cast<const wchar_t*>(text.utf16());
    BOOL usedDefault = FALSE;
    const int n =
        ::WideCharToMultiByte(Gbk, WC_NO_BEST_FIT_CHARS, source, int(text.size()), nullptr, 0, nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(n, Qt::Uninitialized);
    ::WideCharToMultiByte(Gbk, WC_NO_BEST_FIT_CHARS, source, int(text.size()), bytes.data(), n, nullptr, &usedDefault);
    // A character the code page only resembles is no round trip: refused.
    if (usedDefault || fromCodePage936(bytes) != text)
        return std::nullopt;
    return bytes;
}

// ---------------------------------------------------------------------------
// Console

void attachParentConsole()
{
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // A handle a redirection gave stays; the others go to the console.
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = ::GetStdHandle(which);
        if (handle && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN)
            continue;
        const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE)
            ::SetStdHandle(which, console);
    }
}

void writeConsole(const QString& text, bool toError, RedirectedText redirected)
{
    const HANDLE handle = ::GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console shows characters, whatever its code page.
        const auto* data = reinterpret_cast<const wchar_t*>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<qsizetype>(left, 8192));
            if (!::WriteConsoleW(handle, data, chunk, &written, nullptr) || written == 0)
                return;
            data += written;
            left -= written;
        }
        return;
    }
    QByteArray bytes;
    if (redirected == RedirectedText::Utf8) {
        bytes = text.toUtf8();
    } else {
        // What `type` and Notepad read: the system's ANSI code page, CR LF.
        // A character the code page lacks becomes its default character.
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
        const auto* source = reinterpret_cast<const wchar_t*>(lines.utf16());
        const int n = ::WideCharToMultiByte(CP_ACP, 0, source, int(lines.size()), nullptr, 0, nullptr, nullptr);
        if (n <= 0)
            return;
        bytes.resize(n);
        ::WideCharToMultiByte(CP_ACP, 0, source, int(lines.size()), bytes.data(), n, nullptr, nullptr);
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteFile(handle, data, DWORD(std::min<qsizetype>(left, 1 << 20)), &written, nullptr) || written == 0)
            return;
        data += written;
        left -= written;
    }
}

} // namespace zerabel::rules::platform
