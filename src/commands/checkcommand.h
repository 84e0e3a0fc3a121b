#pragma once
// `zerabel --check FILE... [--baseline BASE] [--fail-on=error|warning|hint]
// [--engine=auto|game|ares|phobos] [--json] [--lang=zh|en|both]`: the
// reference check on the command line, for a mod's own build scripts. A mode
// of the command line (commandline.h): it shows no window and needs no display.

#include "commandline.h"
#include "rules/engine.h"

#include <memory>
#include <optional>

namespace zerabel::rules {
class RulesReading;
}

namespace zerabel::commands {

/// Runs the check as the arguments (the program first, as
/// QCoreApplication::arguments() gives them) ask. The messages follow the
/// system's language unless --lang says otherwise. The status is 0 when there
/// is no finding at or above --fail-on, 1 when there are such findings, 2 when
/// a file could not be read or checked, or the arguments are wrong.
CommandOutput runCheck(const QStringList& arguments, const CommandEnvironment& environment);

/// The reading of the rules file \a file (rules::readRulesFile: its include
/// files, by \a engine or the one found) for a command; nullptr, and in
/// \a why in Chinese or English the reason, when it cannot be read or is no
/// rules file. The file's bytes are read once and kept by the reading alone.
std::shared_ptr<const rules::RulesReading> readRulesForCommand(const QString& file, std::optional<rules::Engine> engine,
                                                               bool chinese, QString& why);

/// The path a file of \a reading is shown by, for a main file given as
/// \a mainFile on the command line: \a mainFile itself, or an include file's
/// path from the main file's folder joined to the folder \a mainFile names.
QString shownPath(const QString& mainFile, const rules::RulesReading& reading, int file);

} // namespace zerabel::commands
