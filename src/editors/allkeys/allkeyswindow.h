#pragma once
// The "全部属性" window: every key of one object's section in a table, with
// its Chinese caption, its value as the game reads it and the line's
// comment; values edited in place by an editor fitting the key's kind; keys
// added and removed; the changes saved into the lines they address only.

#include "catalogue/keydictionary.h"
#include "references/referencemodel.h"
#include "rules/engine.h"
#include "ui/editorwindow.h"

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zerabel {

class AllKeysDelegate;
class AllKeysFilter;
class AllKeysModel;
class KeyChoices;
struct ReferenceChoices;

class AllKeysWindow : public EditorWindow {
    Q_OBJECT
public:
    explicit AllKeysWindow(AppContext& context);

    /// Shows the keys of \a section of the rules file being edited; \a kind,
    /// when known, says which keys "添加键" offers (else the kind is told by
    /// the type list that registers the section, the game-wide sections the
    /// dictionary names, or the keys the section holds).
    /// Any unsaved edits of the object shown before are dropped: ask first
    /// (openAllKeysWindow does).
    void showSection(const QString& section, std::optional<rules::ObjectKind> kind = std::nullopt);
    QString section() const { return section_; }
    /// The kind of object shown (nullopt when not told and not found).
    std::optional<rules::ObjectKind> objectKind() const { return kind_; }

    /// The engine that reads the file: "新键：" then offers the game's keys
    /// and that extension's only; nullopt (the default) offers every engine's.
    void setEngine(std::optional<rules::Engine> engine);

    /// Selects the first line of \a key in the table (the filter is emptied
    /// when it hides it) and puts the focus on its value; false, told in the
    /// hint line, when the section has no such key.
    bool showKey(const QString& key);

    /// Saves the edits; false when the save stopped (refused or failed).
    bool save();

    AllKeysModel* model() const { return model_; }
    QTableView* table() const { return table_; }

    /// The object shown: its section.
    QString shownObjectId() const override { return section_; }
    /// 转到定义 follows the value of the line selected (the text being typed,
    /// with its cursor, in an open editor).
    std::optional<ReferenceAt> referenceAtFocus() const override;

protected:
    QStringList unsavedObjects() const override;
    bool saveUnsaved() override { return save(); }
    /// Closing, Escape and a switch of object first take what is typed in
    /// an open value editor, then ask about the unsaved edits.
    bool mayClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString shownSection() const override { return section_; }
    void reloadShownObject() override;

private:
    /// The value editor open in the table, or none.
    QWidget* openEditor() const;
    /// Takes what is typed in the open value editor into the table, as Enter
    /// would, and closes the editor; false, the editor left open and the
    /// reason told, when the value does not fit its key.
    bool commitOpenEditor();
    void addKey();
    void removeKey();
    void reload();
    void refreshKeyChoices();
    void showRowHint();
    int currentRow() const;
    ReferenceChoices referenceChoices(const QString& key) const;
    const rules::ReferenceModel* references() const;

    QString section_;
    QString rulesPath_;
    std::optional<rules::ObjectKind> kind_;
    QString place_; ///< the section's type list (other objects) or itself (game-wide)
    std::optional<rules::Engine> engine_;
    AllKeysModel* model_ = nullptr;
    KeyChoices* keyChoices_ = nullptr;
    AllKeysFilter* filter_ = nullptr;
    AllKeysDelegate* delegate_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QComboBox* newKey_ = nullptr;
    QLineEdit* hintLine_ = nullptr;
    /// What the file defines and names, taken when a reference is first edited.
    mutable std::shared_ptr<const rules::ReferenceModel> references_;
};

/// Opens the "全部属性" window for \a section (the object selected in \a
/// opener, or named by another window). "请先选择一个项目" when \a section is
/// empty. When the window shows another object with unsaved edits, the user
/// is asked first; nullptr when they chose to stay with them, or nothing was
/// selected.
AllKeysWindow* openAllKeysWindow(AppContext& context, QWidget* opener, const QString& section,
                                 std::optional<rules::ObjectKind> kind = std::nullopt);

/// The "全部属性" button of an editor: it opens the window for the object
/// that \a section names when clicked (the object selected in \a editor).
QPushButton* makeAllKeysButton(AppContext& context, QWidget* editor, std::function<QString()> section,
                               std::optional<rules::ObjectKind> kind = std::nullopt);

/// The dictionary shipped beside the program, read once.
const catalogue::KeyDictionary& shippedKeyDictionary(const AppContext& context);

} // namespace zerabel
