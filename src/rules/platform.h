#pragma once
// The calls into the operating system that the rules-file layer needs, behind
// one interface: platform_posix.cpp implements them for Linux and the other
// POSIX systems, platform_windows.cpp for Windows (wide-character Win32 calls
// throughout, so paths with Chinese characters work). No other file of the
// program includes a system header; everything else is Qt and standard C++.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zerabel::rules::platform {

// ---------------------------------------------------------------------------
// File identity

/// What the system tells of a file without reading it. Two looks at a path
/// give equal identities only when the file was neither replaced nor (as far
/// as its clock can tell) written in between. A symbolic link is followed.
struct FileIdentity {
    bool exists = false;      // a regular file is there
    std::int64_t size = 0;    // bytes
    std::int64_t mtimeNs = 0; // last write, ns since 1970-01-01 UTC
    std::uint64_t fileId = 0; // inode, or the Windows file index
    std::uint64_t volume = 0; // device, or the Windows volume serial number
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity fileIdentity(const QString& path);

/// Whether the file system of \a folder keeps file times to a fraction of
/// the clock tick (NTFS, ReFS), so that a file's time tells every write once
/// the tick is past. False where it keeps coarser steps (FAT and exFAT keep
/// two seconds, ext4 with small inodes one) or where that is not known
/// (network shares, and the POSIX systems, which do not tell it for sure).
/// Asked once per folder while the program runs.
bool timesArePrecise(const QString& folder);

// ---------------------------------------------------------------------------
// Reading

/// The bytes of the file at \a path, read whole through one open of it (no
/// other look at the file on the way); nullopt when it cannot be opened or
/// read, with the system's own text in \a error when one is given.
std::optional<QByteArray> readWholeFile(const QString& path, QString* error = nullptr);

/// Whether the file at \a path holds exactly \a expected, read through one
/// open of it in pieces: no copy of the whole file is made, and the read
/// stops at the first piece that differs. False when it cannot be read.
bool fileHoldsBytes(const QString& path, QByteArrayView expected);

// ---------------------------------------------------------------------------
// Errors

/// Why a file operation failed, in the terms the user is told.
enum class FileError {
    None,
    ReadOnly,          // the file may not be written (read-only attribute or bits, no access, read-only disk)
    FileMissing,       // the file is gone
    FolderMissing,     // the folder of the file is gone
    FolderNotWritable, // the folder cannot take the temporary file a replacement needs
    DiskFull,          // no room on the disk or over the user's quota
    OwnerWouldChange,  // the replacement would belong to another owner or group
    InUse,             // another program holds the file open and lets no one write or replace it
    AnotherCopySaving, // another copy of this program kept the save lock beyond the wait
    Exists,            // a new file was to be made, and the name is taken
    Unsupported,       // the file system cannot do it (a hard link on FAT or a share): the caller takes another way
    NotTheFileRead,    // the file in place is no longer the one the save started from (another program replaced it)
    AttributesLost,    // the replacement cannot carry an extended attribute (an ACL) the file has; the message names it
    Other,             // anything else: see the system's own text
};

struct FileResult {
    FileError error = FileError::None;
    QString systemMessage; // the system's own text for the error, when it gave one
    bool ok() const { return error == FileError::None; }
};

/// Whether \a path may be replaced, without touching anything: an existing
/// file must be a regular file this user may write whose attributes or bits
/// let someone write it, and its folder must take a new file; for a file not
/// there yet, the folder must exist and take a new file. The read-only bits
/// count for the administrator too, for whom the system would allow the
/// replacement anyway.
FileResult checkReplaceable(const QString& path);

// ---------------------------------------------------------------------------
// Atomic replacement

/// The temporary files of this program are named ".zerabel-", ten random
/// letters and digits, "-", four hex digits that only this program derives
/// from the random part, and ".tmp": a name no user would choose. Leftovers
/// are found by that pattern and check only (temporaryname.cpp, shared by
/// both platforms).
inline constexpr char TemporaryPrefix[] = ".zerabel-";
/// A new such name, different at each call.
QString newTemporaryName();
/// Whether \a name (a file name, no folder) is one of those names.
bool isTemporaryName(QStringView name);

/// How a replacement tells that the file it replaces is still the one the
/// save started from: whether a file was there at all, and a look at the
/// file found in its place (given the path where that file lies at the time
/// of the look: moved aside, or still in place where the file system cannot
/// exchange two files).
struct ExpectedFile {
    bool exists = false;
    std::function<bool(const QString& path)> isIt;
};

/// One replacement of a file: the new bytes go into a temporary file in the
/// same folder, which gets the original's permission bits (or attributes),
/// its extended attributes (POSIX ACLs among them) and, where the process may
/// set them, its owner and group; it is flushed to disk, and only commit()
/// moves it over the original in one step. Until then the original is
/// untouched; a replacement that is not committed removes its temporary file.
/// While the temporary file exists it is held open, so that the leftover
/// sweep of another copy of the program leaves it alone.
class Replacement {
public:
    /// \a target must be the real file (links already resolved by the caller).
    explicit Replacement(const QString& target);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    /// Writes, flushes and closes off the temporary file. Fails with
    /// FolderNotWritable when the folder cannot take it, DiskFull,
    /// OwnerWouldChange when the original belongs to an owner or group the
    /// process may not give the new file, or AttributesLost when an extended
    /// attribute of the original cannot be given to it (nothing is replaced then).
    FileResult write(const QByteArray& bytes);

    /// Keeps the file now in place under \a name once the replacement is
    /// committed, without a copy: POSIX links it there at once, and the
    /// replacement then leaves the old file under that name alone; Windows
    /// reserves the name, and commit() moves the old file there (the backup
    /// of ReplaceFileW). Exists when the name is taken; Unsupported where the
    /// file system makes no links (the caller copies the file instead). A
    /// commit that fails takes nothing back: the caller removes \a name.
    FileResult keepOriginalAs(const QString& name);

    /// The identity the target has once this replacement is committed, taken
    /// from the temporary file itself after write() (never from the path,
    /// which another program may replace at any time).
    FileIdentity written() const;

    /// Moves the temporary file over the target in one step and flushes the
    /// folder; the identity of the result is written().
    FileResult commit();

    /// The same, only while the file in place is \a expected, so that a file
    /// another program puts there at any moment of the save stays. Linux
    /// exchanges the two files in one step (renameat2 with RENAME_EXCHANGE,
    /// or RENAME_NOREPLACE where no file was there) and then looks at the
    /// file it moved out: when it is not the expected one (nor the one kept
    /// by keepOriginalAs), the files are exchanged back and the commit fails
    /// with NotTheFileRead. Windows does the same with ReplaceFileW, looking
    /// at the file it moved aside and moving it back. Where the file system
    /// exchanges no files, the file is looked at in place just before it is
    /// replaced.
    FileResult commit(const ExpectedFile& expected);

    /// The temporary file, once write() made it (tests look at it).
    QString temporaryPath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Why a file that is there could not be opened for reading: InUse where
/// another program holds it open and shares it with no one, else Other with
/// the system's text (None when it opens now).
FileResult whyUnreadable(const QString& path);

/// Makes the file \a path, which must not exist yet (Exists when the name is
/// taken), with \a bytes and the permission bits (or read-only attribute)
/// of \a modelFile, and on POSIX its owner and group where the process may
/// give them (a backup that root makes of a user's file stays the user's)
/// and its extended attributes; flushed to disk. A file that cannot be
/// written whole, or not given the model's attributes, is removed again.
FileResult createNewFile(const QString& path, const QByteArray& bytes, const QString& modelFile);

// ---------------------------------------------------------------------------
// The lock around a read-modify-replace

/// An advisory lock that copies of this program take around a save (read the
/// file, change it, replace it), so that two of them never interleave. Other
/// programs do not take it; the check before the replacement guards against
/// them. Where the platform offers no such lock for a path, held() is false
/// and the save goes on without it; a lock that another copy keeps beyond a
/// few seconds gives a failure.
class SaveLock {
public:
    explicit SaveLock(const QString& target);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    bool held() const;
    /// Set when another copy of the program kept the lock too long.
    FileResult failure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// Leftover temporary files

/// Removes \a path, a leftover temporary file of this program, unless a
/// running replacement still holds it open, or it belongs to another user
/// (where the file system keeps owners). Returns whether it was removed.
/// The caller has matched the name and the age.
bool removeUnusedTemporaryFile(const QString& path);

// ---------------------------------------------------------------------------
// The console of a command-line run

/// Lets a run from a console write to it. A Windows window program starts
/// without a console: it attaches to the console of the program that
/// started it (a command prompt) and writes there unless its output is
/// redirected. Nothing to do elsewhere.
void attachParentConsole();
/// How writeConsole() writes to a file or a pipe.
enum class RedirectedText {
    /// Text as the system's programs read it: on Windows in the system's ANSI
    /// code page (936 on a Chinese system) with CR LF, what `type`, `more`
    /// and Notepad show; UTF-8 with LF elsewhere.
    CodePage,
    /// UTF-8 as it is, everywhere (JSON).
    Utf8,
};
/// Writes text to the standard output, or the standard error: as characters
/// to a console (in the console's own terms, whatever its code page), as
/// \a redirected says to a file or a pipe.
void writeConsole(const QString& text, bool toError = false, RedirectedText redirected = RedirectedText::CodePage);

// ---------------------------------------------------------------------------
// Text in code page 936
//
// Qt builds without ICU (the Windows build) have no GBK codec; there the
// conversion between GBK bytes and text goes through the system's code page
// 936 (MultiByteToWideChar / WideCharToMultiByte with strict flags). The
// Windows side declares and implements it here; gbk.cpp uses it when Qt's
// own codec is missing.

#ifdef Q_OS_WIN
/// Decodes GBK bytes; bytes that are no GBK character become U+FFFD each (a
/// lead byte and its trail byte one U+FFFD), as Qt's codec reads them.
QString fromCodePage936(QByteArrayView bytes);
/// Encodes to GBK; nullopt when the text holds a character the code page
/// cannot hold exactly (no look-alike stands in for it).
std::optional<QByteArray> toCodePage936(QStringView text);
#endif

} // namespace zerabel::rules::platform
