#pragma once
// `zerabel --check FILE... [--baseline BASE] [--fail-on=error|warning|hint]
// [--engine=auto|game|ares|phobos] [--json] [--lang=zh|en|both]`: the
// reference check on the command line, for a mod's own build scripts. It
// shows no window and needs no display.

#include "rules/engine.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zerabel {

namespace rules {
class RulesReading;
}

/// Whether the program's arguments ask for the check rather than the windows.
bool isCheckCommand(int argc, char** argv);

struct CheckOutput {
    QString out;    // the findings and their count, or the JSON
    QString err;    // what could not be done (usage, a file that cannot be read)
    int status = 0; // 0: no finding at or above --fail-on, 1: such findings,
                    // 2: a file could not be read or checked, or the arguments are wrong
};

/// Runs the check as the arguments (the program first, as
/// QCoreApplication::arguments() gives them) ask. \a systemChinese says
/// whether the system's language is Chinese, which the messages follow
/// unless --lang says otherwise.
CheckOutput runCheck(const QStringList& arguments, bool systemChinese);

/// runCheck() for this process: the system's language, the output written
/// to the console. Returns the exit status.
int runCheckCommand(const QStringList& arguments);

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

} // namespace zerabel
