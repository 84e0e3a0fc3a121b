#include "referencemodel.h"

#include "rulesfile.h"
#include "rules/inidocument.h"

#include <QSet>

#include <algorithm>

namespace zerabel::rules {

namespace {

constexpr quint32 bitOf(int kind)
{
    return kind < 0 ? 0u : 1u << kind;
}

// Calls \a take with each name a value gives for a key.
template <class Take> void forEachName(const ReferenceKey& key, QStringView value, Take&& take)
{
    if (!key.isList()) {
        const QStringView name = trimBlanks(value);
        if (!key.namesNothing(name))
            take(name);
        return;
    }
    for (QStringView part : value.split(key.separator)) {
        part = trimBlanks(part);
        if (!key.namesNothing(part))
            take(part);
    }
}

} // namespace

ReferenceModel::ReferenceModel(std::shared_ptr<const RulesReading> reading, const ReferenceTable& table)
    : reading_(reading ? std::move(reading) : std::make_shared<const RulesReading>())
    , table_(&table)
{
    const RulesReading::Sections sections = reading_->sections();
    sectionKinds_.assign(sections.size(), 0);
    inherits_.assign(sections.size(), 0);
    for (std::size_t s = 0; s < sections.size(); ++s) {
        bool inherits = !sections[s].parents.isEmpty();
        for (const RulesReading::Header& header : sections[s].headers)
            inherits |= !header.parent.isEmpty();
        inherits_[s] = inherits;
    }
    indexKinds();
    findReadSections();
}

ReferenceModel::ReferenceModel(const QByteArray& bytes, Engine engine, const ReferenceTable& table)
    : ReferenceModel(std::make_shared<const RulesReading>(RulesReading::ofBytes(bytes, engine)), table)
{
}

std::optional<ReferenceModel> ReferenceModel::fromFile(const QString& path, std::optional<Engine> engine,
                                                       const ReferenceTable& table)
{
    auto reading = readRulesFile(path, engine);
    if (!reading)
        return std::nullopt;
    return ReferenceModel(std::move(reading), table);
}

template <class Visit> void ReferenceModel::forEachReadLine(int section, Visit&& visit) const
{
    if (!inherits_[std::size_t(section)]) {
        for (int l : reading_->sectionLines(section))
            if (reading_->isRead(l))
                visit(l);
        return;
    }
    // Inherited keys are read where their lines stand, in the parent.
    for (const RulesReading::Key& key : reading_->keys(section))
        visit(key.value.line);
}

template <class Visit> void ReferenceModel::forEachReferenceLine(int section, Visit&& visit) const
{
    forEachReadLine(section, [&](int l) {
        const Line line = reading_->line(l);
        if (line.value.isEmpty())
            return;
        if (const ReferenceKey* key =
                table_->findEntry(line.key, [&](const ReferenceKey& k) { return inScope(k, section); }))
            visit(l, line, *key);
    });
}

void ReferenceModel::indexKinds()
{
    const std::vector<TargetKind>& kinds = table_->kinds();
    kinds_.resize(kinds.size());
    QSet<int> listsWalked; // a list two kinds name registers once
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const TargetKind& kind = kinds[k];
        KindIndex& index = kinds_[k];
        auto add = [&](QStringView name, int line) {
            if (name.isEmpty() || index.lines.contains(name))
                return;
            index.lines.insert(name, line);
            index.names.push_back(name);
            if (const int s = findSection(name); s >= 0)
                sectionKinds_[std::size_t(s)] |= bitOf(int(k));
        };
        for (const QString& list : kind.lists) {
            const int s = findSection(list);
            if (s < 0)
                continue;
            const bool walked = listsWalked.contains(s);
            listsWalked.insert(s);
            for (int l : reading_->listLines(s)) {
                if (reading_->line(l).value.isEmpty())
                    continue;
                add(reading_->line(l).value, l);
                if (!walked)
                    registrations_.push_back(Registration{l, int(k)});
            }
        }
        for (const QString& keyed : kind.keysOf) {
            const int s = findSection(keyed);
            if (s < 0)
                continue;
            for (const RulesReading::Key& key : reading_->keys(s))
                if (!reading_->line(key.value.line).appended)
                    add(key.key, key.value.line);
        }
        index.folded.reserve(index.names.size());
        for (std::size_t i = 0; i < index.names.size(); ++i)
            index.folded.emplace_back(foldedNameHash(index.names[i]), int(i));
        std::sort(index.folded.begin(), index.folded.end());
    }
    std::sort(registrations_.begin(), registrations_.end(),
              [](const Registration& a, const Registration& b) { return a.line < b.line; });
}

bool ReferenceModel::inScopeMask(const ReferenceKey& key, int section, quint32 kinds) const
{
    if (key.anyScope || (key.scopeKinds & kinds))
        return true;
    if (key.scopeSections.isEmpty())
        return false;
    const QStringView name = sectionName(section);
    for (const QString& scope : key.scopeSections)
        if (scope == name)
            return true;
    return false;
}

bool ReferenceModel::inScope(const ReferenceKey& key, int section) const
{
    return inScopeMask(key, section, sectionKinds_[std::size_t(section)]);
}

void ReferenceModel::findReadSections()
{
    // The kinds whose objects are sections: a section is one once a value the
    // game reads names it so, and its own keys are then read as that kind's.
    const std::vector<TargetKind>& kinds = table_->kinds();
    quint32 bySection = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k].anySection)
            bySection |= bitOf(int(k));
    if (!bySection)
        return;
    const int count = int(reading_->sections().size());
    std::vector<int> queue(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s)
        queue[std::size_t(s)] = count - 1 - s; // popped in read order
    std::vector<char> queued(std::size_t(count), 1);
    while (!queue.empty()) {
        const int s = queue.back();
        queue.pop_back();
        queued[std::size_t(s)] = 0;
        forEachReferenceLine(s, [&](int, const Line& line, const ReferenceKey& key) {
            const quint32 named = table_->expandedMask(key.targetIndex) & bySection;
            if (!named)
                return;
            forEachName(key, line.value, [&](QStringView name) {
                const int t = findSection(name);
                if (t < 0 || (sectionKinds_[std::size_t(t)] & named) == named)
                    return;
                sectionKinds_[std::size_t(t)] |= named;
                if (!queued[std::size_t(t)]) {
                    queued[std::size_t(t)] = 1;
                    queue.push_back(t);
                }
            });
        });
    }
}

const ReferenceModel::Collected& ReferenceModel::collected() const
{
    std::call_once(collected_->once, [this] { collectReferences(*collected_); });
    return *collected_;
}

void ReferenceModel::collectReferences(Collected& into) const
{
    const int count = int(reading_->sections().size());
    for (int s = 0; s < count; ++s)
        forEachReferenceLine(s, [&](int l, const Line& line, const ReferenceKey& key) {
            forEachName(key, line.value, [&](QStringView name) {
                into.referenced.emplace_back(foldedNameHash(name), int(into.references.size()));
                into.references.push_back(Reference{l, s, &key, name});
            });
        });
    std::sort(into.referenced.begin(), into.referenced.end());
}

std::optional<ReferenceModel::Line> ReferenceModel::entry(QStringView section, QStringView key) const
{
    const auto found = reading_->find(section, trimBlanks(key));
    return found ? std::optional<Line>(reading_->line(found->line)) : std::nullopt;
}

bool ReferenceModel::definesMask(quint32 mask, QStringView name) const
{
    if (name.isEmpty())
        return false;
    const std::vector<TargetKind>& kinds = table_->kinds();
    bool sectionLooked = false;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!(mask & bitOf(int(k))))
            continue;
        if (kinds_[k].lines.contains(name))
            return true;
        for (const QString& known : kinds[k].names)
            if (name.compare(known, Qt::CaseInsensitive) == 0)
                return true;
        if (kinds[k].anySection && !sectionLooked) {
            sectionLooked = true;
            if (findSection(name) >= 0)
                return true;
        }
    }
    return false;
}

bool ReferenceModel::registers(quint32 mask, QStringView name) const
{
    for (std::size_t k = 0; k < kinds_.size(); ++k)
        if ((mask & bitOf(int(k))) && kinds_[k].lines.contains(name))
            return true;
    return false;
}

QString ReferenceModel::otherCapitals(quint32 mask, QStringView name) const
{
    if (name.isEmpty())
        return {};
    const std::vector<TargetKind>& kinds = table_->kinds();
    const quint32 hash = foldedNameHash(name);
    bool sections = false;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!(mask & bitOf(int(k))))
            continue;
        sections |= kinds[k].anySection;
        const KindIndex& index = kinds_[k];
        auto it = std::lower_bound(index.folded.begin(), index.folded.end(), std::pair<quint32, int>(hash, -1));
        for (; it != index.folded.end() && it->first == hash; ++it) {
            const QStringView written = index.names[std::size_t(it->second)];
            if (written != name && written.compare(name, Qt::CaseInsensitive) == 0)
                return written.toString();
        }
    }
    if (sections)
        if (const int s = reading_->findSectionIgnoringCase(name); s >= 0)
            return sectionName(s).toString();
    return {};
}

QStringList ReferenceModel::objects(QStringView kind) const
{
    QStringList out;
    QSet<QStringView> seen;
    auto add = [&](QStringView name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            out.append(name.toString());
        }
    };
    const quint32 mask = table_->expandedMask(table_->kindIndexOf(kind));
    const std::vector<TargetKind>& kinds = table_->kinds();
    quint32 bySection = 0; // the kinds whose objects are sections
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!(mask & bitOf(int(k))))
            continue;
        for (QStringView name : kinds_[k].names)
            add(name);
        for (const QString& name : kinds[k].names)
            add(name);
        if (kinds[k].anySection)
            bySection |= bitOf(int(k));
    }
    if (bySection)
        for (std::size_t s = 0; s < sectionKinds_.size(); ++s)
            if (sectionKinds_[s] & bySection)
                add(sectionName(int(s)));
    return out;
}

bool ReferenceModel::defines(QStringView kind, QStringView name) const
{
    return definesMask(table_->expandedMask(table_->kindIndexOf(kind)), trimBlanks(name));
}

QStringList ReferenceModel::kindsOf(QStringView name) const
{
    QStringList out;
    const std::vector<TargetKind>& kinds = table_->kinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        bool defined = kinds_[k].lines.contains(name);
        for (const QString& known : kinds[k].names)
            defined |= name.compare(known, Qt::CaseInsensitive) == 0;
        if (defined)
            out.append(kinds[k].id);
    }
    return out;
}

std::optional<ReferenceModel::Definition> ReferenceModel::definition(QStringView name, QStringView kind) const
{
    name = trimBlanks(name);
    if (name.isEmpty())
        return std::nullopt;
    const std::vector<TargetKind>& kinds = table_->kinds();
    const quint32 mask = kind.isEmpty() ? ~0u : table_->expandedMask(table_->kindIndexOf(kind));
    const int s = findSection(name);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!(mask & bitOf(int(k))))
            continue;
        const auto listed = kinds_[k].lines.constFind(name);
        bool known = false;
        for (const QString& game : kinds[k].names)
            known |= name.compare(game, Qt::CaseInsensitive) == 0;
        if (listed == kinds_[k].lines.constEnd() && !known && !(kinds[k].anySection && s >= 0))
            continue;
        if (s >= 0) {
            const RulesReading::Header& header = reading_->section(s).headers.front();
            return Definition{kinds[k].id, sectionName(s).toString(), QString(), header.file, header.number};
        }
        if (listed != kinds_[k].lines.constEnd()) {
            const Line& line = reading_->line(*listed);
            return Definition{kinds[k].id, sectionName(line.section).toString(), line.key.toString(), line.file,
                              line.number};
        }
        return Definition{kinds[k].id, QString(), QString(), 0, 0};
    }
    return std::nullopt;
}

std::optional<ReferenceModel::Definition> ReferenceModel::definitionIgnoringCase(QStringView name,
                                                                                 QStringView kind) const
{
    name = trimBlanks(name);
    if (name.isEmpty() || definition(name, kind))
        return std::nullopt;
    const quint32 mask = kind.isEmpty() ? ~0u : table_->expandedMask(table_->kindIndexOf(kind));
    const QString written = otherCapitals(mask, name);
    if (written.isEmpty())
        return std::nullopt;
    return definition(written, kind);
}

const ReferenceKey* ReferenceModel::referenceKey(QStringView section, QStringView key) const
{
    const int s = findSection(section);
    if (s < 0)
        return nullptr;
    return table_->findEntry(trimBlanks(key), [&](const ReferenceKey& candidate) { return inScope(candidate, s); });
}

QStringList ReferenceModel::namesIn(const ReferenceKey& key, QStringView value)
{
    QStringList out;
    forEachName(key, value, [&](QStringView name) { out.append(name.toString()); });
    return out;
}

std::vector<ReferenceModel::Reference> ReferenceModel::usages(QStringView name) const
{
    std::vector<Reference> out;
    name = trimBlanks(name);
    const quint32 hash = foldedNameHash(name);
    const Collected& all = collected();
    auto it = std::lower_bound(all.referenced.begin(), all.referenced.end(), std::pair<quint32, int>(hash, -1));
    for (; it != all.referenced.end() && it->first == hash; ++it) {
        const Reference& ref = all.references[std::size_t(it->second)];
        if (ref.name == name)
            out.push_back(ref);
    }
    std::sort(out.begin(), out.end(), [](const Reference& a, const Reference& b) { return a.line < b.line; });
    out.erase(
        std::unique(out.begin(), out.end(), [](const Reference& a, const Reference& b) { return a.line == b.line; }),
        out.end());
    return out;
}

} // namespace zerabel::rules
