#include "gbk.h"

#include "bytes.h"
#include "platform.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace zerabel::rules {

namespace {

// Qt built without ICU (as on Windows) has no GBK codec; there the system's
// code page 936 converts.
bool qtHasGbk()
{
    static const bool has = QStringDecoder("GBK").isValid();
    return has;
}
} // namespace

QString fromGbk(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // A lead byte at the very end has no second byte; the codec would keep it
    // back waiting for one, so it is shown as a replacement character here.
    bool incomplete = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const bool pair = isGbkLead(bytes, i);
        incomplete = !pair && i == bytes.size() - 1 && static_cast<unsigned char>(bytes[i]) >= 0x81;
        i += pair ? 2 : 1;
    }
    const QByteArrayView whole = incomplete ? bytes.chopped(1) : bytes;
    QString text;
    if (qtHasGbk()) {
        static QStringDecoder decoder("GBK");
        decoder.resetState();
        text = decoder.decode(whole);
    } else {
#ifdef Q_OS_WIN
        text = platform::fromCodePage936(whole);
#else
        qFatal("Qt has no GBK codec");
#endif
    }
    if (incomplete)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

std::optional<QByteArray> toGbk(QStringView text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
    // Half of a surrogate pair is no character at all; Qt's codec holds one
    // at the end back, waiting for its other half, and so would lose it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return std::nullopt;
    }
    if (!qtHasGbk()) {
#ifdef Q_OS_WIN
        return platform::toCodePage936(text);
#else
        qFatal("Qt has no GBK codec");
#endif
    }
    // A fresh codec each time: the ICU-backed codec keeps its error flag
    // through resetState(), and one reassigned after a failure reports none.
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

} // namespace zerabel::rules
