#include "editorwindow.h"

#include "appcontext.h"
#include "controls.h"
#include "historycommands.h"
#include "referencenavigation.h"
#include "rules/values.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QMouseEvent>

namespace zerabel {

namespace {

/// A command of \a window run by \a keys while it is active: an action named by its caption.
void addWindowCommand(QWidget* window, const char16_t* caption, const QKeySequence& keys, std::function<void()> run)
{
    auto* action = new QAction(QString::fromUtf16(caption), window);
    action->setObjectName(QString::fromUtf16(caption));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window, std::move(run));
    window->addAction(action);
}

} // namespace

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
    // Ctrl+S saves what the user changed, as the save buttons do; Enter only
    // confirms the field typed in and moves on to the next one.
    setSaveCommand([this] { saveCommand(); });
    setEnterCommand([this] { confirmField(); });
    addReferenceCommands();
    addHistoryCommands();
    connect(&context.saves(), &SaveNotices::saved, this,
            [this](const QString& file, const QStringList& sections, const QObject* from) {
                if (from == this || file != this->context().rulesPath())
                    return;
                // Edits of its own keep the window as it is: its save writes only what it changed.
                if (SaveNotices::names(sections, shownSection()) && unsavedObjects().isEmpty())
                    reloadShownObject();
                sectionsChanged(sections);
            });
}

void EditorWindow::saveCommand()
{
    if (unsavedObjects().isEmpty()) {
        tell(QStringLiteral("没有需要保存的修改。"));
        return;
    }
    saveUnsaved();
}

void EditorWindow::confirmField()
{
    QWidget* focus = focusWidget();
    // A button with the focus is pressed, as Space presses it.
    if (auto* button = qobject_cast<QPushButton*>(focus); button && button->isEnabled()) {
        button->click();
        return;
    }
    // The field is left as Tab leaves it (its edit finished, the next field
    // scrolled into view), also when it is the last one.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(focus ? focus : this, &tab);
}

void EditorWindow::addReferenceCommands()
{
    auto add = [this](const char16_t* caption, const QKeySequence& keys, std::function<void()> run) {
        addWindowCommand(this, caption, keys, std::move(run));
    };
    add(u"转到定义", QKeySequence(Qt::Key_F12), [this] { goToDefinitionAtFocus(); });
    add(u"返回", QKeySequence(Qt::ALT | Qt::Key_Left), [this] {
        if (ReferenceNavigation* navigation = context().referenceNavigation())
            navigation->goBack(this);
    });
    add(u"所有对象", QKeySequence(Qt::CTRL | Qt::Key_B), [this] {
        // The window reads the open file when it is shown.
        if (QWidget* objects = context().windows().window(WindowId::Objects)) {
            objects->show();
            objects->raise();
            objects->activateWindow();
        }
    });
    add(u"检查引用", CheckReferencesKey, [this] {
        if (ReferenceNavigation* navigation = context().referenceNavigation())
            navigation->showCheckResults(this);
    });
    // 比较: what the open file changes against the stock rules (or the base chosen there).
    add(u"与原版比较", QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
        QWidget* window = this->context().windows().window(WindowId::Compare);
        if (!window) {
            tell(QStringLiteral("与原版比较：这个窗口不可用。"));
            return;
        }
        window->show();
        window->raise();
        window->activateWindow();
    });
    add(u"查看引用", QKeySequence(Qt::SHIFT | Qt::Key_F12), [this] {
        ReferenceNavigation* navigation = context().referenceNavigation();
        if (!navigation)
            return;
        const QString id = shownObjectId();
        if (id.isEmpty())
            tell(QStringLiteral("查看引用：请先选择一个项目。"));
        else
            navigation->showUsages(this, id);
    });
}

QPushButton* EditorWindow::makeCheckReferencesButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("检查引用"), parent);
    button->setObjectName(QStringLiteral("checkReferencesButton"));
    button->setToolTip(QStringLiteral("检查引用（F7）"));
    QAction* action = findChild<QAction*>(QStringLiteral("检查引用"), Qt::FindDirectChildrenOnly);
    connect(button, &QPushButton::clicked, this, [action] {
        if (action)
            action->trigger();
    });
    setMoveHint(button,
                QStringLiteral("检查整个配置文件：指向不存在的对象的值、重复的键等，"
                               "结果列在“检查结果”窗口中（F7，主窗口的“配置文件”菜单中也有）。"));
    return button;
}

std::optional<EditorWindow::ReferenceAt> EditorWindow::referenceAtFocus() const
{
    QWidget* focus = focusWidget();
    if (!focus)
        return std::nullopt;
    for (const SaveField& field : referenceFields())
        for (QWidget* control : field.controls) {
            if (!control || (control != focus && !control->isAncestorOf(focus)))
                continue;
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                return ReferenceAt{field.section, field.key, edit->text(), edit->cursorPosition()};
            if (auto* combo = qobject_cast<QComboBox*>(control))
                return ReferenceAt{field.section, field.key, combo->currentText(),
                                   combo->lineEdit() ? combo->lineEdit()->cursorPosition() : 0};
        }
    return std::nullopt;
}

void EditorWindow::goToDefinitionAtFocus()
{
    ReferenceNavigation* navigation = context().referenceNavigation();
    if (!navigation)
        return;
    if (const std::optional<ReferenceAt> at = referenceAtFocus()) {
        navigation->goToDefinition(this, at->section, at->key, at->value, at->cursor);
        return;
    }
    tell(QStringLiteral("转到定义：请先把光标放在一个指向其他对象的值上（武器、前提、所属国家等）。"));
}

QString EditorWindow::shownObjectId() const
{
    return shownEntry_.section(u'=', 0, 0).trimmed();
}

int EditorWindow::rowOfObject(const QString& id) const
{
    if (!list_)
        return -1;
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->text().section(u'=', 0, 0).trimmed().compare(id.trimmed(), Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

bool EditorWindow::showObject(const QString& id)
{
    const int row = rowOfObject(id);
    if (row < 0)
        return false;
    if (list_->item(row)->isHidden())
        if (auto* filter = findChild<ListFilter*>())
            filter->box()->clear();
    if (row == shownRow_ && row == chosenRow())
        return true;
    list_->setCurrentRow(row);
    // Once the window just shown is laid out, the row is in view.
    QTimer::singleShot(0, list_, [list = list_, row] {
        if (row < list->count())
            list->scrollToItem(list->item(row), QAbstractItemView::PositionAtCenter);
    });
    return shownRow_ == row;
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
    loaded->setReadingSource([this] { return reading(); });
    connect(loaded, &LoadedValues::edited, this, [this] { updateTitle(); });
    tracked_ << loaded;
    return loaded;
}

std::shared_ptr<const rules::RulesReading> EditorWindow::reading() const
{
    session::RulesSession* session = context().session();
    return session ? session->reading() : nullptr;
}

QString EditorWindow::gameValue(const QString& section, const QString& key) const
{
    const auto now = reading();
    return now ? now->value(section, key) : QString();
}

bool EditorWindow::takeSession()
{
    const session::RulesSession* now = context().session();
    const quint64 id = now ? now->id() : 0;
    const bool other = id != shownSession_;
    shownSession_ = id;
    return other;
}

bool EditorWindow::showsOtherSession() const
{
    const session::RulesSession* now = context().session();
    return (now ? now->id() : 0) != shownSession_;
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

void EditorWindow::setMoveHint(QWidget* control, const QString& hint, bool ownAreaOnly)
{
    control->setMouseTracking(true);
    control->installEventFilter(this);
    moveHints_.insert(control, {hint, ownAreaOnly});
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

void EditorWindow::addHistoryCommands()
{
    addWindowCommand(this, u"撤销", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undoLastSave(false); });
    addWindowCommand(this, u"重做", QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { undoLastSave(true); });
    addWindowCommand(this, u"修改历史", HistoryKey, [this] { showHistory(); });
    // The text boxes that get the focus are watched for Ctrl+Z and Ctrl+Y.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this && (qobject_cast<QLineEdit*>(now) || qobject_cast<QComboBox*>(now)))
            now->installEventFilter(this);
    });
}

bool EditorWindow::routeUndoKey(QObject* watched, QKeyEvent* key)
{
    const bool undo = key->key() == Qt::Key_Z;
    const bool redo = key->key() == Qt::Key_Y;
    if ((!undo && !redo) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    QLineEdit* box = qobject_cast<QLineEdit*>(watched);
    if (auto* combo = qobject_cast<QComboBox*>(watched))
        box = combo->lineEdit();
    if (!box || box->window() != this || box->isReadOnly())
        return false;
    const bool ownTyping = undo ? box->isUndoAvailable() : box->isRedoAvailable();
    if (key->type() == QEvent::ShortcutOverride) {
        // Accepted, the key goes to the box; ignored, to the window's command.
        key->setAccepted(ownTyping);
        return true;
    }
    // Ctrl+Y redoes typing on every system, not only where it is the system's redo key.
    if (key->type() == QEvent::KeyPress && redo && ownTyping) {
        box->redo();
        return true;
    }
    return false;
}

void EditorWindow::undoLastSave(bool redo)
{
    const QString command = redo ? QStringLiteral("重做") : QStringLiteral("撤销");
    session::RulesSession* session = context().session();
    if (!session || !(redo ? session->canRedo() : session->canUndo())) {
        tell(QStringLiteral("没有可以%1的修改。").arg(command));
        return;
    }
    const QStringList unsaved = unsavedObjects();
    if (!unsaved.isEmpty()) {
        switch (askToSaveChanges(context(), this, unsaved)) {
        case MessageAnswer::Save:
            // What was typed is kept: saved, it is the step the next Ctrl+Z takes back.
            if (saveUnsaved())
                tell((hintLine_ ? hintLine_->text() : QString()) +
                     QStringLiteral("没有%1：再按一次可%1这次保存。").arg(command));
            else
                tell(QStringLiteral("没有%1：窗口中的修改没有保存。").arg(command));
            return;
        case MessageAnswer::Discard: break;
        default: tell(QStringLiteral("没有%1：窗口中的修改还没有保存。").arg(command)); return;
        }
    }
    const HistoryCommandOutcome outcome = undoLastStep(context(), this, redo);
    // The window's own notice does not come back to it: it shows the file's values itself.
    if (outcome.done && (!unsaved.isEmpty() || SaveNotices::names(outcome.sections, shownSection())))
        reloadShownObject();
    if (outcome.done)
        sectionsChanged(outcome.sections);
    tell(outcome.line);
}

void EditorWindow::showHistory()
{
    QWidget* history = context().windows().window(WindowId::History);
    if (!history) {
        tell(QStringLiteral("修改历史窗口不可用。"));
        return;
    }
    history->show();
    history->raise();
    history->activateWindow();
}

void EditorWindow::showEvent(QShowEvent* event)
{
    FormWindow::showEvent(event);
    if (referenceMenusWatched_)
        return;
    referenceMenusWatched_ = true;
    for (const SaveField& field : referenceFields())
        for (QWidget* control : field.controls) {
            QWidget* box = control;
            if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
                box = combo->lineEdit();
            if (qobject_cast<QLineEdit*>(box))
                box->installEventFilter(this);
        }
}

bool EditorWindow::showReferenceMenu(QLineEdit* box, const QPoint& where)
{
    ReferenceNavigation* navigation = context().referenceNavigation();
    if (!navigation)
        return false;
    for (const SaveField& field : referenceFields())
        for (QWidget* control : field.controls) {
            if (!control || (control != box && !control->isAncestorOf(box)))
                continue;
            const auto model = context().references();
            const rules::ReferenceKey* key = model ? model->referenceKey(field.section, field.key) : nullptr;
            if (!key)
                return false;
            const QStringList names = rules::ReferenceModel::namesIn(*key, box->text().section(u';', 0, 0));
            std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
            menu->addSeparator();
            QAction* goTo = menu->addAction(QStringLiteral("转到定义\tF12"));
            goTo->setEnabled(!names.isEmpty());
            QAction* usages = menu->addAction(
                names.isEmpty() ? QStringLiteral("查看引用") : QStringLiteral("查看引用“%1”的对象").arg(names.first()));
            usages->setEnabled(!names.isEmpty());
            // Run once the menu is gone, whichever way the command was chosen.
            bool goToChosen = false;
            bool usagesChosen = false;
            connect(goTo, &QAction::triggered, this, [&goToChosen] { goToChosen = true; });
            connect(usages, &QAction::triggered, this, [&usagesChosen] { usagesChosen = true; });
            const QString section = field.section;
            const QString keyName = field.key;
            menu->exec(where);
            if (goToChosen)
                navigation->goToDefinition(this, section, keyName, box->text(), box->cursorPosition());
            else if (usagesChosen)
                navigation->showUsages(this, names.first());
            return true;
        }
    return false;
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ContextMenu)
        if (auto* box = qobject_cast<QLineEdit*>(watched); box && box->window() == this)
            if (showReferenceMenu(box, static_cast<QContextMenuEvent*>(event)->globalPos()))
                return true;
    // A press or a key in this window begins the user's next command.
    if (toldUntilNextCommand_ &&
        (type == QEvent::MouseButtonPress || type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
        toldUntilNextCommand_ = false;
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        routeUndoKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    if (list_ && watched == list_->viewport() && type == QEvent::MouseButtonPress)
        rowAtPress_ = chosenRow();
    if (type == QEvent::MouseMove || type == QEvent::HoverMove) {
        const auto it = moveHints_.constFind(watched);
        if (it != moveHints_.constEnd()) {
            const auto* point = event->isSinglePointEvent() ? static_cast<const QSinglePointEvent*>(event) : nullptr;
            const auto* control = static_cast<const QWidget*>(watched);
            if (!it->ownAreaOnly || !point || !control->childAt(point->position().toPoint())) {
                // A control showing a value it cannot show as it is (a flag of
                // neither kind) says so after its hint.
                const QString valueHint = control->property("valueHint").toString();
                showHint(valueHint.isEmpty() ? it->text : it->text + u' ' + valueHint);
            }
        }
    }
    return FormWindow::eventFilter(watched, event);
}

} // namespace zerabel
