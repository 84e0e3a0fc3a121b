#pragma once
// `zerabel --effective FILE SECTION [KEY...] [--json] [--engine=auto|game|ares|phobos]`:
// the values the game reads for a section, each with the file and line it
// comes from (an include file, a parent the section inherits from). A mode of
// the command line (commandline.h), for a mod's build scripts and for a look
// at what an include or a parent changes.

#include "commandline.h"

namespace zerabel::commands {

/// Runs the command as the arguments (the program first) ask. Status 0: the
/// values shown; 1: the section is not in the file; 2: the file cannot be read
/// or the arguments are wrong.
CommandOutput runEffective(const QStringList& arguments, const CommandEnvironment& environment);

} // namespace zerabel::commands
