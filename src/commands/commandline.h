#pragma once
// The command line of the program: `zerabel [FILE]` opens the windows, every
// other use runs one of the modes in the table of commandline.cpp (`--check`
// and those added beside it), or answers `--help` and `--version`. All of it
// runs without any window or display, in the window program (zerabel.exe,
// zerabel) and in the console program of the Windows release (zerabel.com)
// alike. Qt Core only.

#include "rules/engine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerabel::commands {

/// What a run of the command line writes, and its exit status.
struct CommandOutput {
    QString out; // the standard output
    QString err; // the standard error: what could not be done, the usage
    int status = 0;
    /// The standard output is JSON, written as UTF-8 wherever it goes (a
    /// console, a file of the system's code page or a pipe).
    bool json = false;
};

/// What a mode may know of the system it runs on.
struct CommandEnvironment {
    /// Whether the system's language is Chinese, which messages follow unless
    /// the mode's options choose.
    bool systemChinese = false;
};

/// One mode of the command line: `zerabel NAME ARGUMENTS`.
struct Mode {
    const char16_t* name;      ///< the option that chooses it: u"--check"
    const char16_t* arguments; ///< what follows it in the usage
    const char16_t* summary;   ///< what it does, in English ("\n" between lines)
    const char16_t* summaryZh; ///< the same in Chinese
    /// Runs the mode on the whole command line (the program first, as
    /// QCoreApplication::arguments() gives it).
    CommandOutput (*run)(const QStringList& arguments, const CommandEnvironment& environment);
};

/// Every mode, in the order the usage lists them.
QList<const Mode*> modes();
/// The mode \a option chooses, or none.
const Mode* modeNamed(QStringView option);

/// The program's version, the project's own ("1.02").
QString programVersion();

/// The usage of every mode and option, English and Chinese, one mode a
/// paragraph: what --help prints and a wrong command line shows.
QString usage();
/// The usage of one mode.
QString modeUsage(const Mode& mode);

/// What the option "--engine=ID" of a mode chooses: the engine, nullopt for
/// "auto" (each file's own); when ID names no engine, nullopt and in \a error why.
std::optional<rules::Engine> engineOption(QStringView id, QString& error);

/// Whether the arguments ask for the command line rather than the windows:
/// a mode, --help (-h), --version, or any other option (a "--word"), which
/// is refused. `zerabel` and `zerabel FILE` open the windows. Looked at
/// before anything of Qt is made, so raw.
bool isCommandLine(int argc, const char* const* argv);
bool isCommandLine(const QStringList& arguments);

/// Runs the command line the arguments give (the program first): --help and
/// --version answer with status 0 (--help of a mode shows that mode's
/// usage), a mode runs, and an option that is neither ends with status 2 and
/// the usage on the standard error.
CommandOutput runCommandLine(const QStringList& arguments, const CommandEnvironment& environment);

/// runCommandLine() for this process: makes the Qt Core application, takes
/// the system's language, writes the output to the console or wherever it is
/// redirected, and returns the exit status.
int runCommandLineProcess(int argc, char** argv);

} // namespace zerabel::commands
