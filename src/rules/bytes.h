#pragma once
// Byte-level helpers of the rules-file readers. A rules file is read as
// bytes: ";", "=", blanks and ASCII lie below every trail byte of GBK and
// UTF-8, so they are found byte by byte in either encoding.

#include "encoding.h"
#include "gbk.h"

#include <QByteArrayView>
#include <QString>

namespace zerabel::rules {

/// Space and tab, the blanks the game and the Windows profile calls trim;
/// every other byte is part of a name or value.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

/// \a text without the blanks at either end.
inline QByteArrayView trimmedBlanks(QByteArrayView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.sliced(b, e - b);
}

/// Whether every byte of \a text is ASCII, which reads alike in every encoding.
inline bool isAscii(QByteArrayView text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

/// \a bytes as text of the file's encoding.
inline QString decodeAs(QByteArrayView bytes, Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QString::fromUtf8(bytes) : fromGbk(bytes);
}

/// The closing "]" of a section header's text, or -1. In GBK it is found
/// character by character: the second byte of a GBK character can look like
/// "]". No byte of a UTF-8 character other than "]" itself can.
inline qsizetype headerClose(QByteArrayView text, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return text.indexOf(']');
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isGbkLead(text, i))
            ++i;
        else if (text[i] == ']')
            return i;
    }
    return -1;
}

} // namespace zerabel::rules
