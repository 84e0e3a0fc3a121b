#include "profile.h"

#include "atomicfile.h"
#include "inidocument.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zerabel::rules {

namespace {

// File times are only as fine as the kernel's clock tick. A copy read less
// than this after the file's last change may miss a change of the same size
// made within the same tick, so until then the bytes are compared.
constexpr std::int64_t ClockTickNs = 20'000'000;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

using Identity = platform::FileIdentity;

Identity identityOf(const QString& path)
{
    return platform::fileIdentity(path);
}

struct CachedFile {
    Identity identity;         // none when the bytes were read while the file changed
    std::int64_t readAtNs = 0; // when the bytes were last known to match the file
    IniDocument document;
    quint64 checkedInScope = 0; // the freshness scope in which it was last checked
};

struct Cache {
    bool enabled = true;
    QHash<QString, CachedFile> files;
    int scopeDepth = 0;
    quint64 scope = 0;  // the command whose scope is open now
    quint64 scopes = 0; // commands so far, the first is 1
    std::function<void(ProfilePoint, const QString&)> hook;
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

// How often a read is tried again while another program is writing the file.
constexpr int ReadAttempts = 5;

qint64 wholeReads = 0;

std::optional<QByteArray> readWhole(const QString& path, QString* error = nullptr)
{
    ++wholeReads;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// Whether bytes read at \a readAtNs of a file with this identity may still
// differ from the file without its identity telling: the file was changed
// within the clock tick before the read.
bool racy(const Identity& identity, std::int64_t readAtNs)
{
    return identity.mtimeNs + ClockTickNs >= readAtNs;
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
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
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
        if (racy(before, readAt)) {
            const std::optional<QByteArray> again = readWhole(path);
            notify(ProfilePoint::AfterWholeRead, path);
            if (!again || *again != r.bytes || identityOf(path) != before)
                continue;
        }
        r.outcome = StableRead::Read;
        r.identity = before;
        r.readAtNs = readAt;
        return r;
    }
    return r;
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
    if (c.enabled && it != c.files.end() && it->identity.exists && it->identity == now) {
        if (!racy(now, it->readAtNs)) {
            it->checkedInScope = scope;
            return &*it;
        }
        // Racily clean: the file changed too shortly before it was read to
        // trust its times; compare the bytes.
        const std::int64_t comparedAt = nowNs();
        const std::optional<QByteArray> bytes = readWhole(path);
        if (bytes && *bytes == it->document.bytes() && identityOf(path) == now) {
            it->readAtNs = comparedAt;
            it->checkedInScope = scope;
            return &*it;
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
    CachedFile entry{read.identity, read.readAtNs, IniDocument(std::move(read.bytes)), scope};
    if (!c.enabled) {
        static CachedFile uncached;
        uncached = std::move(entry);
        c.files.remove(path);
        return &uncached;
    }
    return &*c.files.insert(path, std::move(entry));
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
    if (section.isEmpty() || key.isEmpty() || section.contains(u']') || key.contains(u'=') ||
        key.startsWith(u';') || key.startsWith(u'[')) {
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
    return EncodedWrite{*s, *k, *v};
}

// Whether a write leaves the document as it is: the value a read shows
// written back keeps the stored bytes (the read may have shown only the
// first 254 bytes of a longer value, or bytes that are no GBK text).
bool writesBackShownValue(const IniDocument& document, const IniWrite& w)
{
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
    case platform::FileError::None:
        return WriteStatus::Ok;
    case platform::FileError::ReadOnly:
        return WriteStatus::ReadOnly;
    case platform::FileError::FileMissing:
        return WriteStatus::FileMissing;
    case platform::FileError::FolderMissing:
        return WriteStatus::FolderMissing;
    case platform::FileError::FolderNotWritable:
        return WriteStatus::FolderNotWritable;
    case platform::FileError::DiskFull:
        return WriteStatus::DiskFull;
    case platform::FileError::OwnerWouldChange:
        return WriteStatus::OwnerWouldChange;
    case platform::FileError::Other:
        break;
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

// Whether the file on disk is still the one the save started from.
bool unchangedSince(const QString& path, const Origin& origin)
{
    if (identityOf(path) != origin.identity)
        return false;
    if (!origin.identity.exists || !racy(origin.identity, origin.readAtNs))
        return true;
    const std::optional<QByteArray> bytes = readWhole(path);
    return bytes && *bytes == origin.bytes && identityOf(path) == origin.identity;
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
    return editFile(file, ifMissing, [&writes](IniDocument& document, WriteResult& result) {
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

    // The copy the save starts from: read whole and stable.
    Origin origin;
    IniDocument document;
    StableRead read;
    if (CachedFile* f = current(path, Check::Always, &read)) {
        if (!f->identity.exists) {
            c.files.remove(path);
            return failedWith(WriteStatus::ChangedOnDisk);
        }
        origin = Origin{f->identity, f->readAtNs, f->document.bytes()};
        document = f->document;
    } else if (read.outcome == StableRead::Unreadable) {
        return failedWith(WriteStatus::SystemError, read.error);
    } else if (ifMissing == IfMissing::Fail) {
        return failedWith(WriteStatus::FileMissing);
    }

    WriteResult result;
    if (!edit(document, result) || result.changedKeys == 0)
        return result;

    if (const platform::FileResult check = platform::checkReplaceable(path); !check.ok())
        return resultOf(check);
    platform::Replacement replacement(path);
    if (const platform::FileResult written = replacement.write(document.bytes()); !written.ok())
        return resultOf(written);
    notify(ProfilePoint::BeforeReplace, file);
    // Another program may have changed the file since it was read: then its
    // change stays and ours is not made.
    if (!unchangedSince(path, origin)) {
        c.files.remove(path);
        return failedWith(WriteStatus::ChangedOnDisk);
    }
    // The copy in memory is the file from the replacement on. Its time is
    // set a clock tick back, so that any later change, by anyone, carries a
    // later time than the one recorded and the copy need not be compared
    // byte for byte with the file at its next use.
    const std::int64_t replacedAt = nowNs();
    replacement.setModificationTime(replacedAt - ClockTickNs - 1);
    if (const platform::FileResult committed = replacement.commit(); !committed.ok()) {
        c.files.remove(path);
        return resultOf(committed);
    }
    notify(ProfilePoint::AfterReplace, file);
    // Copies of other names (a link to this file) are checked again at their next use.
    for (CachedFile& other : c.files)
        other.checkedInScope = 0;
    if (c.enabled)
        c.files.insert(path, CachedFile{replacement.written(), replacedAt, std::move(document),
                                        c.scopeDepth > 0 ? c.scope : 0});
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

qint64 wholeFileReads()
{
    return wholeReads;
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

} // namespace

std::optional<NotRulesFile> rulesFileProblem(const QString& file)
{
    const CachedFile* f = file.isEmpty() ? nullptr : current(file);
    if (!f)
        return NotRulesFile::Unreadable;
    QByteArrayView bytes(f->document.bytes());
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return NotRulesFile::Utf16;
    if (bytes.contains('\0'))
        return NotRulesFile::Binary;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (std::all_of(bytes.begin(), bytes.end(), isBlankByte))
        return NotRulesFile::Empty;
    if (!f->document.hasNamedSection())
        return NotRulesFile::NoSection;
    return std::nullopt;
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
