// The key dictionary of 全部属性: reading the shipped allkeys.dat (some 3600
// entries) is to take a few milliseconds, since the window reads it when it
// first opens; and the look-ups a table of a section makes.
#include "bench.h"

#include "catalogue/keydictionary.h"

#include <QFile>

namespace zerabel::bench {

void dictionaryFigures(Figures& figures, const QString& programDir, int runs)
{
    const QString path = programDir + QStringLiteral("/allkeys.dat");
    if (!QFile::exists(path))
        return;
    catalogue::KeyDictionary dictionary;
    figures << Figure{QStringLiteral("key_dictionary_load"),
                      timeRuns(runs, nullptr, [&] { dictionary = catalogue::KeyDictionary::load(path); })};
    figures << Figure{QStringLiteral("key_dictionary_entries"), {double(dictionary.entries().size())}, false};
    // A section's worth of keys, known, patterned and unknown, looked up for a vehicle.
    QStringList keys;
    for (const catalogue::KeyInfo& info : dictionary.entries())
        if (info.carriedBy(rules::ObjectKind::Vehicle) && !info.isPattern() && keys.size() < 150)
            keys << info.key;
    keys << QStringLiteral("Versus.magic") << QStringLiteral("Prerequisite.List3") << QStringLiteral("MyOwnKey");
    figures << Figure{QStringLiteral("key_dictionary_section_lookups"), timeRuns(runs, nullptr, [&] {
                          volatile int found = 0;
                          for (const QString& key : std::as_const(keys))
                              found = found + (dictionary.find(key, rules::ObjectKind::Vehicle) != nullptr);
                      })};
}

} // namespace zerabel::bench
