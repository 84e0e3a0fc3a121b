// The main window's commands besides Open: new rules files, help, About, exit.
#include "form1.h"

#include "appcontext.h"

#include <QCloseEvent>
#include <QFile>

namespace zerabel {

void MainWindow::newRulesFile(rules::Edition)
{
    context_.dialogs().beep();
}

void MainWindow::showHelp()
{
}

void MainWindow::showAbout()
{
}

void MainWindow::exitProgram()
{
    close();
}

void MainWindow::removeTemporaryCopies()
{
    QFile::remove(context_.programFile(QStringLiteral("temp/rules.ini")));
    QFile::remove(context_.programFile(QStringLiteral("temp/rulesmd.ini")));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    removeTemporaryCopies();
    context_.setQuitting(true);
    context_.windows().destroyAllButMain();
    event->accept();
}

} // namespace zerabel
