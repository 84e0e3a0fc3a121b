#pragma once
// What every window shares: the dialogs, the program's folder, the current
// rules path (the main window's file dialog holds it) and the windows.

#include "dialogs.h"
#include "windowregistry.h"
#include "rules/editions.h"
#include "rules/profile.h"
#include "rules/backup.h"

#include <QString>
#include <optional>

namespace zerabel {

class AppContext {
public:
    /// \a programDir is the folder of the shipped files (the program's own
    /// folder; tests pass a folder of fixtures).
    AppContext(Dialogs& dialogs, QString programDir);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Dialogs& dialogs() const { return dialogs_; }
    QString programDir() const { return programDir_; }
    /// A shipped file: the program's folder and the file name.
    QString programFile(const QString& name) const;

    /// The rules file being edited: the file name of the main window's dialog.
    QString rulesPath() const { return rulesPath_; }
    void setRulesPath(const QString& path) { rulesPath_ = path; }

    /// The edition of the rules file being edited, decided when it was opened
    /// or made; none before. An edition-aware window takes it (its tag and
    /// Yuri-only controls) whenever it loads, before it builds its lists, so
    /// that a window created or recreated later matches the file.
    std::optional<rules::Edition> edition() const { return edition_; }
    void setEdition(std::optional<rules::Edition> edition) { edition_ = edition; }

    WindowRegistry& windows() { return windows_; }

    /// The rules files backed up in this run, before their first save.
    rules::Backups& backups() { return backups_; }

    /// Set while the program ends: windows then close without their closing steps.
    bool quitting() const { return quitting_; }
    void setQuitting(bool quitting) { quitting_ = quitting; }

private:
    Dialogs& dialogs_;
    QString programDir_;
    QString rulesPath_;
    std::optional<rules::Edition> edition_;
    bool quitting_ = false;
    rules::Backups backups_;
    WindowRegistry windows_;
};

/// Why a save could not be written to the rules file, in the user's words:
/// the real cause, and that nothing was saved (which is then true). Refused
/// writes are better phrased by the caller, which knows the field's caption.
QString writeFailureText(const rules::WriteResult& result);

/// Tells the user that a save could not be written to the rules file (title
/// "发生错误", stop icon, the text of writeFailureText).
void reportWriteFailure(AppContext& context, QWidget* parent, const rules::WriteResult& result);

} // namespace zerabel
