#pragma once
// Which encoding a file's text is in: GBK, the Chinese ANSI code page, or UTF-8.

#include <QByteArrayView>
#include <QString>

namespace zerabel::rules {

enum class Encoding { Gbk, Utf8 };

/// The encoding of a file's bytes, decided by what reads as text rather
/// than by validity alone. UTF-8 when they start with a UTF-8 byte-order
/// mark; else GBK for plain ASCII, for bytes with no well-formed UTF-8
/// character of three or four bytes (all Chinese text is such), and
/// whenever the GBK reading holds at least as much plausible text as the
/// UTF-8 one: common Chinese characters and punctuation count most, other
/// Chinese characters and symbols less, anything else and bytes that are no
/// character of that reading not at all. So a GBK file whose Chinese also
/// happens to be valid UTF-8 (稹安 is F0A1 B0B2, one rare UTF-8 character)
/// stays GBK, and a UTF-8 file with a few stray bytes stays UTF-8.
Encoding detectEncoding(QByteArrayView bytes);

/// \a bytes as text of the file's encoding (invalid bytes become U+FFFD).
QString decodeAs(QByteArrayView bytes, Encoding encoding);

/// The closing "]" of a section header's text, or -1. In GBK it is found
/// character by character: the second byte of a GBK character can look like
/// "]". No byte of a UTF-8 character other than "]" itself can.
qsizetype headerClose(QByteArrayView text, Encoding encoding);

} // namespace zerabel::rules
