#pragma once
// Byte-level helpers of the rules-file readers. A rules file is read as
// bytes: ";", "=", blanks and ASCII lie below every trail byte of GBK and
// UTF-8, so they are found byte by byte in either encoding (encoding.h
// decodes them and finds what depends on the encoding).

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

} // namespace zerabel::rules
