#include "editorwindow.h"

#include <QApplication>

#include "appcontext.h"
#include "controls.h"
#include "rules/values.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>

namespace zerabel {

QList<QWidget*> OwnerBoxes::widgets() const
{
    QList<QWidget*> widgets;
    for (QCheckBox* box : boxes_)
        if (box)
            widgets << box;
    return widgets;
}

void OwnerBoxes::show(const QString& ownerList)
{
    const auto& houses = rules::houses();
    for (std::size_t i = 0; i < houses.size(); ++i)
        if (boxes_[i])
            boxes_[i]->setChecked(rules::ownerListNames(ownerList, QString::fromLatin1(houses[i].key)));
}

void OwnerBoxes::clear()
{
    for (QCheckBox* box : boxes_)
        if (box)
            box->setChecked(false);
}

QString OwnerBoxes::ownerList(const QString& fileList) const
{
    QStringList ticked;
    QStringList shown;
    const auto& houses = rules::houses();
    for (std::size_t i = 0; i < houses.size(); ++i) {
        if (!boxes_[i])
            continue;
        shown << QString::fromLatin1(houses[i].key);
        if (boxes_[i]->isChecked())
            ticked << QString::fromLatin1(houses[i].key);
    }
    return rules::buildOwnerList(ticked, fileList, shown);
}

EditorWindow::EditorWindow(AppContext& context, const QString& caption)
    : FormWindow(context)
    , caption_(caption)
{
    setWindowTitle(caption);
    // Ctrl+S and Enter save what the user changed, as the save buttons do.
    setSaveCommand([this] { saveCommand(); });
    setEnterCommand([this] { saveCommand(); });
}

void EditorWindow::saveCommand()
{
    if (unsavedObjects().isEmpty()) {
        tell(QStringLiteral("没有需要保存的修改。"));
        return;
    }
    saveUnsaved();
}

QString EditorWindow::editionTag() const
{
    return tag_ ? tag_->text() : QString();
}

void EditorWindow::setEditionTag(const QString& tag)
{
    if (!tag_)
        return;
    tag_->setText(tag);
    if (tag == QLatin1String(tags_.yurisRevenge))
        edition_ = rules::Edition::YurisRevenge;
    else if (tag == QLatin1String(tags_.redAlert2))
        edition_ = rules::Edition::RedAlert2;
    else
        edition_.reset();
}

void EditorWindow::takeCurrentEdition()
{
    const std::optional<rules::Edition> edition = context().edition();
    if (!tag_ || !edition)
        return;
    const bool yuri = *edition == rules::Edition::YurisRevenge;
    setEditionTag(QString::fromLatin1(yuri ? tags_.yurisRevenge : tags_.redAlert2));
    setYuriControlsEnabled(yuri);
}

QLineEdit* EditorWindow::makeEditionTag(const EditionTags& tags, const QString& initial)
{
    tags_ = tags;
    tag_ = new QLineEdit(this);
    tag_->setObjectName(QStringLiteral("Typee"));
    tag_->hide();
    setEditionTag(initial);
    return tag_;
}

bool EditorWindow::settleUnsaved()
{
    return settleUnsavedChanges(context(), this, unsavedObjects(), [this] { return saveUnsaved(); });
}

LoadedValues* EditorWindow::trackEdits()
{
    auto* loaded = new LoadedValues(this);
    connect(loaded, &LoadedValues::edited, this, [this] { updateTitle(); });
    tracked_ << loaded;
    return loaded;
}

void EditorWindow::setCaption(const QString& caption)
{
    caption_ = caption;
    updateTitle();
}

void EditorWindow::updateTitle()
{
    setWindowTitle(editorTitle(caption_, shownEntry_, !unsavedObjects().isEmpty()));
}

void EditorWindow::tell(const QString& line)
{
    if (!hintLine_)
        return;
    hintLine_->setText(line);
    // What a command said stays until the user's next command; moving the
    // mouse over the controls does not replace it.
    if (!watchingCommands_) {
        qApp->installEventFilter(this);
        watchingCommands_ = true;
    }
    toldUntilNextCommand_ = !line.isEmpty();
}

void EditorWindow::showHint(const QString& hint)
{
    if (hintLine_ && !toldUntilNextCommand_)
        showValue(hintLine_, hint);
}

void EditorWindow::clearHintLine()
{
    toldUntilNextCommand_ = false;
    if (hintLine_)
        hintLine_->clear();
}

std::function<void(const QString&)> EditorWindow::teller()
{
    return [this](const QString& line) { tell(line); };
}

void EditorWindow::setObjectList(QListWidget* list)
{
    list_ = list;
    connect(list, &QListWidget::itemSelectionChanged, this, [this] {
        if (chosenRow() >= 0)
            chooseObject();
    });
    // The viewport tells whether a click lands on the row already selected.
    list->viewport()->installEventFilter(this);
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item->isSelected() && list_->row(item) == rowAtPress_)
            chooseObject();
    });
}

int EditorWindow::chosenRow() const
{
    if (!list_)
        return -1;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

void EditorWindow::chooseObject()
{
    if (mayLeaveShownObject()) {
        loadChosenObject();
        return;
    }
    // Kept: the object shown stays selected, with its edits.
    keepListRow(list_, shownRow_);
}

void EditorWindow::setShownObject(int row, const QString& entry)
{
    shownRow_ = row;
    shownEntry_ = entry;
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A press or a key in this window begins the user's next command.
    if (toldUntilNextCommand_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::ShortcutOverride ||
         event->type() == QEvent::KeyPress) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
        toldUntilNextCommand_ = false;
    if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonPress)
        rowAtPress_ = chosenRow();
    return FormWindow::eventFilter(watched, event);
}

} // namespace zerabel
