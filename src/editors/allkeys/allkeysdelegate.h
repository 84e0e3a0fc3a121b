#pragma once
// The editors of the "全部属性" table's values, one per kind of value: a
// number box checked as it is typed, a combo of the file's objects for a
// reference, a list with add and remove for a list of references, a text box
// for colours, free text and unknown keys. (Flags are the cell's check box.)
// A value that does not fit is refused: the table keeps what it had, and the
// delegate says why.

#include "catalogue/keydictionary.h"

#include <QStyledItemDelegate>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace zerabel {

/// What a key that names objects may name: the entries ("ID=name") of the
/// file's objects of its kind, the values that name nothing ("none"), and
/// whether a name is an object of that kind.
struct ReferenceChoices {
    /// Whether the key names objects at all; when not, its value is no reference.
    bool known = false;
    /// A list of names (joined by ",") rather than one.
    bool list = false;
    QStringList entries;
    QStringList nothing;
    std::function<bool(const QString& name)> defines;
};

class AllKeysDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Choices = std::function<ReferenceChoices(const QString& key)>;
    AllKeysDelegate(Choices choices, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    /// Why \a value cannot be the value of \a key (of \a kind), or nullopt.
    std::optional<QString> problem(const QString& key, catalogue::ValueKind kind, const QString& value) const;
    /// The kind of value of \a key: a reference (or a list of them) when the
    /// reference table says it names objects, else \a kind, the dictionary's.
    catalogue::ValueKind kindOf(const QString& key, catalogue::ValueKind kind) const;

signals:
    /// A value was refused (the reason), or what is typed does not fit yet.
    void refused(const QString& reason) const;
    /// What is typed fits again.
    void fits() const;

private:
    Choices choices_;
};

/// The caption column: the caption, and at its right a small tag naming the
/// extension that reads the key ("Ares", "Phobos"; AllKeysModel::EngineRole).
class EngineTagDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// Where the tag of \a tag is drawn in a cell of \a rect, in font \a font.
    static QRect tagRect(const QRect& rect, const QFont& font, const QString& tag);
};

/// The editor of a list of references: the list's items, a combo to pick or
/// type the next one, "添加" and "移除".
class ReferenceListEditor : public QWidget {
    Q_OBJECT
public:
    explicit ReferenceListEditor(const ReferenceChoices& choices, QWidget* parent = nullptr);
    void setValue(const QString& value);
    /// The items joined by ",".
    QString value() const;
    QListWidget* list() const { return list_; }
    QComboBox* choice() const { return choice_; }

signals:
    void refused(const QString& reason);

protected:
    /// Enter in the choice adds what it holds; with nothing there it ends the editing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add();
    void removeSelected();

    ReferenceChoices choices_;
    QListWidget* list_;
    QComboBox* choice_;
};

} // namespace zerabel
