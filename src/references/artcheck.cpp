#include "artcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace zerabel::rules {

using namespace Qt::StringLiterals;

namespace {

// The kinds whose objects have a picture in the art file, and whether the
// game reads their art section's own Image= (it does not for these three).
struct PictureKind {
    QStringView id;
    bool artImageIgnored;
};
constexpr PictureKind PictureKinds[] = {
    {u"building", false},
    {u"infantry", true},
    {u"vehicle", true},
    {u"aircraft", true},
};

// The path of a file of the art reading as findings name it: from the rules
// file's folder.
QString artFileName(const RulesReading& rules, const RulesReading& art, int file)
{
    const QString path = art.files()[std::size_t(file)].path;
    const QString mainPath = rules.files().empty() ? QString() : rules.files().front().path;
    if (mainPath.isEmpty())
        return QFileInfo(path).fileName();
    return QDir(QFileInfo(mainPath).absolutePath()).relativeFilePath(path);
}

} // namespace

std::vector<Finding> checkArt(const ReferenceModel& model, const RulesReading& art)
{
    std::vector<Finding> rulesSide;
    std::vector<Finding> artSide;
    const RulesReading& rules = model.reading();
    if (art.files().empty())
        return {};
    const ReferenceTable& table = model.table();
    int kindIndex[std::size(PictureKinds)];
    for (std::size_t k = 0; k < std::size(PictureKinds); ++k)
        kindIndex[k] = table.kindIndexOf(PictureKinds[k].id);

    QSet<int> objectsSeen; // rules sections checked
    QSet<int> rulesLines;  // Image= lines reported (a parent's serves many)
    QSet<int> artLines;    // art Image= lines reported
    for (const ReferenceModel::Registration& r : model.registrations()) {
        const auto kind = std::find(std::begin(kindIndex), std::end(kindIndex), r.kind);
        if (kind == std::end(kindIndex))
            continue;
        const PictureKind& picture = PictureKinds[std::size_t(kind - std::begin(kindIndex))];
        const QStringView id = rules.line(r.line).value;
        // Without a section the object is the type list's finding already.
        const int section = rules.findSection(id);
        if (section < 0 || objectsSeen.contains(section))
            continue;
        objectsSeen.insert(section);

        const std::optional<RulesReading::Value> image = rules.find(section, u"Image");
        QStringView name = image ? rules.line(image->line).value : QStringView();
        if (name.isEmpty())
            name = id;
        const int artSection = art.findSection(name);
        if (artSection < 0) {
            if (image && rulesLines.contains(image->line))
                continue;
            Finding f;
            f.severity = Severity::Error;
            f.section = rules.section(section).name.toString();
            f.name = name.toString();
            f.expected = picture.id.toString();
            if (const int other = art.findSectionIgnoringCase(name); other >= 0) {
                f.kind = FindingKind::ArtCapitals;
                f.written = art.section(other).name.toString();
            } else {
                f.kind = FindingKind::NoArt;
            }
            if (image && !rules.line(image->line).value.isEmpty()) {
                rulesLines.insert(image->line);
                const RulesReading::Line& line = rules.line(image->line);
                f.file = line.file;
                f.line = line.number;
                f.key = line.key.toString();
                f.value = line.value.toString();
                f.section = rules.section(line.section).name.toString();
            } else {
                const RulesReading::Header& header = rules.section(section).headers.front();
                f.file = header.file;
                f.line = header.number;
            }
            f.fileName = readFileName(rules, f.file);
            rulesSide.push_back(std::move(f));
            continue;
        }
        if (!picture.artImageIgnored)
            continue;
        const int own = art.ownLine(artSection, u"Image");
        if (own < 0 || artLines.contains(own))
            continue;
        artLines.insert(own);
        const RulesReading::Line& line = art.line(own);
        Finding f;
        f.kind = FindingKind::ArtImageIgnored;
        f.severity = Severity::Hint;
        f.art = true;
        f.file = line.file;
        f.fileName = artFileName(rules, art, line.file);
        f.line = line.number;
        f.section = art.section(line.section).name.toString();
        f.key = line.key.toString();
        f.value = line.value.toString();
        f.name = id.toString();
        f.expected = picture.id.toString();
        artSide.push_back(std::move(f));
    }
    const auto byPlace = [](const Finding& a, const Finding& b) {
        return std::pair(a.file, a.line) < std::pair(b.file, b.line);
    };
    std::stable_sort(rulesSide.begin(), rulesSide.end(), byPlace);
    std::stable_sort(artSide.begin(), artSide.end(), byPlace);
    rulesSide.insert(rulesSide.end(), std::make_move_iterator(artSide.begin()), std::make_move_iterator(artSide.end()));
    return rulesSide;
}

} // namespace zerabel::rules
