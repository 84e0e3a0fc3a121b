#pragma once
// The game's string tables and archives, written by the tests themselves:
// CSF files and MIX archives (plain, with a checksum, encrypted), made with
// the program's own ciphers so that reading them takes the real path.

#include "gamefiles/mix.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zerabel::test {

struct CsfLabel {
    QByteArray label;
    QString text;
    QByteArray extra = {}; // "WRTS": the ASCII value after the text
    bool wide = false;     // "WRTS" instead of " RTS"
    QStringList more = {}; // further strings of the label (the game shows the first)
    bool bare = false;     // no string at all (text, extra and more are left out)
};

/// A string table of \a labels, with the header's counts as they should be.
QByteArray csfBytes(const QList<CsfLabel>& labels, int language = 9);

struct MixMember {
    QByteArray name;
    QByteArray bytes;
};

enum class MixLayout { Old, Plain, Encrypted };

struct MixOptions {
    MixLayout layout = MixLayout::Plain;
    bool checksum = false;
    bool localDatabase = false; // list the names in "local mix database.dat"
    /// The key whose block c = m^exponent mod modulus the reader turns back
    /// (the private half of the reader's key).
    catalogue::MixKey privateKey = {};
};

/// An archive holding \a members, in the given layout. An encrypted one gets
/// a Blowfish key made of \a keySeed.
QByteArray mixBytes(const QList<MixMember>& members, const MixOptions& options, quint32 keySeed = 23);

/// A key pair of the tests' own (320 bits): archives encrypted with the
/// private half are read with the public half.
const catalogue::MixKey& testMixPublicKey();
const catalogue::MixKey& testMixPrivateKey();
/// The private half of the games' key, which is published: archives the
/// game itself would read.
const catalogue::MixKey& gameMixPrivateKey();

} // namespace zerabel::test
