#pragma once
// The "全部属性" window: every key of one object's section as the game reads
// it, in a table with its Chinese caption, its value, where the line stands
// and its comment; the keys it inherits after its own. A second tab shows
// the object's art section (artmd.ini / art.ini). Values are edited in place
// by an editor fitting the key's kind, keys added and removed, and the
// changes saved through the open file's session into the lines the table
// addresses. The name players see (UIName) is changed in the string table
// the game reads last.

#include "catalogue/keydictionary.h"
#include "references/referencemodel.h"
#include "rules/engine.h"
#include "rules/objectkinds.h"
#include "ui/editorwindow.h"
#include "ui/referencenavigation.h"

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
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
    ~AllKeysWindow() override;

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
    /// and that extension's only; nullopt offers every engine's. Each load
    /// takes the engine of the file's reading.
    void setEngine(std::optional<rules::Engine> engine);
    /// The art section shown in the art tab: the one the object's Image= names, else its own ID.
    QString artSection() const { return artSection_; }

    /// Selects the line of \a key the game reads in the rules tab (the
    /// filter is emptied when it hides it) and puts the focus on its value;
    /// false, told in the hint line, when the section has no such key.
    bool showKey(const QString& key);
    /// Shows \a line: its tab, only its file's lines when it asks so, and
    /// its row (found by its file and number, else by its key); false, told
    /// in the hint line, when there is no such row.
    bool showLine(const TableLine& line);
    /// The row selected, as showLine() takes it (the section only, when none is).
    TableLine currentLine() const;

    /// Saves the edits of both tabs in one step; false when the save stopped
    /// (refused or failed).
    bool save();
    /// "修改游戏中的名称…": asks for the name players see and writes it.
    void changeGameName();
    /// Writes \a text as the name players see: into the label \a label of the
    /// string table the game reads last (the label the object's UIName names
    /// when it is in the tables; else a new label, written into UIName= in
    /// the same step). False when it was refused or failed (told).
    bool writeGameName(const QString& label, const QString& text);

    AllKeysModel* model() const { return rules_.model; }
    AllKeysModel* artModel() const { return art_.model; }
    QTableView* table() const { return rules_.table; }
    QTableView* artTable() const { return art_.table; }
    QTabWidget* tabs() const { return tabs_; }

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
    /// F12: on an inherited row, or a row of another file (or in the "来自"
    /// column), goes to its line; else follows the value.
    void goToDefinitionAtFocus() override;

private:
    /// The value editor open in the table, or none.
    QWidget* openEditor() const;
    /// Takes what is typed in the open value editor into the table, as Enter
    /// would, and closes the editor; false, the editor left open and the
    /// reason told, when the value does not fit its key.
    bool commitOpenEditor();
    /// One tab: the rules section or the art section.
    struct Page {
        AllKeysModel* model = nullptr;
        AllKeysFilter* filter = nullptr;
        AllKeysDelegate* delegate = nullptr;
        QTableView* table = nullptr;
        bool art = false;
    };
    Page& currentPage();
    const Page& currentPage() const;
    Page* pageOf(const QTableView* table);
    void buildPage(Page& page, const QString& name);
    void addKey();
    void removeKey();
    void reload();
    void refreshKeyChoices();
    void refreshFiles();
    void showArtState();
    void showRowHint();
    void showTableMenu(Page& page, const QPoint& where);
    /// The row selected in \a page, or -1.
    int currentRow(const Page& page) const;
    /// Selects \a row of \a page, the filter emptied when it hides it.
    void selectRow(Page& page, int row);
    /// Goes to the line of \a row: a parent's in the parent's table, an
    /// include file's among the lines of that file only.
    void goToLineOf(const Page& page, int row);
    ReferenceChoices referenceChoices(const QString& key) const;
    const rules::ReferenceModel* references() const;

    QString section_;
    QString artSection_;
    std::optional<rules::ObjectKind> kind_;
    QString place_; ///< the section's type list (other objects) or itself (game-wide)
    std::optional<rules::Engine> engine_;
    KeyChoices* keyChoices_ = nullptr;
    Page rules_;
    Page art_;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* artStack_ = nullptr;
    QLabel* noArt_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QComboBox* fileBox_ = nullptr;
    QComboBox* newKey_ = nullptr;
    QPushButton* nameButton_ = nullptr;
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

} // namespace zerabel
