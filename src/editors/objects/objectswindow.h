#pragma once
// The window "所有对象": every object of the open mod, kind by kind with
// their counts, each row "ID=名称". "筛选：" keeps the objects whose ID,
// name or kind holds its text, or, when the text holds an operator
// ("Strength>1000 Cost<500"), those whose values the query matches, with the
// lines it compared. Enter or a double click opens the object: a building in
// the building editor, a unit in the unit editor (when their type lists
// register them), anything else in "全部属性".

#include "session/objectindex.h"
#include "ui/formwindow.h"

#include <QElapsedTimer>
#include <QHash>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace zerabel {

class ObjectsFilter;
class ObjectsModel;

namespace session {
class ObjectSearch;
}

class ObjectsWindow final : public FormWindow {
    Q_OBJECT
public:
    explicit ObjectsWindow(AppContext& context);
    ~ObjectsWindow() override;

    /// Shows the objects of the open file as it is now (read again when it
    /// changed); the filter stays.
    void refresh();
    /// Runs the text as the filter box holds it.
    void applyFilter();
    /// Opens the object of the table's current row: in its editor, or in
    /// "全部属性" (always there with \a allKeys). False, told why, when none opens.
    bool openChosen(bool allKeys = false);
    /// Opens an object of the index; false, told why, when it cannot.
    bool openObject(int object, bool allKeys = false);

    /// The kind chosen in the list of kinds; nullopt for "全部".
    std::optional<rules::ObjectKind> chosenKind() const;
    void chooseKind(std::optional<rules::ObjectKind> kind);

    /// The objects shown (filter and kind applied), as indexes into the index, in order.
    std::vector<int> shownObjects() const;
    /// Selects the row of that object; false when it is not shown.
    bool selectObject(int object);
    /// The object of that id in the index shown, or -1.
    int findObject(QStringView id) const;
    /// The index shown; nullptr before a file is open.
    const session::ObjectIndex* index() const;

    QLineEdit* filterBox() const { return filter_; }
    QTableView* table() const { return table_; }
    ObjectsModel* model() const { return model_; }
    /// What the hint line says now.
    QString hintText() const;
    /// Says \a line in the hint line.
    void tell(const QString& line);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillKinds();
    void updateKindCounts();
    void showRowHint();
    void showHint(const QString& hint);
    void setHoverHint(QWidget* control, const QString& hint);
    int currentObject() const;
    QString kindRowText(int kindRow) const;

    std::shared_ptr<const session::ObjectIndex> index_;
    std::shared_ptr<session::ObjectSearch> search_;
    quint64 sessionId_ = 0;
    std::vector<int> hits_; // the objects the filter matched, all kinds
    std::array<int, rules::ObjectKinds.size()> hitCounts_{};
    bool query_ = false; // the filter is a query

    QLineEdit* filter_ = nullptr;
    QLabel* count_ = nullptr;
    QListWidget* kinds_ = nullptr;
    ObjectsModel* model_ = nullptr;
    ObjectsFilter* proxy_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* allKeys_ = nullptr;
    QLineEdit* hint_ = nullptr;
    QHash<const QObject*, QString> hoverHints_;
    QElapsedTimer toldAt_;
};

/// The index of every object of the open file (its names through the game
/// folder's string tables and the catalogues beside the program), made once
/// per reading; nullptr when no file is open or it cannot be read.
std::shared_ptr<const session::ObjectIndex> objectIndexOf(AppContext& context);

/// Shows the window "所有对象" (made when it does not exist) over \a opener.
ObjectsWindow* showObjectsWindow(AppContext& context);

/// The button "所有对象" of an editor: it shows the window.
QPushButton* makeObjectsButton(AppContext& context, QWidget* editor);
/// What the hint line says of that button.
QString objectsButtonHint();

} // namespace zerabel
