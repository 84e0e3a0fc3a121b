// The reference check and the look-ups behind 转到定义 and 查看引用, on the
// benchmark's rules file: the whole check (the model made from the file's
// bytes, then every finding) is to take 50 ms on yr-large-mod.ini and a
// second on a 20 MB file.
#include "bench.h"

#include "references/referencecheck.h"

#include <QFile>

namespace zerabel::bench {

void referenceFigures(Figures& figures, const QString& rules, int runs)
{
    QFile file(rules);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    std::size_t found = 0;
    figures << Figure{QStringLiteral("reference_check_whole"), timeRuns(runs, nullptr, [&] {
                          const rules::ReferenceModel model(bytes);
                          found = rules::checkReferences(model).size();
                      })};
    figures << Figure{QStringLiteral("reference_findings"), {double(found)}, false};
    // What the first 转到定义 after a save costs: the model made afresh.
    figures << Figure{QStringLiteral("reference_model"), timeRuns(runs, nullptr, [&] {
                          volatile auto n = rules::ReferenceModel(bytes).entries().size();
                          (void)n;
                      })};

    // One model serves the look-ups, as in the program between two saves.
    const rules::ReferenceModel model(bytes);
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
