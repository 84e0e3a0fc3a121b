#pragma once
// Controls that several windows build alike.

#include <QObject>
#include <QString>

class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;

namespace zerabel {

/// An editable drop-down whose items are suggestions: the text, picked or
/// typed, is the value. Typing adds no item and is never completed into one
/// ("120" stays "120" beside "120mm"; a bare ID stays a bare ID).
QComboBox* makeValueCombo(QWidget* parent, const QString& name);

/// Lays out a list whose entries are single lines of text without measuring
/// each row: every row is as high as one, and as wide as the entry that takes
/// the most character cells, the only one measured.
void useSingleLineRows(QListWidget* list);

/// A list laid out as useSingleLineRows() says, that asks to be as wide as
/// its widest entry: where the window has room, names are shown whole.
QListWidget* makeSingleLineList(QWidget* parent, const QString& name);

/// The hint line of a window: read only, "提示" to screen readers, \a name
/// as its object name.
QLineEdit* makeHintLine(QWidget* parent, const QString& name);

/// Gives an editable combo, and its line edit, the caption of its label as
/// accessible name. Screen readers and UI automation then find the combo by
/// its caption ("使用装甲：") whatever text it holds ("steel").
void setComboCaption(QComboBox* combo, const QString& caption);

/// Gives a combo exactly \a items, as clear() and addItems() do, but keeps
/// the items it holds when they are these already (a list of weapons shown
/// again for the next object): the current item is then the first, as after
/// a refill.
void setComboItems(QComboBox* combo, const QStringList& items);

/// Puts a value read from the rules file into a box, showing its start: a
/// long list shows its first entries, not its end.
void showValue(QLineEdit* box, const QString& text);
/// The same for the text of an editable combo.
void showValue(QComboBox* combo, const QString& text);

/// The "筛选：" box above an object list. Its text keeps the entries whose ID
/// or display name contains it (letter case ignored) at every change, however
/// it was made: typed, pasted, or set by an input method or an assistive tool.
/// Rows are hidden, never removed, so indices and the selection stay as they
/// are: filtering selects nothing by itself. Ctrl+F in the window puts the
/// focus in the box; Down in the box moves into the list.
class ListFilter final : public QObject {
public:
    /// Makes the caption and the box as children of \a parent (laid out by
    /// row()), and the Ctrl+F shortcut of \a parent's window.
    ListFilter(QWidget* parent, QListWidget* list);

    /// The caption and the box side by side, to lay out above the list.
    QWidget* row() const { return row_; }
    QLineEdit* box() const { return box_; }

    /// Applies the box's text to the list again, after the list was refilled.
    void apply();

    /// Whether \a entry ("ID=name", or an ID alone) is kept for \a text.
    static bool matches(const QString& entry, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveIntoList();

    QListWidget* list_;
    QWidget* row_;
    QLineEdit* box_;
};
/// Line breaks typed or pasted into \a edit are dropped at once, so that what
/// the box shows is the one line that a save writes.
void keepOnOneLine(QLineEdit* edit);

} // namespace zerabel
