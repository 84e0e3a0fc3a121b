#include "gamefiles.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace zerabel::test {

namespace {

void put32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void putString(QByteArray& out, const QString& text)
{
    put32(out, quint32(text.size()));
    for (const QChar c : text) {
        out.append(char(~c.unicode() & 0xff));
        out.append(char(~(c.unicode() >> 8) & 0xff));
    }
}

} // namespace

QByteArray csfBytes(const QList<CsfLabel>& labels, int language)
{
    QByteArray out(" FSC");
    put32(out, 3);
    put32(out, quint32(labels.size()));
    quint32 strings = 0;
    for (const CsfLabel& label : labels)
        strings += label.bare ? 0 : quint32(1 + label.more.size());
    put32(out, strings);
    put32(out, 0);
    put32(out, quint32(language));
    for (const CsfLabel& label : labels) {
        out += " LBL";
        put32(out, label.bare ? 0 : quint32(1 + label.more.size()));
        put32(out, quint32(label.label.size()));
        out += label.label;
        if (label.bare)
            continue;
        out += label.wide ? "WRTS" : " RTS";
        putString(out, label.text);
        if (label.wide) {
            put32(out, quint32(label.extra.size()));
            out += label.extra;
        }
        for (const QString& more : label.more) {
            out += " RTS";
            putString(out, more);
        }
    }
    return out;
}

QByteArray mixBytes(const QList<MixMember>& given, const MixOptions& options, quint32 keySeed)
{
    QList<MixMember> members = given;
    if (options.localDatabase) {
        QByteArray database(52, '\0');
        for (const MixMember& member : given)
            database += member.name + '\0';
        members << MixMember{QByteArrayLiteral("local mix database.dat"), database};
    }
    QByteArray body;
    QByteArray index;
    for (const MixMember& member : members) {
        put32(index, catalogue::mixFileId(member.name));
        put32(index, quint32(body.size()));
        put32(index, quint32(member.bytes.size()));
        body += member.bytes;
    }
    QByteArray head;
    put16(head, quint32(members.size()));
    put32(head, quint32(body.size()));
    head += index;

    QByteArray out;
    const quint32 flags =
        (options.checksum ? 0x00010000u : 0u) | (options.layout == MixLayout::Encrypted ? 0x00020000u : 0u);
    switch (options.layout) {
    case MixLayout::Old: out = head; break;
    case MixLayout::Plain:
        put32(out, flags);
        out += head;
        break;
    case MixLayout::Encrypted: {
        put32(out, flags);
        // 78 bytes of key material in two 39-byte numbers, each below the
        // modulus; the first 56 bytes are the Blowfish key.
        QRandomGenerator random(keySeed);
        QByteArray material(78, '\0');
        for (char& c : material)
            c = char(random.bounded(256));
        for (int b = 0; b < 2; ++b) {
            QByteArray block = material.mid(39 * b, 39) + '\0';
            out += catalogue::mixKeyBlock(block, options.privateKey.exponent, options.privateKey.modulus);
        }
        while (head.size() % 8 != 0)
            head.append('\0');
        out += catalogue::blowfishEcb(material.left(56), head, true);
        break;
    }
    }
    out += body;
    if (options.checksum)
        out += QCryptographicHash::hash(body, QCryptographicHash::Sha1);
    return out;
}

const catalogue::MixKey& testMixPublicKey()
{
    static const catalogue::MixKey key{
        QByteArray::fromHex("b39bdad89a80f1f992e9af1fce3583aa9df3ea45b9128b15edc49d567d0757b14dd82319307a8a5f"),
        QByteArray::fromHex("010001")};
    return key;
}

const catalogue::MixKey& testMixPrivateKey()
{
    static const catalogue::MixKey key{
        testMixPublicKey().modulus,
        QByteArray::fromHex("5cfa0372399922aa35b92ee4e214a5d23eee338981faa9dea00b87fef7ddc3a097a5d90e06ea09c1")};
    return key;
}

const catalogue::MixKey& gameMixPrivateKey()
{
    static const catalogue::MixKey key{
        catalogue::gameMixKey().modulus,
        QByteArray::fromHex("0a5637bc99139c47c422c67c54105e5bdbd0aeae4ab4d4334358274e1bdf5706a1fbf4e682893081")};
    return key;
}

} // namespace zerabel::test
