// The rules-file layer: what the editors' reads and writes cost on a large
// rules file, against the floor of reading the file once.
#include "bench.h"

#include "session/rulessession.h"

#include "catalogue/catalogue.h"
#include "rules/atomicfile.h"
#include "rules/profile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zerabel::bench {

namespace {

// The keyed catalogue for a type list: every ID of it with a name.
void writeKeyedCatalogue(const QString& path, const QString& rules, const QString& typeList, int bound)
{
    QByteArray out = "[type]\r\n";
    for (int n = 1; n <= bound; ++n) {
        QString id = rules::GetFromINI(typeList, QString::number(n), rules);
        id = id.section(u';', 0, 0).trimmed();
        if (id.size() >= 2)
            out += id.toLatin1() + "=Name " + QByteArray::number(n) + "\r\n";
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(out);
}

QString firstSectionOf(const QString& rules, const QString& typeList)
{
    for (int n = 1; n < 100; ++n) {
        const QString id = rules::GetFromINI(typeList, QString::number(n), rules).section(u';', 0, 0).trimmed();
        if (id.size() >= 2)
            return id;
    }
    return QStringLiteral("Bench");
}

QList<rules::IniWrite> unitSave(const QString& unit, int round)
{
    static const char* const keys[] = {"Cost",
                                       "Strength",
                                       "Speed",
                                       "Sight",
                                       "Passengers",
                                       "Size",
                                       "Prerequisite",
                                       "Primary",
                                       "Secondary",
                                       "ElitePrimary",
                                       "EliteSecondary",
                                       "DeathWeapon",
                                       "Armor",
                                       "TechLevel",
                                       "RequiredHouses",
                                       "CrateGoodie",
                                       "Crusher",
                                       "SelfHealing",
                                       "Explodes",
                                       "C4",
                                       "Occupier",
                                       "Deployer",
                                       "DeployerFire",
                                       "ImmuneToPsionics",
                                       "AllowedToStartInMultiplayer",
                                       "CanDisguise",
                                       "PermaDisguise",
                                       "Owner"};
    QList<rules::IniWrite> writes;
    for (const char* key : keys)
        writes.append({unit, QString::fromLatin1(key), QString::number(round)});
    return writes;
}

} // namespace

void ageFile(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

void profileFigures(Figures& figures, const QString& rules, const QString& scratchDir, int runs)
{
    const QDir scratch(scratchDir);
    const QString ybuiding = scratch.filePath(QStringLiteral("bench-ybuiding.dat"));
    const QString ycar = scratch.filePath(QStringLiteral("bench-ycar.dat"));
    writeKeyedCatalogue(ybuiding, rules, QStringLiteral("BuildingTypes"), 450);
    writeKeyedCatalogue(ycar, rules, QStringLiteral("VehicleTypes"), 550);
    const QString unit = firstSectionOf(rules, QStringLiteral("VehicleTypes"));
    const auto warmCatalogues = [&] {
        rules::clearProfileCache();
        rules::GetFromINI(QStringLiteral("type"), QStringLiteral("x"), ybuiding);
        rules::GetFromINI(QStringLiteral("type"), QStringLiteral("x"), ycar);
    };

    // A list is built within one user command, which checks each file against
    // the disk once.
    figures << Figure{QStringLiteral("parse_and_index"), timeRuns(runs, warmCatalogues, [&] {
                          const rules::FreshnessScope command;
                          rules::GetFromINI(QStringLiteral("BuildingTypes"), QStringLiteral("1"), rules);
                      })};
    // The windows take the lists from the open file's session, which reads the
    // files once a command.
    rules::Backups backups;
    session::RulesSession session(rules, backups);
    figures << Figure{QStringLiteral("formx2_building_list"), timeRuns(runs, warmCatalogues, [&] {
                          const rules::FreshnessScope command;
                          catalogue::entriesFromTypeList(*session.reading(), QStringLiteral("BuildingTypes"), ybuiding);
                      })};
    figures << Figure{QStringLiteral("formx3_unit_and_building_lists"), timeRuns(runs, warmCatalogues, [&] {
                          const rules::FreshnessScope command;
                          catalogue::entriesFromTypeList(*session.reading(), QStringLiteral("VehicleTypes"), ycar);
                          catalogue::entriesFromTypeList(*session.reading(), QStringLiteral("BuildingTypes"), ybuiding);
                      })};
    // What every save costs at least: the whole file written beside itself,
    // flushed to disk and put in place.
    QByteArray fileBytes;
    if (QFile f(rules); f.open(QIODevice::ReadOnly))
        fileBytes = f.readAll();
    const QString replaced = scratch.filePath(QStringLiteral("bench-replace.ini"));
    figures << Figure{QStringLiteral("durable_replace"),
                      timeRuns(runs, nullptr, [&] { rules::replaceFileAtomically(replaced, fileBytes); })};
    QFile::remove(replaced);

    int round = 0;
    figures << Figure{QStringLiteral("single_key_write"), timeRuns(runs, nullptr, [&] {
                          rules::WriteToINI(unit, QStringLiteral("Cost"), QString::number(1000 + ++round), rules);
                      })};
    figures << Figure{QStringLiteral("save_28_keys"),
                      timeRuns(runs, nullptr, [&] { rules::WriteManyToINI(unitSave(unit, ++round), rules); })};

    // Memory of a save from cold: the parse of the file and the write, against the file's size.
    const double fileSize = double(fileBytes.size());
    Figure memory{QStringLiteral("save_28_keys_peak_memory_x_file"), {}, false};
    for (int i = 0; i < std::max(1, runs / 5); ++i) {
        rules::clearProfileCache();
        ageFile(rules);
        resetPeakResident();
        const qint64 before = residentBytes();
        rules::WriteManyToINI(unitSave(unit, ++round), rules);
        const qint64 peak = peakResidentBytes();
        if (before > 0 && peak > 0)
            memory.samples.push_back(double(peak - before) / fileSize);
    }
    if (!memory.samples.empty())
        figures << memory;

    // Without the cache every read parses the whole file again, which takes
    // minutes on a file of several megabytes: measured on smaller files only.
    if (fileSize < 4e6) {
        rules::setProfileCacheEnabled(false);
        figures << Figure{
            QStringLiteral("formx2_building_list_uncached"), timeRuns(std::max(1, runs / 5), nullptr, [&] {
                catalogue::entriesFromTypeList(*session.reading(), QStringLiteral("BuildingTypes"), ybuiding);
            })};
        rules::setProfileCacheEnabled(true);
    }
    rules::clearProfileCache();
}

} // namespace zerabel::bench
