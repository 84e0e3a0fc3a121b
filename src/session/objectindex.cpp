#include "objectindex.h"

#include "catalogue/catalogue.h"
#include "catalogue/stringtables.h"
#include "references/referencemodel.h"
#include "references/references.h"
#include "rules/inidocument.h"
#include "rules/reading.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace zerabel::session {

using rules::ObjectKind;
using rules::RulesReading;

namespace {

// The game-wide sections of the stock rules files: the settings, the type
// lists themselves, the speeds of the kinds of land and the missions.
// clang-format off
constexpr const char16_t* GlobalSections[] = {
    u"General", u"JumpjetControls", u"SpecialWeapons", u"AudioVisual", u"CrateRules", u"CombatDamage",
    u"Radiation", u"ElevationModel", u"WallModel", u"MultiplayerDialogSettings", u"Maximums", u"AI",
    u"AIGenerals", u"IQ", u"Powerups", u"Colors", u"ColorAdd", u"Easy", u"Normal", u"Difficult",
    u"VariableNames",
    // type lists
    u"Countries", u"Sides", u"InfantryTypes", u"VehicleTypes", u"AircraftTypes", u"BuildingTypes",
    u"TerrainTypes", u"SmudgeTypes", u"OverlayTypes", u"Animations", u"VoxelAnims", u"Particles",
    u"ParticleSystems", u"SuperWeaponTypes", u"Warheads", u"Tiberiums",
    // the engine extensions' lists
    u"ArmorTypes", u"GenericPrerequisites", u"#include", u"$Include",
    // kinds of land
    u"Clear", u"Rough", u"Road", u"Water", u"Rock", u"Wall", u"Tiberium", u"Weeds", u"Beach", u"Ice",
    u"Railroad", u"Tunnel",
    // missions
    u"Sleep", u"Harmless", u"Sticky", u"Attack", u"Move", u"Patrol", u"QMove", u"Retreat", u"Guard",
    u"Enter", u"Eaten", u"Capture", u"Harvest", u"Area Guard", u"Return", u"Stop", u"Ambush", u"Hunt",
    u"Unload", u"Sabotage", u"Construction", u"Selling", u"Repair", u"Rescue", u"Missile", u"Open",
};
// clang-format on

constexpr int NoKind = -1;

struct Classifier {
    const RulesReading& reading;
    const rules::ReferenceModel& model;
    const KeyNumbers& keys;
    std::vector<int> kinds;          // by section: the ObjectKind as int, or NoKind
    std::vector<KindOrigin> origins; // by section: what gave it its kind

    Classifier(const rules::ReferenceModel& m, const KeyNumbers& k)
        : reading(m.reading())
        , model(m)
        , keys(k)
        , kinds(reading.sections().size(), NoKind)
        , origins(reading.sections().size(), KindOrigin::None)
    {
    }

    void fromLists()
    {
        for (const rules::ObjectKindInfo& info : rules::ObjectKinds) {
            if (info.typeList[0] == '\0' || info.kind == ObjectKind::Side)
                continue;
            for (const QString& id : catalogue::typeListIds(reading, QString::fromLatin1(info.typeList))) {
                const int s = reading.findSection(id);
                if (s >= 0 && kinds[std::size_t(s)] == NoKind) {
                    kinds[std::size_t(s)] = int(info.kind);
                    origins[std::size_t(s)] = KindOrigin::List;
                }
            }
        }
    }

    // The game-wide sections by their names; then what the values the game
    // reads name a section as (the reference model follows them: a weapon's
    // Projectile= is read once a unit's Primary= names the weapon), the
    // first kind of rules::ObjectKinds it is.
    void decide()
    {
        for (const char16_t* name : GlobalSections)
            if (const int s = reading.findSection(QStringView(name)); s >= 0 && kinds[std::size_t(s)] == NoKind) {
                kinds[std::size_t(s)] = int(ObjectKind::Global);
                origins[std::size_t(s)] = KindOrigin::Global;
            }
        std::vector<std::pair<ObjectKind, quint32>> bits; // the kinds of the index the table has, and their bits
        for (const rules::ObjectKindInfo& info : rules::ObjectKinds)
            if (const int k = info.id[0] ? model.table().kindIndexOf(QString::fromLatin1(info.id)) : -1; k >= 0)
                bits.emplace_back(info.kind, quint32(1) << k);
        for (int s = 0; s < int(kinds.size()); ++s) {
            if (kinds[std::size_t(s)] != NoKind)
                continue;
            const quint32 named = model.sectionKinds(s);
            for (const auto& [kind, bit] : bits)
                if (named & bit) {
                    kinds[std::size_t(s)] = int(kind);
                    origins[std::size_t(s)] = KindOrigin::Reference;
                    break;
                }
        }
    }

    // The sections left: a weapon, projectile or warhead that nothing names
    // carries keys that, in this file, (nearly) only sections of its kind
    // carry (Projectile= weapons, Verses= warheads). A key tells a kind when
    // at least two sections of that kind carry it and those of other kinds
    // (a section two lists claim, a mistake) at most a tenth as often. Each
    // key of such a section counts for the kind it tells; the kind counted
    // most, when it is one of the three and told by at least a third of the
    // section's keys, is the section's.
    void fromKeys()
    {
        if (std::find(kinds.begin(), kinds.end(), NoKind) == kinds.end())
            return;
        using Counts = std::array<int, rules::ObjectKinds.size()>;
        const auto& sections = reading.sections();
        // Only the keys of the sections left are counted (a mod's lists have
        // thousands of keys "0", "1", ... of their own).
        std::vector<int> counted(keys.texts.size(), -1); // by key: its place in carried, or -1
        int places = 0;
        for (std::size_t i = 0; i < keys.lineKeys.size(); ++i)
            if (const int key = keys.lineKeys[i];
                key >= 0 && counted[std::size_t(key)] < 0 && kinds[std::size_t(keys.lineSections[i])] == NoKind)
                counted[std::size_t(key)] = places++;
        std::vector<Counts> carried(std::size_t(places), Counts{});
        for (std::size_t i = 0; i < keys.lineKeys.size(); ++i) {
            const int key = keys.lineKeys[i];
            const int place = key < 0 ? -1 : counted[std::size_t(key)];
            const int kind = place < 0 ? NoKind : kinds[std::size_t(keys.lineSections[i])];
            if (kind != NoKind && kind != int(ObjectKind::Global))
                ++carried[std::size_t(place)][std::size_t(kind)];
        }
        // The kind each key tells, or NoKind.
        std::vector<int> tells(keys.texts.size(), NoKind);
        for (std::size_t key = 0; key < counted.size(); ++key) {
            if (counted[key] < 0)
                continue;
            const Counts& counts = carried[std::size_t(counted[key])];
            const auto most = std::max_element(counts.begin(), counts.end());
            int others = 0;
            for (int c : counts)
                others += c;
            others -= *most;
            if (*most >= 2 && others * 10 <= *most)
                tells[key] = int(most - counts.begin());
        }
        for (int s = 0; s < int(sections.size()); ++s) {
            if (kinds[std::size_t(s)] != NoKind)
                continue;
            Counts votes{};
            int read = 0;
            for (int index : sections[std::size_t(s)].lines) {
                const int key = keys.lineKeys[std::size_t(index)];
                if (key < 0)
                    continue;
                ++read;
                if (tells[std::size_t(key)] != NoKind)
                    ++votes[std::size_t(tells[std::size_t(key)])];
            }
            // A good part of its keys, not one shared by chance (Tiberium= of an ore overlay and of warheads).
            const auto most = std::max_element(votes.begin(), votes.end());
            if (*most == 0 || *most * 3 < read || std::count(votes.begin(), votes.end(), *most) > 1)
                continue;
            const auto kind = ObjectKind(most - votes.begin());
            if (kind == ObjectKind::Weapon || kind == ObjectKind::Projectile || kind == ObjectKind::Warhead) {
                kinds[std::size_t(s)] = int(kind);
                origins[std::size_t(s)] = KindOrigin::Keys;
            }
        }
    }

    // Whether the player may see a name of the section: it has (or
    // inherits) a UIName= or a Name=; the others are not looked up.
    std::vector<char> named() const
    {
        std::vector<char> out(keys.inherits);
        const auto uiName = keys.ids.constFind(u"UIName");
        const auto name = keys.ids.constFind(u"Name");
        const int ids[] = {uiName == keys.ids.constEnd() ? -2 : *uiName, name == keys.ids.constEnd() ? -2 : *name};
        for (std::size_t i = 0; i < keys.lineKeys.size(); ++i)
            if (keys.lineKeys[i] == ids[0] || keys.lineKeys[i] == ids[1])
                out[std::size_t(keys.lineSections[i])] = 1;
        return out;
    }
};

QString playerNameOf(const RulesReading& reading, const catalogue::StringTables& tables, const QString& id,
                     const ObjectIndex::CatalogueNames& catalogue)
{
    return catalogue::playerName(reading, tables, id, catalogue.value(id)).name;
}

} // namespace

KeyNumbers KeyNumbers::of(const RulesReading& reading)
{
    KeyNumbers numbers;
    numbers.inherits.assign(reading.sections().size(), 0);
    for (std::size_t s = 0; s < reading.sections().size(); ++s) {
        const RulesReading::Section& section = reading.sections()[s];
        numbers.inherits[s] = !section.parents.isEmpty() ||
            std::any_of(section.headers.begin(), section.headers.end(),
                        [](const RulesReading::Header& h) { return !h.parent.isEmpty(); });
    }
    const auto& lines = reading.lines();
    numbers.lineKeys.assign(lines.size(), -1);
    numbers.lineSections.resize(lines.size());
    numbers.ids.reserve(1024);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const RulesReading::Line& line = lines[i];
        numbers.lineSections[i] = line.section;
        if (!line.isRead() || line.appended)
            continue;
        auto it = numbers.ids.constFind(line.key);
        if (it == numbers.ids.constEnd()) {
            it = numbers.ids.insert(line.key, int(numbers.texts.size()));
            numbers.texts.push_back(line.key);
        }
        numbers.lineKeys[i] = *it;
    }
    return numbers;
}

bool isGlobalSection(QStringView section)
{
    for (const char16_t* name : GlobalSections)
        if (section == QStringView(name))
            return true;
    return false;
}

ObjectIndex ObjectIndex::make(std::shared_ptr<const RulesReading> reading, const catalogue::StringTables* tables,
                              const CatalogueNames& catalogue)
{
    return make(rules::ReferenceModel(std::move(reading)), tables, catalogue);
}

ObjectIndex ObjectIndex::make(const rules::ReferenceModel& model, const catalogue::StringTables* tables,
                              const CatalogueNames& catalogue)
{
    return make(model, KeyNumbers::of(model.reading()), tables, catalogue);
}

ObjectIndex ObjectIndex::make(const rules::ReferenceModel& model, KeyNumbers keys,
                              const catalogue::StringTables* tables, const CatalogueNames& catalogue)
{
    const RulesReading& reading = model.reading();
    Classifier classifier(model, keys);
    classifier.fromLists();
    classifier.decide();
    classifier.fromKeys();
    const std::vector<char> named = classifier.named();

    // The sides: the keys of [Sides], in its order. One whose section is an
    // object of another kind (the countries GDI and Nod of the stock files)
    // stands on its line of [Sides].
    ObjectIndex index;
    const catalogue::StringTables empty;
    const catalogue::StringTables& names = tables ? *tables : empty;
    const auto& sections = reading.sections();
    std::array<std::vector<IndexedObject>, rules::ObjectKinds.size()> byKind;
    std::vector<char> placed(sections.size(), 0);
    if (const int list = reading.findSection(u"Sides"); list >= 0) {
        QSet<QString> seen;
        for (const RulesReading::Key& key : reading.keys(list)) {
            const QString id = key.key.toString();
            if (id.isEmpty() || reading.line(key.value.line).appended || seen.contains(id))
                continue;
            seen.insert(id);
            IndexedObject object;
            object.id = id;
            object.kind = ObjectKind::Side;
            object.origin = KindOrigin::List;
            const int s = reading.findSection(id);
            const bool ownSection = s >= 0 && !sections[std::size_t(s)].headers.empty() &&
                (classifier.kinds[std::size_t(s)] == NoKind ||
                 classifier.kinds[std::size_t(s)] == int(ObjectKind::Side));
            if (ownSection) {
                classifier.kinds[std::size_t(s)] = int(ObjectKind::Side);
                placed[std::size_t(s)] = 1;
                object.section = s;
                object.file = sections[std::size_t(s)].headers.front().file;
                object.line = sections[std::size_t(s)].headers.front().number;
                object.name = playerNameOf(reading, names, id, catalogue);
            } else {
                object.file = reading.line(key.value.line).file;
                object.line = reading.line(key.value.line).number;
            }
            byKind[std::size_t(ObjectKind::Side)].push_back(std::move(object));
        }
    }

    index.sectionKinds_.resize(sections.size(), ObjectKind::Other);
    for (int s = 0; s < int(sections.size()); ++s) {
        const RulesReading::Section& section = sections[std::size_t(s)];
        const int kind = classifier.kinds[std::size_t(s)];
        const ObjectKind objectKind = kind == NoKind ? ObjectKind::Other : ObjectKind(kind);
        index.sectionKinds_[std::size_t(s)] = objectKind;
        if (placed[std::size_t(s)])
            continue;
        IndexedObject object;
        object.id = section.name.toString();
        object.kind = objectKind;
        object.section = s;
        if (!section.headers.empty()) {
            object.file = section.headers.front().file;
            object.line = section.headers.front().number;
        }
        object.origin = classifier.origins[std::size_t(s)];
        const bool catalogued = objectKind == ObjectKind::Building || objectKind == ObjectKind::Infantry ||
            objectKind == ObjectKind::Vehicle || objectKind == ObjectKind::Aircraft;
        if (objectKind != ObjectKind::Global && objectKind != ObjectKind::Other &&
            (named[std::size_t(s)] || (catalogued && catalogue.contains(object.id))))
            object.name = playerNameOf(reading, names, object.id, catalogue);
        byKind[std::size_t(objectKind)].push_back(std::move(object));
    }

    std::size_t total = 0;
    for (const auto& objects : byKind)
        total += objects.size();
    index.objects_.reserve(total);
    index.objectOfSection_.assign(sections.size(), -1);
    for (std::size_t k = 0; k < byKind.size(); ++k) {
        index.begins_[k] = int(index.objects_.size());
        for (IndexedObject& object : byKind[k]) {
            const int at = int(index.objects_.size());
            if (object.section >= 0)
                index.objectOfSection_[std::size_t(object.section)] = at;
            else
                index.sidesOnTheirLines_.insert(object.id, at);
            index.objects_.push_back(std::move(object));
        }
    }
    index.begins_[byKind.size()] = int(index.objects_.size());
    index.keyNames_.reserve(qsizetype(keys.texts.size()));
    for (QStringView key : keys.texts)
        index.keyNames_ << key.toString();
    index.lineKeys_ = std::move(keys.lineKeys);
    index.inherits_ = std::move(keys.inherits);
    return index;
}

int ObjectIndex::find(const RulesReading& reading, QStringView id) const
{
    // A section first (a country before a side of its name), then a side on its line.
    int s = reading.findSection(id);
    if (s >= 0 && s < int(objectOfSection_.size()))
        return objectOfSection_[std::size_t(s)];
    if (const auto side = sidesOnTheirLines_.constFind(id.toString()); side != sidesOnTheirLines_.constEnd())
        return *side;
    s = reading.findSectionIgnoringCase(id);
    if (s >= 0 && s < int(objectOfSection_.size()))
        return objectOfSection_[std::size_t(s)];
    for (auto it = sidesOnTheirLines_.cbegin(); it != sidesOnTheirLines_.cend(); ++it)
        if (it.key().compare(id, Qt::CaseInsensitive) == 0)
            return *it;
    return -1;
}

int ObjectIndex::objectOfSection(int section) const
{
    return section >= 0 && section < int(objectOfSection_.size()) ? objectOfSection_[std::size_t(section)] : -1;
}

rules::ObjectKind ObjectIndex::kindOfSection(int section) const
{
    return section >= 0 && section < int(sectionKinds_.size()) ? sectionKinds_[std::size_t(section)]
                                                               : ObjectKind::Other;
}

} // namespace zerabel::session
