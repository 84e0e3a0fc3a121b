#include "profile.h"
#include "profiletesting.h"

#include "atomicfile.h"
#include "backup.h"
#include "inidocument.h"
#include "platform.h"
#include "values.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace zerabel::rules {

namespace {

// A file's time tells a change only once it lies further back than the
// coarsest step a file system keeps times in: two seconds on FAT (USB
// drives), one on some network shares and on ext4 with small inodes. A copy
// read less than this after the file's last change (or with a time ahead of
// the clock) may miss a change of the same size within that step, so until
// then the bytes are compared as well.
constexpr std::int64_t AmbiguousTimeNs = 2'000'000'000;
// Where the file system keeps precise times (platform::timesArePrecise), a
// file's time still moves only with the system clock, which Windows advances
// in ticks of up to 16 ms: two writes within one tick may share a time.
constexpr std::int64_t ClockTickNs = 20'000'000;

// Bytes that another program changed are used by a save only once the file
// has held still this long (the same identity and bytes across it): a
// program that truncates the file and writes it in pieces holds still for a
// few milliseconds between them. A file that lost half of its bytes or some
// of its sections since it was last seen whole must hold still longer.
// The save waits at most SettleWaitNs for that, then refuses.
constexpr std::int64_t SettleNs = 1'000'000'000;
constexpr std::int64_t ShrunkSettleNs = 3'000'000'000;
constexpr std::int64_t SettleWaitNs = 5'000'000'000;
constexpr std::int64_t SettlePollNs = 100'000'000;

// Our own write is whole from the start.
constexpr std::int64_t SettledAlways = std::numeric_limits<std::int64_t>::min();

// Tests: waits that advance a clock of their own instead of sleeping, and
// file times in coarse steps.
bool virtualWaits = false;
std::int64_t virtualOffsetNs = 0;
std::int64_t timeStepNs = 0;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The clock of the waits for a file to hold still: the time of day, ahead by
// the waits that tests let pass at once. File times are never measured by it.
std::int64_t settleNowNs()
{
    return nowNs() + virtualOffsetNs;
}

using Identity = platform::FileIdentity;

// The identity as the file system at hand shows it.
Identity seen(Identity id)
{
    if (timeStepNs > 0 && id.exists)
        id.mtimeNs -= ((id.mtimeNs % timeStepNs) + timeStepNs) % timeStepNs;
    return id;
}

Identity identityOf(const QString& path)
{
    return seen(platform::fileIdentity(path));
}

// The coarsest step the file system of \a path may keep its times in.
std::int64_t timeStepOf(const QString& path)
{
    if (timeStepNs > 0)
        return AmbiguousTimeNs; // the simulated coarse times of the tests
    return platform::timesArePrecise(QFileInfo(path).absolutePath()) ? ClockTickNs : AmbiguousTimeNs;
}

// What a whole copy of the file looks like, to tell a copy cut short.
struct Shape {
    qsizetype size = -1; // -1: none known
    int sections = 0;
};

Shape shapeOf(const IniDocument& document)
{
    return Shape{document.bytes().size(), document.sectionCount()};
}

struct CachedFile {
    Identity identity;             // none when the bytes were read while the file changed
    std::int64_t readAtNs = 0;     // when the bytes were last known to match the file
    std::int64_t stillSinceNs = 0; // since when they are known to be the file's (settleNowNs)
    IniDocument document;
    quint64 checkedInScope = 0; // the freshness scope in which it was last checked
    Shape whole;                // the last copy of this file known to be whole
    // Whether these bytes make a rules file, once asked (a look at every byte).
    std::optional<std::optional<NotRulesFile>> problem = std::nullopt;
};

struct Cache {
    bool enabled = true;
    QHash<QString, CachedFile> files;
    int scopeDepth = 0;
    quint64 scope = 0;  // the command whose scope is open now
    quint64 scopes = 0; // commands so far, the first is 1
    std::function<void(ProfilePoint, const QString&)> hook;
    std::function<void(bool, const QString&)> settleNotifier;
};

Cache& cache()
{
    static Cache c;
    return c;
}

void notify(ProfilePoint point, const QString& file)
{
    if (cache().hook)
        cache().hook(point, file);
}

void pauseFor(std::int64_t ns)
{
    if (virtualWaits)
        virtualOffsetNs += ns;
    else
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

// How often a read is tried again while another program is writing the file.
constexpr int ReadAttempts = 5;

qint64 wholeReads = 0;

std::optional<QByteArray> readWhole(const QString& path, QString* error = nullptr)
{
    ++wholeReads;
    return platform::readWholeFile(path, error);
}

// Whether the file still holds \a bytes, read again whole but compared in
// pieces, without a second copy of it.
bool holdsBytes(const QString& path, QByteArrayView bytes)
{
    ++wholeReads;
    return platform::fileHoldsBytes(path, bytes);
}

// Whether bytes read at \a readAtNs of a file with this identity may still
// differ from the file without its identity telling: the file was changed
// within the coarsest time step before the read.
bool racy(const Identity& identity, std::int64_t readAtNs, std::int64_t stepNs)
{
    return identity.mtimeNs + stepNs >= readAtNs;
}

// The file's bytes read whole while nothing changed them: the identity is the
// same before and after the read (and, for a file changed just before, a
// second read gives the same bytes). Tried a few times while another program
// writes the file.
struct StableRead {
    enum Outcome { Read, Missing, Unreadable, Unstable } outcome = Missing;
    QByteArray bytes;
    Identity identity;
    std::int64_t readAtNs = 0;
    QString error;
};

StableRead readStable(const QString& path)
{
    StableRead r;
    for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
        if (attempt > 0)
            pauseFor(5'000'000LL * attempt);
        const Identity before = identityOf(path);
        if (!before.exists) {
            r.outcome = StableRead::Missing;
            return r;
        }
        const std::int64_t readAt = nowNs();
        std::optional<QByteArray> bytes = readWhole(path, &r.error);
        notify(ProfilePoint::AfterWholeRead, path);
        if (!bytes) {
            r.outcome = StableRead::Unreadable;
            return r;
        }
        r.outcome = StableRead::Unstable;
        r.bytes = std::move(*bytes);
        if (identityOf(path) != before || r.bytes.size() != before.size)
            continue;
        if (racy(before, readAt, timeStepOf(path))) {
            const bool again = holdsBytes(path, r.bytes);
            notify(ProfilePoint::AfterWholeRead, path);
            if (!again || identityOf(path) != before)
                continue;
        }
        r.outcome = StableRead::Read;
        r.identity = before;
        r.readAtNs = readAt;
        return r;
    }
    return r;
}

bool lostShape(const CachedFile& f)
{
    return f.whole.size >= 0 &&
        (f.document.bytes().size() * 2 < f.whole.size || f.document.sectionCount() < f.whole.sections);
}

// How long the copy must have held still before a save may start from it.
std::int64_t settleTime(const CachedFile& f)
{
    return lostShape(f) ? ShrunkSettleNs : SettleNs;
}

// Whether the copy, just checked against the disk, has held still long
// enough: seen unchanged for the settle time, or unchanged since its time
// and not written for that long (every write moves the file's time, which
// may lie up to one coarse step before the write).
bool hasSettled(const CachedFile& f, std::int64_t stepNs)
{
    if (!f.identity.exists)
        return false;
    if (f.stillSinceNs == SettledAlways || settleNowNs() - f.stillSinceNs >= settleTime(f))
        return true;
    const std::int64_t now = nowNs();
    return f.identity.mtimeNs <= now && now - (f.identity.mtimeNs + stepNs) >= settleTime(f);
}

// A copy seen unchanged again: once it has held still long enough, it is
// the whole file that later copies are measured against.
// A copy that lost content against the last whole one never becomes the
// whole one by holding still: only a save the user allowed, or the file
// growing back, makes it so.
void stillThere(CachedFile& f, std::int64_t stepNs)
{
    if (hasSettled(f, stepNs) && !lostShape(f))
        f.whole = shapeOf(f.document);
}

// The freshness checks a call makes: reads trust a copy already checked in
// the current scope; saves always look at the disk.
enum class Check { OncePerScope, Always };

// The document of a file as it is on disk now; nullptr when it does not exist
// or cannot be read. Its identity is empty when the file kept changing while
// it was read.
CachedFile* current(const QString& path, Check check = Check::OncePerScope, StableRead* failure = nullptr)
{
    Cache& c = cache();
    auto it = c.files.find(path);
    if (c.enabled && check == Check::OncePerScope && c.scopeDepth > 0 && it != c.files.end() &&
        it->checkedInScope == c.scope)
        return &*it;
    const quint64 scope = c.scopeDepth > 0 ? c.scope : 0;
    const Identity now = identityOf(path);
    if (!now.exists) {
        if (it != c.files.end())
            c.files.erase(it);
        if (failure)
            failure->outcome = StableRead::Missing;
        return nullptr;
    }
    Shape whole;
    if (c.enabled && it != c.files.end()) {
        whole = it->whole;
        if (it->identity.exists && it->identity == now) {
            const std::int64_t checkedAt = nowNs();
            const std::int64_t step = timeStepOf(path);
            if (!racy(now, it->readAtNs, step)) {
                it->checkedInScope = scope;
                stillThere(*it, step);
                return &*it;
            }
            // Racily clean: the file changed too shortly before it was read
            // to trust its times; compare the bytes.
            if (holdsBytes(path, it->document.bytes()) && identityOf(path) == now) {
                it->readAtNs = checkedAt;
                it->checkedInScope = scope;
                stillThere(*it, step);
                return &*it;
            }
        }
    }
    StableRead read = readStable(path);
    if (read.outcome == StableRead::Missing || read.outcome == StableRead::Unreadable) {
        c.files.remove(path);
        if (failure)
            *failure = std::move(read);
        return nullptr;
    }
    if (failure)
        failure->outcome = read.outcome;
    // Bytes read while the file changed are shown, but checked again at the next use.
    CachedFile entry{read.identity, read.readAtNs, settleNowNs(), IniDocument(std::move(read.bytes)), scope, whole};
    if (entry.whole.size < 0 && entry.identity.exists)
        entry.whole = shapeOf(entry.document); // the first copy seen: nothing to measure it against
    if (!c.enabled) {
        static CachedFile uncached;
        uncached = std::move(entry);
        c.files.remove(path);
        return &uncached;
    }
    return &*c.files.insert(path, std::move(entry));
}

// The copy of a file that a save may start from: read whole, and held still
// for the settle time. nullptr when the file is missing or unreadable
// (\a failure says which), or when it did not settle within the wait
// (\a unsettled is BeingWritten then).
// Tells the program's notifier that a save waits for the file, and that the
// wait is over, once each.
class SettleWait {
public:
    explicit SettleWait(const QString& path)
        : path_(path)
    {
    }
    ~SettleWait()
    {
        if (started_ && cache().settleNotifier)
            cache().settleNotifier(false, path_);
    }
    SettleWait(const SettleWait&) = delete;
    SettleWait& operator=(const SettleWait&) = delete;
    void started()
    {
        if (!started_ && cache().settleNotifier)
            cache().settleNotifier(true, path_);
        started_ = true;
    }

private:
    QString path_;
    bool started_ = false;
};

CachedFile* settledCopy(const QString& path, StableRead* failure, bool* unsettled)
{
    *unsettled = false;
    SettleWait wait(path);
    const std::int64_t deadline = settleNowNs() + SettleWaitNs;
    // Without the cache each look is a new read: the loop itself carries
    // what it saw to the next look.
    Identity before;
    QByteArray beforeBytes;
    std::int64_t stillSince = 0;
    Shape whole;
    for (;;) {
        CachedFile* f = current(path, Check::Always, failure);
        if (!f)
            return nullptr;
        if (!cache().enabled) {
            if (f->identity.exists && f->identity == before && f->document.bytes() == beforeBytes)
                f->stillSinceNs = stillSince;
            if (whole.size >= 0)
                f->whole = whole;
            before = f->identity;
            beforeBytes = f->document.bytes();
            stillSince = f->stillSinceNs;
            whole = f->whole;
        }
        if (hasSettled(*f, timeStepOf(path))) {
            if (!lostShape(*f))
                f->whole = shapeOf(f->document);
            return f;
        }
        const std::int64_t at = settleNowNs();
        if (at >= deadline) {
            *unsettled = true;
            return nullptr;
        }
        // Looked at again every tenth of a second: a writer that ends now
        // is seen at once, and must then hold still from there.
        wait.started();
        pauseFor(std::min<std::int64_t>(SettlePollNs, deadline - at));
        notify(ProfilePoint::WhileSettling, path);
    }
}

bool containsBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

struct EncodedWrite {
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

// The write as bytes of the file, or why it cannot be written.
std::optional<EncodedWrite> encode(const IniWrite& w, const IniDocument& document, Refusal* refusal)
{
    if (containsBreak(w.section) || containsBreak(w.key) || containsBreak(w.value)) {
        *refusal = Refusal::LineBreak;
        return std::nullopt;
    }
    if (w.section.contains(QChar(0)) || w.key.contains(QChar(0)) || w.value.contains(QChar(0))) {
        *refusal = Refusal::Nul;
        return std::nullopt;
    }
    const QStringView section = trimBlanks(w.section);
    const QStringView key = trimBlanks(w.key);
    // A key holding "=" or a section holding "]" would be read back under
    // another name; one starting with ";" would read as a comment.
    if (section.isEmpty() || key.isEmpty() || section.contains(u']') || key.contains(u'=') || key.startsWith(u';') ||
        key.startsWith(u'[')) {
        *refusal = Refusal::BadName;
        return std::nullopt;
    }
    // In the file's own encoding, GBK or UTF-8.
    auto s = document.encode(section);
    auto k = document.encode(key);
    auto v = document.encode(w.value);
    if (!s || !k || !v) {
        *refusal = Refusal::NotEncodable;
        return std::nullopt;
    }
    if (w.form == WriteForm::GameValue)
        return EncodedWrite{*s, *k, document.withGameValue(w.section, w.key, *v)};
    return EncodedWrite{*s, *k, *v};
}

// Whether a write leaves the document as it is: the value a read shows
// written back keeps the stored bytes (the read may have shown only the
// first 254 bytes of a longer value, or bytes that are no GBK text).
bool writesBackShownValue(const IniDocument& document, const IniWrite& w)
{
    if (w.form == WriteForm::GameValue) {
        const std::optional<QString> whole = document.wholeValue(w.section, w.key);
        return whole && gameValue(*whole) == w.value;
    }
    const std::optional<QString> shown = document.value(w.section, w.key);
    return shown && *shown == w.value;
}

// The writes encoded, or the result refusing the first that cannot be
// written; writes that leave the document as it is are dropped.
struct Checked {
    WriteResult result;
    QList<std::pair<const IniWrite*, EncodedWrite>> encoded;
};

Checked checkAgainst(const IniDocument& document, const QList<IniWrite>& writes)
{
    Checked checked;
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const IniWrite& w = writes[i];
        if (writesBackShownValue(document, w))
            continue;
        Refusal refusal = Refusal::None;
        std::optional<EncodedWrite> e = encode(w, document, &refusal);
        if (!e) {
            checked.result.status = WriteStatus::Refused;
            checked.result.refusedIndex = int(i);
            checked.result.refusal = refusal;
            checked.encoded.clear();
            return checked;
        }
        checked.encoded.append({&w, std::move(*e)});
    }
    return checked;
}

WriteStatus statusOf(platform::FileError error)
{
    switch (error) {
    case platform::FileError::None: return WriteStatus::Ok;
    case platform::FileError::ReadOnly: return WriteStatus::ReadOnly;
    case platform::FileError::FileMissing: return WriteStatus::FileMissing;
    case platform::FileError::FolderMissing: return WriteStatus::FolderMissing;
    case platform::FileError::FolderNotWritable: return WriteStatus::FolderNotWritable;
    case platform::FileError::DiskFull: return WriteStatus::DiskFull;
    case platform::FileError::OwnerWouldChange: return WriteStatus::OwnerWouldChange;
    case platform::FileError::InUse: return WriteStatus::InUse;
    case platform::FileError::AnotherCopySaving: return WriteStatus::AnotherCopySaving;
    case platform::FileError::NotTheFileRead: return WriteStatus::ChangedOnDisk;
    case platform::FileError::AttributesLost: return WriteStatus::AttributesLost;
    case platform::FileError::Exists:
    case platform::FileError::Unsupported:
    case platform::FileError::Other: break;
    }
    return WriteStatus::SystemError;
}

WriteResult resultOf(const platform::FileResult& r)
{
    WriteResult result;
    result.status = statusOf(r.error);
    result.systemMessage = r.systemMessage;
    return result;
}

WriteResult failedWith(WriteStatus status, QString systemMessage = {})
{
    WriteResult result;
    result.status = status;
    result.systemMessage = std::move(systemMessage);
    return result;
}

// The copy of the file a save starts from.
struct Origin {
    Identity identity; // none when the file was not there
    std::int64_t readAtNs = 0;
    QByteArray bytes;
};

// A file that is there but could not be read: why, in the system's terms
// where it has a better word than the reader's text.
WriteResult readFailure(const QString& path, const QString& readError)
{
    const platform::FileResult why = platform::whyUnreadable(path);
    if (why.error == platform::FileError::InUse)
        return resultOf(why);
    return failedWith(WriteStatus::SystemError, why.systemMessage.isEmpty() ? readError : why.systemMessage);
}

// Whether the file at \a at (the rules file \a path, or the old file the
// replacement moved aside from there) is the one the save started from: the
// same identity, and where its time may not tell a change, the same bytes.
bool isOrigin(const QString& at, const QString& path, const Origin& origin)
{
    if (identityOf(at) != origin.identity)
        return false;
    if (!racy(origin.identity, origin.readAtNs, timeStepOf(path)))
        return true;
    return holdsBytes(at, origin.bytes) && identityOf(at) == origin.identity;
}

// The backups of a replacement: made by it (Replacement::keepOriginalAs), or
// copied where the file system makes no links; \a bytes gives the copy's.
BackupResult keepBackup(Backups& backups, const QString& path, platform::Replacement& replacement,
                        const std::function<SettledBytes()>& bytes)
{
    return backups.keep(
        path, [&replacement](const QString& name) { return replacement.keepOriginalAs(name); }, bytes);
}

// The path a write goes to: the target of a symbolic link, so that the link stays.
QString writeTarget(const QString& file)
{
    const QFileInfo info(file);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return file;
}

} // namespace

QString GetFromINI(const QString& section, const QString& key, const QString& file)
{
    if (file.isEmpty())
        return QString();
    const CachedFile* f = current(file);
    if (!f)
        return QString();
    return f->document.value(section, key).value_or(QString());
}

QString readWholeValue(const QString& section, const QString& key, const QString& file)
{
    if (file.isEmpty())
        return QString();
    const CachedFile* f = current(file);
    if (!f)
        return QString();
    return f->document.wholeValue(section, key).value_or(QString());
}

QString readGameValue(const QString& section, const QString& key, const QString& file)
{
    return gameValue(readWholeValue(section, key, file));
}

bool WriteToINI(const QString& section, const QString& key, const QString& value, const QString& file)
{
    return writeMany({IniWrite{section, key, value}}, file).ok();
}

bool WriteManyToINI(const QList<IniWrite>& writes, const QString& file, IfMissing ifMissing)
{
    return writeMany(writes, file, ifMissing).ok();
}

WriteResult checkWrites(const QList<IniWrite>& writes, const QString& file)
{
    const CachedFile* f = file.isEmpty() ? nullptr : current(writeTarget(file));
    return checkAgainst(f ? f->document : IniDocument(), writes).result;
}

WriteResult writeMany(const QList<IniWrite>& writes, const QString& file, IfMissing ifMissing)
{
    return writeMany(writes, file, WriteOptions{ifMissing});
}

WriteResult writeMany(const QList<IniWrite>& writes, const QString& file, const WriteOptions& options)
{
    return editFile(file, options, [&writes](IniDocument& document, WriteResult& result) {
        Checked checked = checkAgainst(document, writes);
        if (!checked.result.ok()) {
            result = checked.result;
            return false;
        }
        for (const auto& [w, e] : checked.encoded)
            if (document.set(w->section, w->key, e.key, e.section, e.value))
                ++result.changedKeys;
        return true;
    });
}

bool readDocument(const QString& file, const std::function<void(const IniDocument& document)>& use)
{
    if (file.isEmpty())
        return false;
    const CachedFile* f = current(file);
    if (!f)
        return false;
    use(f->document);
    return true;
}

WriteResult editFile(const QString& file, IfMissing ifMissing,
                     const std::function<bool(IniDocument& document, WriteResult& result)>& edit)
{
    return editFile(file, WriteOptions{ifMissing}, edit);
}

WriteResult editFile(const QString& file, const WriteOptions& options,
                     const std::function<bool(IniDocument& document, WriteResult& result)>& edit)
{
    const IfMissing ifMissing = options.ifMissing;
    if (file.isEmpty())
        return failedWith(WriteStatus::FileMissing);
    const QFileInfo info(file);
    if (info.isSymLink() && !info.exists())
        return failedWith(WriteStatus::DanglingLink);
    const QString path = writeTarget(file);
    Cache& c = cache();

    const platform::SaveLock lock(path);
    if (!lock.failure().ok())
        return resultOf(lock.failure());

    // The copy the save starts from: read whole, and held still.
    Origin origin;
    IniDocument document;
    StableRead read;
    bool unsettled = false;
    std::optional<ContentLoss> lost;
    if (CachedFile* f = settledCopy(path, &read, &unsettled)) {
        origin = Origin{f->identity, f->readAtNs, f->document.bytes()};
        document = f->document;
        if (lostShape(*f))
            lost =
                ContentLoss{f->whole.size, f->document.bytes().size(), f->whole.sections, f->document.sectionCount()};
    } else if (unsettled) {
        return failedWith(WriteStatus::BeingWritten);
    } else if (read.outcome == StableRead::Unreadable) {
        return readFailure(path, read.error);
    } else if (ifMissing == IfMissing::Fail) {
        return failedWith(QFileInfo::exists(path) ? WriteStatus::NotRegularFile : WriteStatus::FileMissing);
    } else if (QFileInfo::exists(path)) {
        return failedWith(WriteStatus::NotRegularFile);
    }

    WriteResult result;
    if (!edit(document, result) || result.changedKeys == 0)
        return result;
    // A file cut short (by a writer that paused, or stopped, half way) is
    // saved into only when the user said so, however long it held still.
    if (lost && !options.allowLostContent) {
        WriteResult refused = failedWith(WriteStatus::LostContent);
        refused.lost = *lost;
        return refused;
    }

    if (const platform::FileResult check = platform::checkReplaceable(path); !check.ok())
        return resultOf(check);
    platform::Replacement replacement(path);
    if (const platform::FileResult written = replacement.write(document.bytes()); !written.ok())
        return resultOf(written);
    notify(ProfilePoint::BeforeReplace, file);
    // The file as it was stays as the backup, put there by the replacement.
    Backups* backups = origin.identity.exists && options.backups && options.backups->wanted(path, options.backupAlways)
        ? options.backups
        : nullptr;
    if (backups) {
        const BackupResult backup = keepBackup(*backups, path, replacement, [&origin] {
            return SettledBytes{WriteStatus::Ok, origin.bytes, {}};
        });
        if (!backup.ok) {
            // A file another program replaced or changed meanwhile is why, more
            // than the backup: its file stays, as when the check below finds it.
            if (origin.identity.exists && !isOrigin(path, path, origin)) {
                c.files.remove(path);
                return failedWith(WriteStatus::ChangedOnDisk);
            }
            WriteResult failed = failedWith(WriteStatus::BackupFailed);
            failed.backupError = backup.error;
            return failed;
        }
        result.backupMade = backup.made;
    }
    // Another program may have changed or replaced the file since it was
    // read, up to the replacement itself: then its file stays and ours is
    // not put in place. The copy in memory is the file from the replacement
    // on; the file keeps the real time of this write.
    const std::int64_t replacedAt = nowNs();
    const platform::ExpectedFile expected{origin.identity.exists,
                                          [&](const QString& at) { return isOrigin(at, path, origin); }};
    if (const platform::FileResult committed = replacement.commit(expected); !committed.ok()) {
        c.files.remove(path);
        if (backups)
            backups->dropped(result.backupMade);
        WriteResult failed = resultOf(committed);
        failed.changedKeys = 0;
        return failed;
    }
    if (backups)
        backups->kept(path, result.backupMade);
    notify(ProfilePoint::AfterReplace, file);
    // Copies of other names (a link to this file) are checked again at their next use.
    for (CachedFile& other : c.files)
        other.checkedInScope = 0;
    if (c.enabled)
        c.files.insert(path,
                       CachedFile{seen(replacement.written()), replacedAt, SettledAlways, document,
                                  c.scopeDepth > 0 ? c.scope : 0, shapeOf(document)});
    return result;
}

namespace {

WholeReplacement replaceWholeKeeping(const QString& file, const QByteArray& bytes, Backups* backups)
{
    WholeReplacement out;
    const QString path = writeTarget(file);
    if (platform::FileResult check = platform::checkReplaceable(path); !check.ok()) {
        out.file = check;
        return out;
    }
    platform::Replacement replacement(path);
    if (platform::FileResult written = replacement.write(bytes); !written.ok()) {
        out.file = written;
        return out;
    }
    if (backups && !(backups->wanted(path, true) && platform::fileIdentity(path).exists))
        backups = nullptr;
    if (backups) {
        const BackupResult backup = keepBackup(*backups, path, replacement, [&path] { return readSettled(path); });
        if (!backup.ok) {
            out.backupError = backup.error;
            return out;
        }
        out.backupMade = backup.made;
    }
    Cache& c = cache();
    const std::int64_t replacedAt = nowNs();
    if (platform::FileResult committed = replacement.commit(); !committed.ok()) {
        c.files.remove(path);
        if (backups)
            backups->dropped(out.backupMade);
        out.backupMade.clear();
        out.file = committed;
        return out;
    }
    if (backups)
        backups->kept(path, out.backupMade);
    for (CachedFile& other : c.files)
        other.checkedInScope = 0;
    if (c.enabled) {
        // The copy it replaces may hold these very bytes (a new file made
        // from the template again): its reading of them is taken over.
        const auto replaced = c.files.find(path);
        IniDocument document = replaced != c.files.end() && replaced->document.bytes() == bytes
            ? std::move(replaced->document)
            : IniDocument{QByteArray(bytes)};
        const Shape shape = shapeOf(document);
        c.files.insert(path,
                       CachedFile{seen(replacement.written()), replacedAt, SettledAlways, std::move(document),
                                  c.scopeDepth > 0 ? c.scope : 0, shape});
    } else {
        c.files.remove(path);
    }
    return out;
}

} // namespace

platform::FileResult replaceWhole(const QString& file, const QByteArray& bytes)
{
    return replaceWholeKeeping(file, bytes, nullptr).file;
}

WholeReplacement replaceWhole(const QString& file, const QByteArray& bytes, Backups& backups)
{
    return replaceWholeKeeping(file, bytes, &backups);
}

SettledBytes readSettled(const QString& file)
{
    SettledBytes result;
    const QString path = writeTarget(file);
    StableRead read;
    bool unsettled = false;
    if (const CachedFile* f = file.isEmpty() ? nullptr : settledCopy(path, &read, &unsettled)) {
        result.bytes = f->document.bytes();
    } else if (unsettled) {
        result.status = WriteStatus::BeingWritten;
    } else if (read.outcome == StableRead::Unreadable) {
        const WriteResult failure = readFailure(path, read.error);
        result.status = failure.status;
        result.systemMessage = failure.systemMessage;
    } else {
        result.status =
            !file.isEmpty() && QFileInfo::exists(path) ? WriteStatus::NotRegularFile : WriteStatus::FileMissing;
    }
    return result;
}

FreshnessScope::FreshnessScope(Kind kind)
    : outer_(cache().scope)
{
    Cache& c = cache();
    if (c.scopeDepth++ == 0 || kind == NewCommand)
        c.scope = ++c.scopes;
}

FreshnessScope::~FreshnessScope()
{
    Cache& c = cache();
    --c.scopeDepth;
    c.scope = outer_;
}

quint64 currentFreshnessCommand()
{
    return cache().scopeDepth > 0 ? cache().scope : 0;
}

void setProfileHook(std::function<void(ProfilePoint point, const QString& file)> hook)
{
    cache().hook = std::move(hook);
}

void setSettleWaitNotifier(std::function<void(bool waiting, const QString& file)> notifier)
{
    cache().settleNotifier = std::move(notifier);
}

qint64 wholeFileReads()
{
    return wholeReads;
}

void setVirtualWaitsForTests(bool on)
{
    virtualWaits = on;
}

std::int64_t virtualWaitedForTests()
{
    return virtualOffsetNs;
}

void setFileTimeStepForTests(std::int64_t stepNs)
{
    timeStepNs = stepNs;
    cache().files.clear();
}

void setProfileCacheEnabled(bool enabled)
{
    cache().enabled = enabled;
    cache().files.clear();
}

void clearProfileCache()
{
    cache().files.clear();
}

// ---------------------------------------------------------------------------
// Whether a file is a rules file

namespace {

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::optional<NotRulesFile> problemOf(const IniDocument& document)
{
    QByteArrayView bytes(document.bytes());
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return NotRulesFile::Utf16;
    if (bytes.contains('\0'))
        return NotRulesFile::Binary;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (std::all_of(bytes.begin(), bytes.end(), isBlankByte))
        return NotRulesFile::Empty;
    if (!document.hasNamedSection())
        return NotRulesFile::NoSection;
    return std::nullopt;
}

} // namespace

std::optional<NotRulesFile> rulesFileProblem(const QString& file)
{
    CachedFile* f = file.isEmpty() ? nullptr : current(file);
    if (!f)
        return !file.isEmpty() && QFileInfo::exists(file) && !platform::fileIdentity(file).exists
            ? NotRulesFile::NotRegularFile
            : NotRulesFile::Unreadable;
    if (!f->problem)
        f->problem = problemOf(f->document);
    return *f->problem;
}

// ---------------------------------------------------------------------------
// Whole sections

bool sectionExists(const QString& section, const QString& file)
{
    if (file.isEmpty())
        return false;
    const CachedFile* f = current(file);
    return f && f->document.sectionValues(section).has_value();
}

std::optional<QByteArray> wholeFile(const QString& file)
{
    if (file.isEmpty())
        return std::nullopt;
    const CachedFile* f = current(file);
    if (!f)
        return std::nullopt;
    return f->document.bytes();
}

QStringList sectionValues(const QString& section, const QString& file)
{
    if (file.isEmpty())
        return {};
    const CachedFile* f = current(file);
    if (!f)
        return {};
    return f->document.sectionValues(section).value_or(QStringList());
}

} // namespace zerabel::rules
