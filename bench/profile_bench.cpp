// Benchmark of the rules-file layer: what the editors' commands cost on a
// large rules file, against the floor of reading the file once.
//
//   zerabel_bench [rules-file] [--json] [--runs N]
//
// Without a file it takes the largest file of the corpus of real rules files,
// or generates a 1.2 MB rules file when the corpus is absent.
#include "catalogue/catalogue.h"
#include "rules/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace zerabel;

namespace {

double medianMs(int runs, const std::function<void()>& setup, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QString largestCorpusFile()
{
    const QDir dir(QStringLiteral(ZERABEL_CORPUS_DIR));
    QString best;
    qint64 size = -1;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files))
        if (info.size() > size) {
            size = info.size();
            best = info.filePath();
        }
    return best;
}

QByteArray generatedRules()
{
    QByteArray out = "; generated rules file\r\n[General]\r\nName=Generated Rules\r\n";
    const char* lists[] = {"BuildingTypes", "VehicleTypes", "InfantryTypes", "AircraftTypes"};
    for (int l = 0; l < 4; ++l) {
        out += QByteArray("[") + lists[l] + "]\r\n";
        for (int n = 1; n <= 400; ++n)
            out += QByteArray::number(n) + '=' + lists[l][0] + QByteArray::number(n) + "\r\n";
    }
    for (int l = 0; l < 4; ++l)
        for (int n = 1; n <= 400; ++n) {
            out += "\r\n; object " + QByteArray::number(n) + "\r\n[" + QByteArray(1, lists[l][0]) +
                   QByteArray::number(n) + "]\r\n";
            for (int k = 0; k < 28; ++k)
                out += "Key" + QByteArray::number(k) + "=value " + QByteArray::number(k * n) + "\r\n";
        }
    return out;
}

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
    f.open(QIODevice::WriteOnly);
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    int runs = 25;
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    if (runsAt >= 0 && runsAt + 1 < args.size()) {
        runs = std::max(1, args[runsAt + 1].toInt());
        args.remove(runsAt, 2);
    }

    QTemporaryDir tmp;
    QString source = args.isEmpty() ? largestCorpusFile() : args.first();
    QByteArray bytes;
    if (source.isEmpty()) {
        bytes = generatedRules();
        source = QStringLiteral("(generated)");
    } else {
        QFile f(source);
        if (!f.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read " << source << "\n";
            return 1;
        }
        bytes = f.readAll();
    }
    const QString rules = tmp.filePath(QStringLiteral("rulesmd.ini"));
    {
        QFile f(rules);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    const QString ybuiding = tmp.filePath(QStringLiteral("ybuiding.dat"));
    const QString ycar = tmp.filePath(QStringLiteral("ycar.dat"));
    writeKeyedCatalogue(ybuiding, rules, QStringLiteral("BuildingTypes"), 450);
    writeKeyedCatalogue(ycar, rules, QStringLiteral("VehicleTypes"), 550);
    const QString unit = firstSectionOf(rules, QStringLiteral("VehicleTypes"));
    const auto warmCatalogues = [&] {
        rules::clearProfileCache();
        rules::GetFromINI(QStringLiteral("type"), QStringLiteral("x"), ybuiding);
        rules::GetFromINI(QStringLiteral("type"), QStringLiteral("x"), ycar);
    };

    QList<QPair<QString, double>> figures;
    figures << qMakePair(QStringLiteral("floor"), medianMs(runs, nullptr, [&] {
        QFile f(rules);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        volatile qsizetype lines = all.count('\n');
        (void)lines;
    }));
    figures << qMakePair(QStringLiteral("parse_and_index"), medianMs(runs, warmCatalogues, [&] {
        rules::GetFromINI(QStringLiteral("BuildingTypes"), QStringLiteral("1"), rules);
    }));
    figures << qMakePair(QStringLiteral("formx2_building_list"), medianMs(runs, warmCatalogues, [&] {
        catalogue::entriesFromTypeList(rules, QStringLiteral("BuildingTypes"), ybuiding, 400);
    }));
    figures << qMakePair(QStringLiteral("formx3_unit_and_building_lists"), medianMs(runs, warmCatalogues, [&] {
        catalogue::entriesFromTypeList(rules, QStringLiteral("VehicleTypes"), ycar, 550);
        catalogue::entriesFromTypeList(rules, QStringLiteral("BuildingTypes"), ybuiding, 450);
    }));
    int round = 0;
    figures << qMakePair(QStringLiteral("single_key_write"), medianMs(runs, nullptr, [&] {
        rules::WriteToINI(unit, QStringLiteral("Cost"), QString::number(1000 + ++round), rules);
    }));
    figures << qMakePair(QStringLiteral("save_28_keys"), medianMs(runs, nullptr, [&] {
        static const char* const keys[] = {"Cost", "Strength", "Speed", "Sight", "Passengers", "Size", "Prerequisite",
                                           "Primary", "Secondary", "ElitePrimary", "EliteSecondary", "DeathWeapon",
                                           "Armor", "TechLevel", "RequiredHouses", "CrateGoodie", "Crusher",
                                           "SelfHealing", "Explodes", "C4", "Occupier", "Deployer", "DeployerFire",
                                           "ImmuneToPsionics", "AllowedToStartInMultiplayer", "CanDisguise",
                                           "PermaDisguise", "Owner"};
        ++round;
        QList<rules::IniWrite> writes;
        for (const char* key : keys)
            writes.append({unit, QString::fromLatin1(key), QString::number(round)});
        rules::WriteManyToINI(writes, rules);
    }));
    rules::setProfileCacheEnabled(false);
    figures << qMakePair(QStringLiteral("formx2_building_list_uncached"), medianMs(std::max(1, runs / 5), nullptr, [&] {
        catalogue::entriesFromTypeList(rules, QStringLiteral("BuildingTypes"), ybuiding, 400);
    }));
    rules::setProfileCacheEnabled(true);

    const double floor = figures.first().second;
    if (json) {
        QJsonObject object;
        for (const auto& [name, ms] : figures)
            object.insert(name, ms);
        QTextStream(stdout) << QJsonDocument(object).toJson(QJsonDocument::Compact) << "\n";
        return 0;
    }
    QTextStream out(stdout);
    out << "rules file: " << source << " (" << bytes.size() << " bytes), median of " << runs << " runs\n";
    for (const auto& [name, ms] : figures)
        out << qSetFieldWidth(34) << Qt::left << name << qSetFieldWidth(0) << QString::number(ms, 'f', 3)
            << " ms   " << QString::number(ms / floor, 'f', 1) << "x floor\n";
    return 0;
}
