#pragma once
// `zerabel --check [--json] [--lang=zh|en|both] FILE...`: the reference check
// on the command line, for a mod's own build scripts. A mode of the command
// line (commandline.h): it shows no window and needs no display.

#include "commandline.h"

namespace zerabel::commands {

/// Runs the check as the arguments (the program first, as
/// QCoreApplication::arguments() gives them) ask. The messages follow the
/// system's language unless --lang says otherwise. The status is 0 when
/// there is no finding, 1 when there are findings, 2 when a file could not be
/// read or the arguments are wrong.
CommandOutput runCheck(const QStringList& arguments, const CommandEnvironment& environment);

} // namespace zerabel::commands
