#include "csf.h"

#include <QVarLengthArray>

#include <cstdint>
#include <cstring>

namespace zerabel::catalogue {

namespace {

constexpr qsizetype HeaderSize = 24;
constexpr qsizetype LabelCountAt = 8;
constexpr qsizetype StringCountAt = 12;

// Reads little-endian words off the bytes, never past their end.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : bytes_(bytes)
    {
    }
    qsizetype at() const { return at_; }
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

struct RawHeader {
    std::uint32_t version = 0, labels = 0, strings = 0, unused = 0, language = 0;
};

// One string as it lies in the bytes: its text still inverted.
struct RawString {
    bool wide = false;
    qsizetype lengthAt = 0; // where its length word is
    QByteArrayView text;
    QByteArrayView extra;
};

struct RawLabel {
    qsizetype countAt = 0; // where its string count is
    QByteArrayView name;
    qsizetype nameEnd = 0; // where its first string starts
    QVarLengthArray<RawString, 1> strings;
};

// Walks every label of a table, checking it all, and hands each to
// \a onLabel; \a end becomes where the last label ends.
template <typename OnLabel> CsfError walkCsf(QByteArrayView bytes, RawHeader& header, qsizetype& end, OnLabel&& onLabel)
{
    Reader in(bytes);
    if (!in.tag(" FSC"))
        return bytes.size() < 4 ? CsfError::Truncated : CsfError::NotCsf;
    const auto version = in.word();
    const auto labels = in.word();
    const auto strings = in.word();
    const auto unused = in.word();
    const auto language = in.word();
    if (!version || !labels || !strings || !unused || !language)
        return CsfError::Truncated;
    header = {*version, *labels, *strings, *unused, *language};
    // Every label takes at least 12 bytes: a count larger than that allows is
    // refused before anything is reserved for it.
    if (std::uint64_t(*labels) * 12 > std::uint64_t(in.left()))
        return CsfError::Truncated;
    RawLabel label;
    for (std::uint32_t l = 0; l < *labels; ++l) {
        if (in.left() < 4)
            return CsfError::Truncated;
        if (!in.tag(" LBL"))
            return CsfError::BadLabel;
        label.countAt = in.at();
        const auto count = in.word();
        const auto nameLength = in.word();
        if (!count || !nameLength)
            return CsfError::Truncated;
        if (*nameLength > std::uint32_t(CsfMaxLabelBytes))
            return CsfError::LabelTooLong;
        const auto name = in.take(*nameLength);
        if (!name)
            return CsfError::Truncated;
        label.name = *name;
        label.nameEnd = in.at();
        label.strings.clear();
        for (std::uint32_t s = 0; s < *count; ++s) {
            if (in.left() < 4)
                return CsfError::Truncated;
            RawString string;
            string.wide = in.tag("WRTS");
            if (!string.wide && !in.tag(" RTS"))
                return CsfError::BadLabel;
            string.lengthAt = in.at();
            const auto length = in.word();
            if (!length)
                return CsfError::Truncated;
            if (*length > std::uint32_t(CsfMaxTextUnits))
                return CsfError::TextTooLong;
            const auto text = in.take(std::uint64_t(*length) * 2);
            if (!text)
                return CsfError::Truncated;
            string.text = *text;
            if (string.wide) {
                const auto extraLength = in.word();
                if (!extraLength)
                    return CsfError::Truncated;
                const auto extra = in.take(*extraLength);
                if (!extra)
                    return CsfError::Truncated;
                string.extra = *extra;
            }
            label.strings.append(string);
        }
        onLabel(label);
    }
    end = in.at();
    return CsfError::None;
}

QString decodeInverted(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char16_t((~in[2 * i] & 0xff) | (~in[2 * i + 1] & 0xff) << 8);
    return text;
}

void appendWord(QByteArray& out, std::uint32_t value)
{
    const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                           char((value >> 24) & 0xff)};
    out.append(bytes, 4);
}

void putWord(QByteArray& out, qsizetype at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xff);
}

std::uint32_t wordAt(QByteArrayView bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A text's length word and its inverted UTF-16LE bytes.
QByteArray encodedText(QStringView text)
{
    QByteArray out;
    out.reserve(4 + 2 * text.size());
    appendWord(out, std::uint32_t(text.size()));
    for (const QChar c : text) {
        out.append(char(~c.unicode() & 0xff));
        out.append(char(~(c.unicode() >> 8) & 0xff));
    }
    return out;
}

bool isLatin1(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xff)
            return false;
    return true;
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
    CsfTable table;
    RawHeader header;
    qsizetype end = 0;
    bool reserved = false;
    result.error = walkCsf(bytes, header, end, [&](const RawLabel& label) {
        if (!reserved) {
            table.strings.reserve(qsizetype(header.labels));
            reserved = true;
        }
        // A label without strings shows nothing; a later definition replaces it too.
        table.strings.insert(foldLabel(label.name),
                             label.strings.isEmpty() ? QString() : decodeInverted(label.strings.first().text));
    });
    if (result.error != CsfError::None)
        return result;
    table.version = int(header.version);
    table.language = int(std::int32_t(header.language));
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
    case CsfError::LabelTooLong: return QStringLiteral("标签名过长");
    case CsfError::TextTooLong: return QStringLiteral("文字过长");
    case CsfError::NameRefused: return QStringLiteral("标签名不可用");
    }
    return {};
}

QByteArray newCsfTable(int language)
{
    QByteArray out(" FSC");
    appendWord(out, 3);
    appendWord(out, 0);
    appendWord(out, 0);
    appendWord(out, 0);
    appendWord(out, std::uint32_t(language));
    return out;
}

CsfEdit setCsfText(QByteArrayView table, QStringView label, QStringView text)
{
    CsfEdit result;
    if (text.size() > CsfMaxTextUnits) {
        result.error = CsfError::TextTooLong;
        return result;
    }
    // The last definition of the label, the one the game reads.
    const QByteArray key = isLatin1(label) ? foldLabel(label) : QByteArray();
    RawHeader header;
    qsizetype end = 0;
    std::optional<RawLabel> found;
    result.error = walkCsf(table, header, end, [&](const RawLabel& raw) {
        if (!key.isEmpty() && raw.name.size() == key.size() && foldLabel(raw.name) == key)
            found = raw;
    });
    if (result.error != CsfError::None)
        return result;
    QByteArray out(table.data(), table.size());
    if (found && !found->strings.isEmpty()) {
        const RawString& first = found->strings.first();
        const qsizetype textEnd = first.lengthAt + 4 + first.text.size();
        out.replace(first.lengthAt, textEnd - first.lengthAt, encodedText(text));
    } else if (found) {
        out.insert(found->nameEnd, QByteArray(" RTS") + encodedText(text));
        putWord(out, found->countAt, 1);
        putWord(out, StringCountAt, wordAt(table, StringCountAt) + 1);
    } else {
        if (refuseLabelName(label)) {
            result.error = CsfError::NameRefused;
            return result;
        }
        QByteArray added(" LBL");
        appendWord(added, 1);
        appendWord(added, std::uint32_t(label.size()));
        added += label.toLatin1();
        added += " RTS";
        added += encodedText(text);
        out.insert(end, added);
        putWord(out, LabelCountAt, wordAt(table, LabelCountAt) + 1);
        putWord(out, StringCountAt, wordAt(table, StringCountAt) + 1);
        result.added = true;
    }
    result.bytes = std::move(out);
    return result;
}

LabelNameRefusal labelNameRefusal(LabelNameProblem problem)
{
    switch (problem) {
    case LabelNameProblem::Empty:
        return {problem, QStringLiteral("标签名不能为空"), QStringLiteral("The label needs a name.")};
    case LabelNameProblem::TooLong:
        return {problem, QStringLiteral("标签名最多 %1 个字符").arg(LabelNameMaxLength),
                QStringLiteral("A label's name has at most %1 characters.").arg(LabelNameMaxLength)};
    case LabelNameProblem::NotAscii:
        return {problem, QStringLiteral("标签名只能用英文字母、数字和英文符号"),
                QStringLiteral("A label's name takes ASCII letters, digits and signs only.")};
    case LabelNameProblem::Blank:
        return {problem, QStringLiteral("标签名不能含空格或控制字符"),
                QStringLiteral("A label's name may not hold blanks or control characters.")};
    case LabelNameProblem::Semicolon:
        return {problem, QStringLiteral("标签名不能含分号（配置文件把分号后的文字当作注释）"),
                QStringLiteral("A label's name may not hold \";\" (the rules file reads what follows as a comment).")};
    case LabelNameProblem::Taken:
        return {problem, QStringLiteral("已有同名标签（不区分大小写）"),
                QStringLiteral("A label of that name exists already (letter case aside).")};
    }
    return {problem, {}, {}};
}

std::optional<LabelNameRefusal> refuseLabelName(QStringView name)
{
    if (name.isEmpty())
        return labelNameRefusal(LabelNameProblem::Empty);
    for (const QChar c : name) {
        if (c.unicode() > 0x7f)
            return labelNameRefusal(LabelNameProblem::NotAscii);
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return labelNameRefusal(LabelNameProblem::Blank);
        if (c == u';')
            return labelNameRefusal(LabelNameProblem::Semicolon);
    }
    if (name.size() > LabelNameMaxLength)
        return labelNameRefusal(LabelNameProblem::TooLong);
    return std::nullopt;
}

std::optional<LabelNameRefusal> refuseNewLabelName(QStringView name, const CsfTable& table)
{
    if (auto refusal = refuseLabelName(name))
        return refusal;
    if (table.strings.contains(foldLabel(name)))
        return labelNameRefusal(LabelNameProblem::Taken);
    return std::nullopt;
}

CsfDocumentRead readCsfDocument(QByteArrayView bytes)
{
    CsfDocumentRead result;
    CsfDocument document;
    RawHeader header;
    qsizetype end = 0;
    result.error = walkCsf(bytes, header, end, [&](const RawLabel& raw) {
        CsfEntry entry{QByteArray(raw.name.data(), raw.name.size()), {}};
        entry.strings.reserve(raw.strings.size());
        for (const RawString& string : raw.strings)
            entry.strings << CsfString{decodeInverted(string.text), string.wide,
                                       QByteArray(string.extra.data(), string.extra.size())};
        document.entries << std::move(entry);
    });
    if (result.error != CsfError::None)
        return result;
    document.version = header.version;
    document.stringCount = header.strings;
    document.unused = header.unused;
    document.language = std::int32_t(header.language);
    document.trailing = bytes.sliced(end).toByteArray();
    result.document = std::move(document);
    return result;
}

QByteArray writeCsfDocument(const CsfDocument& document)
{
    QByteArray out(" FSC");
    out.reserve(HeaderSize + 64 * document.entries.size() + document.trailing.size());
    appendWord(out, document.version);
    appendWord(out, std::uint32_t(document.entries.size()));
    appendWord(out, document.stringCount);
    appendWord(out, document.unused);
    appendWord(out, std::uint32_t(document.language));
    for (const CsfEntry& entry : document.entries) {
        out += " LBL";
        appendWord(out, std::uint32_t(entry.strings.size()));
        appendWord(out, std::uint32_t(entry.label.size()));
        out += entry.label;
        for (const CsfString& string : entry.strings) {
            out += string.wide ? "WRTS" : " RTS";
            out += encodedText(string.text);
            if (string.wide) {
                appendWord(out, std::uint32_t(string.extra.size()));
                out += string.extra;
            }
        }
    }
    out += document.trailing;
    return out;
}

} // namespace zerabel::catalogue
