#pragma once
// What a mod changes, on the command line (no window, no display):
//
//   zerabel --diff BASE FILE [--json] [--engine=auto|game|ares|phobos]
//   zerabel --export-changes BASE FILE --out OUT [--engine=auto|game|ares|phobos]
//
// --diff prints each key FILE reads otherwise than BASE as
// "[Section] Key: base → value" ("(无)" for a side that has no such key,
// "(空)" for an empty value), or with --json one object
// {"base", "file", "changes": [{"section", "key", "base", "value", "line",
// "base_line", "kind"}]} (null for a side that has none; "line_file" names
// an include file the line stands in). Exit status 0 when the two read
// alike, 1 when they differ, 2 when a file cannot be read or the arguments
// are wrong.
//
// --export-changes writes the changes as an overlay (session/changesexport.h)
// to OUT and lists on the standard error the keys FILE removed, which an
// overlay cannot express. Exit status 0 when written, 2 when a file cannot be
// read or OUT cannot be written.
//
// --engine chooses the engine both files are read by; auto (the default)
// finds each one's from its files and folder. Modes of the command line
// (commandline.h), Qt Core only.

#include "commandline.h"

namespace zerabel::commands {

/// `--diff`: the arguments as QCoreApplication::arguments() gives them (the program first).
CommandOutput runDiff(const QStringList& arguments, const CommandEnvironment& environment);
/// `--export-changes`.
CommandOutput runExportChanges(const QStringList& arguments, const CommandEnvironment& environment);

} // namespace zerabel::commands
