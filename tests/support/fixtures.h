#pragma once
// Files for tests: a temporary program folder, GBK text files, the corpus.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zerabel {
class AppContext;
class MainWindow;
}

namespace zerabel::test {

class ScriptedDialogs;

/// Writes \a text to \a path as GBK, byte for byte as given (no line-end changes).
void writeGbk(const QString& path, const QString& text);
/// Writes raw bytes.
void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);
/// The GBK-decoded content of a file.
QString readGbk(const QString& path);

/// The corpus of real rules files, or an empty list when it is absent.
QStringList corpusFiles();
QString corpusDir();
/// The shipped data folder of the source tree.
QString sourceDataDir();

/// A temporary program folder with scripted dialogs and every window
/// registered: what a test of windows needs.
class TestApp {
public:
    /// \a copyShippedData: start with a copy of the shipped data files.
    explicit TestApp(bool copyShippedData = false);
    ~TestApp();

    QString dir() const;
    /// A path inside the program folder.
    QString file(const QString& name) const;
    ScriptedDialogs& dialogs() { return *dialogs_; }
    AppContext& context() { return *context_; }
    /// The main window, created on first use.
    MainWindow& mainWindow();
    /// Opens \a rulesPath through the main window's Open command.
    void open(const QString& rulesPath);

private:
    QTemporaryDir dir_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<AppContext> context_;
    MainWindow* main_ = nullptr;
};

/// Top-level windows that are still alive after deferred deletes ran.
QStringList liveTopLevelWindows();

} // namespace zerabel::test
