#include "objectquery.h"

#include "rules/reading.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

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

ObjectSearch::ObjectSearch(std::shared_ptr<const ObjectIndex> index, std::shared_ptr<const RulesReading> reading,
                           std::shared_ptr<const RulesReading> art)
    : index_(std::move(index))
    , reading_(std::move(reading))
    , art_(std::move(art))
    , artBase_(int(reading_->lines().size()))
{
    for (const rules::ReadFile& file : reading_->files())
        fileNames_ << QFileInfo(file.path).fileName();
    if (art_)
        for (const rules::ReadFile& file : art_->files())
            artFileNames_ << QFileInfo(file.path).fileName();
}

RulesReading::Line ObjectSearch::lineAt(int line) const
{
    return line < artBase_ ? reading_->line(line) : art_->line(line - artBase_);
}

const std::vector<int>& ObjectSearch::artSections()
{
    if (artSectionsMade_)
        return artSections_;
    artSectionsMade_ = true;
    artSections_.assign(std::size_t(index_->size()), -1);
    if (!art_)
        return artSections_;
    // The kinds drawn from the art file.
    constexpr rules::ObjectKind Drawn[] = {rules::ObjectKind::Building,      rules::ObjectKind::Infantry,
                                           rules::ObjectKind::Vehicle,       rules::ObjectKind::Aircraft,
                                           rules::ObjectKind::Projectile,    rules::ObjectKind::Animation,
                                           rules::ObjectKind::VoxelAnimation};
    for (int i = 0; i < index_->size(); ++i) {
        const IndexedObject& object = index_->object(i);
        if (object.section < 0 || std::find(std::begin(Drawn), std::end(Drawn), object.kind) == std::end(Drawn))
            continue;
        // The picture is the art section Image= names, else the object's own ID.
        QStringView image;
        if (const auto found = reading_->find(object.section, u"Image"))
            image = reading_->line(found->line).value;
        artSections_[std::size_t(i)] = art_->findSection(image.isEmpty() ? QStringView(object.id) : image);
    }
    return artSections_;
}

namespace {

// Whether \a text holds \a word, letter case ignored; \a word is folded
// already. Latin letters are folded here without a copy of the text.
bool holdsFolded(QStringView text, QStringView word, bool asciiWord)
{
    if (!asciiWord)
        return text.contains(word, Qt::CaseInsensitive);
    const qsizetype n = word.size();
    if (n == 0)
        return true;
    const char16_t first = word[0].unicode();
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        if (lower(text[i].unicode()) != first)
            continue;
        qsizetype j = 1;
        while (j < n && lower(text[i + j].unicode()) == word[j].unicode())
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

const ObjectSearch::Column& ObjectSearch::column(const QString& key)
{
    const QString foldedKey = folded(key);
    if (const auto it = columns_.constFind(foldedKey); it != columns_.constEnd())
        return *it;
    Column column;
    column.lines.assign(std::size_t(index_->size()), -1);
    // The spellings of the key in the files (the one typed first), then in
    // one pass over the lines each section's own line the game reads.
    const QStringList& names = index_->keyNames();
    std::vector<char> wanted(std::size_t(names.size()), 0);
    int typed = -1;
    for (qsizetype id = 0; id < names.size(); ++id)
        if (names[id].size() == key.size() && names[id].compare(key, Qt::CaseInsensitive) == 0) {
            wanted[std::size_t(id)] = 1;
            column.spellings << names[id];
            if (names[id] == key)
                typed = int(id);
        }
    if (column.spellings.removeAll(key) > 0)
        column.spellings.prepend(key);
    const std::vector<int>& keys = index_->lineKeys();
    const auto& lines = reading_->lines();
    if (!column.spellings.isEmpty())
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int id = keys[i];
            if (id < 0 || !wanted[std::size_t(id)] || index_->inherits(lines[i].section))
                continue;
            const int object = index_->objectOfSection(lines[i].section);
            if (object < 0)
                continue;
            int& kept = column.lines[std::size_t(object)];
            if (kept < 0 || (id == typed && keys[std::size_t(kept)] != typed))
                kept = int(i);
        }
    // What the sections that inherit read: the game's own look-up.
    for (int s = 0; s < int(reading_->sections().size()); ++s) {
        if (!index_->inherits(s))
            continue;
        const int object = index_->objectOfSection(s);
        if (object < 0)
            continue;
        for (const QString& spelling : std::as_const(column.spellings))
            if (const auto found = reading_->find(s, spelling)) {
                column.lines[std::size_t(object)] = found->line;
                break;
            }
    }
    // A key the object's rules do not set: its art section's line.
    if (art_) {
        const std::vector<int>& pictures = artSections();
        for (std::size_t object = 0; object < column.lines.size(); ++object) {
            if (column.lines[object] >= 0 || pictures[object] < 0)
                continue;
            for (const RulesReading::Key& k : art_->keys(pictures[object]))
                if (k.key.size() == key.size() && k.key.compare(key, Qt::CaseInsensitive) == 0) {
                    column.lines[object] = artBase_ + k.value.line;
                    column.inArt = true;
                    break;
                }
        }
    }
    return *columns_.insert(foldedKey, std::move(column));
}

const std::vector<double>& ObjectSearch::numbers(const QString& key)
{
    Column& c = columns_[folded(key)];
    if (c.numbers.empty() && !c.lines.empty()) {
        c.numbers.resize(c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const std::optional<double> n = c.lines[i] < 0 ? std::nullopt : queryNumber(lineAt(c.lines[i]).value);
            c.numbers[i] = n ? *n : std::numeric_limits<double>::quiet_NaN();
        }
    }
    return c.numbers;
}

namespace {

bool sameTerms(const std::vector<QueryTerm>& a, const std::vector<QueryTerm>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].compare != b[i].compare || a[i].key.compare(b[i].key, Qt::CaseInsensitive) != 0 ||
            a[i].value != b[i].value)
            return false;
    return true;
}

} // namespace

QueryResult ObjectSearch::run(const ObjectQuery& query)
{
    // The same query again (a letter typed and taken back): its result.
    for (const Ran& ran : ran_)
        if (sameTerms(ran.query.terms, query.terms) && ran.query.words == query.words)
            return ran.result;
    // Words that hold the words of a query run before, its terms the same
    // (a letter more typed): only the objects that one found can match.
    const std::vector<int>* candidates = nullptr;
    for (const Ran& ran : ran_) {
        if (!sameTerms(ran.query.terms, query.terms) || ran.query.words.size() != query.words.size())
            continue;
        bool narrower = true;
        for (qsizetype w = 0; w < query.words.size() && narrower; ++w)
            narrower = query.words[w].contains(ran.query.words[w], Qt::CaseInsensitive);
        if (narrower && (!candidates || ran.result.objects.size() < candidates->size()))
            candidates = &ran.result.objects;
    }
    QueryResult result = runOver(query, candidates);
    if (ran_.size() >= KeptResults)
        ran_.erase(ran_.begin());
    ran_.push_back(Ran{query, result});
    return result;
}

QueryResult ObjectSearch::runOver(const ObjectQuery& query, const std::vector<int>* candidates)
{
    QueryResult result;
    result.termCount = int(query.terms.size());
    struct Word {
        QString text; // folded
        bool ascii;
        quint32 kinds; // the kinds whose caption holds it, one bit each
    };
    std::vector<Word> words;
    for (const QString& word : query.words) {
        Word w{folded(word), false, 0};
        w.ascii = isAscii(w.text);
        for (const rules::ObjectKindInfo& info : rules::ObjectKinds)
            if (rules::objectKindCaption(info.kind).contains(w.text, Qt::CaseInsensitive))
                w.kinds |= quint32(1) << int(info.kind);
        words.push_back(std::move(w));
    }
    // Each term: the lines of its key by object, and for a number its values as numbers.
    struct Term {
        const QueryTerm* term;
        const std::vector<int>* lines;
        const std::vector<double>* numbers; // when the value asked for is a number and the comparison an order
        double wanted;
    };
    std::vector<Term> terms;
    for (const QueryTerm& term : query.terms) {
        const Column& c = column(term.key);
        if (c.spellings.isEmpty() && !c.inArt && !result.unknownKeys.contains(term.key, Qt::CaseInsensitive))
            result.unknownKeys << term.key;
        Term t{&term, &c.lines, nullptr, 0};
        if (const std::optional<double> wanted = queryNumber(term.value)) {
            t.numbers = &numbers(term.key);
            t.wanted = *wanted;
        }
        terms.push_back(t);
    }
    std::vector<int> lines(terms.size());
    const int count = candidates ? int(candidates->size()) : index_->size();
    for (int n = 0; n < count; ++n) {
        const int i = candidates ? (*candidates)[std::size_t(n)] : n;
        const IndexedObject& object = index_->object(i);
        bool all = true;
        for (const Word& word : words)
            if (!(word.kinds & (quint32(1) << int(object.kind))) && !holdsFolded(object.id, word.text, word.ascii) &&
                !holdsFolded(object.name, word.text, word.ascii)) {
                all = false;
                break;
            }
        if (!all)
            continue;
        for (std::size_t t = 0; t < terms.size() && all; ++t) {
            const QueryTerm& term = *terms[t].term;
            const int line = (*terms[t].lines)[std::size_t(i)];
            lines[t] = line;
            const bool hasValue = line >= 0 && !lineAt(line).value.isEmpty();
            if (term.value.isEmpty() && term.compare == Compare::Equal) {
                all = !hasValue;
            } else if (term.value.isEmpty() && term.compare == Compare::NotEqual) {
                all = hasValue;
            } else if (line < 0) {
                all = false;
            } else if (terms[t].numbers && !std::isnan((*terms[t].numbers)[std::size_t(i)])) {
                const double value = (*terms[t].numbers)[std::size_t(i)];
                const double wanted = terms[t].wanted;
                switch (term.compare) {
                case Compare::Equal: all = value == wanted; break;
                case Compare::NotEqual: all = value != wanted; break;
                case Compare::Less: all = value < wanted; break;
                case Compare::Greater: all = value > wanted; break;
                case Compare::LessOrEqual: all = value <= wanted; break;
                case Compare::GreaterOrEqual: all = value >= wanted; break;
                case Compare::Contains: all = compareValue(lineAt(line).value, term.compare, term.value); break;
                }
            } else {
                all = compareValue(lineAt(line).value, term.compare, term.value);
            }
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
    const RulesReading::Line l = lineAt(line);
    if (line >= artBase_)
        return u"%1=%2  %3:%4（图像 [%5]）"_s.arg(l.key, l.value, artFileNames_.value(l.file))
            .arg(l.number)
            .arg(art_->section(l.section).name);
    QString text = u"%1=%2  %3:%4"_s.arg(l.key, l.value, fileNames_.value(l.file)).arg(l.number);
    if (l.section != index_->object(object).section)
        text += u"（继承自 [%1]）"_s.arg(reading_->section(l.section).name);
    return text;
}

} // namespace zerabel::session
