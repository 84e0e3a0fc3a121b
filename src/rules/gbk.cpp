#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace zerabel::rules {

namespace {
bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
} // namespace

QString fromGbk(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    static QStringDecoder decoder("GBK");
    decoder.resetState();
    return decoder.decode(bytes);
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
    static QStringEncoder encoder("GBK");
    encoder.resetState();
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        // resetState() leaves the error flag of the ICU-backed codecs set, so
        // a codec that failed once would fail every later text: start afresh.
        encoder = QStringEncoder("GBK");
        return std::nullopt;
    }
    return bytes;
}

} // namespace zerabel::rules
