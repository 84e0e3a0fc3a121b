#pragma once
// `zerabel --check [--json] [--lang=zh|en|both] FILE...`: the reference check
// on the command line, for a mod's own build scripts. It shows no window and
// needs no display.

#include <QString>
#include <QStringList>

namespace zerabel {

/// Whether the program's arguments ask for the check rather than the windows.
bool isCheckCommand(int argc, char** argv);

struct CheckOutput {
    QString out;    // the findings and their count, or the JSON
    QString err;    // what could not be done (usage, a file that cannot be read)
    int status = 0; // 0: no finding, 1: findings, 2: a file could not be read or the arguments are wrong
};

/// Runs the check as the arguments (the program first, as
/// QCoreApplication::arguments() gives them) ask. \a systemChinese says
/// whether the system's language is Chinese, which the messages follow
/// unless --lang says otherwise.
CheckOutput runCheck(const QStringList& arguments, bool systemChinese);

/// runCheck() for this process: the system's language, the output written
/// to the console. Returns the exit status.
int runCheckCommand(const QStringList& arguments);

} // namespace zerabel
