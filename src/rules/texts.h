#pragma once
// Texts from the constant tables the code walks, which hold Latin-1 keys and
// names as const char* and Chinese captions as UTF-16 literals.

#include <QString>

namespace zerabel {

inline QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

inline QString utf16(const char16_t* text)
{
    return QString::fromUtf16(text);
}

/// A control's name from its kind and number: "Check" and 7 make "Check7".
inline QString numbered(const char* kind, int number)
{
    return latin1(kind) + QString::number(number);
}

} // namespace zerabel
