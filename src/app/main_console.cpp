// zerabel.com, the console program of the Windows release. Typed as
// `zerabel --check …` in cmd or PowerShell it is found before zerabel.exe
// (PATHEXT lists .COM first): a console program, it runs the command line
// while the console waits, and its exit status is the command's. Without a
// mode it starts the window program beside it with the same arguments and
// returns at once, as starting zerabel.exe would.
#include "commands/commandline.h"
#include "rules/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

int main(int argc, char* argv[])
{
    if (zerabel::commands::isCommandLine(argc, argv))
        return zerabel::commands::runCommandLineProcess(argc, argv);
    const QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zerabel.exe");
    if (QProcess::startDetached(program, QCoreApplication::arguments().mid(1)))
        return 0;
    zerabel::rules::platform::writeConsole(
        QStringLiteral("zerabel: %1 cannot be started\n").arg(QDir::toNativeSeparators(program)), true);
    return 2;
}
