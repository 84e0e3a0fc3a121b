#pragma once
// `zerabel --effective FILE SECTION [KEY...] [--json] [--engine=auto|game|ares|phobos]`:
// the values the game reads for a section, each with the file and line it
// comes from (an include file, a parent the section inherits from). For a
// mod's build scripts and for a look at what an include or a parent changes.

#include <QString>
#include <QStringList>

namespace zerabel {

/// Whether the program's arguments ask for the effective values rather than the windows.
bool isEffectiveCommand(int argc, char** argv);

struct EffectiveOutput {
    QString out; // "Key=Value    FILE:LINE" lines, or the JSON
    QString err; // what could not be done
    int status =
        0; // 0: shown, 1: the section is not in the file, 2: the file cannot be read or the arguments are wrong
};

/// Runs the command as the arguments (the program first) ask.
EffectiveOutput runEffective(const QStringList& arguments);

/// runEffective() for this process, the output written to the console. Returns the exit status.
int runEffectiveCommand(const QStringList& arguments);

} // namespace zerabel
