#include "newunit.h"

#include "rules/reading.h"

#include "catalogue/catalogue.h"
#include "gamefiles/csf.h"
#include "rules/gbk.h"
#include "rules/texts.h"

#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <random>

namespace zerabel::session {

namespace {

constexpr int LastSlot = 105;
constexpr int LargestNumber = 99999999;

// Infantry walk and vehicles drive (the stock tank's locomotor and zone).
// Teleporting, flying as a jump jet and hovering use one locomotor for both;
// a vehicle that teleports keeps the zone vehicles find their way in.
constexpr const char* Walk = "{4A582744-9839-11d1-B709-00A024DDAFD1}";
constexpr const char* Drive = "{4A582741-9839-11d1-B709-00A024DDAFD1}";
constexpr const char* Teleport = "{4A582747-9839-11d1-B709-00A024DDAFD1}";
constexpr const char* JumpJet = "{92612C46-F71F-11d1-AC9F-006008055BB5}";
constexpr const char* Hover = "{4A582742-9839-11d1-B709-00A024DDAFD1}";

// clang-format off
constexpr std::array<Movement, 4> Movements{{
    {"Option1", u"标准",       "1", "Infantry",          Walk,     "Normal",            Drive,    false},
    {"Option4", u"超时空传送", "2", "Infantry",          Teleport, "Normal",            Teleport, false},
    {"Option5", u"飞行",       "3", "fly",               JumpJet,  "fly",               JumpJet,  true},
    {"Option3", u"水陆两栖",   "4", "AmphibiousCrusher", Hover,    "AmphibiousCrusher", Hover,    false},
}};
// clang-format on

// The locomotors of units that fly: aircraft and jump jets.
constexpr std::array<const char*, 2> FlyingLocomotors{{
    "{4A582746-9839-11d1-B709-00A024DDAFD1}",
    "{92612C46-F71F-11d1-AC9F-006008055BB5}",
}};

// The keys of a new unit's section, in the order they are written, with their
// fixed values; the name, the model's Image and the movement fill the rest.
struct FixedKey {
    const char* key;
    const char* value;
};
constexpr std::array<FixedKey, 2> FixedKeys{{
    {"TechLevel", "1"},
    {"IsSelectableCombatant", "yes"},
}};
// The voices of new infantry: the GI's. Vehicles and aircraft take their model's.
constexpr std::array<FixedKey, 6> InfantryVoices{{
    {"VoiceMove", "GIMove"},
    {"VoiceSelect", "GISelect"},
    {"VoiceAttack", "GIAttackCommand"},
    {"VoiceFeedback", "GIFear"},
    {"VoiceSpecialAttack", "GIMove"},
    {"DieSound", "GIDie"},
}};

// The type lists an ID can be registered in; a new name must be in none.
constexpr std::array<const char*, 4> TypeLists{{"BuildingTypes", "InfantryTypes", "VehicleTypes", "AircraftTypes"}};

// The first slot of 1..105 of a type list whose value reads empty, or 0.
int freeSlot(const QString& typeList, const rules::RulesReading& reading)
{
    for (int n = 1; n <= LastSlot; ++n)
        if (reading.valueView(typeList, QString::number(n)).isEmpty())
            return n;
    return 0;
}

// True when the name would be read back as another ID: as a section header,
// a type-list value or a catalogue entry.
bool nameCannotBeStored(const QString& name)
{
    if (name.isEmpty() || name.trimmed() != name)
        return true;
    for (QChar ch : name)
        if (ch == u'=' || ch == u';' || ch == u']' || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return true;
    return !rules::toGbk(name).has_value();
}

// The keys of a section being planned, in order: a key set again (in any
// letter case) keeps its first place, so that each is written once.
class SectionKeys {
public:
    void set(const QString& key, const QString& value)
    {
        for (auto& [k, v] : keys_)
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                v = value;
                return;
            }
        keys_.emplace_back(key, value);
    }
    void setFirst(const QString& key, const QString& value)
    {
        if (!has(key))
            keys_.insert(keys_.begin(), {key, value});
        else
            set(key, value);
    }
    bool has(const QString& key) const
    {
        return std::any_of(keys_.begin(), keys_.end(),
                           [&](const auto& entry) { return entry.first.compare(key, Qt::CaseInsensitive) == 0; });
    }
    const std::vector<std::pair<QString, QString>>& keys() const { return keys_; }

private:
    std::vector<std::pair<QString, QString>> keys_;
};

// Whether a key is one of a unit's voices or sounds the wizard writes.
bool isVoiceKey(QStringView key)
{
    return key.startsWith(u"Voice", Qt::CaseInsensitive) || key.compare(u"DieSound", Qt::CaseInsensitive) == 0;
}

// Whether the model moves as \a movement does already: any model the
// standard way, a flying one by flight, else by the movement's locomotor.
bool modelMovesSo(const Movement& movement, const QString& model, const rules::RulesReading& reading)
{
    if (&movement == &Movements.front())
        return true;
    if (movement.flies)
        return modelFlies(model, reading);
    const QString locomotor = reading.value(model, u"Locomotor");
    return !locomotor.isEmpty() &&
        (locomotor.compare(latin1(movement.locomotor), Qt::CaseInsensitive) == 0 ||
         locomotor.compare(latin1(movement.vehicleLocomotor), Qt::CaseInsensitive) == 0);
}

} // namespace

QString unitKindText(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Infantry: return QStringLiteral("1");
    case UnitKind::Vehicle: return QStringLiteral("2");
    case UnitKind::Aircraft: return QStringLiteral("3");
    }
    return QString();
}

std::optional<UnitKind> unitKindFromText(const QString& text)
{
    for (UnitKind kind : {UnitKind::Infantry, UnitKind::Vehicle, UnitKind::Aircraft})
        if (text == unitKindText(kind))
            return kind;
    return std::nullopt;
}

QString unitTypeList(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Infantry: return QStringLiteral("InfantryTypes");
    case UnitKind::Vehicle: return QStringLiteral("VehicleTypes");
    case UnitKind::Aircraft: return QStringLiteral("AircraftTypes");
    }
    return QString();
}

QStringList appearanceCatalogues(const QString& kindText)
{
    if (kindText == u"1")
        return {QStringLiteral("sol.dat")};
    if (kindText == u"2")
        return {QStringLiteral("car.dat")};
    return {QStringLiteral("pla.dat"), QStringLiteral("car.dat")};
}

const std::array<Movement, 4>& movements()
{
    return Movements;
}

bool modelFlies(const QString& model, const rules::RulesReading& reading)
{
    if (model.trimmed().isEmpty())
        return false;
    const QString zone = reading.value(model.trimmed(), u"MovementZone");
    if (zone.compare(u"Fly", Qt::CaseInsensitive) == 0)
        return true;
    const QString locomotor = reading.value(model.trimmed(), u"Locomotor");
    return std::any_of(FlyingLocomotors.begin(), FlyingLocomotors.end(),
                       [&](const char* flying) { return locomotor.compare(latin1(flying), Qt::CaseInsensitive) == 0; });
}

bool movementOffered(UnitKind kind, const Movement& movement, bool flies)
{
    if (kind == UnitKind::Aircraft)
        return movement.flies;
    return !movement.flies || flies;
}

std::size_t defaultMovement(UnitKind kind)
{
    for (std::size_t i = 0; i < Movements.size(); ++i)
        if (Movements[i].flies == (kind == UnitKind::Aircraft))
            return i;
    return 0;
}

MovementKeys movementKeys(const Movement& movement, UnitKind kind)
{
    if (kind == UnitKind::Vehicle)
        return {latin1(movement.vehicleZone), latin1(movement.vehicleLocomotor)};
    return {latin1(movement.movementZone), latin1(movement.locomotor)};
}

QString newUnitLabel(const QString& name)
{
    return QStringLiteral("Name:") + name;
}

QString newUnitNameRefusal(const QString& name, UnitKind kind, const rules::RulesReading& reading,
                           const catalogue::StringTables& tables)
{
    if (nameCannotBeStored(name))
        return QStringLiteral("新兵种的名字“%1”无法写入规则文件：名字中不能有“=”、“;”、“]"
                              "”或无法保存的字符，首尾也不能是空格，请换一个名字。")
            .arg(name);
    // A name taken in other capitals is refused too: the game would tell the
    // two apart, but a player would not.
    int section = reading.findSection(name);
    if (section < 0)
        section = reading.findSectionIgnoringCase(name);
    if (section >= 0)
        return QStringLiteral("规则文件中已经有名为 [%1] 的项目（不区分大小写），请换一个名字。")
            .arg(reading.section(section).name);
    for (const char* list : TypeLists) {
        const QString typeList = latin1(list);
        for (const QString& value : reading.listValues(typeList))
            if (value.compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("“%1”已经登记在 %2 中（不区分大小写），请换一个名字。").arg(value, typeList);
    }
    const QString label = newUnitLabel(name);
    if (const auto refusal = catalogue::refuseNewLabelName(label, tables)) {
        QString why = refusal->chinese;
        if (refusal->problem == catalogue::LabelNameProblem::Taken)
            if (const auto text = tables.text(label))
                why = tables.sources().at(text->source) + QStringLiteral(" 中") + why;
        return QStringLiteral("游戏中显示的名称写在标签“%1”下，但%2，请换一个名字。").arg(label, why);
    }
    const QString typeList = unitTypeList(kind);
    if (freeSlot(typeList, reading) == 0)
        return QStringLiteral("%1 的1到%2号位置已经全部被占用，无法再增加新的兵种！").arg(typeList).arg(LastSlot);
    return QString();
}

bool newUnitNameDrawsWarning(const QString& name)
{
    if (name.isEmpty())
        return true;
    const char16_t first = name.at(0).unicode();
    // The length is counted in characters: one beyond the BMP is one, not two.
    const qsizetype length = name.toUcs4().size();
    return first < 65 || first > 122 || length < 2 || length > 8;
}

QString newUnitCatalogueLine(const QString& name, int number)
{
    return name + QStringLiteral("=新增兵种 ") + QString::number(number);
}

int drawNewUnitNumber()
{
    std::mt19937 generator(static_cast<std::uint32_t>(QTime::currentTime().msecsSinceStartOfDay()));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const int r = static_cast<int>(std::floor(uniform(generator) * LargestNumber)) + 1;
    // Some libraries' uniform draws can round up to 1.0 itself.
    return std::clamp(r, 1, LargestNumber);
}

NewUnitPlan planNewUnit(const NewUnitRequest& request, const rules::RulesReading& reading,
                        const catalogue::StringTables& tables)
{
    NewUnitPlan plan;
    const QString& name = request.name;
    if (QString refusal = newUnitNameRefusal(name, request.kind, reading, tables); !refusal.isEmpty()) {
        plan.refusal = std::move(refusal);
        plan.nameRefused = true;
        return plan;
    }
    plan.typeList = unitTypeList(request.kind);
    plan.slot = freeSlot(plan.typeList, reading);
    plan.label = newUnitLabel(name);
    // The model is the unit the appearance names. Its picture is its Image,
    // or, as the game shows a unit without one, its own ID.
    const QString model = catalogue::idPart(request.appearance).trimmed();
    plan.model = model;
    QString image;
    if (!model.isEmpty()) {
        image = reading.value(model, u"Image");
        if (image.isEmpty())
            image = model;
    }
    if (!rules::toGbk(image)) {
        plan.refusal = QStringLiteral("外观“%1”的 Image 值无法写入规则文件，请选择其它外观！").arg(request.appearance);
        return plan;
    }
    const Movement& movement = Movements[std::min(request.movement, Movements.size() - 1)];
    const MovementKeys moving = movementKeys(movement, request.kind);
    const int modelSection = model.isEmpty() ? -1 : reading.findSection(model);

    SectionKeys keys;
    if (request.copyModel && modelSection >= 0) {
        plan.copied = true;
        for (const rules::RulesReading::Key& key : reading.keys(modelSection)) {
            const rules::RulesReading::Line& line = reading.line(key.value.line);
            if (line.appended || key.key.compare(u"$Inherits", Qt::CaseInsensitive) == 0)
                continue;
            keys.set(key.key.toString(), line.value.toString());
        }
        keys.setFirst(QStringLiteral("UIName"), plan.label);
        keys.set(QStringLiteral("Image"), image);
        const bool keepsModels = modelMovesSo(movement, model, reading);
        if (!keepsModels || !keys.has(QStringLiteral("MovementZone")))
            keys.set(QStringLiteral("MovementZone"), moving.zone);
        if (!keepsModels || !keys.has(QStringLiteral("Locomotor")))
            keys.set(QStringLiteral("Locomotor"), moving.locomotor);
    } else {
        keys.set(QStringLiteral("UIName"), plan.label);
        for (const FixedKey& key : FixedKeys)
            keys.set(latin1(key.key), latin1(key.value));
        if (request.kind == UnitKind::Infantry) {
            for (const FixedKey& key : InfantryVoices)
                keys.set(latin1(key.key), latin1(key.value));
        } else if (modelSection >= 0) {
            for (const rules::RulesReading::Key& key : reading.keys(modelSection))
                if (isVoiceKey(key.key) && !reading.line(key.value.line).appended)
                    keys.set(key.key.toString(), reading.line(key.value.line).value.toString());
        }
        keys.set(QStringLiteral("Image"), image);
        keys.set(QStringLiteral("MovementZone"), moving.zone);
        keys.set(QStringLiteral("Locomotor"), moving.locomotor);
    }

    auto write = [&plan](const QString& section, const QString& key, const QString& value) {
        plan.writes.push_back(rules::KeyEdit{section, key, value, std::nullopt, false});
    };
    write(plan.typeList, QString::number(plan.slot), name);
    for (const auto& [key, value] : keys.keys())
        write(name, key, value);
    plan.catalogueLine = newUnitCatalogueLine(name, request.number);
    return plan;
}

NameTableWrite nameTableWrite(const catalogue::NameTableTarget& target, const QString& label, const QString& text)
{
    NameTableWrite out;
    if (!target.error.isEmpty() || target.path.isEmpty()) {
        out.refusal = target.error.isEmpty() ? QStringLiteral("找不到可以写入名称的字符串表") : target.error;
        return out;
    }
    const catalogue::CsfEdit edit = catalogue::setCsfText(target.bytes, label, text);
    if (!edit.bytes) {
        out.refusal = QStringLiteral("无法把名称写入 %1（%2）")
                          .arg(QFileInfo(target.path).fileName(), catalogue::csfErrorText(edit.error));
        return out;
    }
    // A new table must still be missing when it is written, an old one hold what was read.
    out.write = FileWrite{target.path, *edit.bytes, target.exists ? target.bytes : QByteArray(), true, false, {}};
    out.created = !target.exists;
    out.copiedFrom = target.copiedFrom;
    return out;
}

NewUnitCommit planNewUnitCommit(const NewUnitRequest& request, RulesSession& session, const QString& newUnitsFile)
{
    NewUnitCommit out;
    const auto reading = session.reading();
    if (!reading) {
        out.refusal = QStringLiteral("无法读取配置文件，没有生成新兵种。");
        return out;
    }
    const rules::Edition edition = session.edition();
    const auto tables = catalogue::stringTablesFor(session.path(), edition);
    out.plan = planNewUnit(request, *reading, *tables);
    if (!out.plan.refusal.isEmpty()) {
        out.refusal = out.plan.refusal;
        out.nameRefused = out.plan.nameRefused;
        return out;
    }
    const std::optional<QByteArray> line = rules::toGbk(out.plan.catalogueLine);
    if (!line) {
        out.refusal = QStringLiteral("新兵种的名字中有 GBK 无法保存的文字，没有生成新兵种。");
        return out;
    }
    if (!request.shownName.isEmpty()) {
        out.nameTable = nameTableWrite(catalogue::nameTableTarget(session.path(), edition, session.engine()),
                                       out.plan.label, request.shownName);
        if (!out.nameTable.refusal.isEmpty()) {
            out.refusal = out.nameTable.refusal + QStringLiteral("，没有生成新兵种。");
            return out;
        }
    }
    out.request.window = QStringLiteral("新增兵种向导");
    out.request.summary = QStringLiteral("生成新兵种 %1").arg(request.name);
    out.request.keys = out.plan.writes;
    if (out.nameTable.write)
        out.request.writes.push_back(*out.nameTable.write);
    out.request.writes.push_back(FileWrite{newUnitsFile, *line + "\r\n", std::nullopt, false, false, {}});
    return out;
}

} // namespace zerabel::session
