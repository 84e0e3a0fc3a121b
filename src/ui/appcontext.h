#pragma once
// What every window shares: the dialogs, the program's folder, the current
// rules path (the main window's file dialog holds it) and the windows.

#include "dialogs.h"
#include "savenotices.h"
#include "settings.h"
#include "windowregistry.h"
#include "catalogue/keydictionary.h"
#include "rules/editions.h"
#include "rules/profile.h"
#include "rules/backup.h"
#include "rules/platform.h"
#include "references/referencemodel.h"
#include "session/rulessession.h"

#include <QDeadlineTimer>
#include <QString>
#include <future>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace zerabel {

class ReferenceNavigation;

class AppContext {
public:
    /// \a programDir is the folder of the shipped files (the program's own
    /// folder; tests pass a folder of fixtures).
    AppContext(Dialogs& dialogs, QString programDir);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Dialogs& dialogs() const { return dialogs_; }
    QString programDir() const { return programDir_; }
    /// A shipped file: the program's folder and the file name.
    QString programFile(const QString& name) const;

    /// What the program remembers between runs. Until setSettings() it is a
    /// store of this context's own that ends with it (tests start afresh).
    ProgramSettings& settings();
    void setSettings(std::unique_ptr<QSettings> store);

    /// The user's folder for the files the program writes for itself when its
    /// own folder does not take them (%APPDATA%\Zerabel, ~/.local/share/zerabel).
    /// Until setUserDataDir() a temporary folder of this context's own.
    QString userDataDir();
    void setUserDataDir(const QString& dir) { userDataDir_ = dir; }
    /// That folder for this user, as the running program uses it.
    static QString defaultUserDataDir();

    /// Where the program keeps a file it writes for itself (new.dat): the
    /// copy in the user's folder once there is one; else the program's own
    /// folder while that takes new files; else the user's folder, seeded with
    /// the shipped file. Every read and write of such a file takes its path here.
    QString ownFile(const QString& name);
    /// new.dat, the new-unit list the wizard writes and the unit editor reads.
    QString newUnitsFile() { return ownFile(QStringLiteral("new.dat")); }
    /// A catalogue to read: new.dat where newUnitsFile() says, any other the
    /// shipped file.
    QString catalogueFile(const QString& name);
    /// Tests stand in for a program folder the system would not let them
    /// make read-only (the administrator may write anywhere).
    void setProgramDirWritable(std::optional<bool> writable) { programDirWritable_ = writable; }

    /// The rules file being edited: its session's path; "" before one is open.
    QString rulesPath() const { return session_ ? session_->path() : QString(); }
    /// Opens \a path for editing: a new session, unless it is the file open
    /// already (then the session goes on, and sees the file as it is now).
    void setRulesPath(const QString& path);
    /// The open rules file; nullptr before one is open.
    session::RulesSession* session() const { return session_.get(); }
    /// "游戏引擎：Ares（由文件判断…）": which engine reads the open file, for the
    /// hint line; "" for the plain game found from the files.
    QString engineHint();
    /// Reads the open file by \a engine from now on (none: as its files show), remembered for the file.
    void chooseEngine(std::optional<rules::Engine> engine);

    /// The edition of the rules file being edited, decided when it was opened
    /// or made; none before. An edition-aware window takes it (its tag and
    /// Yuri-only controls) whenever it loads, before it builds its lists, so
    /// that a window created or recreated later matches the file.
    std::optional<rules::Edition> edition() const { return edition_; }
    void setEdition(std::optional<rules::Edition> edition) { edition_ = edition; }

    WindowRegistry& windows() { return windows_; }

    /// The key dictionary beside the program (allkeys.dat), read once.
    const catalogue::KeyDictionary& keyDictionary();
    /// Starts reading the key dictionary on a thread of its own, so that
    /// keyDictionary() finds it read (the start asks, once on the screen).
    void preloadKeyDictionary();

    /// What saves changed, told to every window that shows an object.
    SaveNotices& saves() { return saves_; }

    /// The rules files backed up in this run, before their first save.
    rules::Backups& backups() { return backups_; }

    /// The reference model of the open rules file as it is now (the session's);
    /// nullptr when none is open or it cannot be read.
    std::shared_ptr<const rules::ReferenceModel> references() const
    {
        return session_ ? session_->references() : nullptr;
    }
    /// Following references between windows; none until the shell sets it.
    ReferenceNavigation* referenceNavigation() const { return referenceNavigation_.get(); }
    void setReferenceNavigation(std::unique_ptr<ReferenceNavigation> navigation);

    /// Set while the program ends: windows then close without their closing steps.
    bool quitting() const { return quitting_; }
    void setQuitting(bool quitting) { quitting_ = quitting; }

private:
    QTemporaryDir& ownTemporaryDir();

    Dialogs& dialogs_;
    QString programDir_;
    QString userDataDir_;
    std::optional<bool> programDirWritable_;
    // What the last look at the program folder found, trusted for a minute:
    // the look makes and removes a file, and the wizard and the unit editor
    // ask several times a command.
    std::optional<bool> programDirTookFile_;
    QDeadlineTimer programDirLookAgain_;
    std::unique_ptr<QTemporaryDir> temporaryDir_;
    std::unique_ptr<ProgramSettings> settings_;
    std::optional<rules::Edition> edition_;
    bool quitting_ = false;
    rules::Backups backups_;
    std::unique_ptr<ReferenceNavigation> referenceNavigation_;
    SaveNotices saves_;
    std::unique_ptr<session::RulesSession> session_;
    std::optional<catalogue::KeyDictionary> keyDictionary_;
    std::future<catalogue::KeyDictionary> keyDictionaryRead_;
    WindowRegistry windows_;
};

/// Whether \a folder takes a new file: tried, since neither the permission
/// bits (the administrator) nor the attributes (Windows' Program Files) tell.
bool folderTakesNewFiles(const QString& folder);

/// Why a file (\a what names it: "新增兵种列表 new.dat") could not be
/// written to \a path, in the user's words: "无法写入 … ：why。".
QString fileWriteFailureText(const QString& what, const QString& path, const rules::platform::FileResult& result);

/// Why a save could not be written to the rules file \a rulesPath, in the
/// user's words: the real cause, and that nothing was saved (which is then
/// true); a file or folder the user may not write is named, with the ways
/// out (a game under Program Files). Refused writes are better phrased by
/// the caller, which knows the field's caption.
QString writeFailureText(const rules::WriteResult& result, const QString& rulesPath = QString());

/// The system's own text of an error, ready to stand inside a sentence of
/// ours: without the stop it ends in, so that no message ends in two.
QString systemWords(const QString& message);

/// Tells the user that a save could not be written to the rules file being
/// edited (title "发生错误", stop icon, the text of writeFailureText).
void reportWriteFailure(AppContext& context, QWidget* parent, const rules::WriteResult& result);

} // namespace zerabel
