// The names of this program's temporary files, the same on every platform.
#include "platform.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace zerabel::rules::platform {

namespace {

constexpr int RandomLength = 10;
constexpr int CheckLength = 4;
constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

QString checkOf(QStringView random)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("zerabel temporary file ");
    hash.addData(random.toLatin1());
    return QString::fromLatin1(hash.result().toHex().left(CheckLength));
}

} // namespace

QString newTemporaryName()
{
    QString random;
    for (int i = 0; i < RandomLength; ++i)
        random += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
    return QString::fromLatin1(TemporaryPrefix) + random + u'-' + checkOf(random) + QStringLiteral(".tmp");
}

bool isTemporaryName(QStringView name)
{
    const QLatin1StringView prefix(TemporaryPrefix);
    if (name.size() != prefix.size() + RandomLength + 1 + CheckLength + 4 || !name.startsWith(prefix) ||
        !name.endsWith(u".tmp"))
        return false;
    const QStringView random = name.sliced(prefix.size(), RandomLength);
    for (QChar c : random)
        if (!(c.isDigit() || (c >= u'a' && c <= u'z')))
            return false;
    return name[prefix.size() + RandomLength] == u'-' &&
        name.sliced(prefix.size() + RandomLength + 1, CheckLength) == checkOf(random);
}

} // namespace zerabel::rules::platform
