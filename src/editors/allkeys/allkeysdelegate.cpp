#include "allkeysdelegate.h"

#include "allkeysmodel.h"
#include "catalogue/catalogue.h"
#include "ui/controls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerabel {

using catalogue::ValueKind;

namespace {

constexpr const char* KeyProperty = "allKeysKey";

QStringList splitList(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(u','))
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    return items;
}

/// Why \a id is no object the key may name, or nullopt.
std::optional<QString> referenceProblem(const ReferenceChoices& choices, const QString& id)
{
    if (!choices.known || !choices.defines || id.isEmpty())
        return std::nullopt;
    for (const QString& nothing : choices.nothing)
        if (id.compare(nothing, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    if (choices.defines(id))
        return std::nullopt;
    return QStringLiteral("“%1”不是本文件中定义的对象，请从列表中选择").arg(id);
}

std::optional<QString> textProblem(const QString& value)
{
    if (value.contains(u';'))
        return QStringLiteral("值中不能有“;”：游戏把分号后面的内容当作注释");
    if (value.contains(u'\n') || value.contains(u'\r'))
        return QStringLiteral("值中不能有换行");
    return std::nullopt;
}

} // namespace

AllKeysDelegate::AllKeysDelegate(Choices choices, QObject* parent)
    : QStyledItemDelegate(parent)
    , choices_(std::move(choices))
{
}

ValueKind AllKeysDelegate::kindOf(const QString& key, ValueKind kind) const
{
    const ReferenceChoices choices = choices_(key);
    if (choices.known)
        return choices.list ? ValueKind::ReferenceList : ValueKind::Reference;
    return kind;
}

std::optional<QString> AllKeysDelegate::problem(const QString& key, ValueKind kind, const QString& value) const
{
    if (const auto p = textProblem(value))
        return p;
    kind = kindOf(key, kind);
    if (kind == ValueKind::Reference)
        return referenceProblem(choices_(key), value.trimmed());
    if (kind == ValueKind::ReferenceList) {
        const ReferenceChoices choices = choices_(key);
        for (const QString& item : splitList(value))
            if (const auto p = referenceProblem(choices, item))
                return p;
        return std::nullopt;
    }
    return catalogue::valueProblem(kind, value.trimmed());
}

QWidget* AllKeysDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QString key = index.data(AllKeysModel::KeyRole).toString();
    const ValueKind kind = kindOf(key, ValueKind(index.data(AllKeysModel::KindRole).toInt()));
    QWidget* editor = nullptr;
    if (kind == ValueKind::Reference) {
        const ReferenceChoices choices = choices_(key);
        QComboBox* combo = makeValueCombo(parent, QStringLiteral("valueEditor"));
        combo->addItems(choices.nothing);
        combo->addItems(choices.entries);
        combo->setMaxVisibleItems(20);
        editor = combo;
    } else if (kind == ValueKind::ReferenceList) {
        auto* list = new ReferenceListEditor(choices_(key), parent);
        connect(list, &ReferenceListEditor::refused, this, &AllKeysDelegate::refused);
        editor = list;
    } else {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("valueEditor"));
        keepOnOneLine(edit);
        // Checked as it is typed: the hint line says at once what does not fit.
        connect(edit, &QLineEdit::textEdited, this, [this, key, kind](const QString& text) {
            if (const auto p = problem(key, kind, text))
                emit refused(*p);
            else
                emit fits();
        });
        editor = edit;
    }
    editor->setProperty(KeyProperty, key);
    editor->setAccessibleName(QStringLiteral("值"));
    return editor;
}

void AllKeysDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString value = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The entry of the object the value names, when it is listed.
        int found = -1;
        for (int i = 0; i < combo->count() && found < 0; ++i)
            if (catalogue::idPart(combo->itemText(i)).compare(value, Qt::CaseInsensitive) == 0)
                found = i;
        if (found >= 0)
            combo->setCurrentIndex(found);
        else
            combo->setEditText(value);
    } else if (auto* list = qobject_cast<ReferenceListEditor*>(editor)) {
        list->setValue(value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(value);
    }
}

void AllKeysDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const auto kind = ValueKind(index.data(AllKeysModel::KindRole).toInt());
    const QString key = index.data(AllKeysModel::KeyRole).toString();
    QString value;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        value = catalogue::idPart(combo->currentText()).trimmed();
    else if (auto* list = qobject_cast<ReferenceListEditor*>(editor))
        value = list->value();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        value = edit->text().trimmed();
    if (value == index.data(Qt::EditRole).toString())
        return;
    if (const auto p = problem(key, kind, value)) {
        emit refused(QStringLiteral("%1 的值没有改动：%2。").arg(key, *p));
        return;
    }
    model->setData(index, value, Qt::EditRole);
}

void AllKeysDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    QRect r = option.rect;
    if (qobject_cast<ReferenceListEditor*>(editor)) {
        // The list needs room for a few items: it opens below the cell's top
        // and as wide as it can be inside the table.
        const QWidget* area = editor->parentWidget();
        r.setHeight(std::max(r.height(), editor->sizeHint().height()));
        r.setWidth(std::max(r.width(), editor->sizeHint().width()));
        if (area) {
            if (r.bottom() > area->height())
                r.moveBottom(area->height() - 1);
            if (r.right() > area->width())
                r.moveRight(area->width() - 1);
            r.setTop(std::max(r.top(), 0));
            r.setLeft(std::max(r.left(), 0));
        }
    }
    editor->setGeometry(r);
}

ReferenceListEditor::ReferenceListEditor(const ReferenceChoices& choices, QWidget* parent)
    : QWidget(parent)
    , choices_(choices)
    , list_(new QListWidget(this))
    , choice_(makeValueCombo(this, QStringLiteral("listChoice")))
{
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("valueEditor"));
    list_->setObjectName(QStringLiteral("listItems"));
    list_->setAccessibleName(QStringLiteral("列表项"));
    setComboCaption(choice_, QStringLiteral("要添加的项"));
    choice_->addItems(choices.entries);
    choice_->setEditText(QString());
    auto* add = new QPushButton(QStringLiteral("添加"), this);
    add->setObjectName(QStringLiteral("listAdd"));
    auto* remove = new QPushButton(QStringLiteral("移除"), this);
    remove->setObjectName(QStringLiteral("listRemove"));
    auto* row = new QHBoxLayout;
    row->addWidget(choice_, 1);
    row->addWidget(add);
    row->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(list_, 1);
    layout->addLayout(row);
    setMinimumSize(320, 150);
    connect(add, &QPushButton::clicked, this, &ReferenceListEditor::add);
    connect(remove, &QPushButton::clicked, this, &ReferenceListEditor::removeSelected);
    setFocusProxy(choice_);
    if (choice_->lineEdit())
        choice_->lineEdit()->installEventFilter(this);
}

bool ReferenceListEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == choice_->lineEdit()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !choice_->currentText().trimmed().isEmpty()) {
            add();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReferenceListEditor::setValue(const QString& value)
{
    list_->clear();
    list_->addItems(splitList(value));
}

QString ReferenceListEditor::value() const
{
    QStringList items;
    for (int i = 0; i < list_->count(); ++i)
        items << list_->item(i)->text();
    return items.join(u',');
}

void ReferenceListEditor::add()
{
    const QString id = catalogue::idPart(choice_->currentText()).trimmed();
    if (id.isEmpty()) {
        emit refused(QStringLiteral("请先在下拉框中选择或输入要添加的项"));
        return;
    }
    if (const auto p = referenceProblem(choices_, id)) {
        emit refused(*p);
        return;
    }
    if (const auto p = textProblem(id); p || id.contains(u',')) {
        emit refused(p.value_or(QStringLiteral("一项中不能有“,”：逗号分隔列表的各项")));
        return;
    }
    list_->addItem(id);
    list_->setCurrentRow(list_->count() - 1);
    choice_->setEditText(QString());
}

void ReferenceListEditor::removeSelected()
{
    const int row = list_->currentRow();
    if (row < 0) {
        emit refused(QStringLiteral("请先在列表中选择要移除的项"));
        return;
    }
    delete list_->takeItem(row);
}

namespace {

/// The tag's font: the cell's, a little smaller.
QFont tagFont(const QFont& font)
{
    QFont small = font;
    if (small.pointSizeF() > 0)
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    else
        small.setPixelSize(std::max(8, small.pixelSize() * 85 / 100));
    return small;
}

} // namespace

QRect EngineTagDelegate::tagRect(const QRect& rect, const QFont& font, const QString& tag)
{
    const QFontMetrics metrics(tagFont(font));
    const int width = metrics.horizontalAdvance(tag) + 8;
    const int height = std::min(rect.height() - 2, metrics.height() + 2);
    return QRect(rect.right() - width - 2, rect.top() + (rect.height() - height) / 2, width, height);
}

void EngineTagDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString tag = index.data(AllKeysModel::EngineRole).toString();
    if (tag.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The caption keeps clear of the tag, which sits at the cell's right end.
    const QRect box = tagRect(option.rect, option.font, tag);
    QStyleOptionViewItem text = option;
    text.rect.setRight(box.left() - 2);
    QStyledItemDelegate::paint(painter, text, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor ink = selected ? option.palette.color(QPalette::HighlightedText) : QColor(0x1f, 0x5f, 0x9f);
    painter->setPen(ink);
    painter->setBrush(selected ? Qt::NoBrush : QBrush(QColor(0xe3, 0xee, 0xfa)));
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter->setFont(tagFont(option.font));
    painter->drawText(box, Qt::AlignCenter, tag);
    painter->restore();
}

QSize EngineTagDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString tag = index.data(AllKeysModel::EngineRole).toString();
    if (!tag.isEmpty())
        size.rwidth() += QFontMetrics(tagFont(option.font)).horizontalAdvance(tag) + 14;
    return size;
}

} // namespace zerabel
