#pragma once
// GBK, the Chinese ANSI code page that every file of the program is written in.

#include <QByteArray>
#include <QString>
#include <optional>

namespace zerabel::rules {

/// Decodes GBK bytes (invalid bytes become U+FFFD).
QString fromGbk(QByteArrayView bytes);
/// Encodes to GBK; nullopt when the text holds a character GBK cannot hold.
std::optional<QByteArray> toGbk(QStringView text);
/// True when the byte at \a i of \a bytes opens a two-byte GBK character.
inline bool isGbkLead(QByteArrayView bytes, qsizetype i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x81 || lead > 0xFE || i + 1 >= bytes.size())
        return false;
    const auto trail = static_cast<unsigned char>(bytes[i + 1]);
    return trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

} // namespace zerabel::rules
