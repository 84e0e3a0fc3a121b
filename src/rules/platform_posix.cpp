// The platform calls on Linux and the other POSIX systems.
#include "platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace zerabel::rules::platform {

namespace {

constexpr mode_t AnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray folderOf(const QString& path)
{
    return native(QFileInfo(path).absolutePath());
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileResult failed(FileError kind, int error)
{
    return FileResult{kind, systemText(error)};
}

// The error of a write or flush of file data.
FileResult dataFailure(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return failed(FileError::DiskFull, error);
    return failed(FileError::Other, error);
}

FileIdentity identityOf(const struct stat& st)
{
    FileIdentity id;
    if (!S_ISREG(st.st_mode))
        return id;
    id.exists = true;
    id.size = st.st_size;
    id.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.fileId = st.st_ino;
    id.volume = st.st_dev;
    return id;
}

// The error of a call that makes or renames a file in a folder.
FileResult folderFailure(int error)
{
    switch (error) {
    case EEXIST: return failed(FileError::Exists, error);
    case ENOENT:
    case ENOTDIR: return failed(FileError::FolderMissing, error);
    case EROFS: return failed(FileError::ReadOnly, error);
    case ENOSPC:
    case EDQUOT: return failed(FileError::DiskFull, error);
    case EACCES:
    case EPERM: return failed(FileError::FolderNotWritable, error);
    default: return failed(FileError::Other, error);
    }
}

// Whether the folder takes a new file, by its bits and this user's access.
FileResult folderTakesFiles(const QByteArray& folder)
{
    struct stat st { };
    if (::stat(folder.constData(), &st) != 0)
        return failed(FileError::FolderMissing, errno);
    if (!S_ISDIR(st.st_mode))
        return failed(FileError::FolderMissing, ENOTDIR);
    if ((st.st_mode & AnyWrite) == 0)
        return FileResult{FileError::FolderNotWritable, {}}; // the bits say so, not the system
    if (::access(folder.constData(), W_OK) != 0)
        return failed(errno == EROFS ? FileError::ReadOnly : FileError::FolderNotWritable, errno);
    return {};
}

void flushFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// ---------------------------------------------------------------------------
// Extended attributes: the POSIX ACLs (system.posix_acl_access) and the
// user's own (user.*) go with the file's bytes into every new version of it.

#ifdef __linux__
bool noAttributesHere(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// The names of the extended attributes of the open file; empty where the
// file system keeps none. False when they cannot be listed.
bool attributeNames(int fd, std::vector<QByteArray>& names, int& error)
{
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            error = errno;
            return noAttributesHere(error);
        }
        if (size == 0)
            return true;
        QByteArray list(size, Qt::Uninitialized);
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0) {
            error = errno;
            return false;
        }
        for (const QByteArray& name : list.first(got).split('\0'))
            if (!name.isEmpty())
                names.push_back(name);
        return true;
    }
}

std::optional<QByteArray> attributeValue(int fd, const QByteArray& name, int& error)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0) {
            error = errno;
            return std::nullopt;
        }
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t got = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0) {
            error = errno;
            return std::nullopt;
        }
        value.truncate(got);
        return value;
    }
}

FileResult attributeLost(const QByteArray& name, int error)
{
    return FileResult{FileError::AttributesLost, QString::fromLatin1(name) + QStringLiteral("：") + systemText(error)};
}

// Gives the file open as \a to the extended attributes of the file open as
// \a from, and takes away those it has that \a from lacks (a folder's default
// ACL that the new file took on). An attribute that cannot be set is no loss
// when the new file holds the same value already (the security label every
// file of the folder gets).
FileResult copyAttributes(int from, int to)
{
    int error = 0;
    std::vector<QByteArray> wanted;
    if (!attributeNames(from, wanted, error))
        return failed(FileError::Other, error);
    std::vector<QByteArray> present;
    if (!attributeNames(to, present, error))
        return failed(FileError::Other, error);
    if (wanted.empty() && present.empty())
        return {};
    for (const QByteArray& name : wanted) {
        const std::optional<QByteArray> value = attributeValue(from, name, error);
        if (!value) {
            if (error == ENODATA)
                continue; // removed meanwhile
            return attributeLost(name, error);
        }
        if (::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) == 0)
            continue;
        const int setError = errno;
        int readError = 0;
        if (attributeValue(to, name, readError) != value)
            return attributeLost(name, setError);
    }
    for (const QByteArray& name : present) {
        if (std::find(wanted.cbegin(), wanted.cend(), name) != wanted.cend())
            continue;
        if (::fremovexattr(to, name.constData()) != 0 && errno != ENODATA)
            return attributeLost(name, errno);
    }
    return {};
}
#else
FileResult copyAttributes(int, int)
{
    return {};
}
#endif

} // namespace

FileIdentity fileIdentity(const QString& path)
{
    struct stat st { };
    if (::stat(native(path).constData(), &st) != 0)
        return {};
    return identityOf(st);
}

bool timesArePrecise(const QString&)
{
    // statfs tells ext4 but not its inode size, and with 128-byte inodes it
    // keeps whole seconds: the bytes are compared everywhere here.
    return false;
}

std::optional<QByteArray> readWholeFile(const QString& path, QString* error)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    const auto fail = [&](int code) -> std::optional<QByteArray> {
        if (error)
            *error = systemText(code);
        return std::nullopt;
    };
    if (fd < 0)
        return fail(errno);
    struct stat st { };
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(code);
    }
    // Read up to the end, which may lie beyond the size seen when the file grows meanwhile.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return fail(code);
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    bytes.truncate(done);
    return bytes;
}

bool fileHoldsBytes(const QString& path, QByteArrayView expected)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr qsizetype Piece = 64 * 1024;
    const std::unique_ptr<char[]> piece(new char[Piece]);
    qsizetype done = 0;
    bool same = true;
    for (;;) {
        const ssize_t n = ::read(fd, piece.get(), size_t(Piece));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            same = false;
            break;
        }
        if (n == 0) {
            same = done == expected.size();
            break;
        }
        if (n > expected.size() - done || std::memcmp(piece.get(), expected.data() + done, size_t(n)) != 0) {
            same = false;
            break;
        }
        done += n;
    }
    ::close(fd);
    return same;
}

FileResult checkReplaceable(const QString& path)
{
    const QByteArray file = native(path);
    struct stat st { };
    if (::stat(file.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return failed(FileError::Other, EISDIR);
        if (!S_ISREG(st.st_mode) || (st.st_mode & AnyWrite) == 0)
            return FileResult{FileError::ReadOnly, {}}; // the bits say so, not the system
        if (::access(file.constData(), W_OK) != 0)
            return failed(FileError::ReadOnly, errno);
    } else if (errno != ENOENT) {
        return failed(errno == ENOTDIR ? FileError::FolderMissing : FileError::Other, errno);
    }
    return folderTakesFiles(folderOf(path));
}

// ---------------------------------------------------------------------------
// Replacement

struct Replacement::Impl {
    QByteArray target;
    QByteArray folder;
    QByteArray temporary; // empty until made
    QByteArray kept;      // the name the original is linked under, once keepOriginalAs made it
    int fd = -1;
    FileIdentity written;

    void discard()
    {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        temporary.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

Replacement::Replacement(const QString& target)
    : impl_(std::make_unique<Impl>())
{
    impl_->target = native(target);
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
    struct stat original { };
    const bool exists = ::stat(d.target.constData(), &original) == 0;
    mode_t mode;
    if (exists) {
        mode = original.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    QByteArray name;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && d.fd < 0 && error == EEXIST; ++attempt) {
        name = d.folder + '/' + native(newTemporaryName());
        d.fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        error = d.fd < 0 ? errno : 0;
    }
    if (d.fd < 0)
        return folderFailure(error);
    d.temporary = name;
    // Held while the file exists: the leftover sweep leaves locked files alone.
    ::flock(d.fd, LOCK_EX | LOCK_NB);

    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(d.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const FileResult result = dataFailure(n < 0 ? errno : ENOSPC);
            d.discard();
            return result;
        }
        done += n;
    }

    struct stat made { };
    if (::fstat(d.fd, &made) != 0) {
        const FileResult result = failed(FileError::Other, errno);
        d.discard();
        return result;
    }
    // Owner and group first: changing them may clear the set-id bits that
    // the mode then restores.
    if (exists && (made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
        ::fchown(d.fd, original.st_uid, original.st_gid) != 0) {
        const FileResult result = failed(FileError::OwnerWouldChange, errno);
        d.discard();
        return result;
    }
    if (::fchmod(d.fd, mode) != 0) {
        const FileResult result = dataFailure(errno);
        d.discard();
        return result;
    }
    // The original's ACLs and other extended attributes, after the mode: an
    // access ACL sets the group bits the mode gave (to its mask, which the
    // original's group bits already show).
    if (exists) {
        const int from = ::open(d.target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const FileResult copied = from >= 0 ? copyAttributes(from, d.fd) : failed(FileError::Other, errno);
        if (from >= 0)
            ::close(from);
        if (!copied.ok()) {
            d.discard();
            return copied;
        }
    }
    if (::fsync(d.fd) != 0) {
        const FileResult result = dataFailure(errno);
        d.discard();
        return result;
    }
    if (::fstat(d.fd, &made) != 0) {
        const FileResult result = failed(FileError::Other, errno);
        d.discard();
        return result;
    }
    d.written = identityOf(made);
    return {};
}

FileIdentity Replacement::written() const
{
    return impl_->written;
}

FileResult Replacement::keepOriginalAs(const QString& name)
{
    Impl& d = *impl_;
    const QByteArray kept = native(name);
    if (::link(d.target.constData(), kept.constData()) != 0) {
        const int error = errno;
        switch (error) {
        case EPERM:
        case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
        case ENOTSUP:
#endif
        case EMLINK:
        case EXDEV:
        case ENOSYS: return failed(FileError::Unsupported, error);
        default: return folderFailure(error);
        }
    }
    d.kept = kept;
    return {};
}

namespace {

bool sameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat sa { };
    struct stat sb { };
    return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 && sa.st_ino == sb.st_ino &&
        sa.st_dev == sb.st_dev;
}

#ifdef RENAME_EXCHANGE
// Whether renameat2 said that this file system, or this system, has no such rename.
bool noExchangeHere(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}
#endif

} // namespace

FileResult Replacement::commit()
{
    Impl& d = *impl_;
    if (d.temporary.isEmpty())
        return failed(FileError::Other, EINVAL);
    if (::rename(d.temporary.constData(), d.target.constData()) != 0) {
        const int error = errno;
        d.discard();
        return folderFailure(error);
    }
    d.temporary.clear();
    // The rename itself reaches the disk with the folder.
    flushFolder(d.folder);
    ::close(d.fd);
    d.fd = -1;
    return {};
}

FileResult Replacement::commit(const ExpectedFile& expected)
{
    Impl& d = *impl_;
    if (d.temporary.isEmpty())
        return failed(FileError::Other, EINVAL);
    const auto changed = [&d] {
        d.discard();
        return FileResult{FileError::NotTheFileRead, {}};
    };
    // The file moved out (or still in place) is the one the save read, and
    // the one linked as its backup.
    const auto isOriginal = [&](const QByteArray& path) {
        return expected.isIt(QFile::decodeName(path)) && (d.kept.isEmpty() || sameFile(path, d.kept));
    };
#ifdef RENAME_EXCHANGE
    if (!expected.exists) {
        // A file that another program made meanwhile stays.
        if (::renameat2(AT_FDCWD, d.temporary.constData(), AT_FDCWD, d.target.constData(), RENAME_NOREPLACE) == 0) {
            d.temporary.clear();
            flushFolder(d.folder);
            ::close(d.fd);
            d.fd = -1;
            return {};
        }
        const int error = errno;
        if (error == EEXIST)
            return changed();
        if (!noExchangeHere(error)) {
            d.discard();
            return folderFailure(error);
        }
    } else if (::renameat2(AT_FDCWD, d.temporary.constData(), AT_FDCWD, d.target.constData(), RENAME_EXCHANGE) == 0) {
        // The new file is in place and the old one under the temporary name:
        // the one the save read, or another program's, which goes back.
        if (!isOriginal(d.temporary)) {
            if (::renameat2(AT_FDCWD, d.temporary.constData(), AT_FDCWD, d.target.constData(), RENAME_EXCHANGE) != 0)
                ::rename(d.temporary.constData(), d.target.constData()); // the target went meanwhile
            flushFolder(d.folder);
            return changed();
        }
        ::unlink(d.temporary.constData()); // the backup's link, if any, keeps it
        d.temporary.clear();
        flushFolder(d.folder);
        ::close(d.fd);
        d.fd = -1;
        return {};
    } else {
        const int error = errno;
        if (error == ENOENT && ::access(d.target.constData(), F_OK) != 0)
            return changed(); // removed by another program
        if (!noExchangeHere(error)) {
            d.discard();
            return folderFailure(error);
        }
    }
#endif
    // No exchange here (FAT, some network file systems): the file is looked
    // at in place just before the rename.
    if (expected.exists ? !isOriginal(d.target) : ::access(d.target.constData(), F_OK) == 0)
        return changed();
    return commit();
}

QString Replacement::temporaryPath() const
{
    return QFile::decodeName(impl_->temporary);
}

FileResult whyUnreadable(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(FileError::Other, errno);
    ::close(fd);
    return {};
}

FileResult createNewFile(const QString& path, const QByteArray& bytes, const QString& modelFile)
{
    const QByteArray name = native(path);
    struct stat model { };
    const mode_t mode = ::stat(native(modelFile).constData(), &model) == 0 ? (model.st_mode & 0777) : 0600;
    // Made for the owner alone; the model's bits come before the first byte.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return folderFailure(errno);
    FileResult result;
    // Owner and group first (a backup that root makes of a user's file stays
    // the user's), where the process may give them; then the mode, which a
    // change of owner may have cut.
    const bool modelThere = model.st_ino != 0;
    if (modelThere && (model.st_uid != ::geteuid() || model.st_gid != ::getegid()) &&
        ::fchown(fd, model.st_uid, model.st_gid) != 0 && ::fchown(fd, uid_t(-1), model.st_gid) != 0) {
        // Neither: the file stays this user's, as any file the user makes.
    }
    if (::fchmod(fd, mode) != 0)
        result = failed(FileError::Other, errno);
    if (result.ok() && modelThere) {
        const int from = ::open(native(modelFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (from >= 0) {
            result = copyAttributes(from, fd);
            ::close(from);
        }
    }
    qsizetype done = 0;
    while (result.ok() && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            result = dataFailure(n < 0 ? errno : ENOSPC);
        else
            done += n;
    }
    if (result.ok() && ::fsync(fd) != 0)
        result = dataFailure(errno);
    if (::close(fd) != 0 && result.ok())
        result = dataFailure(errno);
    if (!result.ok())
        ::unlink(name.constData());
    return result;
}

// ---------------------------------------------------------------------------
// Save lock: an flock on the folder, which stays while files in it are
// replaced, and one on a lock file of this user's named after the folder's
// identity and the file's name, in the user's runtime folder: copies of the
// program that cannot lock the folder (one they may write but not list, a
// file system without flock) still meet there.

namespace {

QByteArray lockFileFor(const QString& target)
{
    struct stat folder { };
    if (::stat(folderOf(target).constData(), &folder) != 0)
        return {};
    static const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString dir = runtime;
    if (dir.isEmpty() || ::access(native(dir).constData(), W_OK | X_OK) != 0)
        dir = QDir::tempPath();
    const QByteArray name =
        QCryptographicHash::hash(QFileInfo(target).fileName().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return native(dir) + "/zerabel-save-" + QByteArray::number(::geteuid()) + '-' +
        QByteArray::number(quint64(folder.st_dev), 16) + '-' + QByteArray::number(quint64(folder.st_ino), 16) + '-' +
        name + ".lock";
}

// Takes the lock of \a fd, waiting until \a giveUp; false with \a failure
// set when another copy keeps it, false alone when the lock is not to be had.
template <class Deadline> bool lockUntil(int fd, Deadline giveUp, FileResult& failure)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        if (std::chrono::steady_clock::now() > giveUp) {
            failure = failed(FileError::AnotherCopySaving, errno);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

struct SaveLock::Impl {
    int folder = -1;
    int file = -1;
    QByteArray lockFile;
    FileResult failure;
};

SaveLock::SaveLock(const QString& target)
    : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    d.folder = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.folder >= 0 && !lockUntil(d.folder, giveUp, d.failure)) {
        ::close(d.folder);
        d.folder = -1;
    }
    if (!d.failure.ok())
        return;
    const QByteArray lockFile = lockFileFor(target);
    // The holder removes the lock file when it is done, so that none are
    // left behind: a lock taken on a file that is no longer the one of that
    // name is taken again on the new one.
    for (int attempt = 0; !lockFile.isEmpty() && attempt < 100 && d.failure.ok(); ++attempt) {
        const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        struct stat opened { };
        struct stat named { };
        // Only a lock file of this user's counts: no one else may hold it up.
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid() ||
            !lockUntil(fd, giveUp, d.failure)) {
            ::close(fd);
            break;
        }
        if (::stat(lockFile.constData(), &named) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev) {
            d.file = fd;
            d.lockFile = lockFile;
            break;
        }
        ::close(fd);
    }
    if (!d.failure.ok() && d.folder >= 0) {
        ::close(d.folder);
        d.folder = -1;
    }
}

SaveLock::~SaveLock()
{
    // Closing releases the locks.
    if (impl_->file >= 0) {
        ::unlink(impl_->lockFile.constData());
        ::close(impl_->file);
    }
    if (impl_->folder >= 0)
        ::close(impl_->folder);
}

bool SaveLock::held() const
{
    return impl_->folder >= 0 || impl_->file >= 0;
}

FileResult SaveLock::failure() const
{
    return impl_->failure;
}

// ---------------------------------------------------------------------------
// Leftovers

bool removeUnusedTemporaryFile(const QString& path)
{
    const QByteArray file = native(path);
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened { };
    struct stat named { };
    // A running replacement holds the lock on its temporary file; the name
    // must still be the file that was locked, and it must be this user's.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && opened.st_uid == ::geteuid() &&
        ::lstat(file.constData(), &named) == 0 && S_ISREG(named.st_mode) && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev)
        removed = ::unlink(file.constData()) == 0;
    ::close(fd);
    return removed;
}

// ---------------------------------------------------------------------------
// Console

void attachParentConsole()
{
}

void writeConsole(const QString& text, bool toError, RedirectedText)
{
    // A console, a file and a pipe all take UTF-8 with LF.
    const QByteArray bytes = text.toUtf8();
    FILE* stream = toError ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace zerabel::rules::platform
