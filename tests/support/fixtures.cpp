#include "fixtures.h"

#include "scripteddialogs.h"

#include "app/appcontext.h"
#include "app/form1.h"
#include "rules/gbk.h"
#include "rules/profile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

namespace zerabel::test {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture %s", qPrintable(path));
    file.write(bytes);
}

void writeGbk(const QString& path, const QString& text)
{
    const auto bytes = rules::toGbk(text);
    if (!bytes)
        qFatal("fixture text is not GBK");
    writeBytes(path, *bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString readGbk(const QString& path)
{
    return rules::fromGbk(readBytes(path));
}

QString corpusDir()
{
    return QStringLiteral(ZERABEL_CORPUS_DIR);
}

QStringList corpusFiles()
{
    QStringList files;
    const QDir dir(corpusDir());
    for (const QString& name : dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

QString sourceDataDir()
{
    return QStringLiteral(ZERABEL_SOURCE_DATA_DIR);
}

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
