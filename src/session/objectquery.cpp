#include "objectquery.h"

#include "rules/reading.h"

#include <QFileInfo>

#include <cmath>

namespace zerabel::session {

using namespace Qt::StringLiterals;
using rules::RulesReading;

namespace {

bool isOperatorChar(QChar c)
{
    return c == u'=' || c == u'<' || c == u'>' || c == u'!' || c == u'~';
}

// The terms of a text: split at blanks outside double quotes, the quotes removed.
QStringList splitTerms(QStringView text, bool* unclosed)
{
    QStringList terms;
    QString current;
    bool quoted = false;
    bool any = false;
    for (QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
            continue;
        }
        if (!quoted && (c == u' ' || c == u'\t' || c == QChar(0x3000))) {
            if (any)
                terms << current;
            current.clear();
            any = false;
            continue;
        }
        current += c;
        any = true;
    }
    if (any)
        terms << current;
    *unclosed = quoted;
    return terms;
}

QString folded(QStringView text)
{
    return text.toString().toCaseFolded();
}

} // namespace

bool holdsOperator(QStringView text)
{
    for (QChar c : text)
        if (isOperatorChar(c))
            return true;
    return false;
}

QString compareText(Compare compare)
{
    switch (compare) {
    case Compare::Equal: return u"="_s;
    case Compare::NotEqual: return u"!="_s;
    case Compare::Less: return u"<"_s;
    case Compare::Greater: return u">"_s;
    case Compare::LessOrEqual: return u"<="_s;
    case Compare::GreaterOrEqual: return u">="_s;
    case Compare::Contains: return u"~"_s;
    }
    return QString();
}

ObjectQuery ObjectQuery::parse(QStringView text)
{
    ObjectQuery query;
    bool unclosed = false;
    const QStringList parts = splitTerms(text, &unclosed);
    if (unclosed)
        query.error = u"引号没有配对：请在值的末尾加上“\"”。"_s;
    for (const QString& part : parts) {
        qsizetype at = 0;
        while (at < part.size() && !isOperatorChar(part[at]))
            ++at;
        if (at == part.size()) {
            query.words << part;
            continue;
        }
        QueryTerm term;
        term.key = part.left(at).trimmed();
        const QChar first = part[at];
        const QChar second = at + 1 < part.size() ? part[at + 1] : QChar();
        qsizetype length = 1;
        if (first == u'=') {
            term.compare = Compare::Equal;
            if (second == u'=')
                length = 2; // "==" is "=" too
        } else if (first == u'!' && second == u'=') {
            term.compare = Compare::NotEqual;
            length = 2;
        } else if (first == u'<') {
            term.compare = second == u'=' ? Compare::LessOrEqual : Compare::Less;
            length = second == u'=' ? 2 : 1;
        } else if (first == u'>') {
            term.compare = second == u'=' ? Compare::GreaterOrEqual : Compare::Greater;
            length = second == u'=' ? 2 : 1;
        } else if (first == u'~') {
            term.compare = Compare::Contains;
        } else {
            if (query.error.isEmpty())
                query.error = u"“%1”中的“!”后面应是“=”（不等于写作 !=）。"_s.arg(part);
            continue;
        }
        term.value = part.mid(at + length).trimmed();
        if (term.key.isEmpty()) {
            if (query.error.isEmpty())
                query.error =
                    u"“%1”缺少键名：请写成 键%2值，例如 Strength>1000。"_s.arg(part, compareText(term.compare));
            continue;
        }
        if (term.value.isEmpty() && term.compare != Compare::Equal && term.compare != Compare::NotEqual) {
            if (query.error.isEmpty())
                query.error = u"“%1”后面缺少要比较的值。"_s.arg(part);
            continue;
        }
        query.terms.push_back(std::move(term));
    }
    return query;
}

std::optional<double> queryNumber(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool compareValue(QStringView value, Compare compare, QStringView wanted)
{
    if (compare == Compare::Contains)
        return value.contains(wanted, Qt::CaseInsensitive);
    int order = 0;
    const std::optional<double> right = queryNumber(wanted);
    const std::optional<double> left = right ? queryNumber(value) : std::nullopt;
    if (left && right)
        order = *left < *right ? -1 : *left > *right ? 1 : 0;
    else if (right && compare != Compare::Equal && compare != Compare::NotEqual)
        return false; // "Cost<500" asks for a number
    else
        order = value.compare(wanted, Qt::CaseInsensitive);
    switch (compare) {
    case Compare::Equal: return order == 0;
    case Compare::NotEqual: return order != 0;
    case Compare::Less: return order < 0;
    case Compare::Greater: return order > 0;
    case Compare::LessOrEqual: return order <= 0;
    case Compare::GreaterOrEqual: return order >= 0;
    case Compare::Contains: break;
    }
    return false;
}

ObjectSearch::ObjectSearch(std::shared_ptr<const ObjectIndex> index, std::shared_ptr<const RulesReading> reading)
    : index_(std::move(index))
    , reading_(std::move(reading))
{
    for (const rules::ReadFile& file : reading_->files())
        fileNames_ << QFileInfo(file.path).fileName();
}

const QStringList& ObjectSearch::spellings(const QString& key)
{
    const QString foldedKey = folded(key);
    auto it = spellings_.find(foldedKey);
    if (it != spellings_.end())
        return *it;
    QStringList found{key};
    bool typedFound = false;
    for (const RulesReading::Line& line : reading_->lines()) {
        if (line.key.size() != key.size() || line.key.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (line.key == key)
            typedFound = true;
        else if (!found.contains(line.key))
            found << line.key.toString();
    }
    if (!typedFound && found.size() > 1)
        found.removeFirst();
    else if (!typedFound)
        found.clear();
    return *spellings_.insert(foldedKey, found);
}

const std::vector<QString>& ObjectSearch::haystacks()
{
    if (haystacks_.empty() && index_->size() > 0) {
        haystacks_.reserve(std::size_t(index_->size()));
        for (const IndexedObject& object : index_->objects())
            haystacks_.push_back(
                (object.id + u'\n' + object.name + u'\n' + rules::objectKindCaption(object.kind)).toCaseFolded());
    }
    return haystacks_;
}

QueryResult ObjectSearch::run(const ObjectQuery& query)
{
    QueryResult result;
    result.termCount = int(query.terms.size());
    QStringList words;
    for (const QString& word : query.words)
        words << folded(word);
    std::vector<const QStringList*> keys;
    for (const QueryTerm& term : query.terms) {
        keys.push_back(&spellings(term.key));
        if (keys.back()->isEmpty() && !result.unknownKeys.contains(term.key, Qt::CaseInsensitive))
            result.unknownKeys << term.key;
    }
    const std::vector<QString>* texts = words.isEmpty() ? nullptr : &haystacks();
    std::vector<int> lines(query.terms.size());
    for (int i = 0; i < index_->size(); ++i) {
        if (texts) {
            const QString& text = (*texts)[std::size_t(i)];
            bool all = true;
            for (const QString& word : std::as_const(words))
                if (!text.contains(word)) {
                    all = false;
                    break;
                }
            if (!all)
                continue;
        }
        const int section = index_->object(i).section;
        bool all = true;
        for (std::size_t t = 0; t < query.terms.size() && all; ++t) {
            const QueryTerm& term = query.terms[t];
            int line = -1;
            if (section >= 0)
                for (const QString& key : *keys[t])
                    if (const auto found = reading_->find(section, key)) {
                        line = found->line;
                        break;
                    }
            const bool hasValue = line >= 0 && !reading_->line(line).value.isEmpty();
            if (term.value.isEmpty() && term.compare == Compare::Equal)
                all = !hasValue;
            else if (term.value.isEmpty() && term.compare == Compare::NotEqual)
                all = hasValue;
            else
                all = line >= 0 && compareValue(reading_->line(line).value, term.compare, term.value);
            lines[t] = line;
        }
        if (!all)
            continue;
        result.objects.push_back(i);
        result.lines.insert(result.lines.end(), lines.begin(), lines.end());
    }
    return result;
}

QString ObjectSearch::placeText(int object) const
{
    const IndexedObject& o = index_->object(object);
    return u"%1:%2"_s.arg(fileNames_.value(o.file)).arg(o.line);
}

QString ObjectSearch::lineText(int object, int line) const
{
    if (line < 0)
        return QString();
    const RulesReading::Line& l = reading_->line(line);
    QString text = u"%1=%2  %3:%4"_s.arg(l.key, l.value, fileNames_.value(l.file)).arg(l.number);
    if (l.section != index_->object(object).section)
        text += u"（继承自 [%1]）"_s.arg(reading_->section(l.section).name);
    return text;
}

} // namespace zerabel::session
