#include "fixtures.h"

#include "scripteddialogs.h"

#include "app/allwindows.h"
#include "ui/appcontext.h"
#include "app/mainwindow.h"
#include "rules/gbk.h"
#include "rules/profile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

namespace zerabel::test {

TestApp::TestApp(bool copyShippedData)
    : dialogs_(std::make_unique<ScriptedDialogs>())
{
    if (copyShippedData) {
        const QDir data(sourceDataDir());
        for (const QString& name : data.entryList(QDir::Files))
            QFile::copy(data.filePath(name), dir_.filePath(name));
    }
    context_ = std::make_unique<AppContext>(*dialogs_, dir_.path());
    registerWindows(*context_);
}

TestApp::TestApp(RealDialogs, bool copyShippedData)
    : TestApp(copyShippedData)
{
    realDialogs_ = std::make_unique<QtDialogs>();
    context_ = std::make_unique<AppContext>(*realDialogs_, dir_.path());
    registerWindows(*context_);
}

TestApp::~TestApp()
{
    context_->setQuitting(true);
    context_->windows().destroyAllButMain();
    delete main_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rules::clearProfileCache();
}

QString TestApp::dir() const
{
    return dir_.path();
}

QString TestApp::file(const QString& name) const
{
    return dir_.filePath(name);
}

MainWindow& TestApp::mainWindow()
{
    if (!main_) {
        main_ = new MainWindow(*context_);
        main_->show();
    }
    return *main_;
}

QString TestApp::stockYuriFile(const QString& name)
{
    const QString path = file(name);
    QFile::remove(path);
    if (!QFile::copy(file(QStringLiteral("sys2.dat")), path))
        qFatal("no sys2.dat in the test program folder");
    return path;
}

void TestApp::open(const QString& rulesPath)
{
    dialogs_->files << rulesPath;
    mainWindow().openRulesFile();
}

QStringList liveTopLevelWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && !w->objectName().isEmpty() && !qobject_cast<QMenu*>(w))
            names << w->objectName();
    return names;
}

} // namespace zerabel::test
