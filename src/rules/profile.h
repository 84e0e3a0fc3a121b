#pragma once
// Profile access: the only way a value of an INI-format file (the rules file
// and the keyed catalogues) is read or written.
//
// Reads behave as the Windows profile calls do: sections and keys are found
// without regard to letter case and with the blanks around the given names
// ignored; the value is the text after the first "=" with the blanks at both
// ends removed (a trailing ";" comment stays part of it), at most 254 bytes
// of its GBK form, and "" whenever the file, the section or the key is
// missing. When a section or a key occurs twice, the first occurrence is the
// one read and the one written.
//
// Writes keep the file byte for byte: an existing entry gets its new value in
// place (its key text, the blanks around its value and its line end stay), a
// new key goes after the last entry of its section, a new section is appended
// at the end of the file, and every line a write does not address is left as
// it was. A write replaces the file atomically; when it cannot be made, the
// file is untouched and the write says why (WriteResult).
//
// Files are parsed once and served from memory; a call first checks that the
// file on disk is still the one parsed (once per user command inside a
// FreshnessScope), so a change made by any window or by another program is
// seen by the next read.

#include "platform.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace zerabel::rules {

class IniDocument;

/// One value of a file; "" when the file, the section or the key is missing.
QString GetFromINI(const QString& section, const QString& key, const QString& file);

/// The whole value of a key, however long (no 254-byte cut), a ";" comment
/// included; "" when the file, the section or the key is missing.
QString readWholeValue(const QString& section, const QString& key, const QString& file);

/// A value as the game reads it, which is what the windows show and compare:
/// the whole value up to its first ";", without the blanks and tabs around it.
QString readGameValue(const QString& section, const QString& key, const QString& file);

/// What a write does when the file does not exist: create it (as a single
/// write does), or fail (the saves of the editors, whose rules file was
/// removed behind their back: a new file holding one object would not be it).
enum class IfMissing { Create, Fail };

/// What the value of a write replaces in an existing entry.
enum class WriteForm {
    Whole,     ///< the whole stored value, a comment after it included
    GameValue, ///< only the part the game reads (up to the first ";", blanks
               ///< around it excluded): the blanks before the comment and the
               ///< comment stay as they are
};

struct IniWrite {
    QString section;
    QString key;
    QString value;
    WriteForm form = WriteForm::Whole;
};

/// How a write ended. Every status but Ok means that the file was not touched.
enum class WriteStatus {
    Ok,
    Refused,           // a value or name cannot be written (see Refusal); nothing was written
    ReadOnly,          // the file may not be written
    FileMissing,       // the file is gone (and was not to be created)
    FolderMissing,     // its folder is gone
    FolderNotWritable, // its folder cannot take the temporary file of the replacement
    DiskFull,          // no room on the disk, or over the quota
    ChangedOnDisk,     // another program changed the file while the save was made
    OwnerWouldChange,  // the replacement would belong to another owner or group
    DanglingLink,      // the path is a symbolic link to nothing
    BeingWritten,      // another program kept writing the file: it did not hold still within the wait
    NotRegularFile,    // the path is a folder, a device or a pipe
    InUse,             // another program (the game) holds the file open and lets no one replace it
    AnotherCopySaving, // another copy of this program kept its save of this file going beyond the wait
    LostContent,       // the file lost sections or half its bytes since it was last seen whole (lost says how
                       // much); saved only once the user said yes (WriteOptions::allowLostContent)
    AttributesLost,    // the new file could not keep an extended attribute (an ACL) of the old; systemMessage names it
    BackupFailed,      // the backup the save was to make could not be made; backupError says why
    SystemError,       // anything else; systemMessage says what
};

/// Why a write was refused.
enum class Refusal {
    None,
    LineBreak,    // a CR or LF in the section, key or value
    Nul,          // a NUL character
    NotEncodable, // text the file's encoding cannot hold
    BadName,      // an empty section or key, a key holding "=" or starting with ";" or "[", a section holding "]"
    Comment,      // a value holding ";": the game would read only what comes before it
};

/// What a file lost since it was last seen whole: its size and its count of
/// section headers then and now.
struct ContentLoss {
    qsizetype bytesBefore = 0;
    qsizetype bytesNow = 0;
    int sectionsBefore = 0;
    int sectionsNow = 0;
};

struct WriteResult {
    WriteStatus status = WriteStatus::Ok;
    int refusedIndex = -1; // Refused: index of the refused write in the list
    Refusal refusal = Refusal::None;
    QString systemMessage; // the system's own error text when there is one
    int changedKeys = 0;   // writes that changed bytes of the file
    QString backupMade;    // the backup this write made (WriteOptions::backups), else empty
    QString backupError;   // BackupFailed: why, in the user's words (no stop at the end)
    ContentLoss lost;      // LostContent: what the file lost
    bool ok() const { return status == WriteStatus::Ok; }
};

class Backups;

/// What a write does beyond writing. Every field may be left as it is.
struct WriteOptions {
    IfMissing ifMissing = IfMissing::Create;
    /// The backups of this run: the file as it was stays beside it as a
    /// backup, made by the replacement itself (a link of the old file, a
    /// copy where links cannot be made), at the first save of the file in
    /// the run, or at every one with backupAlways. nullptr makes none.
    Backups* backups = nullptr;
    bool backupAlways = false;
    /// The user said yes to saving into a file that lost sections or half
    /// of its bytes since it was last seen whole (a write refused with
    /// LostContent without it).
    bool allowLostContent = false;
};

/// Applies the writes in order and replaces the file once. All or nothing:
/// when any write is refused (line break, NUL, text the file's encoding
/// cannot hold, a bad name) nothing is written. The save starts from the
/// file's bytes read whole while nothing changed them, and bytes that
/// another program changed only once the file has held still for about a
/// second (longer when it lost half its bytes or some sections since it was
/// last seen whole): a program that truncates the file and writes it in
/// pieces is waited for a few seconds, then the save refuses (BeingWritten).
/// Just before the replacement the file on disk must still be that copy:
/// when another program changed it meanwhile, nothing is written
/// (ChangedOnDisk) and the next read sees that program's file. Copies of
/// this program take a lock around the whole save, so that their saves
/// never interleave.
/// Writing back the value a read showed changes nothing: the read may have
/// shown only the first 254 bytes of a longer value, or bytes that are no
/// text. The same holds for a GameValue write of the value the game reads.
/// A path that is a symbolic link writes into the file it points to; a link
/// to nothing fails (DanglingLink) rather than being replaced by a file.
/// A file that lost sections or half of its bytes since it was last seen
/// whole (another program cut it short and stopped, or is pausing) is not
/// saved into, however long it has held still: the write says LostContent
/// with what was lost, and goes on only with WriteOptions::allowLostContent.
/// The replacement itself makes sure that the file it replaces is still the
/// one the save started from: a file another program puts in its place at
/// any moment stays, and the write says ChangedOnDisk.
WriteResult writeMany(const QList<IniWrite>& writes, const QString& file, IfMissing ifMissing = IfMissing::Create);
WriteResult writeMany(const QList<IniWrite>& writes, const QString& file, const WriteOptions& options);

/// The save behind writeMany, for edits of another shape: \a edit changes
/// the file's document as read now (it returns false, having set \a result,
/// to write nothing), and the document is then put in place as writeMany
/// puts its own, when \a result counts a changed key.
WriteResult editFile(const QString& file, IfMissing ifMissing,
                     const std::function<bool(IniDocument& document, WriteResult& result)>& edit);
WriteResult editFile(const QString& file, const WriteOptions& options,
                     const std::function<bool(IniDocument& document, WriteResult& result)>& edit);

/// Runs \a use on the file's document as reads see it now; false, without
/// running it, when the file is missing or cannot be read.
bool readDocument(const QString& file, const std::function<void(const IniDocument& document)>& use);

/// The same checks as writeMany without writing: Ok, or Refused with the
/// index and reason of the first refused write.
WriteResult checkWrites(const QList<IniWrite>& writes, const QString& file);

/// The bytes of a file as a save would start from them (read whole, held
/// still), for a copy of it such as a backup. status is Ok with the bytes,
/// FileMissing when there is no file, or why it cannot be read.
struct SettledBytes {
    WriteStatus status = WriteStatus::Ok;
    QByteArray bytes;
    QString systemMessage;
};
SettledBytes readSettled(const QString& file);

/// Replaces the whole file with \a bytes in one atomic step (a new rules
/// file from its template). Reads see the new bytes from then on, and a save
/// may start from them at once: this program wrote them, nobody is still
/// writing them.
platform::FileResult replaceWhole(const QString& file, const QByteArray& bytes);

/// replaceWhole, keeping the file it replaces as a backup (made as a write's
/// with WriteOptions::backups and backupAlways): file is how the replacement
/// ended, backupMade the backup; a backup that cannot be made stops it
/// (backupError says why, and nothing was replaced).
struct WholeReplacement {
    platform::FileResult file;
    QString backupMade;
    QString backupError;
    bool ok() const { return file.ok() && backupError.isEmpty(); }
};
WholeReplacement replaceWhole(const QString& file, const QByteArray& bytes, Backups& backups);

/// Writes one value: writeMany of that one write, true when it succeeded.
bool WriteToINI(const QString& section, const QString& key, const QString& value, const QString& file);

/// writeMany(...).ok().
bool WriteManyToINI(const QList<IniWrite>& writes, const QString& file, IfMissing ifMissing = IfMissing::Create);

/// While one is alive, each file is checked against the disk at its first use
/// only, and served from memory after that; the program opens one around
/// every user command, so that a change made by another program is seen by
/// the next command. Writes of this program keep the copies right. Scopes
/// nest: an inner scope belongs to the command of the outermost one, unless
/// it is opened as a new command (a user's input inside a dialog's own event
/// loop, which runs within the command that opened the dialog). Without a
/// scope every call checks.
class FreshnessScope {
public:
    enum Kind { SameCommand, NewCommand };
    explicit FreshnessScope(Kind kind = SameCommand);
    ~FreshnessScope();
    FreshnessScope(const FreshnessScope&) = delete;
    FreshnessScope& operator=(const FreshnessScope&) = delete;

private:
    quint64 outer_;
};

/// The user command whose scope is open (a number that grows with every
/// command), or 0 outside any scope: other caches of files check theirs once
/// per command too.
quint64 currentFreshnessCommand();

/// Switches the in-memory cache on or off (the benchmark measures what it buys).
/// With the cache off every call reads and parses the file afresh.
void setProfileCacheEnabled(bool enabled);
/// Forgets every cached file.
void clearProfileCache();

/// Installs the function told when a save starts waiting for a file that
/// another program is writing to hold still (\a waiting true) and when that
/// wait is over (false), so that the program shows it is busy; a wait lasts
/// one to five seconds. Called on the thread of the save, inside it. An
/// empty function removes it.
void setSettleWaitNotifier(std::function<void(bool waiting, const QString& file)> notifier);

/// How many times a file was read whole from disk since the start (tests
/// and the benchmark see what a command costs).
qint64 wholeFileReads();

// ---------------------------------------------------------------------------
// Whether a file is a rules file at all, before it is opened for editing.

enum class NotRulesFile {
    Unreadable,     // missing, or cannot be read
    NotRegularFile, // a folder, a device or a pipe: nothing is read from it
    Empty,          // no bytes, or only blanks and line breaks
    Utf16,          // starts with a UTF-16 byte-order mark
    Binary,         // holds NUL bytes (binary data, or UTF-16 text without its mark)
    NoSection,      // not one section header ("[name]" line) in it
};

/// Why the file cannot be a rules file, or nullopt when it may be one (a
/// line of it, after blanks, opens with "[" and closes the name with "]").
/// Lines may end in CR LF, LF or a lone CR. Nothing is written.
std::optional<NotRulesFile> rulesFileProblem(const QString& file);

// ---------------------------------------------------------------------------
// Whole sections: for callers that ask about a section rather than one key
// (the new-unit wizard must not generate into an object that already exists).

/// Whether the file holds a section of that name (matched as reads match
/// names, the first occurrence); false when the file is missing or unreadable.
bool sectionExists(const QString& section, const QString& file);

/// The values of the entries of a section (its first occurrence), in file
/// order, each with the blanks at both ends removed (a ";" comment stays, as
/// in reads); empty when the file or the section is missing.
QStringList sectionValues(const QString& section, const QString& file);

// ---------------------------------------------------------------------------
// Whole files: for the files beside the program that are read as text, not
// by key (the line catalogues), served from memory as reads are.

/// The bytes of the file, checked against the disk as reads are (once per
/// user command inside a FreshnessScope); nullopt when the file is missing or
/// cannot be read. The same bytes are shared while the file is unchanged.
std::optional<QByteArray> wholeFile(const QString& file);

/// Whether \a kept, a copy kept of what wholeFile() gave, is still the copy
/// \a now it gives: a kept copy shares the bytes, so a change of the file, or
/// a read of it anew, gives other ones.
inline bool sameCopy(const QByteArray& kept, const QByteArray& now)
{
    return kept.constData() == now.constData() && kept.size() == now.size();
}

} // namespace zerabel::rules
