#include "controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include <algorithm>

namespace zerabel {

namespace {

/// How wide a value combo asks to be, in characters, and how narrow a
/// cramped window may make it.
constexpr int ValueComboCharacters = 16;
constexpr int LeastValueComboCharacters = 10;

/// Character cells of a text: Chinese characters and other wide ones take two.
int textCells(const QString& text)
{
    int cells = 0;
    for (const QChar ch : text)
        cells += ch.unicode() >= 0x2E80 ? 2 : 1;
    return cells;
}

/// A combo whose items are single lines of text. It asks for a fixed number
/// of characters instead of the width of its widest item, so that filling it
/// with hundreds of Chinese names measures none of them; its popup sizes every
/// row from one.
class ValueCombo final : public QComboBox {
public:
    using QComboBox::QComboBox;

    QSize sizeHint() const override { return fixedHint(hint_, ValueComboCharacters); }
    QSize minimumSizeHint() const override { return fixedHint(leastHint_, LeastValueComboCharacters); }

    void showPopup() override
    {
        if (auto* list = qobject_cast<QListView*>(view()))
            list->setUniformItemSizes(true);
        // A name too long even for the widened popup keeps its start.
        view()->setTextElideMode(Qt::ElideRight);
        QComboBox::showPopup();
        widenPopup();
    }

private:
    /// The popup as wide as its widest item (the one of most character
    /// cells, the only one measured), within the screen: the popup of a
    /// narrow combo shows whole names, not names cut in the middle.
    void widenPopup()
    {
        QWidget* popup = view()->window();
        if (!popup || popup == window() || count() == 0)
            return;
        int widest = 0;
        int most = -1;
        for (int i = 0; i < count(); ++i)
            if (const int cells = textCells(itemText(i)); cells > most) {
                most = cells;
                widest = i;
            }
        const int item = view()->sizeHintForIndex(model()->index(widest, modelColumn())).width();
        const int bar =
            view()->verticalScrollBar()->isVisibleTo(popup) ? view()->verticalScrollBar()->sizeHint().width() : 0;
        const int wanted = item + bar + (popup->width() - view()->viewport()->width() - bar) + 4;
        if (popup->width() >= wanted)
            return;
        QRect geometry = popup->geometry();
        geometry.setWidth(wanted);
        if (const QScreen* shown = popup->screen()) {
            const QRect room = shown->availableGeometry();
            geometry.setWidth(std::min(geometry.width(), room.width()));
            if (geometry.right() > room.right())
                geometry.moveRight(room.right());
            if (geometry.left() < room.left())
                geometry.moveLeft(room.left());
        }
        popup->setGeometry(geometry);
    }

public:
protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            hint_ = leastHint_ = QSize();
        QComboBox::changeEvent(event);
    }

private:
    QSize fixedHint(QSize& hint, int usualCharacters) const
    {
        if (!hint.isValid()) {
            const QFontMetrics& metrics = fontMetrics();
            // A window may ask for wider combos than the usual width.
            const int characters = std::max(usualCharacters, minimumContentsLength());
            const QSize text(characters * metrics.horizontalAdvance(u'X'), std::max(metrics.height(), 14) + 2);
            QStyleOptionComboBox option;
            initStyleOption(&option);
            hint = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
        }
        return hint;
    }

    mutable QSize hint_;
    mutable QSize leastHint_;
};

/// Lent to each new value combo's line edit for a moment: the combo builds a
/// completer over its items for a line edit that has none.
QCompleter* placeholderCompleter()
{
    static QPointer<QCompleter> placeholder;
    if (!placeholder)
        placeholder = new QCompleter(QCoreApplication::instance());
    return placeholder;
}

/// Sizes a row as the widest-looking row of the list. A list of uniform rows
/// asks it once per layout, for a single row.
class WidestRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QAbstractItemModel* model = index.model();
        if (!model)
            return QStyledItemDelegate::sizeHint(option, index);
        QModelIndex widest = index;
        int most = -1;
        for (int row = 0, rows = model->rowCount(index.parent()); row < rows; ++row) {
            const QModelIndex candidate = model->index(row, index.column(), index.parent());
            if (const int cells = textCells(candidate.data().toString()); cells > most) {
                most = cells;
                widest = candidate;
            }
        }
        return QStyledItemDelegate::sizeHint(option, widest);
    }
};

/// What assistive tools see of an editable combo. Qt names a combo after its
/// current text on Linux; this one is named after its caption (its accessible
/// name, else its label), and holds the text as its value. Children and
/// actions are those of Qt's own: the drop-down list, then the line edit.
class CaptionedComboAccessible final : public QAccessibleWidget {
public:
    explicit CaptionedComboAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ComboBox)
    {
    }

    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
};

QAccessibleInterface* captionedComboFactory(const QString& className, QObject* object)
{
    if (className != u"QComboBox")
        return nullptr;
    auto* combo = qobject_cast<QComboBox*>(object);
    if (!combo || !combo->isEditable())
        return nullptr;
    return new CaptionedComboAccessible(combo);
}

void installComboAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(captionedComboFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

/// A list of single-line entries that asks to be as wide as its widest
/// entry (the one of most character cells, measured once a layout), so that
/// a window with room shows whole names; it may be narrower, and scroll.
class SingleLineList final : public QListWidget {
public:
    using QListWidget::QListWidget;

    QSize sizeHint() const override
    {
        QSize hint = QListWidget::sizeHint();
        if (count() > 0) {
            const int widest = sizeHintForIndex(model()->index(0, 0)).width();
            hint.setWidth(std::max(
                hint.width(), widest + 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + 2 * spacing() + 4));
        }
        return hint;
    }

protected:
    // The widest entry changes with the entries: the layout asks again.
    void rowsInserted(const QModelIndex& parent, int start, int end) override
    {
        QListWidget::rowsInserted(parent, start, end);
        updateGeometry();
    }
    void reset() override
    {
        QListWidget::reset();
        updateGeometry();
    }
};

} // namespace

QListWidget* makeSingleLineList(QWidget* parent, const QString& name)
{
    auto* list = new SingleLineList(parent);
    list->setObjectName(name);
    useSingleLineRows(list);
    return list;
}

QLineEdit* makeHintLine(QWidget* parent, const QString& name)
{
    auto* hint = new QLineEdit(parent);
    hint->setObjectName(name);
    hint->setAccessibleName(QStringLiteral("提示"));
    hint->setReadOnly(true);
    return hint;
}

QComboBox* makeValueCombo(QWidget* parent, const QString& name)
{
    installComboAccessibility();
    auto* combo = new ValueCombo(parent);
    combo->setObjectName(name);
    // Setting the line edit makes the combo editable. The line edit comes with
    // a completer, so the combo builds none; taking it away leaves typing
    // uncompleted.
    auto* edit = new QLineEdit(combo);
    edit->setCompleter(placeholderCompleter());
    combo->setLineEdit(edit);
    edit->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

void useSingleLineRows(QListWidget* list)
{
    list->setItemDelegate(new WidestRowDelegate(list));
    list->setUniformItemSizes(true);
}

void setComboCaption(QComboBox* combo, const QString& caption)
{
    combo->setAccessibleName(caption);
    if (QLineEdit* edit = combo->lineEdit())
        edit->setAccessibleName(caption);
}

void setComboItems(QComboBox* combo, const QStringList& items)
{
    bool same = combo->count() == items.size();
    for (qsizetype i = 0; same && i < items.size(); ++i)
        same = combo->itemText(int(i)) == items[i];
    if (!same) {
        combo->clear();
        combo->addItems(items);
    } else if (items.isEmpty()) {
        combo->clearEditText();
    } else {
        combo->setCurrentIndex(0);
    }
}

void showValue(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
}

void showValue(QComboBox* combo, const QString& text)
{
    combo->setEditText(text);
    if (QLineEdit* edit = combo->lineEdit())
        edit->setCursorPosition(0);
}

ListFilter::ListFilter(QWidget* parent, QListWidget* list)
    : QObject(list)
    , list_(list)
    , row_(new QWidget(parent))
{
    row_->setObjectName(QStringLiteral("FilterRow"));
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString caption = QStringLiteral("筛选：");
    auto* label = new QLabel(caption, row_);
    label->setObjectName(QStringLiteral("FilterLabel"));
    box_ = new QLineEdit(row_);
    box_->setObjectName(QStringLiteral("Filter"));
    box_->setAccessibleName(caption);
    box_->setClearButtonEnabled(true);
    label->setBuddy(box_);
    layout->addWidget(label);
    layout->addWidget(box_, 1);
    // The box comes just before its list when Tab goes round the window.
    QWidget::setTabOrder(box_, list_);

    connect(box_, &QLineEdit::textChanged, this, [this] { apply(); });
    box_->installEventFilter(this);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), parent->window());
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        box_->setFocus(Qt::ShortcutFocusReason);
        box_->selectAll();
    });
}

bool ListFilter::matches(const QString& entry, const QString& text)
{
    if (text.isEmpty())
        return true;
    const qsizetype equals = entry.indexOf(u'=');
    const QStringView id = equals < 0 ? QStringView(entry) : QStringView(entry).left(equals);
    const QStringView name = equals < 0 ? QStringView() : QStringView(entry).mid(equals + 1);
    return id.contains(text, Qt::CaseInsensitive) || name.contains(text, Qt::CaseInsensitive);
}

void ListFilter::apply()
{
    const QString text = box_->text().trimmed();
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const bool hide = !matches(item->text(), text);
        if (item->isHidden() != hide)
            item->setHidden(hide);
    }
    if (QListWidgetItem* current = list_->currentItem(); current && !current->isHidden())
        list_->scrollToItem(current);
}

void ListFilter::moveIntoList()
{
    list_->setFocus(Qt::TabFocusReason);
    const QListWidgetItem* current = list_->currentItem();
    if (current && !current->isHidden() && current->isSelected())
        return;
    // The first entry kept becomes the chosen one, as Down in the list would.
    for (int row = 0; row < list_->count(); ++row) {
        if (!list_->item(row)->isHidden()) {
            list_->setCurrentRow(row);
            return;
        }
    }
}

bool ListFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == box_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            moveIntoList();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void keepOnOneLine(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (!text.contains(u'\n') && !text.contains(u'\r'))
            return;
        const int cursor = edit->cursorPosition();
        QString kept;
        int keptCursor = 0;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n' || text[i] == u'\r')
                continue;
            kept += text[i];
            if (i < cursor)
                ++keptCursor;
        }
        edit->setText(kept);
        edit->setCursorPosition(keptCursor);
    });
}

} // namespace zerabel
