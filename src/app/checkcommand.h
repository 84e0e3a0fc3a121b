#pragma once
// `zerabel --check FILE... [--baseline BASE] [--fail-on=error|warning|hint]
// [--engine=auto|game|ares|phobos] [--json] [--lang=zh|en|both]`: the
// reference check on the command line, for a mod's own build scripts. It
// shows no window and needs no display.

#include <QString>
#include <QStringList>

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

/// Why \a file cannot be read as a rules file, in Chinese or English; "" when it can.
QString unreadableReason(const QString& file, bool chinese);

/// The path a file of \a reading is shown by, for a main file given as
/// \a mainFile on the command line: \a mainFile itself, or an include file's
/// path from the main file's folder joined to the folder \a mainFile names.
QString shownPath(const QString& mainFile, const rules::RulesReading& reading, int file);

} // namespace zerabel
