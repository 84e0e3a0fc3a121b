#pragma once
// The kinds of object a rules file defines, in one table: how players call
// them, the letter the key dictionary gives them, and the type list that
// registers their objects (none for the kinds whose objects are sections that
// other values name, such as weapons).

#include <QString>

#include <array>
#include <optional>

namespace zerabel::rules {

enum class ObjectKind {
    Building,
    Infantry,
    Vehicle,
    Aircraft,
    Weapon,
    Projectile,
    Warhead,
    SuperWeapon,
    Animation,
    ParticleSystem,
    Particle,
    VoxelAnimation,
    Country,
    Side,
    Global, ///< the game-wide sections: [General], [CombatDamage], [AudioVisual] ...
    Other,
};

struct ObjectKindInfo {
    ObjectKind kind;
    char letter;          ///< the key dictionary's letter for the kind
    const char* id;       ///< the reference table's id ("building"), or "" for none
    const char* caption;  ///< UTF-8: "建筑"
    const char* typeList; ///< the section registering its objects, or "" for none
};

// clang-format off
inline constexpr std::array<ObjectKindInfo, 16> ObjectKinds{{
    {ObjectKind::Building,       'B', "building",    "建筑",     "BuildingTypes"},
    {ObjectKind::Infantry,       'I', "infantry",    "步兵",     "InfantryTypes"},
    {ObjectKind::Vehicle,        'V', "vehicle",     "车辆",     "VehicleTypes"},
    {ObjectKind::Aircraft,       'A', "aircraft",    "飞行器",   "AircraftTypes"},
    {ObjectKind::Weapon,         'W', "weapon",      "武器",     ""},
    {ObjectKind::Projectile,     'P', "projectile",  "抛射体",   ""},
    {ObjectKind::Warhead,        'H', "warhead",     "弹头",     "Warheads"},
    {ObjectKind::SuperWeapon,    'S', "superweapon", "超级武器", "SuperWeaponTypes"},
    {ObjectKind::Animation,      'N', "animation",   "动画",     "Animations"},
    {ObjectKind::ParticleSystem, 'Y', "particlesystem", "粒子系统", "ParticleSystems"},
    {ObjectKind::Particle,       'R', "particle",    "粒子",     "Particles"},
    {ObjectKind::VoxelAnimation, 'X', "voxelanim",   "体素动画", "VoxelAnims"},
    {ObjectKind::Country,        'C', "country",     "国家",     "Countries"},
    {ObjectKind::Side,           'D', "side",        "阵营",     "Sides"},
    {ObjectKind::Global,         'G', "",            "全局设置", ""},
    {ObjectKind::Other,          'O', "",            "其他",     ""},
}};
// clang-format on

inline const ObjectKindInfo& objectKindInfo(ObjectKind kind)
{
    return ObjectKinds[std::size_t(kind)];
}

inline QString objectKindCaption(ObjectKind kind)
{
    return QString::fromUtf8(objectKindInfo(kind).caption);
}

/// The kind of a dictionary letter; nullopt for another letter.
inline std::optional<ObjectKind> objectKindOfLetter(char letter)
{
    for (const ObjectKindInfo& info : ObjectKinds)
        if (info.letter == letter)
            return info.kind;
    return std::nullopt;
}

} // namespace zerabel::rules
