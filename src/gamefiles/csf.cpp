#include "csf.h"

#include <cstdint>
#include <cstring>

namespace zerabel::catalogue {

namespace {

// Reads little-endian words off the bytes, never past their end.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : bytes_(bytes)
    {
    }
    qsizetype left() const { return bytes_.size() - at_; }
    bool tag(const char (&expected)[5])
    {
        if (left() < 4 || std::memcmp(bytes_.data() + at_, expected, 4) != 0)
            return false;
        at_ += 4;
        return true;
    }
    std::optional<std::uint32_t> word()
    {
        if (left() < 4)
            return std::nullopt;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
        at_ += 4;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    std::optional<QByteArrayView> take(std::uint64_t count)
    {
        if (count > std::uint64_t(left()))
            return std::nullopt;
        const QByteArrayView part = bytes_.sliced(at_, qsizetype(count));
        at_ += qsizetype(count);
        return part;
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

QString decodeInverted(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char16_t((~in[2 * i] & 0xff) | (~in[2 * i + 1] & 0xff) << 8);
    return text;
}

} // namespace

QByteArray foldLabel(QByteArrayView label)
{
    QByteArray folded(label.data(), label.size());
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

QByteArray foldLabel(QStringView label)
{
    return foldLabel(label.toLatin1());
}

std::optional<QString> CsfTable::text(QStringView label) const
{
    const auto it = strings.constFind(foldLabel(label));
    if (it == strings.constEnd())
        return std::nullopt;
    return *it;
}

CsfRead parseCsf(QByteArrayView bytes)
{
    CsfRead result;
    Reader in(bytes);
    if (!in.tag(" FSC")) {
        result.error = bytes.size() < 4 ? CsfError::Truncated : CsfError::NotCsf;
        return result;
    }
    const auto version = in.word();
    const auto labels = in.word();
    const auto strings = in.word();
    const auto unused = in.word();
    const auto language = in.word();
    if (!version || !labels || !strings || !unused || !language) {
        result.error = CsfError::Truncated;
        return result;
    }
    // Every label takes at least 12 bytes: a count larger than that allows is
    // refused before anything is reserved for it.
    if (std::uint64_t(*labels) * 12 > std::uint64_t(in.left())) {
        result.error = CsfError::Truncated;
        return result;
    }
    CsfTable table;
    table.version = int(*version);
    table.language = int(std::int32_t(*language));
    table.strings.reserve(qsizetype(*labels));
    auto fail = [&result](CsfError error) {
        result.error = error;
        return result;
    };
    for (std::uint32_t l = 0; l < *labels; ++l) {
        if (in.left() < 4)
            return fail(CsfError::Truncated);
        if (!in.tag(" LBL"))
            return fail(CsfError::BadLabel);
        const auto count = in.word();
        const auto nameLength = in.word();
        if (!count || !nameLength)
            return fail(CsfError::Truncated);
        const auto name = in.take(*nameLength);
        if (!name)
            return fail(CsfError::Truncated);
        std::optional<QString> first;
        for (std::uint32_t s = 0; s < *count; ++s) {
            if (in.left() < 4)
                return fail(CsfError::Truncated);
            const bool wide = in.tag("WRTS");
            if (!wide && !in.tag(" RTS"))
                return fail(CsfError::BadLabel);
            const auto length = in.word();
            if (!length)
                return fail(CsfError::Truncated);
            const auto text = in.take(std::uint64_t(*length) * 2);
            if (!text)
                return fail(CsfError::Truncated);
            if (wide) {
                const auto extraLength = in.word();
                if (!extraLength || !in.take(*extraLength))
                    return fail(CsfError::Truncated);
            }
            if (!first)
                first = decodeInverted(*text);
        }
        // A label without strings shows nothing; a later definition replaces it too.
        table.strings.insert(foldLabel(*name), first.value_or(QString()));
    }
    result.table = std::move(table);
    return result;
}

QString csfErrorText(CsfError error)
{
    switch (error) {
    case CsfError::None: return {};
    case CsfError::NotCsf: return QStringLiteral("不是字符串表");
    case CsfError::Truncated: return QStringLiteral("字符串表不完整");
    case CsfError::BadLabel: return QStringLiteral("字符串表已损坏");
    }
    return {};
}

} // namespace zerabel::catalogue
