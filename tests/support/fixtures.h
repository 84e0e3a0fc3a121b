#pragma once
// A temporary program folder with every window, for tests of windows.

#include "files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zerabel {
class AppContext;
class Dialogs;
class MainWindow;
} // namespace zerabel

namespace zerabel::test {

class ScriptedDialogs;

/// Asks for the real dialogs adapter instead of scripted answers.
struct RealDialogs { };

/// A temporary program folder with scripted dialogs and every window
/// registered: what a test of windows needs.
class TestApp {
public:
    /// \a copyShippedData: start with a copy of the shipped data files.
    explicit TestApp(bool copyShippedData = false);
    /// The same program folder with the real message boxes and file dialogs,
    /// which a test answers through their widgets (ModalDriver).
    explicit TestApp(RealDialogs, bool copyShippedData = false);
    ~TestApp();

    QString dir() const;
    /// A path inside the program folder.
    QString file(const QString& name) const;
    ScriptedDialogs& dialogs() { return *dialogs_; }
    AppContext& context() { return *context_; }
    /// The main window, created on first use.
    MainWindow& mainWindow();
    /// A rules file \a name in the program folder, a copy of the shipped Yuri's
    /// Revenge template (sys2.dat, so the folder needs the shipped data).
    QString stockYuriFile(const QString& name = QStringLiteral("rulesmd.ini"));
    /// Opens \a rulesPath through the main window's Open command.
    void open(const QString& rulesPath);

private:
    QTemporaryDir dir_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<Dialogs> realDialogs_;
    std::unique_ptr<AppContext> context_;
    MainWindow* main_ = nullptr;
};

/// Top-level windows that are still alive after deferred deletes ran.
QStringList liveTopLevelWindows();

} // namespace zerabel::test
