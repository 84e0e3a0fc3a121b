// The reference check and the look-ups behind 转到定义 and 查看引用, on the
// benchmark's rules file: the reading of the file as the game reads it, the
// model made on top of that reading (a few milliseconds for yr-large-mod.ini,
// well under a second for a 20 MB file), and the whole check.
#include "bench.h"

#include "commands/checkcommand.h"
#include "commands/commandline.h"
#include "references/referencecheck.h"

#include <QFile>

namespace zerabel::bench {

void referenceFigures(Figures& figures, const QString& rules, int runs)
{
    QFile file(rules);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // The reading the model is made on, as the open file's session holds it.
    figures << Figure{QStringLiteral("reference_reading"), timeRuns(runs, nullptr, [&] {
                          volatile auto n = rules::RulesReading::ofBytes(bytes).lines().size();
                          (void)n;
                      })};
    const auto reading = std::make_shared<const rules::RulesReading>(rules::RulesReading::ofBytes(bytes));
    // What the first 转到定义 after a save costs on top of the reading: the model made afresh.
    figures << Figure{QStringLiteral("reference_model"), timeRuns(runs, nullptr, [&] {
                          volatile auto n = rules::ReferenceModel(reading).references().size();
                          (void)n;
                      })};
    std::size_t found = 0;
    figures << Figure{QStringLiteral("reference_check_whole"), timeRuns(runs, nullptr, [&] {
                          const rules::ReferenceModel model(bytes);
                          found = rules::checkReferences(model).size();
                      })};
    figures << Figure{QStringLiteral("reference_findings"), {double(found)}, false};

    // The memory --check takes beyond what the program held before, against the file's size.
    Figure memory{QStringLiteral("check_peak_memory_x_file"), {}, false};
    for (int i = 0; i < std::max(1, runs / 5); ++i) {
        resetPeakResident();
        const qint64 before = residentBytes();
        volatile auto n = commands::runCheck({QStringLiteral("zerabel"), QStringLiteral("--check"), rules},
                                             commands::CommandEnvironment{})
                              .out.size();
        (void)n;
        const qint64 peak = peakResidentBytes();
        if (before > 0 && peak > 0)
            memory.samples.push_back(double(peak - before) / double(bytes.size()));
    }
    if (!memory.samples.empty())
        figures << memory;

    // One model serves the look-ups, as in the program between two saves.
    const rules::ReferenceModel model(reading);
    const QStringList weapons = model.objects(u"weapon");
    const QString weapon = weapons.isEmpty() ? QString() : weapons.first();
    figures << Figure{QStringLiteral("reference_definition"), timeRuns(runs, nullptr, [&] {
                          volatile bool defined = model.definition(weapon, u"weapon").has_value();
                          (void)defined;
                      })};
    figures << Figure{QStringLiteral("reference_usages"), timeRuns(runs, nullptr, [&] {
                          volatile std::size_t n = model.usages(weapon).size();
                          (void)n;
                      })};
    figures << Figure{QStringLiteral("reference_objects_techno"), timeRuns(runs, nullptr, [&] {
                          volatile qsizetype n = model.objects(u"techno").size();
                          (void)n;
                      })};
    figures << Figure{QStringLiteral("reference_objects_weapon"), timeRuns(runs, nullptr, [&] {
                          volatile qsizetype n = model.objects(u"weapon").size();
                          (void)n;
                      })};
}

} // namespace zerabel::bench
