#include "mix.h"

#include <QFile>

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

// Reads exactly \a size bytes at \a offset, or nothing.
std::optional<QByteArray> readAt(QIODevice& device, qint64 offset, qint64 size)
{
    if (offset < 0 || size < 0 || offset + size > device.size() || !device.seek(offset))
        return std::nullopt;
    QByteArray bytes = device.read(size);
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

MixIndexRead readMixIndex(QIODevice& device, qint64 fileSize, const MixKey& key)
{
    MixIndexRead result;
    auto fail = [&result](MixError error) {
        result.error = error;
        return result;
    };
    const auto first = readAt(device, 0, 4);
    if (!first)
        return fail(MixError::Truncated);
    const quint32 flags = le32(first->constData());
    MixIndex index;
    quint32 count = 0;
    QByteArray entries;
    const bool flagged = (flags & 0xffff) == 0; // the oldest layout has no flags: its count comes first
    if (flagged && (flags & EncryptedFlag)) {
        index.encrypted = true;
        const auto blocks = readAt(device, 4, 2 * KeyBlockSize);
        const auto head = readAt(device, EncryptedHeaderStart, 8);
        if (!blocks || !head)
            return fail(MixError::Truncated);
        const QByteArray blowfish = recoverBlowfishKey(*blocks, key);
        const QByteArray plainHead = blowfishEcb(blowfish, *head, false);
        if (plainHead.size() != 8)
            return fail(MixError::BadIndex);
        count = le16(plainHead.constData());
        index.bodySize = le32(plainHead.constData() + 2);
        const qint64 rest = (12 * qint64(count) + 5) & ~qint64(7);
        const auto tail = readAt(device, EncryptedHeaderStart + 8, rest);
        if (!tail)
            return fail(MixError::Truncated);
        entries = plainHead.sliced(6) + blowfishEcb(blowfish, *tail, false);
        index.bodyStart = EncryptedHeaderStart + 8 + rest;
    } else {
        const qint64 start = flagged ? 4 : 0;
        const auto header = readAt(device, start, 6);
        if (!header)
            return fail(MixError::Truncated);
        count = le16(header->constData());
        index.bodySize = le32(header->constData() + 2);
        index.bodyStart = start + 6 + 12 * qint64(count);
        const auto table = readAt(device, start + 6, 12 * qint64(count));
        if (!table)
            return fail(MixError::Truncated);
        entries = *table;
    }
    index.checksum = flagged && (flags & ChecksumFlag);
    if (entries.size() < 12 * qint64(count))
        return fail(MixError::BadIndex);
    if (index.bodyStart + qint64(index.bodySize) > fileSize)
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

namespace {

struct OpenArchive {
    QFile file;
    MixIndexRead read;
};

void openArchive(OpenArchive& archive, const QString& path, const MixKey& key)
{
    archive.file.setFileName(path);
    if (!archive.file.open(QIODevice::ReadOnly)) {
        archive.read.error = MixError::Unreadable;
        return;
    }
    archive.read = readMixIndex(archive.file, archive.file.size(), key);
}

std::optional<QByteArray> fileBytes(OpenArchive& archive, const MixEntry& entry)
{
    return readAt(archive.file, archive.read.index->bodyStart + entry.offset, entry.size);
}

} // namespace

MixFileRead readMixFile(const QString& archivePath, QByteArrayView name, const MixKey& key, qint64 maxBytes)
{
    MixFileRead result;
    OpenArchive archive;
    openArchive(archive, archivePath, key);
    if (!archive.read.index) {
        result.error = archive.read.error;
        return result;
    }
    const auto entry = archive.read.index->find(mixFileId(name));
    if (!entry) {
        result.error = MixError::NoSuchFile;
        return result;
    }
    if (qint64(entry->size) > maxBytes) {
        result.error = MixError::TooLarge;
        return result;
    }
    result.bytes = fileBytes(archive, *entry);
    if (!result.bytes)
        result.error = MixError::Unreadable;
    return result;
}

QHash<quint32, QString> mixNames(const QString& archivePath, const MixKey& key)
{
    QHash<quint32, QString> names;
    OpenArchive archive;
    openArchive(archive, archivePath, key);
    if (!archive.read.index)
        return names;
    const auto entry = archive.read.index->find(mixFileId(LocalDatabaseName));
    if (!entry)
        return names;
    const auto bytes = fileBytes(archive, *entry);
    if (!bytes || bytes->size() < LocalDatabaseHeader)
        return names;
    const QByteArrayView list = QByteArrayView(*bytes).sliced(LocalDatabaseHeader);
    qsizetype start = 0;
    while (start < list.size()) {
        qsizetype end = list.indexOf('\0', start);
        if (end < 0)
            end = list.size();
        const QByteArrayView name = list.sliced(start, end - start);
        if (!name.isEmpty())
            names.insert(mixFileId(name), QString::fromLatin1(name));
        start = end + 1;
    }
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
    }
    return {};
}

} // namespace zerabel::catalogue
