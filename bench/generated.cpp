// Rules files made up for the benchmark when no real one is given, or when a
// size is asked for.
#include "bench.h"

#include "rules/gbk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace zerabel::bench {

namespace {

QByteArray gbk(const char16_t* text)
{
    return rules::toGbk(QString::fromUtf16(text)).value_or(QByteArray());
}

QByteArray num(qint64 n)
{
    return QByteArray::number(n);
}

struct TypeList {
    const char* section;
    const char* prefix;
    int share;                  // entries per 100 of the largest list
    const char* namedCatalogue; // the shipped keyed catalogue naming the game's own IDs
};

// Aircraft lists are short in real mods; the wizard needs free slots in one.
constexpr TypeList kTypeLists[] = {
    {"InfantryTypes", "INF", 100, "ysol.dat"},
    {"VehicleTypes", "VEH", 100, "ycar.dat"},
    {"AircraftTypes", "AIR", 9, "ypla.dat"},
    {"BuildingTypes", "BLD", 100, "ybuiding.dat"},
};

// The IDs a keyed catalogue names, in its order.
QList<QByteArray> catalogueIds(const QString& path)
{
    QList<QByteArray> ids;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith('['))
            ids << line.left(eq).trimmed();
    }
    return ids;
}

void objectSection(QByteArray& out, const QByteArray& id, int n, const QByteArray& chineseNote)
{
    out += "\r\n; " + id + " -- object " + num(n) + "\r\n";
    out += '[' + id + "]\r\n";
    out += "UIName=Name:" + id + "\r\n";
    out += "Name=Generated object " + num(n) + "\r\n";
    out += "Image=" + id + "\r\n";
    out += "Prerequisite=BLD" + num(1 + n % 40) + ",BLD" + num(2 + n % 17) + "\r\n";
    out += "Primary=Weapon" + num(n % 300) + "\r\n";
    out += "Secondary=Weapon" + num((n * 7) % 300) + "\r\n";
    out += "ElitePrimary=Weapon" + num((n * 3) % 300) + "E\r\n";
    out += "Strength=" + num(100 + n % 900) + "           ; hit points\r\n";
    out += "Category=Soldier\r\n";
    out += "Armor=" + QByteArray(n % 3 ? "light" : "heavy") + "\r\n";
    out += "TechLevel=" + num(n % 11) + "\r\n";
    out += "Sight=" + num(4 + n % 8) + "\r\n";
    out += "Speed=" + num(4 + n % 6) + "\r\n";
    out += "Owner=British,French,Germans,Americans,Alliance\r\n";
    out += "AllowedToStartInMultiplayer=" + QByteArray(n % 2 ? "yes" : "no") + "\r\n";
    out += "Cost=" + num(100 + (n * 37) % 2000) + "     ; " + chineseNote + "\r\n";
    out += "Soylent=" + num(100 + (n * 37) % 2000) + "\r\n";
    out += "Points=" + num(5 + n % 30) + "\r\n";
    out += "ROT=" + num(5 + n % 10) + "\r\n";
    out += "Crusher=no\r\nCrushable=yes\r\nCrateGoodie=no\r\nSelfHealing=no\r\nExplodes=no\r\n";
    out += "VoiceSelect=GenericSelect\r\nVoiceMove=GenericMove\r\nVoiceAttack=GenericAttack\r\n";
    out += "DieSound=GenericDie\r\nMoveSound=GenericMoveLoop\r\n";
    out += "Locomotor={4A582741-9839-11d1-B709-00A024DDAFD1}\r\n";
    out += "MovementZone=Normal\r\nThreatPosed=" + num(n % 25) + "\r\n";
    out += "DamageParticleSystems=SparkSys,SmallGreySSys\r\n";
    out += "Size=" + num(1 + n % 5) + "\r\nPassengers=" + num(n % 6) + "\r\n";
    out += "; VeteranAbilities=STRONGER,FIREPOWER\r\n";
    out += "EliteAbilities=SELF_HEAL,STRONGER\r\n";
}

void weaponSections(QByteArray& out, int n, const QByteArray& chineseNote)
{
    out += "\r\n; weapon " + num(n) + ' ' + chineseNote + "\r\n";
    out += "[Weapon" + num(n) + "]\r\n";
    out += "Damage=" + num(10 + n % 200) + "\r\nROF=" + num(20 + n % 60) + "\r\nRange=" + num(4 + n % 8) + "\r\n";
    out += "Projectile=Proj" + num(n) + "\r\nSpeed=100\r\nWarhead=WH" + num(n) + "\r\n";
    out += "Report=WeaponSound" + num(n % 40) + "\r\nAnim=MUZZLE" + num(n % 6) + "\r\n";
    out +=
        "\r\n[Proj" + num(n) + "]\r\nImage=none\r\nInviso=yes\r\nArcing=" + QByteArray(n % 2 ? "yes" : "no") + "\r\n";
    out += "\r\n[WH" + num(n) + "]\r\nVerses=100%,100%,90%,70%,25%,100%,100%,50%,100%,100%,100%\r\n";
    out += "InfDeath=" + num(1 + n % 5) + "\r\nAnimList=PIFFPIFF,PIFF\r\nBullets=yes    ; small arms\r\n";
}

} // namespace

QByteArray generatedRules(qint64 bytes, const QString& programDir)
{
    QByteArray out;
    out.reserve(bytes + 4096);
    out += "; RULESMD.INI\r\n; *** Generated Yuri's Revenge Rules ***\r\n";
    out += "; " + gbk(u"这个文件是为了测试而生成的，内容没有任何意义。") + "\r\n\r\n";
    out += "[General]\r\nUIName=Name:General\r\nName=Red Alert 2 Yuri's Revenge Generated Rules\r\n";
    out += "BuildSpeed=.7          ; general build speed\r\nVeteranRatio=3.0\r\n\r\n";
    out += "[MultiplayerDialogSettings]\r\nMinMoney=2500\r\nMaxMoney=10000\r\nUnitCount=10\r\n\r\n";
    out += "[CrateRules]\r\nCrateMinimum=3\r\nSoloCrateMoney=2000\r\n\r\n";
    for (const char* special :
         {"LightningStormSpecial", "ChronoSphereSpecial", "NukeSpecial", "MultiSpecial", "IronCurtainSpecial",
          "AmericanParaDropSpecial", "ParaDropSpecial", "GeneticConverterSpecial", "PsychicDominatorSpecial"})
        out += QByteArray("[") + special + "]\r\nRechargeTime=" + num(5 + qstrlen(special) % 7) + "\r\n\r\n";

    // Each object section is about 1 KB; the lists take about a third of the file.
    const int largest = int(std::clamp<qint64>(bytes / 1024 / 3 / 3, 300, 700));
    const QByteArray note = gbk(u"价格");
    QList<QByteArray> ids;
    for (const TypeList& list : kTypeLists) {
        out += QByteArray("; ") + list.section + "\r\n[" + list.section + "]\r\n";
        // The game's own objects first, named by the shipped catalogues, then the mod's.
        const QList<QByteArray> named =
            catalogueIds(QDir(programDir).filePath(QString::fromLatin1(list.namedCatalogue)));
        const int count = std::max(20, largest * list.share / 100);
        for (int n = 1; n <= count; ++n) {
            const QByteArray id = n <= named.size() ? named[n - 1] : list.prefix + num(n);
            // Number 17 left free, as a mod that dropped an object leaves it:
            // the wizard finds room in every list.
            const int slot = n < 17 ? n : n + 1;
            out += num(slot) + '=' + id + (n % 50 == 0 ? "   ; " + gbk(u"新增") : QByteArray()) + "\r\n";
            ids << id;
        }
        out += "\r\n";
    }
    int n = 0;
    for (const QByteArray& id : std::as_const(ids))
        objectSection(out, id, ++n, note);
    const QByteArray weaponNote = gbk(u"武器");
    for (int w = 0; out.size() < bytes; ++w)
        weaponSections(out, w, weaponNote);
    return out;
}

} // namespace zerabel::bench
