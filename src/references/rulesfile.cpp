#include "rulesfile.h"

#include "rules/platform.h"

#include <QFileInfo>

namespace zerabel::rules {

std::shared_ptr<const RulesReading> readRulesFile(const QString& path, std::optional<Engine> engine)
{
    if (!platform::fileIdentity(path).exists)
        return nullptr;
    std::optional<QByteArray> bytes = platform::readWholeFile(path);
    if (!bytes)
        return nullptr;
    return readRulesBytes(path, *bytes, engine);
}

std::shared_ptr<const RulesReading> readRulesBytes(const QString& path, const QByteArray& bytes,
                                                   std::optional<Engine> engine)
{
    const IncludeSource source = diskIncludes();
    const QString gameFolder = QFileInfo(path).absolutePath();
    EngineMarks marks = engineMarks(bytes);
    const Engine first = engine.value_or(detectEngine(marks, gameFolder));
    auto reading = std::make_shared<const RulesReading>(RulesReading::read(path, bytes, first, source));
    if (engine || first == Engine::Phobos || reading->files().size() < 2)
        return reading;
    // An include file may show what the main file does not: Phobos' forms.
    for (std::size_t f = 1; f < reading->files().size(); ++f) {
        const EngineMarks more = engineMarks(reading->files()[f].bytes);
        marks.phobosInclude |= more.phobosInclude;
        marks.phobosInherits |= more.phobosInherits;
    }
    const Engine found = detectEngine(marks, gameFolder);
    if (found == first)
        return reading;
    return std::make_shared<const RulesReading>(RulesReading::read(path, bytes, found, source));
}

} // namespace zerabel::rules
