#include "encoding.h"

#include "gbk.h"

#include <QString>

#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>

namespace zerabel::rules {

namespace {

// The length of the well-formed UTF-8 character at \a i, or 0 (overlong forms,
// surrogates and code points past U+10FFFF are not well-formed); its code
// point in \a cp.
qsizetype utf8CharAt(QByteArrayView bytes, qsizetype i, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    cp = lead;
    if (lead < 0x80)
        return 1;
    qsizetype n = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    else
        return 0;
    if (i + n > bytes.size())
        return 0;
    cp = lead & (0x3F >> (n - 1));
    for (qsizetype k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// GB2312's rows of common punctuation (A1), full-width forms (A3) and its
// 6763 Chinese characters (B0-F7): the text Chinese players write.
bool isCommonGbk(unsigned char lead, unsigned char trail)
{
    return (lead == 0xA1 || lead == 0xA3 || (lead >= 0xB0 && lead <= 0xF7)) && trail >= 0xA1 && trail <= 0xFE;
}

// The same characters as code points, made once from the codec.
const std::bitset<0x10000>& commonCharacters()
{
    static const std::unique_ptr<std::bitset<0x10000>> set = [] {
        auto bits = std::make_unique<std::bitset<0x10000>>();
        QByteArray all;
        for (int lead = 0xA1; lead <= 0xF7; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail)
                if (isCommonGbk(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)))
                    all += char(lead), all += char(trail);
        const QString text = fromGbk(all);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u != QChar::ReplacementCharacter && !(u >= 0xE000 && u <= 0xF8FF) && !c.isSurrogate())
                bits->set(u);
        }
        return bits;
    }();
    return *set;
}

// How plausible a character of the UTF-8 reading is, per byte: 4 common
// Chinese (and pictographs, which only UTF-8 has), 1 other Chinese
// characters, CJK and general punctuation and full-width forms, 0 anything else.
int utf8Weight(char32_t cp)
{
    if (cp < 0x10000 && commonCharacters().test(cp))
        return 4;
    if ((cp >= 0x1F300 && cp <= 0x1FAFF))
        return 4;
    if ((cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
        (cp >= 0x20000 && cp <= 0x2FFFF) || (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
        (cp >= 0x2000 && cp <= 0x206F))
        return 1;
    return 0;
}

// The same for a character of the GBK reading: 4 common characters, 1 the
// rarer characters and symbols, 0 the user-defined areas (no text at all).
int gbkWeight(unsigned char lead, unsigned char trail)
{
    if (isCommonGbk(lead, trail))
        return 4;
    const bool userDefined = ((lead >= 0xAA && lead <= 0xAF) || lead >= 0xF8)
        ? trail >= 0xA1
        : (lead >= 0xA1 && lead <= 0xA7 && trail <= 0xA0);
    return userDefined ? 0 : 1;
}

bool asciiWord(QByteArrayView bytes, qsizetype i)
{
    if (i + 8 > bytes.size())
        return false;
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    return (word & 0x8080808080808080ULL) == 0;
}

} // namespace

Encoding detectEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8;
    const qsizetype size = bytes.size();
    // The UTF-8 reading.
    bool wide = false;
    qint64 utf8Score = 0;
    qint64 stray = 0;
    qint64 wellFormed = 0;
    for (qsizetype i = 0; i < size;) {
        if (asciiWord(bytes, i)) {
            i += 8;
            continue;
        }
        char32_t cp = 0;
        const qsizetype n = utf8CharAt(bytes, i, cp);
        if (n == 0) {
            // A stray byte: no text. A file of UTF-8 text has a few at
            // most; once they outnumber the well-formed bytes, it is GBK.
            if (++stray > 16 && stray > wellFormed)
                return Encoding::Gbk;
            ++i;
            continue;
        }
        if (n > 1)
            wellFormed += n;
        if (n > 1)
            utf8Score += n * utf8Weight(cp);
        wide = wide || n > 2;
        i += n;
    }
    if (!wide)
        return Encoding::Gbk;
    // The GBK reading.
    qint64 gbkScore = 0;
    for (qsizetype i = 0; i < size;) {
        if (asciiWord(bytes, i)) {
            i += 8;
            continue;
        }
        if (isGbkLead(bytes, i)) {
            gbkScore += 2 * gbkWeight(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
            i += 2;
        } else {
            ++i;
        }
    }
    return utf8Score > gbkScore ? Encoding::Utf8 : Encoding::Gbk;
}

QString decodeAs(QByteArrayView bytes, Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QString::fromUtf8(bytes) : fromGbk(bytes);
}

qsizetype headerClose(QByteArrayView text, Encoding encoding)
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
