#pragma once
// Archives: the MIX files the game keeps its files in (langmd.mix holds
// ra2md.csf, language.mix holds ra2.csf).
//
// An archive stores no names, only a 32-bit id per file (mixFileId), and an
// index of id, offset and size per file before the body that holds them.
// Three layouts exist:
// - the oldest, without flags: u16 count, u32 body size, then the index;
// - a flags word (0x00010000: a 20-byte checksum follows the body,
//   0x00020000: the index is encrypted), then as the oldest;
// - encrypted: after the flags, 80 bytes hold two RSA blocks of 40 bytes. Each
//   block, a little-endian number c, gives m = c^e mod N; the first 39 bytes
//   of each m (little-endian) make 78 bytes, whose first 56 are a Blowfish
//   key. The count, the body size and the index follow, Blowfish-encrypted
//   (ECB) and padded to whole blocks of 8; the body is not encrypted.
// An archive whose index points outside the file (some mods damage their
// archives' headers on purpose) is refused. An archive may hold archives in
// its turn (ra2md.mix holds localmd.mix): findInMix looks inside them too.
// Only headers, indexes and the one file asked for are read, never a whole
// archive, and only from regular files (regularfile.h).

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

class QIODevice;

namespace zerabel::catalogue {

/// The RSA key that recovers an encrypted archive's Blowfish key: each block
/// c becomes c^exponent mod modulus. Both numbers big-endian.
struct MixKey {
    QByteArray modulus;
    QByteArray exponent;
};

/// The games' public key, with which every encrypted archive of the games is read.
const MixKey& gameMixKey();

/// The id an archive files \a name under: the name with ASCII letters
/// upper-cased and "/" turned into "\", padded to whole words as the game
/// pads it, and hashed with CRC-32.
quint32 mixFileId(QByteArrayView name);

struct MixEntry {
    quint32 id = 0;
    quint32 offset = 0; // from the start of the body
    quint32 size = 0;
};

enum class MixError {
    None,
    Unreadable, // the file cannot be opened or read
    Truncated,  // the header or the index goes past the end of the file
    BadIndex,   // a file of the index lies outside the body, or the body outside the file
    NoSuchFile, // the archive has no file of that name
    TooLarge,   // the file is larger than the reader asked for
    NotRegular, // the archive is a folder, FIFO, socket or device, not a file
};

struct MixIndex {
    bool encrypted = false;
    bool checksum = false;
    qint64 bodyStart = 0;
    quint32 bodySize = 0;
    QList<MixEntry> entries;

    std::optional<MixEntry> find(quint32 id) const;
};

struct MixIndexRead {
    std::optional<MixIndex> index;
    MixError error = MixError::None;
};

/// Reads the header and index of an archive of \a fileSize bytes from
/// \a device (read from its start, by position).
MixIndexRead readMixIndex(QIODevice& device, qint64 fileSize, const MixKey& key = gameMixKey());

struct MixFileRead {
    std::optional<QByteArray> bytes;
    MixError error = MixError::None;
    qint64 bytesRead = 0; // header, index and file, for the reader's budget
};

/// The bytes of the file \a name inside the archive at \a archivePath; only
/// the header, the index and that file are read, and only when it has at
/// most \a maxBytes (TooLarge otherwise).
MixFileRead readMixFile(const QString& archivePath, QByteArrayView name, const MixKey& key = gameMixKey(),
                        qint64 maxBytes = std::numeric_limits<qint64>::max());

struct MixFound {
    std::optional<QByteArray> bytes;
    /// The archives it was found in, outermost first ("ra2md.mix", "localmd.mix").
    QStringList within;
    /// NoSuchFile when no archive looked in holds it; the outer archive's own
    /// error when it could not be read; TooLarge when the file found is.
    MixError error = MixError::None;
    qint64 bytesRead = 0;
};

/// The file \a name inside the archive at \a archivePath, or inside an
/// archive it holds, down to \a depth levels of archives (1: the archive
/// alone). The archives looked into are those of \a innerArchives the
/// archive holds, by their ids, and those its "local mix database.dat"
/// names; an archive in it that cannot be read is passed over. At each
/// level the archive's own file comes before those of the archives inside.
MixFound findInMix(const QString& archivePath, QByteArrayView name, const QList<QByteArray>& innerArchives, int depth,
                   qint64 maxBytes, const MixKey& key = gameMixKey());

/// The names an archive lists in its file "local mix database.dat" (a 52-byte
/// header, then names ended by NUL), by their ids; empty when it has none.
QHash<quint32, QString> mixNames(const QString& archivePath, const MixKey& key = gameMixKey());

/// Text of an error, for the hint line.
QString mixErrorText(MixError error);

// The two ciphers of the encrypted layout, for whatever writes such archives too.

/// One 40-byte block of the key exchange: \a block (a little-endian number)
/// raised to \a exponent modulo \a modulus, as 40 little-endian bytes.
QByteArray mixKeyBlock(QByteArrayView block, QByteArrayView exponent, QByteArrayView modulus);

/// Blowfish in ECB mode with \a key (up to 56 bytes) over \a data, whose size
/// must be a multiple of 8; empty when the cipher refuses.
QByteArray blowfishEcb(QByteArrayView key, QByteArrayView data, bool encrypt);

} // namespace zerabel::catalogue
