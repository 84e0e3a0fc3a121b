// The index of every object and its queries, widget-free: what "所有对象"
// costs once per reading (the index made, the reference model given) and at
// each keystroke (a query or a filter of names run over it).
#include "bench.h"

#include "references/referencemodel.h"
#include "rules/profile.h"
#include "rules/reading.h"
#include "session/objectquery.h"

namespace zerabel::bench {

void objectFigures(Figures& figures, const QString& rules, int runs)
{
    const auto bytes = rules::wholeFile(rules);
    if (!bytes)
        return;
    auto reading = std::make_shared<const rules::RulesReading>(
        rules::RulesReading::read(rules, *bytes, rules::Engine::Ares, rules::diskIncludes()));
    // The index of a reading whose reference model is made (reference_model
    // times that): its keys numbered, the kinds decided, the names found.
    const rules::ReferenceModel model(reading);
    std::shared_ptr<const session::ObjectIndex> index;
    figures << Figure{QStringLiteral("objects_index"), timeRuns(runs, nullptr, [&] {
                          index = std::make_shared<const session::ObjectIndex>(session::ObjectIndex::make(model));
                      })};
    figures << Figure{QStringLiteral("objects_count"), {double(index->size())}, false};
    session::ObjectSearch search(index, reading);
    std::size_t found = 0;
    // A new key (its line in every section found once), then the same key
    // with other values, as typing goes on.
    int round = 0;
    figures << Figure{QStringLiteral("objects_query_new_key"), timeRuns(runs, nullptr, [&] {
                          session::ObjectSearch fresh(index, reading);
                          found = fresh.run(session::ObjectQuery::parse(u"Strength>1000")).objects.size();
                      })};
    figures << Figure{QStringLiteral("objects_query"), timeRuns(runs, nullptr, [&] {
                          const QString text = QStringLiteral("Strength>%1 Cost<2000").arg(100 * (++round % 20));
                          found = search.run(session::ObjectQuery::parse(text)).objects.size();
                      })};
    // A filter of names over every object: the first letter typed (the
    // next ones look only among what it found).
    figures << Figure{QStringLiteral("objects_words"), timeRuns(runs, nullptr, [&] {
                          session::ObjectSearch fresh(index, reading);
                          found = fresh.run(session::ObjectQuery::parse(u"g")).objects.size();
                      })};
    (void)found;
}

} // namespace zerabel::bench
