#include "profile.h"

#include "atomicfile.h"
#include "inidocument.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <chrono>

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

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

struct CachedFile {
    Identity identity;
    std::int64_t readAtNs = 0; // when the bytes were last known to match the file
    IniDocument document;
};

struct Cache {
    bool enabled = true;
    QHash<QString, CachedFile> files;
};

Cache& cache()
{
    static Cache c;
    return c;
}

// The document of a file as it is on disk now; nullptr when it does not exist
// or cannot be read.
const CachedFile* current(const QString& path)
{
    Cache& c = cache();
    auto it = c.files.find(path);
    const Identity before = identityOf(path);
    if (!before.exists) {
        if (it != c.files.end())
            c.files.erase(it);
        return nullptr;
    }
    if (c.enabled && it != c.files.end() && it->identity == before) {
        if (before.mtimeNs + ClockTickNs < it->readAtNs)
            return &*it;
        // Racily clean: the file changed too shortly before it was read to
        // trust its times; compare the bytes.
        const std::int64_t comparedAt = nowNs();
        const std::optional<QByteArray> bytes = readWhole(path);
        if (bytes && *bytes == it->document.bytes()) {
            it->readAtNs = comparedAt;
            return &*it;
        }
    }
    const std::int64_t readAt = nowNs();
    std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes) {
        c.files.remove(path);
        return nullptr;
    }
    // The file may have changed while it was read: keep the identity seen
    // after the read only if it is the one seen before.
    const Identity after = identityOf(path);
    CachedFile entry{after == before ? before : Identity{}, readAt, IniDocument(std::move(*bytes))};
    if (!c.enabled) {
        static CachedFile uncached;
        uncached = std::move(entry);
        c.files.remove(path);
        return &uncached;
    }
    return &*c.files.emplace(path, std::move(entry));
}

bool containsBreakOrNul(const QString& text)
{
    for (QChar ch : text)
        if (ch == u'\r' || ch == u'\n' || ch == QChar(0))
            return true;
    return false;
}

struct EncodedWrite {
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

std::optional<EncodedWrite> encode(const IniWrite& w, const IniDocument& document)
{
    if (containsBreakOrNul(w.section) || containsBreakOrNul(w.key) || containsBreakOrNul(w.value))
        return std::nullopt;
    const QStringView section = trimBlanks(w.section);
    const QStringView key = trimBlanks(w.key);
    // A key holding "=" or a section holding "]" would be read back under
    // another name; one starting with ";" would read as a comment.
    if (section.isEmpty() || key.isEmpty() || section.contains(u']') || key.contains(u'=') ||
        key.startsWith(u';') || key.startsWith(u'['))
        return std::nullopt;
    // In the file's own encoding, GBK or UTF-8.
    auto s = document.encode(section);
    auto k = document.encode(key);
    auto v = document.encode(w.value);
    if (!s || !k || !v)
        return std::nullopt;
    return EncodedWrite{*s, *k, *v};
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
    return WriteManyToINI({IniWrite{section, key, value}}, file);
}

bool WriteManyToINI(const QList<IniWrite>& writes, const QString& file, IfMissing ifMissing)
{
    if (file.isEmpty())
        return false;
    const QString path = writeTarget(file);
    const Identity id = identityOf(path);
    if (isReadOnlyTarget(path))
        return false;
    if (!id.exists && (ifMissing == IfMissing::Fail || QFileInfo::exists(path)))
        return false; // removed, or a folder or another non-file of that name

    IniDocument document;
    if (id.exists) {
        const CachedFile* f = current(path);
        if (!f)
            return false;
        document = f->document;
    }
    bool allApplied = true;
    bool changed = false;
    for (const IniWrite& w : writes) {
        // Writing back the value a read showed keeps the stored bytes: the
        // read may have shown only the first 254 bytes of a longer value, or
        // bytes that are no GBK text.
        if (const std::optional<QString> shown = document.value(w.section, w.key); shown && *shown == w.value)
            continue;
        const std::optional<EncodedWrite> e = encode(w, document);
        if (!e) {
            allApplied = false;
            continue;
        }
        changed = document.set(w.section, w.key, e->key, e->section, e->value) || changed;
    }
    if (!changed)
        return allApplied;
    if (!replaceFileAtomically(path, document.bytes())) {
        cache().files.remove(path);
        return false;
    }
    Cache& c = cache();
    if (c.enabled) {
        CachedFile entry{identityOf(path), nowNs(), std::move(document)};
        c.files.emplace(path, std::move(entry));
    }
    return allApplied;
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
