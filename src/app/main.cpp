#include "app/allwindows.h"
#include "commands/commandline.h"
#include "ui/appcontext.h"
#include "ui/application.h"
#include "app/mainwindow.h"
#include "app/language.h"
#include "rules/profile.h"

#include <QIcon>

int main(int argc, char* argv[])
{
    // The command line (a mode, --help, --version, a wrong option) runs
    // without a display and never starts the windows.
    if (zerabel::commands::isCommandLine(argc, argv))
        return zerabel::commands::runCommandLineProcess(argc, argv);
    zerabel::Application app(argc, argv);
    zerabel::installQtChinese(app, QCoreApplication::applicationDirPath());
    zerabel::QtDialogs dialogs;
    zerabel::AppContext context(dialogs, QCoreApplication::applicationDirPath());
    context.setSettings(zerabel::ProgramSettings::nativeStore());
    context.setUserDataDir(zerabel::AppContext::defaultUserDataDir());
    zerabel::registerWindows(context);
    // The desktop entry's icon, on every window and in the task bar.
    QApplication::setWindowIcon(QIcon(context.programFile(QStringLiteral("form6.png"))));
    auto* mainWindow = new zerabel::MainWindow(context);
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    mainWindow->show();
    {
        // Opening the file named on the command line is a command of its own.
        const zerabel::rules::FreshnessScope command;
        mainWindow->openFromArguments(QCoreApplication::arguments());
    }
    return app.exec();
}
