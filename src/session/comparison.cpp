#include "comparison.h"

#include <QFileInfo>

namespace zerabel::session {

using rules::RulesReading;

namespace {

// The "+=" entries of a section as the game reads them: added and removed by value.
void compareAppended(const RulesReading& base, const std::vector<int>& baseLines, const RulesReading& mod,
                     const std::vector<int>& modLines, SectionChanges& out)
{
    if (baseLines.empty() && modLines.empty())
        return;
    QHash<QStringView, int> unmatched; // base value -> how many of its entries no mod entry took
    for (int line : baseLines)
        ++unmatched[base.line(line).value];
    for (int line : modLines) {
        const QStringView value = mod.line(line).value;
        if (auto it = unmatched.find(value); it != unmatched.end() && *it > 0) {
            --*it;
            continue;
        }
        out.changes.push_back(KeyChange{KeyChange::Added, mod.line(line).key, {}, value, line, -1});
        ++out.added;
    }
    for (int line : baseLines) {
        const QStringView value = base.line(line).value;
        auto it = unmatched.find(value);
        if (it == unmatched.end() || *it == 0)
            continue;
        --*it;
        out.changes.push_back(KeyChange{KeyChange::Removed, base.line(line).key, value, {}, -1, line});
        ++out.removed;
    }
}

} // namespace

Comparison::Comparison(std::shared_ptr<const RulesReading> base, std::shared_ptr<const RulesReading> mod)
    : base_(std::move(base))
    , mod_(std::move(mod))
{
    const RulesReading& b = *base_;
    const RulesReading& m = *mod_;
    std::vector<char> baseSeen(b.sections().size(), 0);
    std::vector<int> modAppended, baseAppended;

    auto finish = [&](SectionChanges&& changes) {
        if (changes.changes.empty())
            return;
        changed_ += changes.changed;
        added_ += changes.added;
        removed_ += changes.removed;
        sections_.push_back(std::move(changes));
    };

    for (int s = 0; s < int(m.sections().size()); ++s) {
        SectionChanges out;
        out.name = m.section(s).name;
        out.section = s;
        out.baseSection = b.findSection(out.name);
        if (out.baseSection >= 0)
            baseSeen[std::size_t(out.baseSection)] = 1;
        modAppended.clear();
        baseAppended.clear();
        for (const RulesReading::Key& key : m.keys(s)) {
            const RulesReading::Line& line = m.line(key.value.line);
            if (line.appended) {
                modAppended.push_back(key.value.line);
                continue;
            }
            const auto other = b.find(out.baseSection, key.key);
            if (!other) {
                out.changes.push_back(KeyChange{KeyChange::Added, key.key, {}, line.value, key.value.line, -1});
                ++out.added;
                continue;
            }
            const QStringView was = b.line(other->line).value;
            if (was != line.value) {
                out.changes.push_back(
                    KeyChange{KeyChange::Changed, key.key, was, line.value, key.value.line, other->line});
                ++out.changed;
            }
        }
        if (out.baseSection >= 0)
            for (const RulesReading::Key& key : b.keys(out.baseSection)) {
                const RulesReading::Line& line = b.line(key.value.line);
                if (line.appended) {
                    baseAppended.push_back(key.value.line);
                    continue;
                }
                if (!m.find(s, key.key)) {
                    out.changes.push_back(KeyChange{KeyChange::Removed, key.key, line.value, {}, -1, key.value.line});
                    ++out.removed;
                }
            }
        compareAppended(b, baseAppended, m, modAppended, out);
        finish(std::move(out));
    }
    for (int s = 0; s < int(b.sections().size()); ++s) {
        if (baseSeen[std::size_t(s)])
            continue;
        SectionChanges out;
        out.name = b.section(s).name;
        out.baseSection = s;
        for (const RulesReading::Key& key : b.keys(s)) {
            const RulesReading::Line& line = b.line(key.value.line);
            out.changes.push_back(KeyChange{KeyChange::Removed, key.key, line.value, {}, -1, key.value.line});
            ++out.removed;
        }
        finish(std::move(out));
    }
    index_.reserve(qsizetype(sections_.size()));
    for (int i = 0; i < int(sections_.size()); ++i)
        index_.insert(sections_[std::size_t(i)].name, i);
}

const SectionChanges* Comparison::changesOf(QStringView section) const
{
    const auto it = index_.constFind(section);
    return it == index_.constEnd() ? nullptr : &sections_[std::size_t(*it)];
}

QStringList Comparison::changedSections() const
{
    QStringList names;
    names.reserve(qsizetype(sections_.size()));
    for (const SectionChanges& s : sections_)
        names << s.name.toString();
    return names;
}

QString Comparison::place(const RulesReading& reading, int line)
{
    if (line < 0)
        return {};
    const RulesReading::Line& l = reading.line(line);
    const QString number = QString::number(l.number);
    if (l.file == 0)
        return number;
    const rules::ReadFile& file = reading.files()[std::size_t(l.file)];
    const QString name = file.named.isEmpty() ? QFileInfo(file.path).fileName() : file.named;
    return name + u':' + number;
}

std::shared_ptr<const Comparison> compareReadings(std::shared_ptr<const RulesReading> base,
                                                  std::shared_ptr<const RulesReading> mod)
{
    return std::make_shared<const Comparison>(std::move(base), std::move(mod));
}

} // namespace zerabel::session
