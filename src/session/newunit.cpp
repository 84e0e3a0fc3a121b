#include "newunit.h"

#include "rules/reading.h"

#include "catalogue/catalogue.h"
#include "rules/gbk.h"
#include "rules/texts.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <random>

namespace zerabel::session {

namespace {

constexpr int LastSlot = 105;
constexpr int LargestNumber = 99999999;

constexpr std::array<Movement, 4> Movements{{
    {"Option1", u"标准", "1", "Infantry", "{4A582744-9839-11d1-B709-00A024DDAFD1}", false},
    {"Option4", u"超时空传送", "2", "Infantry", "{4A582747-9839-11d1-B709-00A024DDAFD1}", false},
    {"Option5", u"飞行", "3", "fly", "{92612C46-F71F-11d1-AC9F-006008055BB5}", true},
    {"Option3", u"水陆两栖", "4", "AmphibiousCrusher", "{4A582742-9839-11d1-B709-00A024DDAFD1}", false},
}};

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
constexpr std::array<FixedKey, 8> FixedKeys{{
    {"TechLevel", "1"},
    {"IsSelectableCombatant", "yes"},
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

// Why the name cannot be generated into the rules file, or "" when it can.
QString nameRefusal(const QString& name, const rules::RulesReading& reading)
{
    if (nameCannotBeStored(name))
        return QStringLiteral("新兵种的名字“%1”无法写入规则文件：名字中不能有“=”、“;”、“]"
                              "”或无法保存的字符，首尾也不能是空格。请点击[<<<上一步]修改名字。")
            .arg(name);
    // A name taken in other capitals is refused too: the game would tell the
    // two apart, but a player would not.
    if (reading.hasSection(name) || reading.findSectionIgnoringCase(name) >= 0)
        return QStringLiteral("规则文件中已经有名为“%1”的项目！请点击[<<<上一步]换一个名字。").arg(name);
    for (const char* list : TypeLists) {
        const QString typeList = latin1(list);
        for (const QString& value : reading.listValues(typeList))
            if (value.compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("“%1”已经登记在 %2 中！请点击[<<<上一步]换一个名字。").arg(name, typeList);
    }
    return QString();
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

NewUnitPlan planNewUnit(const NewUnitRequest& request, const rules::RulesReading& reading)
{
    NewUnitPlan plan;
    const QString& name = request.name;
    if (const QString refusal = nameRefusal(name, reading); !refusal.isEmpty()) {
        plan.refusal = refusal;
        return plan;
    }
    const QString typeList = unitTypeList(request.kind);
    const int slot = freeSlot(typeList, reading);
    if (slot == 0) {
        plan.refusal =
            QStringLiteral("%1 的1到%2号位置已经全部被占用，无法再增加新的兵种！").arg(typeList).arg(LastSlot);
        return plan;
    }
    // The model is the unit the appearance names. Its picture is its Image,
    // or, as the game shows a unit without one, its own ID.
    const QString model = catalogue::idPart(request.appearance);
    QString image;
    if (!model.trimmed().isEmpty()) {
        image = reading.value(model.trimmed(), u"Image");
        if (image.isEmpty())
            image = model.trimmed();
    }
    if (!rules::toGbk(image)) {
        plan.refusal = QStringLiteral("外观“%1”的 Image 值无法写入规则文件，请选择其它外观！").arg(request.appearance);
        return plan;
    }
    const Movement& movement = Movements[std::min(request.movement, Movements.size() - 1)];

    auto write = [&plan](const QString& section, const QString& key, const QString& value) {
        plan.writes.push_back(rules::KeyEdit{section, key, value, std::nullopt, false});
    };
    write(typeList, QString::number(slot), name);
    write(name, QStringLiteral("UIName"), QStringLiteral("Name:") + name);
    for (const FixedKey& key : FixedKeys)
        write(name, latin1(key.key), latin1(key.value));
    write(name, QStringLiteral("Image"), image);
    write(name, QStringLiteral("MovementZone"), latin1(movement.movementZone));
    write(name, QStringLiteral("Locomotor"), latin1(movement.locomotor));
    plan.catalogueLine = newUnitCatalogueLine(name, request.number);
    return plan;
}

} // namespace zerabel::session
