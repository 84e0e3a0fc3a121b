#pragma once
// What the editors share for saving: the values their controls showed when
// an object (or the settings) was loaded, the keys a save may write, and the
// save itself, which writes only the keys whose controls the user changed,
// checks every value before any byte is written, keeps a backup of the file
// and tells the user what it did.

#include "dialogs.h"
#include "session/rulessession.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QListWidget;
class QWidget;

namespace zerabel {

class AppContext;

/// What a set of controls (text boxes, editable combos, check boxes) showed
/// when their object was loaded. Until take() runs, or after forget(), no
/// control counts as changed.
class LoadedValues : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Watches \a control, a QLineEdit, QComboBox or QCheckBox. Text boxes and
    /// combo texts drop line breaks as they are typed or pasted: each is saved
    /// as one line.
    void watch(QWidget* control);
    template <class Range> void watchAll(const Range& controls)
    {
        for (QWidget* control : controls)
            if (control)
                watch(control);
    }

    /// Records what every watched control shows now, and the reading the
    /// values were shown from (from the source set below).
    void take();
    void forget();
    /// Where take() gets the reading of the files the values came from.
    void setReadingSource(std::function<std::shared_ptr<const rules::RulesReading>()> source)
    {
        readingSource_ = std::move(source);
    }
    /// What the game read for a key when the values were taken; nullopt when it read none.
    std::optional<QString> shownValue(const QString& section, const QString& key) const;
    /// Whether the line the game read for the key was cut at its 511th byte.
    bool shownLineIsCut(const QString& section, const QString& key) const;
    /// Whether take() had a reading to note (a save then checks what changed behind it).
    bool hasReading() const { return reading_ != nullptr; }

    bool changed(const QWidget* control) const;
    bool anyChanged(const QList<QWidget*>& controls) const;

signals:
    /// A watched control changed what it shows (by the user or by the program).
    void edited();

private:
    QList<QWidget*> controls_;
    QHash<const QWidget*, QString> loaded_;
    bool taken_ = false;
    std::function<std::shared_ptr<const rules::RulesReading>()> readingSource_;
    std::shared_ptr<const rules::RulesReading> reading_;
};

/// One key that a save may write: where it goes, the caption that names its
/// field to the user, the controls it is taken from (it is written when any
/// of them changed) and its value, or nullopt when it is not written even so
/// (an owner list with no house ticked, a disabled box).
struct SaveField {
    QString section;
    QString key;
    QString caption;
    QList<QWidget*> controls;
    std::function<std::optional<QString>()> value;
};

/// Whether a save would write anything: a field whose controls changed and
/// that has a value to write.
bool hasChanges(const QList<SaveField>& fields, const LoadedValues& loaded);

enum class SaveOutcome {
    Saved,          ///< the changed keys were written
    NothingChanged, ///< nothing to write: the file is untouched
    Stopped,        ///< refused or failed, and the user was told; nothing was written
};

/// Saves \a object (how the user knows it: a list entry, "游戏设置"): commits,
/// in the order of \a fields, the keys whose controls changed since \a loaded
/// was taken, into the lines the game reads (in whichever file holds them).
/// The controls show values as the game reads them, and each value written
/// replaces only that part of its line: the blanks before a comment and the
/// comment stay. Every value is checked first as the table of every key
/// checks it (a number, an object the file defines — the user may keep a name
/// defined elsewhere); a value that changed in the file since it was shown is
/// saved only when the user says so. \a tell receives the line that says what
/// was saved (or that nothing had changed). Refusals and failures are told in
/// a message box under "发生错误". Once saved, what the controls show counts
/// as loaded.
SaveOutcome saveChangedFields(AppContext& context, QWidget* parent, const QString& object,
                              const QList<SaveField>& fields, LoadedValues& loaded,
                              const std::function<void(const QString&)>& tell);

/// Commits \a request through the open file's session as every window does:
/// asks about values changed behind the window, tells refusals (naming the
/// field \a captionOf gives for an edit's index: keys, lines, art keys, art
/// lines) and failures, and says what was saved. A line the request
/// addresses that no longer holds what the window read is refused, naming
/// its file and number. \a report, when given, receives how the last commit
/// ended.
SaveOutcome commitEdits(AppContext& context, QWidget* parent, const QString& object, session::CommitRequest request,
                        const std::function<QString(int index)>& captionOf,
                        const std::function<void(const QString&)>& tell, session::CommitReport* report = nullptr);

/// "已保存 …：写入 2 个键。" with the files written and the backups made.
QString savedLine(const QString& object, const session::CommitReport& report, const QString& mainFile);
/// What savedLine says after its first sentence: "写入的文件：…。保存前的原文件已备份为 …。"
QString savedFilesNote(const session::CommitReport& report, const QString& mainFile);

/// A field's value that is written only when it is not empty (an owner list
/// with no house ticked, an empty weapon combo: the file keeps what it has).
inline std::optional<QString> unlessEmpty(const QString& value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

/// Asks, under "确认", whether the unsaved changes of \a objects are to be
/// saved before the window goes on: Save, Discard or Cancel.
MessageAnswer askToSaveChanges(AppContext& context, QWidget* parent, const QStringList& objects);

/// Whether a window may go on and drop the edits of \a objects (none: yes at
/// once): it asks, and on Save runs \a save, which answers whether it worked.
bool settleUnsavedChanges(AppContext& context, QWidget* parent, const QStringList& objects,
                          const std::function<bool()>& save);

/// Puts the selection of \a list back on \a row (none when -1) without the
/// list telling anyone: the user chose to stay on the object shown. It is
/// done again once the list has finished with the click or key that chose
/// another entry, which would otherwise select it after all.
void keepListRow(QListWidget* list, int row);

/// An editor's title: its caption, then " — " and the object being edited,
/// then " *" while there are unsaved changes.
QString editorTitle(const QString& caption, const QString& object, bool unsaved);

} // namespace zerabel
