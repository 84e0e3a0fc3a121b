#include "allkeyswindow.h"

#include "allkeysdelegate.h"
#include "allkeysmodel.h"
#include "catalogue/catalogue.h"
#include "rules/backup.h"
#include "rules/reading.h"
#include "rules/sectionentries.h"
#include "ui/appcontext.h"
#include "ui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <map>

namespace zerabel {

namespace {

constexpr char16_t Caption[] = u"全部属性";

/// The kind of object a section is, and its place for the dictionary: the
/// type list that registers it (for another object, the list), a game-wide
/// section the dictionary names (itself), or what most of its keys are.
std::pair<std::optional<rules::ObjectKind>, QString>
objectKindOf(const rules::RulesReading* reading, const QString& section, const catalogue::KeyDictionary& dictionary)
{
    const auto listed = [&](const QString& list) {
        return reading && catalogue::typeListIds(*reading, list).contains(section);
    };
    for (const rules::ObjectKindInfo& info : rules::ObjectKinds)
        if (*info.typeList && listed(QString::fromLatin1(info.typeList)))
            return {info.kind, QString()};
    for (const QString& list : dictionary.otherObjectLists())
        if (listed(list))
            return {rules::ObjectKind::Other, list};
    if (dictionary.isGlobalSection(section))
        return {rules::ObjectKind::Global, section};
    QStringList keys;
    if (const int s = reading ? reading->findSection(section) : -1; s >= 0)
        for (const rules::RulesReading::Key& key : reading->keys(s))
            keys << key.key.toString();
    return {dictionary.likelyKind(keys), QString()};
}

QString refusalText(const rules::SectionWriteResult& result, const QList<rules::EntryEdit>& edits)
{
    const QString key =
        result.edits.index >= 0 && result.edits.index < edits.size() ? edits[result.edits.index].key : QString();
    switch (result.edits.problem) {
    case rules::EntryEditProblem::Missing:
        return QStringLiteral("键 %1 所在的行已不在配置文件中（文件被其他窗口或程序改过）。请关闭本窗口后重新打开")
            .arg(key);
    case rules::EntryEditProblem::Exists: return QStringLiteral("键 %1 已在本节中，不能再添加一次").arg(key);
    case rules::EntryEditProblem::Refused:
        switch (result.edits.refusal) {
        case rules::Refusal::NotEncodable:
            return QStringLiteral("键 %1 的值中含有配置文件的编码无法保存的字符").arg(key);
        case rules::Refusal::BadName: return QStringLiteral("“%1”不能用作键名").arg(key);
        case rules::Refusal::Nul: return QStringLiteral("键 %1 的值中含有空字符").arg(key);
        default: return QStringLiteral("键 %1 的值中含有换行或“;”").arg(key);
        }
    case rules::EntryEditProblem::None: break;
    }
    return QString();
}

} // namespace

const catalogue::KeyDictionary& shippedKeyDictionary(const AppContext& context)
{
    // Read once per folder: the program has one, tests may have several.
    static std::map<QString, catalogue::KeyDictionary> dictionaries;
    const QString path = context.programFile(QStringLiteral("allkeys.dat"));
    auto it = dictionaries.find(path);
    if (it == dictionaries.end())
        it = dictionaries.emplace(path, catalogue::KeyDictionary::load(path)).first;
    return it->second;
}

AllKeysWindow::AllKeysWindow(AppContext& context)
    : EditorWindow(context, QString::fromUtf16(Caption))
{
    model_ = new AllKeysModel(shippedKeyDictionary(context), this);
    filter_ = new AllKeysFilter(this);
    filter_->setSourceModel(model_);
    delegate_ = new AllKeysDelegate([this](const QString& key) { return referenceChoices(key); }, this);

    auto* filterLabel = new QLabel(QStringLiteral("筛选："), this);
    filterBox_ = new QLineEdit(this);
    filterBox_->setObjectName(QStringLiteral("filterBox"));
    filterBox_->setAccessibleName(QStringLiteral("筛选："));
    filterBox_->setClearButtonEnabled(true);
    filterLabel->setBuddy(filterBox_);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("allKeysTable"));
    table_->setAccessibleName(QString::fromUtf16(Caption));
    table_->setModel(filter_);
    table_->setItemDelegateForColumn(AllKeysModel::ValueColumn, delegate_);
    table_->setItemDelegateForColumn(AllKeysModel::CaptionColumn, new EngineTagDelegate(this));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    table_->setWordWrap(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table_->setColumnWidth(AllKeysModel::KeyColumn, 170);
    table_->setColumnWidth(AllKeysModel::CaptionColumn, 170);
    table_->setColumnWidth(AllKeysModel::ValueColumn, 260);

    auto* newKeyLabel = new QLabel(QStringLiteral("新键："), this);
    newKey_ = makeValueCombo(this, QStringLiteral("newKey"));
    setComboCaption(newKey_, QStringLiteral("新键："));
    newKey_->setMinimumContentsLength(24);
    newKeyLabel->setBuddy(newKey_);
    // Typing offers the kind's keys with their captions, matched anywhere.
    // The completer is the line edit's: the combo's own would look for the
    // chosen row among its items ("key=caption") and clear the box.
    keyChoices_ = new KeyChoices(this);
    auto* completer = new KeyCompleter(keyChoices_, this);
    newKey_->lineEdit()->setCompleter(completer);
    completer->popup()->setObjectName(QStringLiteral("newKeyChoices"));
    completer->popup()->setAccessibleName(QStringLiteral("可添加的键"));
    auto* add = new QPushButton(QStringLiteral("添加键"), this);
    add->setObjectName(QStringLiteral("addKey"));
    auto* remove = new QPushButton(QStringLiteral("删除键"), this);
    remove->setObjectName(QStringLiteral("removeKey"));
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("saveKeys"));
    auto* exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("exitKeys"));

    hintLine_ = new QLineEdit(this);
    hintLine_->setObjectName(QStringLiteral("hintLine"));
    hintLine_->setAccessibleName(QStringLiteral("提示"));
    hintLine_->setReadOnly(true);
    setHintLine(hintLine_);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filterBox_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newKeyLabel);
    buttons->addWidget(newKey_, 1);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addSpacing(16);
    buttons->addWidget(saveButton);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    layout->addWidget(hintLine_);
    resize(900, 560);

    connect(filterBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_->setText(text);
        if (filter_->rowCount() == 0 && model_->rowCount() > 0)
            tell(QStringLiteral("没有键、说明或值含有“%1”。").arg(text));
    });
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        filterBox_->setFocus();
        filterBox_->selectAll();
    });
    // Enter edits the value of the row shown in the table; in "新键：" it
    // adds the key, in the filter box it goes into the table; elsewhere it
    // moves on as in the other editors (it never saves).
    setEnterCommand([this] {
        if (newKey_->hasFocus() || newKey_->lineEdit()->hasFocus())
            return;
        if (filterBox_->hasFocus()) {
            table_->setFocus();
            if (!table_->currentIndex().isValid() && filter_->rowCount() > 0)
                table_->setCurrentIndex(filter_->index(0, AllKeysModel::ValueColumn));
            return;
        }
        const QModelIndex current = table_->currentIndex();
        if (table_->hasFocus() && current.isValid()) {
            const QModelIndex value = current.siblingAtColumn(AllKeysModel::ValueColumn);
            table_->setCurrentIndex(value);
            if (value.flags() & Qt::ItemIsUserCheckable)
                filter_->setData(value,
                                 value.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                                 Qt::CheckStateRole);
            else
                table_->edit(value);
            return;
        }
        confirmField();
    });
    // What is typed in a value editor counts before Ctrl+S looks for edits;
    // Escape in the editor leaves the window with it (see eventFilter).
    setSaveCommand([this] {
        if (commitOpenEditor())
            saveCommand();
    });
    qApp->installEventFilter(this);
    connect(add, &QPushButton::clicked, this, [this] { addKey(); });
    connect(newKey_->lineEdit(), &QLineEdit::returnPressed, this, [this] { addKey(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeKey(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(exit, &QPushButton::clicked, this, [this] { close(); });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showRowHint(); });
    connect(model_, &AllKeysModel::editsChanged, this, [this] { updateTitle(); });
    connect(delegate_, &AllKeysDelegate::refused, this, [this](const QString& reason) { tell(reason); });
    connect(delegate_, &AllKeysDelegate::fits, this, [this] { showRowHint(); });
}

void AllKeysWindow::showSection(const QString& section, std::optional<rules::ObjectKind> kind)
{
    section_ = section;
    rulesPath_ = context().rulesPath();
    if (kind)
        std::tie(kind_, place_) = std::pair(kind, QString());
    else
        std::tie(kind_, place_) = objectKindOf(reading().get(), section, shippedKeyDictionary(context()));
    setShownObject(-1, section);
    model_->setObjectKind(kind_, place_);
    reload();
    filterBox_->clear();
    if (model_->rowCount() > 0) {
        table_->selectRow(0);
        showRowHint();
    }
    if (shippedKeyDictionary(context()).isEmpty())
        tell(QStringLiteral("找不到键说明文件 allkeys.dat，“说明”一栏为空。请重新安装！"));
    else if (!rules::readSectionEntries(section_, rulesPath_))
        tell(QStringLiteral("配置文件中没有 [%1] 这一节。添加键后保存，会在文件末尾新建这一节。").arg(section_));
}

void AllKeysWindow::reload()
{
    rules::FreshnessScope scope;
    references_.reset();
    model_->load(rules::readSectionEntries(section_, rulesPath_).value_or(std::vector<rules::SectionEntry>{}));
    refreshKeyChoices();
    updateTitle();
}

void AllKeysWindow::refreshKeyChoices()
{
    const QString typed = newKey_->currentText();
    // The keys the object has, folded once: the dictionary has hundreds.
    QSet<QString> present;
    for (int row = 0; row < model_->rowCount(); ++row)
        present.insert(rules::foldName(model_->key(row)));
    // Each key once (the entry that fits the kind and place best); patterns
    // are no keys one could add as they stand.
    const catalogue::KeyDictionary& dictionary = shippedKeyDictionary(context());
    QStringList items;
    QList<const catalogue::KeyInfo*> choices;
    for (const catalogue::KeyInfo* info : dictionary.forObjects(kind_, engine_)) {
        const QString folded = rules::foldName(info->key);
        if (info->isPattern() || present.contains(folded))
            continue;
        present.insert(folded);
        const catalogue::KeyInfo* shown = dictionary.find(info->key, kind_, place_);
        items << info->key + QStringLiteral("=") + shown->captionFor(kind_);
        choices << shown;
    }
    setComboItems(newKey_, items);
    keyChoices_->setChoices(std::move(choices), kind_);
    newKey_->setEditText(typed);
}

void AllKeysWindow::setEngine(std::optional<rules::Engine> engine)
{
    engine_ = engine;
    refreshKeyChoices();
}

bool AllKeysWindow::showKey(const QString& key)
{
    const int row = model_->rowOfKey(key);
    if (row < 0) {
        tell(QStringLiteral("[%1] 中没有键 %2。").arg(section_, key));
        return false;
    }
    QModelIndex at = filter_->mapFromSource(model_->index(row, AllKeysModel::ValueColumn));
    if (!at.isValid()) {
        filterBox_->clear();
        at = filter_->mapFromSource(model_->index(row, AllKeysModel::ValueColumn));
    }
    table_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(at, QAbstractItemView::PositionAtCenter);
    table_->setFocus();
    showRowHint();
    return true;
}

int AllKeysWindow::currentRow() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return filter_->mapToSource(rows.first()).row();
}

void AllKeysWindow::showRowHint()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString key = model_->key(row);
    const catalogue::KeyInfo* info = model_->info(row);
    QString line = info ? QStringLiteral("%1（%2）：%3").arg(info->captionFor(kind_), key, info->hint)
                        : QStringLiteral("%1：键说明中没有这个键，值按文字编辑。").arg(key);
    if (info && info->engines)
        line += QStringLiteral("〔%1 扩展读取〕").arg(info->engineTag());
    if (!model_->isRead(row))
        line = QStringLiteral("本节中 %1 后面还有一行，游戏读取后面那一行。").arg(key) + line;
    showHint(line);
}

void AllKeysWindow::addKey()
{
    const QString key = catalogue::idPart(newKey_->currentText()).trimmed();
    if (key.isEmpty()) {
        tell(QStringLiteral("请先在“新键：”中输入键名，或从列表中选择一个键。"));
        newKey_->setFocus();
        return;
    }
    if (key.contains(u';') || key.contains(u'[') || key.contains(u']') || key.contains(u' ')) {
        tell(QStringLiteral("“%1”不能用作键名：键名中不能有空格、“;”、“[”或“]”。").arg(key));
        return;
    }
    if (model_->rowOfKey(key) >= 0) {
        showKey(key);
        tell(QStringLiteral("键 %1 已在本节中，请直接修改它的值。").arg(key));
        return;
    }
    const int row = model_->addKey(key);
    newKey_->setEditText(QString());
    refreshKeyChoices();
    filterBox_->clear();
    const QModelIndex at = filter_->mapFromSource(model_->index(row, AllKeysModel::ValueColumn));
    table_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(at);
    table_->setFocus();
    const catalogue::KeyInfo* info = model_->info(row);
    tell(QStringLiteral("已添加键 %1%2，请填写它的值；保存后写入配置文件。")
             .arg(key, info ? QStringLiteral("（%1）").arg(info->captionFor(kind_)) : QString()));
    if (!(info && info->kind == catalogue::ValueKind::YesNo))
        table_->edit(at);
}

void AllKeysWindow::removeKey()
{
    const int row = currentRow();
    if (row < 0) {
        tell(QStringLiteral("请先在表中选择要删除的键。"));
        return;
    }
    const QString key = model_->key(row);
    const QString value = model_->value(row);
    const MessageAnswer answer = context().dialogs().message(
        this,
        QStringLiteral("要从 [%1] 中删除键 %2（值为“%3”）吗？保存后这一行将从配置文件中删去。")
            .arg(section_, key, value),
        QStringLiteral("确认"), MessageIcon::Exclamation, MessageButtons::OkCancel);
    if (answer != MessageAnswer::Ok) {
        tell(QStringLiteral("没有删除键 %1。").arg(key));
        return;
    }
    model_->removeLine(row);
    refreshKeyChoices();
    tell(QStringLiteral("已删除键 %1，保存后从配置文件中删去。").arg(key));
}

void AllKeysWindow::reloadShownObject()
{
    const QString current = currentRow() >= 0 ? model_->key(currentRow()) : QString();
    reload();
    if (!current.isEmpty())
        showKey(current);
    tell(QStringLiteral("[%1] 已在其他窗口中保存，本表已显示新的值。").arg(section_));
}

QStringList AllKeysWindow::unsavedObjects() const
{
    if (!model_ || model_->counts().total() == 0)
        return {};
    return {section_};
}

QWidget* AllKeysWindow::openEditor() const
{
    // The view makes its editors children of its viewport; a closed one is
    // hidden until it is deleted.
    for (QWidget* child : table_->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return child;
    return nullptr;
}

bool AllKeysWindow::commitOpenEditor()
{
    QWidget* editor = openEditor();
    if (!editor)
        return true;
    bool refused = false;
    const QMetaObject::Connection watch =
        connect(delegate_, &AllKeysDelegate::refused, this, [&refused] { refused = true; });
    emit delegate_->commitData(editor);
    disconnect(watch);
    if (refused) {
        editor->setFocus();
        return false;
    }
    emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool AllKeysWindow::mayClose()
{
    return commitOpenEditor() && EditorWindow::mayClose();
}

bool AllKeysWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in a value editor would drop what is typed there (the view's
    // own answer); here it leaves the window as everywhere else, and the
    // question about the unsaved edits includes the typed value.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            if (QWidget* editor = openEditor())
                if (auto* widget = static_cast<QWidget*>(watched); widget == editor || editor->isAncestorOf(widget)) {
                    close();
                    return true;
                }
    }
    return EditorWindow::eventFilter(watched, event);
}

bool AllKeysWindow::save()
{
    if (!commitOpenEditor())
        return false;
    rules::FreshnessScope scope;
    const QList<rules::EntryEdit> edits = model_->edits();
    if (edits.isEmpty()) {
        tell(QStringLiteral("%1 没有修改，配置文件未改动。").arg(section_));
        return true;
    }
    const AllKeysModel::Counts counts = model_->counts();
    const rules::SectionWriteResult written =
        rules::writeSectionEdits(section_, edits, rulesPath_, rules::WriteOptions{{}, &context().backups()});
    if (!written.ok()) {
        if (!written.edits.ok())
            context().dialogs().message(
                this,
                QStringLiteral("无法保存：%1。\n没有写入任何内容，配置文件未改动。").arg(refusalText(written, edits)),
                QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
        else
            reportWriteFailure(context(), this, written.write);
        return false;
    }
    QString line = QStringLiteral("已保存 %1：修改 %2 个键，添加 %3 个键，删除 %4 个键。")
                       .arg(section_)
                       .arg(counts.changed)
                       .arg(counts.added)
                       .arg(counts.removed);
    if (!written.write.backupMade.isEmpty())
        line += QStringLiteral("保存前的原文件已备份为 %1。").arg(QFileInfo(written.write.backupMade).fileName());
    const QString current = currentRow() >= 0 ? model_->key(currentRow()) : QString();
    reload();
    if (!current.isEmpty())
        showKey(current);
    tell(line);
    context().saves().announce(rulesPath_, {section_}, this);
    return true;
}

const rules::ReferenceModel* AllKeysWindow::references() const
{
    if (!references_) {
        const rules::FreshnessScope scope;
        references_ = context().references();
    }
    return references_.get();
}

std::optional<EditorWindow::ReferenceAt> AllKeysWindow::referenceAtFocus() const
{
    const int row = currentRow();
    if (row < 0)
        return std::nullopt;
    ReferenceAt at{section_, model_->key(row), model_->value(row), 0};
    // An open editor's text, where the cursor picks one name of a list.
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()); edit && table_->isAncestorOf(edit)) {
        at.value = edit->text();
        at.cursor = edit->cursorPosition();
    }
    return at;
}

ReferenceChoices AllKeysWindow::referenceChoices(const QString& key) const
{
    ReferenceChoices choices;
    const rules::ReferenceModel* model = references();
    const rules::ReferenceKey* reference = model ? model->referenceKey(section_, key) : nullptr;
    if (!reference)
        return choices;
    choices.known = true;
    choices.list = reference->isList();
    choices.nothing = {QStringLiteral("none")};
    const QString target = reference->target;
    choices.defines = [model, target](const QString& name) { return model->defines(target, name); };
    // The objects with their Chinese names where a catalogue has them.
    static constexpr std::pair<const char*, const char*> catalogues[] = {
        {"building", "ybuiding.dat"}, {"vehicle", "ycar.dat"}, {"infantry", "ysol.dat"}, {"aircraft", "ypla.dat"}};
    QStringList kinds = model->table().expandedKinds(target);
    for (const QString& name : model->objects(target)) {
        // A name that names nothing ("none" of the armor types) is offered once, first.
        if (choices.nothing.contains(name, Qt::CaseInsensitive))
            continue;
        QString entry = name;
        for (const QString& kind : model->kindsOf(name)) {
            for (const auto& [id, file] : catalogues) {
                if (kind == QLatin1String(id) && kinds.contains(kind)) {
                    const QString shown = rules::GetFromINI(QStringLiteral("type"), name,
                                                            context().programFile(QString::fromLatin1(file)));
                    if (!shown.isEmpty())
                        entry = name + u'=' + shown;
                }
            }
        }
        choices.entries << entry;
    }
    return choices;
}

AllKeysWindow* openAllKeysWindow(AppContext& context, QWidget* opener, const QString& section,
                                 std::optional<rules::ObjectKind> kind)
{
    if (section.trimmed().size() < 2) {
        context.dialogs().message(opener, QStringLiteral("对不起，请先选择一个项目！"), QStringLiteral("提示"),
                                  MessageIcon::None, MessageButtons::Ok);
        return nullptr;
    }
    auto* window = context.windows().window<AllKeysWindow>(WindowId::AllKeys);
    if (!window)
        return nullptr;
    if (window->section().compare(section, Qt::CaseInsensitive) != 0 || !window->isVisible()) {
        if (!window->mayLeaveRulesFile())
            return nullptr;
        window->showSection(section, kind);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QPushButton* makeAllKeysButton(AppContext& context, QWidget* editor, std::function<QString()> section,
                               std::optional<rules::ObjectKind> kind)
{
    auto* button = new QPushButton(QString::fromUtf16(Caption), editor);
    button->setObjectName(QStringLiteral("allKeysButton"));
    QObject::connect(button, &QPushButton::clicked, editor, [&context, editor, section = std::move(section), kind] {
        openAllKeysWindow(context, editor, section(), kind);
    });
    return button;
}

} // namespace zerabel
