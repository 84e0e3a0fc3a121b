#pragma once
// The real program run as a script runs it: its exit status and its output,
// with no display at all.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zerabel::test {

struct ProgramRun {
    bool finished = false; ///< ended by itself, within the time allowed
    int status = -1;       ///< the exit status (-1 when it crashed)
    QByteArray outBytes;
    QByteArray errBytes;
    /// The output as text: read as the system's programs read redirected
    /// text (the ANSI code page on Windows, UTF-8 elsewhere), CR LF as LF.
    QString out;
    QString err;
};

/// Runs \a program with \a arguments in \a folder (the current one when
/// empty), without QT_QPA_PLATFORM and with an empty DISPLAY and
/// WAYLAND_DISPLAY: a program that wanted a window could not make one.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& folder = QString());

/// The programs a define lists, "|" between them.
QStringList programsOf(const char* list);

/// \a text as it reads after a trip through redirected output: on Windows
/// through the ANSI code page, whose missing characters become its default
/// character; unchanged elsewhere.
QString asRedirected(const QString& text);

} // namespace zerabel::test
