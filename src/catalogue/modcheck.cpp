#include "modcheck.h"

#include "references/artcheck.h"
#include "stringtables.h"

#include <QSet>

#include <algorithm>

namespace zerabel::catalogue {

std::vector<rules::Finding> checkLabels(const rules::ReferenceModel& model, const StringTables& tables)
{
    std::vector<rules::Finding> out;
    if (tables.empty())
        return out;
    const rules::RulesReading& reading = model.reading();
    QSet<int> seen;
    for (int s = 0; s < int(reading.sections().size()); ++s) {
        if (model.sectionKinds(s) == 0)
            continue;
        const std::optional<rules::RulesReading::Value> uiName = reading.find(s, u"UIName");
        if (!uiName || seen.contains(uiName->line))
            continue;
        seen.insert(uiName->line);
        const rules::RulesReading::Line& line = reading.line(uiName->line);
        const QStringView label = line.value;
        if (label.isEmpty() || label.startsWith(u"NOSTR:", Qt::CaseInsensitive) || tables.text(label))
            continue;
        rules::Finding f;
        f.kind = rules::FindingKind::MissingLabel;
        f.severity = rules::Severity::Warning;
        f.file = line.file;
        f.fileName = rules::readFileName(reading, line.file);
        f.line = line.number;
        f.section = reading.section(line.section).name.toString();
        f.key = line.key.toString();
        f.value = label.toString();
        f.name = f.value;
        out.push_back(std::move(f));
    }
    return out;
}

rules::CheckReport checkMod(const rules::ReferenceModel& model, const rules::RulesReading* art,
                            const StringTables* tables)
{
    rules::CheckReport report = rules::checkRules(model);
    if (report.tiberianSun || !report.namesChecked)
        return report;
    std::vector<rules::Finding> more;
    if (tables)
        more = checkLabels(model, *tables);
    std::vector<rules::Finding> inArt;
    if (art)
        for (rules::Finding& f : rules::checkArt(model, *art))
            (f.art ? inArt : more).push_back(std::move(f));
    if (more.empty() && inArt.empty())
        return report;
    const auto byPlace = [](const rules::Finding& a, const rules::Finding& b) {
        return std::pair(a.file, a.line) < std::pair(b.file, b.line);
    };
    std::stable_sort(more.begin(), more.end(), byPlace);
    std::vector<rules::Finding>& all = report.findings;
    const auto rulesEnd = std::ptrdiff_t(all.size());
    all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    // Both runs are by file and line; merged, a line's findings keep the check's first.
    std::inplace_merge(all.begin(), all.begin() + rulesEnd, all.end(), byPlace);
    all.insert(all.end(), std::make_move_iterator(inArt.begin()), std::make_move_iterator(inArt.end()));
    return report;
}

} // namespace zerabel::catalogue
