#pragma once
// The open rules file: one object that every window works through.
//
// A session owns the path of the main rules file, the engine that reads it,
// the reading of it and its include files as they are on disk (made again
// when any of them changed, by this program or another), what is derived
// from that reading (the reference model, the names, the index of objects),
// and the one way anything is written: commit(). A commit checks that what
// it changes still holds what the window showed, backs the files up before
// their first save of the run, replaces each file atomically, records the
// step for undo and redo, and tells every window what changed.
//
// Qt Core only: the windows observe the session's signals.

#include "rules/backup.h"
#include "rules/editions.h"
#include "rules/engine.h"
#include "rules/reading.h"
#include "rules/readingedits.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zerabel::rules {
class ReferenceModel;
}

namespace zerabel::session {

/// A whole file written by a commit (the list of new units, a string table,
/// a new rules file, a file put back as it was).
struct FileWrite {
    QString path;
    QByteArray bytes;
    /// The bytes the file must hold now for the write to go on; nullopt when
    /// whatever it holds may be replaced (or it does not exist yet).
    std::optional<QByteArray> expected;
    /// Whether the file is backed up before its first save of the run.
    bool backup = true;
    /// Backed up before this write whatever the run did before (a file
    /// replaced whole: an earlier backup holds it without this run's saves).
    bool backupAlways = false;
    /// The change as splices of \a expected, when the writer knows them (a
    /// save of a few keys): the history keeps them instead of the bytes.
    std::vector<rules::IniDocument::Splice> splices;
};

/// What a window asks a commit to do. Edits are planned against the session's
/// reading as the file is now.
struct CommitRequest {
    QString window;                ///< who asks, as the history names it: "建筑编辑"
    QString summary;               ///< what, for the history: "GAPOWR=盟军发电厂"
    const QObject* from = nullptr; ///< the window that commits, told apart in the change notice
    std::vector<rules::KeyEdit> keys;
    std::vector<rules::LineEdit> lines;
    /// Edits of the art file (artReading()), planned against it as the others are against the rules.
    std::vector<rules::KeyEdit> artKeys;
    std::vector<rules::LineEdit> artLines;
    std::vector<FileWrite> writes;
    /// The user said yes to saving over values that changed since the window showed them.
    bool overwriteConflicts = false;
    /// The user said yes to saving into a file that lost sections or half of
    /// its bytes since it was last seen whole.
    bool allowLostContent = false;
    /// Only plan: the report says whether the commit would be refused, meet
    /// conflicts or change nothing (Saved: it would write), and nothing is written.
    bool checkOnly = false;
};

/// How a commit ended. Every outcome but Saved means nothing was written.
struct CommitReport {
    enum Outcome {
        Saved,
        NothingChanged, ///< every value was as asked already
        Refused,        ///< an edit cannot be written (refusedIndex, refusedPart, refusal)
        Conflict,       ///< values changed since the window showed them (conflicts); ask, then overwrite
        Failed,         ///< a file could not be written (write, failedFile)
    };
    Outcome outcome = NothingChanged;
    int refusedIndex = -1;
    rules::RefusedPart refusedPart = rules::RefusedPart::Value;
    rules::Refusal refusal = rules::Refusal::None;
    std::vector<rules::EditConflict> conflicts;
    rules::WriteResult write;
    QString failedFile;
    bool backupFailed = false; ///< Failed: the backup before the write could not be made
    int changedKeys = 0;
    QStringList files;    ///< the files written, in order
    QStringList backups;  ///< the backups made before the write
    QStringList sections; ///< the sections changed
    bool saved() const { return outcome == Saved; }
};

/// One saved change of the history: what it changed and how to take it back.
struct Step {
    QDateTime when;
    QString window;
    QString summary;
    QStringList sections;
    int changedKeys = 0;
    bool undoOf = false; ///< a step made by putting files back (restore)
    struct File {
        QString path;
        qsizetype beforeSize = 0, afterSize = 0;
        size_t beforeHash = 0, afterHash = 0;
        bool existedBefore = true;
        /// Whether writing it back makes a backup as its write did (not for
        /// the program's own files).
        bool backup = true;
        /// The change as splices of the bytes before, and the splices of the
        /// bytes after that take it back.
        std::vector<rules::IniDocument::Splice> forward, backward;
        QStringList linesBefore, linesAfter; ///< the lines it changed, whole, as text
    };
    std::vector<File> files;
};

class RulesSession : public QObject {
    Q_OBJECT
public:
    /// A session of the rules file \a path; \a backups keeps the backups of this run.
    RulesSession(const QString& path, rules::Backups& backups, QObject* parent = nullptr);
    ~RulesSession() override;

    const QString& path() const { return path_; }
    /// A number no other session of this run has.
    quint64 id() const { return id_; }
    QString fileName() const;
    /// The folder of the game: the main file's folder.
    QString gameFolder() const;

    /// The engine that reads the file: the one chosen, else the one found.
    rules::Engine engine();
    /// The engine chosen by the user; nullopt to find it from the files.
    std::optional<rules::Engine> chosenEngine() const { return chosenEngine_; }
    void setChosenEngine(std::optional<rules::Engine> engine);
    /// The edition, from [General] Name as the game reads it.
    rules::Edition edition();

    /// The reading of the files as they are now; nullptr when the main file
    /// cannot be read. Checked against the disk as the profile layer checks
    /// its copies (once per user command).
    std::shared_ptr<const rules::RulesReading> reading();
    /// The art file of the mod (artmd.ini for Yuri's Revenge, art.ini for Red
    /// Alert 2, in the game folder, found without regard to letter case) as
    /// the game reads it, with its include files by the same engine; nullptr
    /// when there is none. Checked with the rules files.
    std::shared_ptr<const rules::RulesReading> artReading();
    /// Where the art file is, or would be.
    QString artPath();
    /// Something made from the reading, kept until the reading changes.
    template <class T>
    std::shared_ptr<const T> derived(const QByteArray& key, const std::function<T(const rules::RulesReading&)>& make)
    {
        const auto now = reading();
        if (!now)
            return {};
        if (const auto it = derived_.constFind(key); it != derived_.constEnd())
            if (const auto* kept = std::any_cast<std::shared_ptr<const T>>(&*it))
                return *kept;
        auto made = std::make_shared<const T>(make(*now));
        derived_.insert(key, made);
        return made;
    }
    /// The reference model of the reading.
    std::shared_ptr<const rules::ReferenceModel> references();

    /// Writes what \a request asks, all or nothing (see the header).
    CommitReport commit(const CommitRequest& request);

    // The history of this run: steps()[0, done()) can be undone, the rest redone.
    const std::vector<Step>& steps() const { return steps_; }
    int done() const { return done_; }
    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < int(steps_.size()); }
    /// Takes the last done step back, when its files still hold what it wrote.
    CommitReport undo(const QObject* from = nullptr);
    CommitReport redo(const QObject* from = nullptr);
    /// Puts the files back as they were before step \a index, as one new step.
    CommitReport restoreBefore(int index, const QObject* from = nullptr);
    /// Puts the main file back as the backup \a backupPath holds it, as one new step.
    CommitReport restoreBackup(const QString& backupPath, const QObject* from = nullptr);
    /// The lines a step changed in its files: before and after, as text.
    struct ChangedLines {
        QString file;
        QStringList before;
        QStringList after;
    };
    std::vector<ChangedLines> changedLines(int index) const;
    /// How many steps are kept; older ones are forgotten.
    static constexpr int KeptSteps = 500;

signals:
    /// Files changed: by a commit of \a from (a window), or by another program (\a from is nullptr).
    void changed(const QStringList& files, const QStringList& sections, const QObject* from);
    void historyChanged();

private:
    struct Snapshot;
    std::shared_ptr<const rules::RulesReading> readNow();
    QString artPathFor(const rules::RulesReading* rules) const;
    CommitReport writeFiles(const std::vector<FileWrite>& writes, const QObject* from, bool backups);
    CommitReport applyStep(int index, bool forward, const QObject* from);

    QString path_;
    quint64 id_;
    rules::Backups& backups_;
    std::optional<rules::Engine> chosenEngine_;
    std::unique_ptr<Snapshot> snapshot_;
    QHash<QByteArray, std::any> derived_;
    std::vector<Step> steps_;
    int done_ = 0;
    bool allowLostContent_ = false; // of the commit being written
};

/// A number of bytes for telling whether a file still holds them.
size_t bytesHash(QByteArrayView bytes);

} // namespace zerabel::session
