#pragma once
// The base of the editors (buildings, units, the advanced window): a window
// that shows one object of the rules file at a time and saves what the user
// changed in it. It owns what they do alike: choosing an object from the
// list, tracking the edits, the title with " *" while there are unsaved
// changes, the hint line, the question before the object or the window is
// left, the edition of the file, and the owner list of the house boxes.
// Each editor keeps only its controls, its keys and its commands.

#include "formwindow.h"
#include "savechanges.h"
#include "rules/editions.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zerabel {

/// The house boxes of an editor, by their place in the house table (no box
/// for a house the window does not offer), and the owner list they stand for.
class OwnerBoxes {
public:
    void set(std::size_t house, QCheckBox* box) { boxes_[house] = box; }
    QCheckBox* box(std::size_t house) const { return boxes_[house]; }
    /// The boxes there are, in the house table's order.
    QList<QWidget*> widgets() const;

    /// Ticks the boxes whose house \a ownerList names, unticks the others.
    void show(const QString& ownerList);
    void clear();
    /// The owner list to write: \a fileList (the list the file holds) with the
    /// houses ticked and unticked as the boxes say; the houses without a box
    /// (a mod's own countries) stay in it.
    QString ownerList(const QString& fileList) const;

private:
    std::array<QCheckBox*, 10> boxes_{};
};

/// How an edition-aware twin names the editions in its hidden tag (Typee).
struct EditionTags {
    const char* redAlert2;
    const char* yurisRevenge;
};

class EditorWindow : public FormWindow {
    Q_OBJECT
public:
    /// The key of 检查引用, in every editor and the main window's menu.
    static inline const QKeySequence CheckReferencesKey{Qt::Key_F7};
    /// The key of 修改历史, in every editor and the main window's menu.
    static inline const QKeySequence HistoryKey{Qt::CTRL | Qt::Key_H};

    /// \a caption is the title the window carries with no object shown.
    EditorWindow(AppContext& context, const QString& caption);

    /// The edition of the file the window works on, as its tag says; none
    /// before one was taken (and always for a window without a tag).
    std::optional<rules::Edition> edition() const { return edition_; }
    bool isYurisRevenge() const { return edition_ == rules::Edition::YurisRevenge; }
    /// The text of the hidden tag ("" for a window without one).
    QString editionTag() const;
    /// Sets the tag's text; the edition is the one it names, or none.
    void setEditionTag(const QString& tag);
    /// Takes the edition of the rules file being edited, when there is one:
    /// the tag's text and the Yuri-only controls follow it.
    void takeCurrentEdition();
    /// Enables the controls that only Yuri's Revenge has.
    virtual void setYuriControlsEnabled(bool) { }

    /// Empties the hint line (another rules file was opened).
    void clearHintLine();
    /// Says \a line in the hint line, as written; it stays there until the
    /// user's next command (hints shown meanwhile wait).
    void tell(const QString& line);

    /// The ID of the object shown (its list entry up to "="); "" when none.
    virtual QString shownObjectId() const;
    /// A value that 转到定义 follows: where it stands, and where the cursor is in it.
    struct ReferenceAt {
        QString section;
        QString key;
        QString value;
        int cursor = 0;
    };
    /// The value 转到定义 follows: by default that of the field whose control
    /// has the focus; none when the focus is on no field.
    virtual std::optional<ReferenceAt> referenceAtFocus() const;

    /// Ctrl+Z (\a redo: Ctrl+Y) when the focused control has no typing of its
    /// own to take back: undoes the last save of the open file, after the
    /// question about unsaved changes (保存 saves them and undoes nothing),
    /// and shows the values the file holds then. The hint line says what was done.
    void undoLastSave(bool redo = false);
    /// Ctrl+H: the window "修改历史".
    void showHistory();

    /// Shows the object of that ID (letter case ignored) as if the user chose
    /// it from the list, the filter cleared when it hides it: the question
    /// about unsaved changes comes first. False when the list has no such
    /// entry or the user stayed with the object shown.
    virtual bool showObject(const QString& id);

protected:
    /// The objects with unsaved changes, in the words of the question ("the
    /// list entry", "游戏设置"); none when nothing is unsaved.
    virtual QStringList unsavedObjects() const = 0;
    /// Saves the unsaved changes; false when a save stopped (refused or failed).
    virtual bool saveUnsaved() = 0;
    /// Ctrl+S: saves the unsaved changes, or says there are none.
    void saveCommand();
    /// Enter: confirms the field with the focus and moves to the next one, as
    /// Tab does (it saves nothing); a push button with the focus is pressed.
    void confirmField();
    /// Loads the object of the row chosen in the object list.
    virtual void loadChosenObject() { }
    /// The section of the object shown ("" when none), and how to read it
    /// again: after another window saved that section, a window without
    /// unsaved changes shows the new values.
    virtual QString shownSection() const { return {}; }
    virtual void reloadShownObject() { }
    /// After a save of another window, an undo or a redo changed \a sections
    /// of the file: a window that shows more than its object (the building
    /// editor's game settings) shows their new values there.
    virtual void sectionsChanged(const QStringList& sections) { Q_UNUSED(sections); }

    /// Whether the object shown may be left for another one of the list: by
    /// default the question about everything unsaved.
    virtual bool mayLeaveShownObject() { return settleUnsaved(); }

    /// 转到定义 (F12): follows the value referenceAtFocus() gives, or says
    /// where to put the cursor.
    virtual void goToDefinitionAtFocus();

    /// The keys the window shows and their controls (the fields its save
    /// writes): 转到定义 follows the value of the control with the focus.
    virtual QList<SaveField> referenceFields() const { return {}; }
    /// The row of the object list whose entry has that ID, or -1.
    int rowOfObject(const QString& id) const;

    /// Whether the window may drop its unsaved changes: asks, and saves on 保存.
    bool settleUnsaved();
    bool mayClose() override { return settleUnsaved(); }

    /// A set of loaded values whose edits keep the title up to date; it notes
    /// the reading the values were shown from.
    LoadedValues* trackEdits();
    /// The open file as the game reads it now; nullptr when none is open or it cannot be read.
    std::shared_ptr<const rules::RulesReading> reading() const;
    /// The value the game reads for a key of the open file; "" when none.
    QString gameValue(const QString& section, const QString& key) const;
    /// Notes the open file's session as the one the window shows; true when
    /// it is another than the one shown before (another file was opened).
    bool takeSession();
    /// Whether the open file's session is another than the one noted last.
    bool showsOtherSession() const;
    void setCaption(const QString& caption);
    /// The caption, the object shown and " *" while anything is unsaved.
    void updateTitle();

    /// The hint line: what a save did, and the hints of the controls.
    void setHintLine(QLineEdit* line) { hintLine_ = line; }
    /// Shows \a hint in the hint line from its start, however long.
    void showHint(const QString& hint);
    /// What a save calls to say what it did.
    std::function<void(const QString&)> teller();
    /// Shows \a hint in the hint line when the mouse moves over \a control;
    /// with \a ownAreaOnly, not over the controls on it (a frame's boxes).
    void setMoveHint(QWidget* control, const QString& hint, bool ownAreaOnly = false);

    /// The "检查引用" button of an editor's button row: it opens the window of
    /// the reference check, as the main window's menu and F7 do.
    QPushButton* makeCheckReferencesButton(QWidget* parent);

    /// Makes the hidden edition tag with its first text.
    QLineEdit* makeEditionTag(const EditionTags& tags, const QString& initial);

    /// The object list. Choosing is selecting a row (by click or keyboard; the
    /// focus rectangle alone chooses nothing), or clicking the row already
    /// selected, which loads it again from the file. The object shown is then
    /// left, as the user answers the question about its unsaved changes:
    /// kept, the list goes back to its row.
    void setObjectList(QListWidget* list);
    /// The selected row of the object list, or -1.
    int chosenRow() const;
    /// Chooses the object of the selected row, as the user does.
    void chooseObject();

    /// The object shown: its row and its list entry (-1 and "" when none).
    void setShownObject(int row, const QString& entry);
    int shownRow() const { return shownRow_; }
    QString shownEntry() const { return shownEntry_; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// The context menu of a box showing a reference: the box's own commands,
    /// then 转到定义 and 查看引用. False for a box that shows none.
    bool showReferenceMenu(QLineEdit* box, const QPoint& where);
    /// 转到定义 (F12), 返回 (Alt+Left), 查看引用 (Shift+F12) and 检查引用 (F7),
    /// as window shortcuts.
    void addReferenceCommands();
    /// 撤销 (Ctrl+Z), 重做 (Ctrl+Y) and 修改历史 (Ctrl+H), as window shortcuts.
    void addHistoryCommands();
    /// Ctrl+Z and Ctrl+Y in a text box of this window: left to the box while
    /// it has typing of its own to undo or redo, else to the window. True when
    /// the event is dealt with here.
    bool routeUndoKey(QObject* watched, QKeyEvent* key);

    bool referenceMenusWatched_ = false;
    quint64 shownSession_ = 0; // the id of the session shown
    QString caption_;
    QLineEdit* hintLine_ = nullptr;
    bool watchingCommands_ = false;
    bool toldUntilNextCommand_ = false;
    struct MoveHint {
        QString text;
        bool ownAreaOnly;
    };
    QHash<const QObject*, MoveHint> moveHints_;
    QList<LoadedValues*> tracked_;
    QListWidget* list_ = nullptr;
    int rowAtPress_ = -1;
    int shownRow_ = -1;
    QString shownEntry_;
    QLineEdit* tag_ = nullptr;
    EditionTags tags_{};
    std::optional<rules::Edition> edition_;
};

} // namespace zerabel
