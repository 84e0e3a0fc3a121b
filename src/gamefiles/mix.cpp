#include "mix.h"

#include "regularfile.h"

#include <QFileInfo>

#include <gcrypt.h>

#include <algorithm>
#include <cstdint>

namespace zerabel::catalogue {

namespace {

// The modulus of the games' public key (its DER form, base64
// "AihRvNoIbTn85FZRYNZRcT+i6KpU+maCsEqr3Q5q+LDB5tH7Tz2qQ38V", holds these
// bytes), and its exponent.
constexpr char GameModulusHex[] = "51bcda086d39fce4565160d651713fa2e8aa54fa6682b04aabdd0e6af8b0c1e6d1fb4f3daa437f15";
constexpr char GameExponentHex[] = "010001";

constexpr quint32 ChecksumFlag = 0x00010000;
constexpr quint32 EncryptedFlag = 0x00020000;
constexpr int KeyBlockSize = 40;
constexpr int KeyBlockKept = 39;
constexpr int BlowfishKeySize = 56;
constexpr int EncryptedHeaderStart = 4 + 2 * KeyBlockSize; // 84
constexpr char LocalDatabaseName[] = "local mix database.dat";
constexpr int LocalDatabaseHeader = 52;

void initGcrypt()
{
    static const bool done = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}

quint32 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8;
}

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

QByteArray reversed(QByteArrayView bytes)
{
    QByteArray out(bytes.data(), bytes.size());
    std::reverse(out.begin(), out.end());
    return out;
}

// An archive: a whole file, or a file inside another archive's body.
struct Span {
    QIODevice* device = nullptr;
    qint64 start = 0; // where the archive starts on the device
    qint64 size = 0;
    qint64* bytesRead = nullptr; // counts what is read, when given
};

// Reads exactly \a size bytes at \a offset of the archive, or nothing.
std::optional<QByteArray> readAt(const Span& span, qint64 offset, qint64 size)
{
    if (offset < 0 || size < 0 || offset > span.size || size > span.size - offset ||
        !span.device->seek(span.start + offset))
        return std::nullopt;
    QByteArray bytes = span.device->read(size);
    if (span.bytesRead)
        *span.bytesRead += bytes.size();
    if (bytes.size() != size)
        return std::nullopt;
    return bytes;
}

// The Blowfish key of an encrypted archive, from its two key blocks.
QByteArray recoverBlowfishKey(QByteArrayView blocks, const MixKey& key)
{
    QByteArray material;
    for (int b = 0; b < 2; ++b)
        material +=
            mixKeyBlock(blocks.sliced(b * KeyBlockSize, KeyBlockSize), key.exponent, key.modulus).left(KeyBlockKept);
    return material.left(BlowfishKeySize);
}

} // namespace

const MixKey& gameMixKey()
{
    static const MixKey key{QByteArray::fromHex(GameModulusHex), QByteArray::fromHex(GameExponentHex)};
    return key;
}

quint32 mixFileId(QByteArrayView name)
{
    QByteArray bytes(name.data(), name.size());
    for (char& c : bytes) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c == '/')
            c = '\\';
    }
    const qsizetype length = bytes.size();
    const qsizetype whole = length & ~qsizetype(3);
    if (length != whole) {
        bytes.append(char(length - whole));
        const char repeat = bytes.at(whole);
        while (bytes.size() % 4 != 0)
            bytes.append(repeat);
    }
    initGcrypt();
    unsigned char digest[4];
    gcry_md_hash_buffer(GCRY_MD_CRC32, digest, bytes.constData(), size_t(bytes.size()));
    return quint32(digest[0]) << 24 | quint32(digest[1]) << 16 | quint32(digest[2]) << 8 | quint32(digest[3]);
}

std::optional<MixEntry> MixIndex::find(quint32 id) const
{
    for (const MixEntry& entry : entries)
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

QByteArray mixKeyBlock(QByteArrayView block, QByteArrayView exponent, QByteArrayView modulus)
{
    initGcrypt();
    const QByteArray bigEndian = reversed(block);
    gcry_mpi_t c = nullptr, e = nullptr, n = nullptr;
    QByteArray result(KeyBlockSize, '\0');
    if (gcry_mpi_scan(&c, GCRYMPI_FMT_USG, bigEndian.constData(), size_t(bigEndian.size()), nullptr) == 0 &&
        gcry_mpi_scan(&e, GCRYMPI_FMT_USG, exponent.data(), size_t(exponent.size()), nullptr) == 0 &&
        gcry_mpi_scan(&n, GCRYMPI_FMT_USG, modulus.data(), size_t(modulus.size()), nullptr) == 0 &&
        gcry_mpi_cmp_ui(n, 0) != 0) {
        gcry_mpi_t m = gcry_mpi_new(0);
        gcry_mpi_powm(m, c, e, n);
        unsigned char out[64];
        size_t written = 0;
        if (gcry_mpi_print(GCRYMPI_FMT_USG, out, sizeof out, &written, m) == 0 && written <= size_t(KeyBlockSize))
            for (size_t i = 0; i < written; ++i)
                result[qsizetype(i)] = char(out[written - 1 - i]);
        gcry_mpi_release(m);
    }
    gcry_mpi_release(c);
    gcry_mpi_release(e);
    gcry_mpi_release(n);
    return result;
}

QByteArray blowfishEcb(QByteArrayView key, QByteArrayView data, bool encrypt)
{
    if (data.size() % 8 != 0 || key.isEmpty() || key.size() > BlowfishKeySize)
        return {};
    initGcrypt();
    gcry_cipher_hd_t cipher = nullptr;
    if (gcry_cipher_open(&cipher, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0) != 0)
        return {};
    // A key the library calls weak is still the archive's key.
    gcry_cipher_ctl(cipher, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
    QByteArray out(data.data(), data.size());
    gcry_error_t error = gcry_cipher_setkey(cipher, key.data(), size_t(key.size()));
    if (gcry_err_code(error) == GPG_ERR_WEAK_KEY)
        error = 0;
    if (error == 0 && !out.isEmpty())
        error = encrypt ? gcry_cipher_encrypt(cipher, out.data(), size_t(out.size()), nullptr, 0)
                        : gcry_cipher_decrypt(cipher, out.data(), size_t(out.size()), nullptr, 0);
    gcry_cipher_close(cipher);
    return error == 0 ? out : QByteArray();
}

namespace {

MixIndexRead readIndex(const Span& span, const MixKey& key)
{
    MixIndexRead result;
    auto fail = [&result](MixError error) {
        result.error = error;
        return result;
    };
    const auto first = readAt(span, 0, 4);
    if (!first)
        return fail(MixError::Truncated);
    const quint32 flags = le32(first->constData());
    MixIndex index;
    quint32 count = 0;
    QByteArray entries;
    const bool flagged = (flags & 0xffff) == 0; // the oldest layout has no flags: its count comes first
    if (flagged && (flags & EncryptedFlag)) {
        index.encrypted = true;
        const auto blocks = readAt(span, 4, 2 * KeyBlockSize);
        const auto head = readAt(span, EncryptedHeaderStart, 8);
        if (!blocks || !head)
            return fail(MixError::Truncated);
        const QByteArray blowfish = recoverBlowfishKey(*blocks, key);
        const QByteArray plainHead = blowfishEcb(blowfish, *head, false);
        if (plainHead.size() != 8)
            return fail(MixError::BadIndex);
        count = le16(plainHead.constData());
        index.bodySize = le32(plainHead.constData() + 2);
        const qint64 rest = (12 * qint64(count) + 5) & ~qint64(7);
        const auto tail = readAt(span, EncryptedHeaderStart + 8, rest);
        if (!tail)
            return fail(MixError::Truncated);
        entries = plainHead.sliced(6) + blowfishEcb(blowfish, *tail, false);
        index.bodyStart = EncryptedHeaderStart + 8 + rest;
    } else {
        const qint64 start = flagged ? 4 : 0;
        const auto header = readAt(span, start, 6);
        if (!header)
            return fail(MixError::Truncated);
        count = le16(header->constData());
        index.bodySize = le32(header->constData() + 2);
        index.bodyStart = start + 6 + 12 * qint64(count);
        const auto table = readAt(span, start + 6, 12 * qint64(count));
        if (!table)
            return fail(MixError::Truncated);
        entries = *table;
    }
    index.checksum = flagged && (flags & ChecksumFlag);
    if (entries.size() < 12 * qint64(count))
        return fail(MixError::BadIndex);
    if (index.bodyStart + qint64(index.bodySize) > span.size)
        return fail(MixError::BadIndex);
    index.entries.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        const char* p = entries.constData() + 12 * qsizetype(i);
        const MixEntry entry{le32(p), le32(p + 4), le32(p + 8)};
        if (quint64(entry.offset) + entry.size > index.bodySize)
            return fail(MixError::BadIndex);
        index.entries << entry;
    }
    result.index = std::move(index);
    return result;
}

// An archive file opened and its index read.
struct OpenArchive {
    GameFile file;
    MixIndexRead read;
    qint64 bytesRead = 0;
    Span span() { return Span{file.file.get(), 0, file.size, &bytesRead}; }
};

MixError errorOf(FileRefusal refusal)
{
    return refusal == FileRefusal::NotRegular ? MixError::NotRegular : MixError::Unreadable;
}

void openArchive(OpenArchive& archive, const QString& path, const MixKey& key)
{
    archive.file = openGameFile(path);
    if (!archive.file.file) {
        archive.read.error = errorOf(archive.file.refusal);
        return;
    }
    archive.read = readIndex(archive.span(), key);
}

// The span of a file of the index, inside the archive \a outer.
Span entrySpan(const Span& outer, const MixIndex& index, const MixEntry& entry)
{
    return Span{outer.device, outer.start + index.bodyStart + entry.offset, entry.size, outer.bytesRead};
}

std::optional<QByteArray> entryBytes(const Span& outer, const MixIndex& index, const MixEntry& entry)
{
    return readAt(entrySpan(outer, index, entry), 0, entry.size);
}

// The names of "local mix database.dat": a 52-byte header, then names ended by NUL.
QList<QByteArray> databaseNames(const Span& archive, const MixIndex& index)
{
    QList<QByteArray> names;
    const auto entry = index.find(mixFileId(LocalDatabaseName));
    // A list of names is small; one of many megabytes is no list.
    if (!entry || entry->size > (4u << 20))
        return names;
    const auto bytes = entryBytes(archive, index, *entry);
    if (!bytes || bytes->size() < LocalDatabaseHeader)
        return names;
    const QByteArrayView list = QByteArrayView(*bytes).sliced(LocalDatabaseHeader);
    qsizetype start = 0;
    while (start < list.size()) {
        qsizetype end = list.indexOf('\0', start);
        if (end < 0)
            end = list.size();
        if (end > start)
            names << list.sliced(start, end - start).toByteArray();
        start = end + 1;
    }
    return names;
}

struct Search {
    quint32 id = 0;
    const QList<QByteArray>* inner = nullptr;
    qint64 maxBytes = 0;
    const MixKey* key = nullptr;
    MixFound found;
};

// Looks in the archive \a span (index read) and the archives inside it.
bool searchIn(Search& search, const Span& span, const MixIndex& index, int depth, QStringList& within)
{
    if (const auto entry = index.find(search.id)) {
        search.found.within = within;
        if (qint64(entry->size) > search.maxBytes) {
            search.found.error = MixError::TooLarge;
            return true;
        }
        search.found.bytes = entryBytes(span, index, *entry);
        search.found.error = search.found.bytes ? MixError::None : MixError::Unreadable;
        return true;
    }
    if (depth <= 1)
        return false;
    QList<QByteArray> names = *search.inner;
    for (const QByteArray& name : databaseNames(span, index))
        if (name.toLower().endsWith(".mix") && !names.contains(name))
            names << name;
    QList<quint32> seen;
    for (const QByteArray& name : names) {
        const quint32 id = mixFileId(name);
        const auto entry = index.find(id);
        if (!entry || seen.contains(id))
            continue;
        seen << id;
        const Span inner = entrySpan(span, index, *entry);
        const MixIndexRead read = readIndex(inner, *search.key);
        if (!read.index)
            continue;
        within << QString::fromLatin1(name);
        if (searchIn(search, inner, *read.index, depth - 1, within))
            return true;
        within.removeLast();
    }
    return false;
}

} // namespace

MixIndexRead readMixIndex(QIODevice& device, qint64 fileSize, const MixKey& key)
{
    return readIndex(Span{&device, 0, fileSize, nullptr}, key);
}

MixFileRead readMixFile(const QString& archivePath, QByteArrayView name, const MixKey& key, qint64 maxBytes)
{
    MixFileRead result;
    OpenArchive archive;
    openArchive(archive, archivePath, key);
    const auto finish = [&](MixError error) {
        result.error = error;
        result.bytesRead = archive.bytesRead;
        return result;
    };
    if (!archive.read.index)
        return finish(archive.read.error);
    const MixIndex& index = *archive.read.index;
    const auto entry = index.find(mixFileId(name));
    if (!entry)
        return finish(MixError::NoSuchFile);
    if (qint64(entry->size) > maxBytes)
        return finish(MixError::TooLarge);
    result.bytes = entryBytes(archive.span(), index, *entry);
    return finish(result.bytes ? MixError::None : MixError::Unreadable);
}

MixFound findInMix(const QString& archivePath, QByteArrayView name, const QList<QByteArray>& innerArchives, int depth,
                   qint64 maxBytes, const MixKey& key)
{
    OpenArchive archive;
    openArchive(archive, archivePath, key);
    Search search{mixFileId(name), &innerArchives, maxBytes, &key, {}};
    if (!archive.read.index) {
        search.found.error = archive.read.error;
    } else {
        QStringList within{QFileInfo(archivePath).fileName()};
        if (!searchIn(search, archive.span(), *archive.read.index, depth, within))
            search.found.error = MixError::NoSuchFile;
    }
    search.found.bytesRead = archive.bytesRead;
    return search.found;
}

QHash<quint32, QString> mixNames(const QString& archivePath, const MixKey& key)
{
    QHash<quint32, QString> names;
    OpenArchive archive;
    openArchive(archive, archivePath, key);
    if (!archive.read.index)
        return names;
    for (const QByteArray& name : databaseNames(archive.span(), *archive.read.index))
        names.insert(mixFileId(name), QString::fromLatin1(name));
    return names;
}

QString mixErrorText(MixError error)
{
    switch (error) {
    case MixError::None: return {};
    case MixError::Unreadable: return QStringLiteral("无法读取");
    case MixError::Truncated: return QStringLiteral("文件不完整");
    case MixError::BadIndex: return QStringLiteral("目录已损坏或无法解密");
    case MixError::NoSuchFile: return QStringLiteral("其中没有该文件");
    case MixError::TooLarge: return QStringLiteral("文件过大");
    case MixError::NotRegular: return QStringLiteral("不是普通文件");
    }
    return {};
}

} // namespace zerabel::catalogue
