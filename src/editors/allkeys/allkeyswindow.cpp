#include "allkeyswindow.h"

#include "allkeysdelegate.h"
#include "allkeysmodel.h"
#include "gamenamedialog.h"
#include "catalogue/catalogue.h"
#include "catalogue/stringtables.h"
#include "gamefiles/csf.h"
#include "session/newunit.h"
#include "rules/inidocument.h"
#include "rules/profile.h"
#include "rules/reading.h"
#include "rules/readingedits.h"
#include "ui/appcontext.h"
#include "ui/controls.h"
#include "ui/valuecheck.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <map>

namespace zerabel {

namespace {

constexpr char16_t Caption[] = u"全部属性";
constexpr char16_t NameCommand[] = u"修改游戏中的名称…";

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

/// "rulesmd.ini 第 12 行".
QString lineWords(const QString& path, int number)
{
    return QStringLiteral("%1 第 %2 行").arg(QFileInfo(path).fileName()).arg(number);
}

bool isNoStr(const QString& label)
{
    return label.startsWith(u"NOSTR:", Qt::CaseInsensitive);
}

/// The sections other than \a section whose UIName the game reads as \a label.
QStringList sectionsNamedBy(const rules::RulesReading& reading, const QString& label, const QString& section)
{
    QStringList named;
    for (const rules::RulesReading::Section& s : reading.sections())
        if (s.name != section && reading.valueView(s.name, u"UIName").compare(label, Qt::CaseInsensitive) == 0)
            named << s.name.toString();
    return named;
}

} // namespace

AllKeysWindow::~AllKeysWindow()
{
    // A cell still being edited goes with the window. Its delegate asks this
    // window for choices when the edit ends, which the closing of the window
    // makes happen after this window's own parts are gone: the delegates go first.
    for (Page* page : {&rules_, &art_}) {
        delete page->delegate;
        page->delegate = nullptr;
    }
}

void AllKeysWindow::buildPage(Page& page, const QString& name)
{
    page.filter = new AllKeysFilter(this);
    page.filter->setSourceModel(page.model);
    const bool art = page.art;
    page.delegate = new AllKeysDelegate(
        [this, art](const QString& key) { return art ? ReferenceChoices{} : referenceChoices(key); }, this);
    QTableView* table = new QTableView(this);
    page.table = table;
    table->setObjectName(name);
    table->setModel(page.filter);
    table->setItemDelegateForColumn(AllKeysModel::ValueColumn, page.delegate);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    table->setWordWrap(false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table->setColumnWidth(AllKeysModel::KeyColumn, 160);
    table->setColumnWidth(AllKeysModel::CaptionColumn, 170);
    table->setColumnWidth(AllKeysModel::ValueColumn, 230);
    table->setColumnWidth(AllKeysModel::FromColumn, 120);
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showRowHint(); });
    connect(table, &QTableView::customContextMenuRequested, this, [this, table](const QPoint& at) {
        if (Page* p = pageOf(table))
            showTableMenu(*p, table->viewport()->mapToGlobal(at));
    });
    connect(page.model, &AllKeysModel::editsChanged, this, [this] { updateTitle(); });
    connect(page.delegate, &AllKeysDelegate::refused, this, [this](const QString& reason) { tell(reason); });
    connect(page.delegate, &AllKeysDelegate::fits, this, [this] { showRowHint(); });
}

AllKeysWindow::AllKeysWindow(AppContext& context)
    : EditorWindow(context, QString::fromUtf16(Caption))
{
    rules_.model = new AllKeysModel(&context.keyDictionary(), this);
    art_.model = new AllKeysModel(nullptr, this);
    art_.art = true;
    buildPage(rules_, QStringLiteral("allKeysTable"));
    buildPage(art_, QStringLiteral("artKeysTable"));
    rules_.table->setItemDelegateForColumn(AllKeysModel::CaptionColumn, new EngineTagDelegate(this));
    rules_.table->setAccessibleName(QString::fromUtf16(Caption));
    art_.table->setAccessibleName(QStringLiteral("图像 (art)"));

    auto* filterLabel = new QLabel(QStringLiteral("筛选："), this);
    filterBox_ = new QLineEdit(this);
    filterBox_->setObjectName(QStringLiteral("filterBox"));
    filterBox_->setAccessibleName(QStringLiteral("筛选："));
    filterBox_->setClearButtonEnabled(true);
    filterLabel->setBuddy(filterBox_);
    auto* fileLabel = new QLabel(QStringLiteral("文件："), this);
    fileBox_ = new QComboBox(this);
    fileBox_->setObjectName(QStringLiteral("fileBox"));
    fileBox_->setAccessibleName(QStringLiteral("文件："));
    fileBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fileLabel->setBuddy(fileBox_);

    // The art tab: its table, or the words that there is no art file.
    auto* artPage = new QWidget(this);
    auto* artLayout = new QVBoxLayout(artPage);
    artLayout->setContentsMargins(0, 0, 0, 0);
    artLayout->addWidget(art_.table);
    noArt_ = new QLabel(this);
    noArt_->setObjectName(QStringLiteral("noArt"));
    noArt_->setAlignment(Qt::AlignCenter);
    noArt_->setWordWrap(true);
    artStack_ = new QStackedWidget(this);
    artStack_->setObjectName(QStringLiteral("artStack"));
    artStack_->addWidget(artPage);
    artStack_->addWidget(noArt_);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("keyTabs"));
    tabs_->setAccessibleName(QStringLiteral("规则和图像"));
    tabs_->addTab(rules_.table, QStringLiteral("规则 (rules)"));
    tabs_->addTab(artStack_, QStringLiteral("图像 (art)"));

    auto* newKeyLabel = new QLabel(QStringLiteral("新键："), this);
    newKey_ = makeValueCombo(this, QStringLiteral("newKey"));
    setComboCaption(newKey_, QStringLiteral("新键："));
    newKey_->setMinimumContentsLength(22);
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
    nameButton_ = new QPushButton(QString::fromUtf16(NameCommand), this);
    nameButton_->setObjectName(QStringLiteral("gameName"));
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("saveKeys"));
    auto* exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("exitKeys"));
    for (QPushButton* button : {add, remove, nameButton_, saveButton, exit})
        button->setAccessibleName(button->text());

    hintLine_ = makeHintLine(this, QStringLiteral("hintLine"));
    setHintLine(hintLine_);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filterBox_, 1);
    filterRow->addSpacing(12);
    filterRow->addWidget(fileLabel);
    filterRow->addWidget(fileBox_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newKeyLabel);
    buttons->addWidget(newKey_, 1);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addSpacing(12);
    buttons->addWidget(nameButton_);
    buttons->addSpacing(12);
    buttons->addWidget(saveButton);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);
    layout->addWidget(hintLine_);
    resize(900, 560);

    connect(filterBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (Page* page : {&rules_, &art_})
            page->filter->setText(text);
        const Page& page = currentPage();
        if (page.filter->rowCount() == 0 && page.model->rowCount() > 0)
            tell(QStringLiteral("没有键、说明或值含有“%1”。").arg(text));
    });
    connect(fileBox_, &QComboBox::activated, this, [this] {
        Page& page = currentPage();
        const QString file = fileBox_->currentData().toString();
        page.filter->setFile(file);
        if (file.isEmpty())
            tell(QStringLiteral("显示游戏读取的全部行：各个文件中的行和继承的键。"));
        else
            tell(QStringLiteral("只显示 %1 中 [%2] 的行（%3 行）。")
                     .arg(QFileInfo(file).fileName(), page.model->section())
                     .arg(page.filter->rowCount()));
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        refreshFiles();
        refreshKeyChoices();
        if (currentPage().art)
            showArtState();
        else
            showRowHint();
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
        Page& page = currentPage();
        if (filterBox_->hasFocus()) {
            page.table->setFocus();
            if (!page.table->currentIndex().isValid() && page.filter->rowCount() > 0)
                page.table->setCurrentIndex(page.filter->index(0, AllKeysModel::ValueColumn));
            return;
        }
        const QModelIndex current = page.table->currentIndex();
        if (page.table->hasFocus() && current.isValid()) {
            const QModelIndex value = current.siblingAtColumn(AllKeysModel::ValueColumn);
            page.table->setCurrentIndex(value);
            if (value.flags() & Qt::ItemIsUserCheckable)
                page.filter->setData(
                    value, value.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                    Qt::CheckStateRole);
            else
                page.table->edit(value);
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
    connect(nameButton_, &QPushButton::clicked, this, [this] { changeGameName(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(exit, &QPushButton::clicked, this, [this] { close(); });
    // A save elsewhere (another window, an undo) of the art section: the art
    // tab shows it, as the base shows a save of the rules section.
    connect(&context.saves(), &SaveNotices::saved, this,
            [this](const QString& file, const QStringList& sections, const QObject* from) {
                if (from == this || file != this->context().rulesPath() || artSection_.isEmpty() ||
                    SaveNotices::names(sections, section_) || !SaveNotices::names(sections, artSection_) ||
                    !unsavedObjects().isEmpty())
                    return;
                reloadShownObject();
            });
}

AllKeysWindow::Page& AllKeysWindow::currentPage()
{
    return tabs_ && tabs_->currentIndex() == 1 ? art_ : rules_;
}

const AllKeysWindow::Page& AllKeysWindow::currentPage() const
{
    return tabs_ && tabs_->currentIndex() == 1 ? art_ : rules_;
}

AllKeysWindow::Page* AllKeysWindow::pageOf(const QTableView* table)
{
    return table == rules_.table ? &rules_ : table == art_.table ? &art_ : nullptr;
}

void AllKeysWindow::showSection(const QString& section, std::optional<rules::ObjectKind> kind)
{
    section_ = section;
    takeSession();
    if (kind)
        std::tie(kind_, place_) = std::pair(kind, QString());
    else
        std::tie(kind_, place_) = objectKindOf(reading().get(), section, context().keyDictionary());
    setShownObject(-1, section);
    rules_.model->setObjectKind(kind_, place_);
    for (Page* page : {&rules_, &art_})
        page->filter->setFile(QString());
    tabs_->setCurrentIndex(0);
    reload();
    filterBox_->clear();
    if (rules_.model->rowCount() > 0) {
        rules_.table->selectRow(0);
        showRowHint();
    }
    if (context().keyDictionary().isEmpty()) {
        tell(QStringLiteral("找不到键说明文件 allkeys.dat，“说明”一栏为空。请重新安装！"));
    } else if (!rules_.model->sectionExists()) {
        const auto now = rules_.model->reading();
        const int other = now ? now->findSectionIgnoringCase(section_) : -1;
        tell(other >= 0
                 ? QStringLiteral("配置文件中没有 [%1] 这一节（有 [%2]，但游戏区分节名的大小写）。"
                                  "添加键后保存，会在文件末尾新建 [%1]。")
                       .arg(section_, now->section(other).name)
                 : QStringLiteral("配置文件中没有 [%1] 这一节。添加键后保存，会在文件末尾新建这一节。").arg(section_));
    }
}

void AllKeysWindow::reload()
{
    rules::FreshnessScope scope;
    references_.reset();
    session::RulesSession* session = context().session();
    const auto now = session ? session->reading() : nullptr;
    if (session && now)
        rules_.model->setStringTables(catalogue::stringTablesFor(session->path(), session->edition()));
    rules_.model->load(now, section_);
    // 新键 offers the keys the engine reading the file knows.
    engine_ = now ? std::optional(now->engine()) : std::nullopt;
    // The art section: the one Image= names, else the object's own ID.
    const QString image = now ? now->value(section_, u"Image") : QString();
    artSection_ = image.isEmpty() ? section_ : image;
    art_.model->load(session ? session->artReading() : nullptr, artSection_);
    artStack_->setCurrentIndex(art_.model->reading() ? 0 : 1);
    noArt_->setText(session
                        ? QStringLiteral("游戏文件夹中没有图像文件 %1。").arg(QFileInfo(session->artPath()).fileName())
                        : QStringLiteral("没有打开配置文件。"));
    refreshFiles();
    refreshKeyChoices();
    updateTitle();
}

void AllKeysWindow::refreshFiles()
{
    const Page& page = currentPage();
    QStringList paths;
    for (int row = 0; row < page.model->rowCount(); ++row) {
        const SectionRow& loaded = page.model->loaded(row);
        if (loaded.origin == SectionRow::Own && !paths.contains(loaded.path))
            paths << loaded.path;
    }
    const QSignalBlocker block(fileBox_);
    fileBox_->clear();
    fileBox_->addItem(QStringLiteral("全部文件"), QString());
    for (const QString& path : paths)
        fileBox_->addItem(QFileInfo(path).fileName(), path);
    fileBox_->setCurrentIndex(std::max(0, fileBox_->findData(page.filter->file())));
    fileBox_->setEnabled(paths.size() > 1 || !page.filter->file().isEmpty());
}

void AllKeysWindow::showArtState()
{
    if (!art_.model->reading()) {
        tell(noArt_->text());
        return;
    }
    const QString file = QFileInfo(art_.model->reading()->files().front().path).fileName();
    const QString by = artSection_ == section_ ? QString() : QStringLiteral("（由 Image=%1 指定）").arg(artSection_);
    if (!art_.model->sectionExists())
        tell(QStringLiteral("%1 中没有 [%2] 这一节%3。添加键后保存，会在文件末尾新建这一节。")
                 .arg(file, artSection_, by));
    else
        tell(QStringLiteral("%1 中的 [%2]%3：%4 行。").arg(file, artSection_, by).arg(art_.model->rowCount()));
}

void AllKeysWindow::refreshKeyChoices()
{
    const QString typed = newKey_->currentText();
    // The keys of the art file are not in the dictionary: it offers none there.
    if (currentPage().art) {
        setComboItems(newKey_, {});
        keyChoices_->setChoices({}, kind_);
        newKey_->setEditText(typed);
        return;
    }
    // The keys the object has, folded once: the dictionary has hundreds.
    QSet<QString> present;
    for (int row = 0; row < rules_.model->rowCount(); ++row)
        present.insert(rules::foldName(rules_.model->key(row)));
    // Each key once (the entry that fits the kind and place best); patterns
    // are no keys one could add as they stand.
    const catalogue::KeyDictionary& dictionary = context().keyDictionary();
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

void AllKeysWindow::selectRow(Page& page, int row)
{
    QModelIndex at = page.filter->mapFromSource(page.model->index(row, AllKeysModel::ValueColumn));
    if (!at.isValid()) {
        filterBox_->clear();
        at = page.filter->mapFromSource(page.model->index(row, AllKeysModel::ValueColumn));
    }
    if (!at.isValid()) {
        page.filter->setFile(QString());
        refreshFiles();
        at = page.filter->mapFromSource(page.model->index(row, AllKeysModel::ValueColumn));
    }
    page.table->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    page.table->scrollTo(at, QAbstractItemView::PositionAtCenter);
    page.table->setFocus();
    showRowHint();
}

bool AllKeysWindow::showKey(const QString& key)
{
    TableLine line;
    line.section = section_;
    line.key = key;
    return showLine(line);
}

bool AllKeysWindow::showLine(const TableLine& line)
{
    Page& page = line.art ? art_ : rules_;
    tabs_->setCurrentIndex(line.art ? 1 : 0);
    page.filter->setFile(line.onlyThatFile ? line.file : QString());
    refreshFiles();
    int row = line.line > 0 ? page.model->rowOfLine(line.file, line.line) : -1;
    if (row < 0 && !line.key.isEmpty())
        row = page.model->rowOfKey(line.key);
    if (row < 0) {
        if (line.key.isEmpty() && line.line == 0)
            return true;
        tell(QStringLiteral("[%1] 中没有键 %2。").arg(page.model->section(), line.key));
        return false;
    }
    selectRow(page, row);
    return true;
}

TableLine AllKeysWindow::currentLine() const
{
    const Page& page = currentPage();
    TableLine line;
    line.section = section_;
    line.art = page.art;
    line.onlyThatFile = !page.filter->file().isEmpty();
    line.file = page.filter->file();
    const int row = currentRow(page);
    if (row < 0)
        return line;
    const SectionRow& loaded = page.model->loaded(row);
    line.key = loaded.key;
    if (loaded.origin == SectionRow::Own) {
        line.file = loaded.path;
        line.line = loaded.number;
    }
    return line;
}

int AllKeysWindow::currentRow(const Page& page) const
{
    // The current row: while the view moves the selection it tells the new
    // current row before it selects it.
    if (const QModelIndex current = page.table->currentIndex(); current.isValid())
        return page.filter->mapToSource(current).row();
    const QModelIndexList rows = page.table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return page.filter->mapToSource(rows.first()).row();
}

void AllKeysWindow::showRowHint()
{
    const Page& page = currentPage();
    const int row = currentRow(page);
    if (row < 0)
        return;
    const AllKeysModel& model = *page.model;
    const SectionRow& loaded = model.loaded(row);
    const QString key = model.key(row);
    const catalogue::KeyInfo* info = model.info(row);
    // Where the line is, what the key is, then what to know about the line.
    QString line;
    QStringList notes;
    switch (loaded.origin) {
    case SectionRow::Own:
        line = QStringLiteral("〔%1〕").arg(lineWords(loaded.path, loaded.number));
        if (!loaded.fileName.isEmpty())
            notes
                << QStringLiteral("这一行在 %1 中，保存时改动该文件；按 F12 只看该文件中的这一节").arg(loaded.fileName);
        break;
    case SectionRow::Inherited:
        line = QStringLiteral("〔继承自 [%1]，%2〕").arg(loaded.from, lineWords(loaded.path, loaded.number));
        notes << QStringLiteral("修改后保存，会在 [%1] 中新写一行，不改动 [%2]；按 F12 转到 [%2]")
                     .arg(model.section(), loaded.from);
        break;
    case SectionRow::Added:
        line = QStringLiteral("〔新键，保存后写入 %1〕").arg(QFileInfo(loaded.path).fileName());
        break;
    }
    line += info   ? QStringLiteral("%1（%2）：%3").arg(info->captionFor(kind_), key, info->hint)
        : page.art ? QStringLiteral("%1：图像文件中的键，值按文字编辑").arg(key)
                   : QStringLiteral("%1：键说明中没有这个键，值按文字编辑").arg(key);
    if (info && info->engines)
        line += QStringLiteral("〔%1 扩展读取〕").arg(info->engineTag());
    if (loaded.readsParent && !model.isRead(row))
        notes << parentReadText(loaded);
    else if (!loaded.read)
        notes << QStringLiteral("本节中 %1 后面还有一行（%2），游戏读取后面那一行；这一行保存时保持原样")
                     .arg(key, loaded.laterLine);
    if (loaded.cut)
        notes << QStringLiteral("这一行超过 511 字节，游戏只读取前 511 字节：这里显示的是游戏读到的值");
    if (!page.art && key.compare(u"UIName", Qt::CaseInsensitive) == 0) {
        const auto text = model.labelText(model.value(row));
        notes << (text ? QStringLiteral("游戏中显示“%1”").arg(*text)
                       : QStringLiteral("字符串表中没有标签“%1”").arg(model.value(row))) +
                QStringLiteral("；按“%1”修改").arg(QString::fromUtf16(NameCommand));
    }
    for (const QString& note : std::as_const(notes)) {
        // Each note a sentence of its own, whatever the dictionary's hint ends with.
        if (!line.isEmpty() && !QStringView(u"。！？；〕").contains(line.back()))
            line += u'。';
        line += note;
    }
    if (!notes.isEmpty())
        line += u'。';
    showHint(line);
}

void AllKeysWindow::showTableMenu(Page& page, const QPoint& where)
{
    const int row = currentRow(page);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("allKeysMenu"));
    const bool elsewhere = row >= 0 &&
        (page.model->isInherited(row) ||
         (page.model->loaded(row).origin == SectionRow::Own && !page.model->loaded(row).fileName.isEmpty()));
    QAction* goTo = menu.addAction(elsewhere ? QStringLiteral("转到来源行\tF12") : QStringLiteral("转到定义\tF12"));
    goTo->setEnabled(row >= 0);
    QAction* usages = menu.addAction(QStringLiteral("查看引用\tShift+F12"));
    menu.addSeparator();
    QAction* name = menu.addAction(QString::fromUtf16(NameCommand));
    name->setEnabled(!page.art);
    QAction* remove = menu.addAction(QStringLiteral("删除键"));
    remove->setEnabled(row >= 0 && !page.model->isInherited(row));
    QAction* chosen = menu.exec(where);
    if (chosen == goTo)
        goToDefinitionAtFocus();
    else if (chosen == usages && context().referenceNavigation())
        context().referenceNavigation()->showUsages(this, section_);
    else if (chosen == name)
        changeGameName();
    else if (chosen == remove)
        removeKey();
}

void AllKeysWindow::addKey()
{
    Page& page = currentPage();
    if (page.art && !page.model->reading()) {
        tell(noArt_->text() + QStringLiteral("无法添加图像的键。"));
        return;
    }
    const QString key = catalogue::idPart(newKey_->currentText()).trimmed();
    if (key.isEmpty()) {
        tell(QStringLiteral("请先在“新键：”中输入键名，或从列表中选择一个键。"));
        newKey_->setFocus();
        return;
    }
    if (key.contains(u';') || key.contains(u'[') || key.contains(u']') || key.contains(u' ') || key.contains(u'=')) {
        tell(QStringLiteral("“%1”不能用作键名：键名中不能有空格、“;”、“=”、“[”或“]”。").arg(key));
        return;
    }
    if (const int found = page.model->rowOfKey(key); found >= 0) {
        selectRow(page, found);
        if (page.model->isInherited(found))
            tell(QStringLiteral("键 %1 继承自 [%2]，请直接修改它的值：保存后会在本节中新写一行。")
                     .arg(page.model->key(found), page.model->loaded(found).from));
        else
            tell(QStringLiteral("键 %1 已在本节中，请直接修改它的值。").arg(page.model->key(found)));
        return;
    }
    const int row = page.model->addKey(key);
    newKey_->setEditText(QString());
    refreshKeyChoices();
    filterBox_->clear();
    page.filter->setFile(QString());
    refreshFiles();
    const QModelIndex at = page.filter->mapFromSource(page.model->index(row, AllKeysModel::ValueColumn));
    page.table->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    page.table->scrollTo(at);
    page.table->setFocus();
    const catalogue::KeyInfo* info = page.model->info(row);
    tell(QStringLiteral("已添加键 %1%2，请填写它的值；保存后写入%3。")
             .arg(key, info ? QStringLiteral("（%1）").arg(info->captionFor(kind_)) : QString(),
                  QFileInfo(page.model->loaded(row).path).fileName()));
    if (!(info && info->kind == catalogue::ValueKind::YesNo))
        page.table->edit(at);
}

void AllKeysWindow::removeKey()
{
    Page& page = currentPage();
    const int row = currentRow(page);
    if (row < 0) {
        tell(QStringLiteral("请先在表中选择要删除的键。"));
        return;
    }
    const QString key = page.model->key(row);
    if (page.model->isInherited(row)) {
        tell(QStringLiteral("键 %1 继承自 [%2]，不是本节的一行，不能在这里删除；按 F12 转到 [%2]。")
                 .arg(key, page.model->loaded(row).from));
        return;
    }
    const QString value = page.model->value(row);
    const MessageAnswer answer =
        context().dialogs().message(this,
                                    QStringLiteral("要从 [%1] 中删除键 %2（值为“%3”）吗？保存后这一行将从文件中删去。")
                                        .arg(page.model->section(), key, value),
                                    QStringLiteral("确认"), MessageIcon::Exclamation, MessageButtons::OkCancel);
    if (answer != MessageAnswer::Ok) {
        tell(QStringLiteral("没有删除键 %1。").arg(key));
        return;
    }
    page.model->removeLine(row);
    refreshKeyChoices();
    tell(QStringLiteral("已删除键 %1，保存后从文件中删去。").arg(key));
}

void AllKeysWindow::reloadShownObject()
{
    const TableLine line = currentLine();
    reload();
    if (!line.key.isEmpty())
        showLine(line);
    tell(QStringLiteral("[%1] 已在其他窗口中保存，本表已显示新的值。").arg(section_));
}

QStringList AllKeysWindow::unsavedObjects() const
{
    if (!rules_.model || (rules_.model->counts().total() == 0 && art_.model->counts().total() == 0))
        return {};
    return {section_};
}

QWidget* AllKeysWindow::openEditor() const
{
    // The view makes its editors children of its viewport; a closed one is
    // hidden until it is deleted.
    for (QWidget* child : currentPage().table->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return child;
    return nullptr;
}

bool AllKeysWindow::commitOpenEditor()
{
    QWidget* editor = openEditor();
    if (!editor)
        return true;
    AllKeysDelegate* delegate = currentPage().delegate;
    bool refused = false;
    const QMetaObject::Connection watch =
        connect(delegate, &AllKeysDelegate::refused, this, [&refused] { refused = true; });
    emit delegate->commitData(editor);
    disconnect(watch);
    if (refused) {
        editor->setFocus();
        return false;
    }
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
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
    session::RulesSession* session = context().session();
    const AllKeysModel::Counts rulesCounts = rules_.model->counts();
    const AllKeysModel::Counts artCounts = art_.model->counts();
    if (rulesCounts.total() + artCounts.total() == 0) {
        tell(QStringLiteral("%1 没有修改，配置文件未改动。").arg(section_));
        return true;
    }
    if (!session) {
        tell(QStringLiteral("没有打开配置文件，无法保存。"));
        return false;
    }
    // The one check of values every window makes; of the art file's values
    // only what cannot be written at all (its keys name no rules objects).
    struct Changed {
        const Page* page;
        int row;
        QString caption;
    };
    std::vector<Changed> changed;
    for (const Page* page : {&rules_, &art_})
        for (int row = 0; row < page->model->rowCount(); ++row)
            if (page->model->isEdited(row))
                changed.push_back({page, row,
                                   page->art ? QStringLiteral("图像 [%1] %2").arg(artSection_, page->model->key(row))
                                             : page->model->key(row)});
    std::vector<std::pair<QString, QString>> undefined;
    for (const Changed& c : changed) {
        const AllKeysModel& model = *c.page->model;
        const ValueCheck check = checkValue(context(), model.section(), model.key(c.row), model.value(c.row));
        if (check.problem) {
            context().dialogs().message(
                this,
                QStringLiteral("无法保存：“%1”%2。\n没有写入任何内容，配置文件未改动。").arg(c.caption, *check.problem),
                QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
            tell(QStringLiteral("“%1”%2").arg(c.caption, *check.problem));
            return false;
        }
        if (check.undefined && !c.page->art)
            undefined.emplace_back(c.caption, *check.undefined);
    }
    for (const auto& [caption, why] : undefined)
        if (context().dialogs().message(
                this,
                QStringLiteral("“%1”的值 %2。\n它也可能在别处定义（例如地图文件）。仍要保存吗？").arg(caption, why),
                QStringLiteral("确认"), MessageIcon::Exclamation, MessageButtons::OkCancel) != MessageAnswer::Ok) {
            tell(QStringLiteral("没有保存：“%1”%2。").arg(caption, why));
            return false;
        }
    // A line the game cuts at its 511th byte: the value shown is what the game
    // reads, and a save replaces the whole stored value with what was typed.
    for (const Changed& c : changed)
        if (c.page->model->loaded(c.row).cut &&
            context().dialogs().message(this,
                                        QStringLiteral("“%1”所在的行超过 511 字节，游戏只读取它的前 511 字节，"
                                                       "这里显示的也只是这一部分。保存会用您输入的值替换整个值"
                                                       "（包括游戏读不到的部分）。仍要保存吗？")
                                            .arg(c.caption),
                                        QStringLiteral("确认"), MessageIcon::Exclamation,
                                        MessageButtons::OkCancel) != MessageAnswer::Ok) {
            tell(QStringLiteral("没有保存：“%1”的行超过 511 字节。").arg(c.caption));
            return false;
        }

    session::CommitRequest request;
    request.window = QString::fromUtf16(Caption);
    request.summary = QStringLiteral("%1 的全部属性").arg(section_);
    request.keys = rules_.model->keyEdits();
    request.lines = rules_.model->lineEdits();
    request.artKeys = art_.model->keyEdits();
    request.artLines = art_.model->lineEdits();

    // What each kind of change writes, planned on the files as they are now:
    // the line said after the save counts only edits that change bytes.
    AllKeysModel::Counts written;
    for (const auto& [reading, keys, lines] :
         {std::tuple{session->reading(), &request.keys, &request.lines},
          std::tuple{session->artReading(), &request.artKeys, &request.artLines}}) {
        if (!reading)
            continue;
        std::vector<rules::KeyEdit> inheritedKeys, addedKeys;
        for (rules::KeyEdit edit : *keys) {
            edit.checked = false; // as an overwrite the user agrees to would plan it
            (edit.shown ? inheritedKeys : addedKeys).push_back(edit);
        }
        std::vector<rules::LineEdit> setLines, removedLines;
        for (const rules::LineEdit& edit : *lines)
            (edit.kind == rules::LineEdit::Remove ? removedLines : setLines).push_back(edit);
        written.changed += rules::planEdits(*reading, inheritedKeys, setLines).changedKeys;
        written.added += rules::planEdits(*reading, addedKeys).changedKeys;
        written.removed += rules::planEdits(*reading, {}, removedLines).changedKeys;
    }

    const int keyCount = int(request.keys.size()), lineCount = int(request.lines.size());
    const int artKeyCount = int(request.artKeys.size());
    const auto captionOf = [&](int index) {
        const auto describe = [](const QString& key, const QString& file, int number) {
            return number > 0 ? QStringLiteral("%1（%2）").arg(key, lineWords(file, number)) : key;
        };
        if (index >= 0 && index < keyCount)
            return request.keys[std::size_t(index)].key;
        if (index -= keyCount; index >= 0 && index < lineCount) {
            const rules::LineEdit& edit = request.lines[std::size_t(index)];
            return describe(edit.key, edit.file, edit.number);
        }
        if (index -= lineCount; index >= 0 && index < artKeyCount)
            return QStringLiteral("图像 %1").arg(request.artKeys[std::size_t(index)].key);
        if (index -= artKeyCount; index >= 0 && index < int(request.artLines.size())) {
            const rules::LineEdit& edit = request.artLines[std::size_t(index)];
            return QStringLiteral("图像 ") + describe(edit.key, edit.file, edit.number);
        }
        return section_;
    };
    QString told;
    session::CommitReport report;
    const SaveOutcome outcome = commitEdits(
        context(), this, section_, request, captionOf, [&told](const QString& line) { told = line; }, &report);
    const TableLine current = currentLine();
    switch (outcome) {
    case SaveOutcome::Saved:
        reload();
        if (!current.key.isEmpty())
            showLine(current);
        tell(QStringLiteral("已保存 %1：修改 %2 个键，添加 %3 个键，删除 %4 个键。")
                 .arg(section_)
                 .arg(written.changed)
                 .arg(written.added)
                 .arg(written.removed) +
             savedFilesNote(report, session->path()));
        return true;
    case SaveOutcome::NothingChanged:
        // Every value was in the files already: the table shows them as they are.
        reload();
        if (!current.key.isEmpty())
            showLine(current);
        tell(told);
        return true;
    case SaveOutcome::Stopped: break;
    }
    bool lineMoved = false;
    for (const rules::EditConflict& conflict : report.conflicts)
        lineMoved |= conflict.line > 0;
    if (report.outcome == session::CommitReport::Conflict && lineMoved) {
        // The lines the table addresses are not where they were: it shows the files as they are now.
        reload();
        if (!current.key.isEmpty())
            showLine(current);
        tell(QStringLiteral("没有保存：另一个程序改动了 [%1] 中要修改的行，本表已重新读取文件，"
                            "未保存的修改已放弃，请重新修改。")
                 .arg(section_));
        return false;
    }
    if (!told.isEmpty())
        tell(told);
    return false;
}

void AllKeysWindow::changeGameName()
{
    rules::FreshnessScope scope;
    session::RulesSession* session = context().session();
    if (!session || !session->reading()) {
        tell(QStringLiteral("没有打开配置文件，无法修改游戏中的名称。"));
        return;
    }
    // The name is saved at once: edits of the table are saved or dropped first.
    if (!settleUnsaved()) {
        tell(QStringLiteral("没有修改游戏中的名称：本表还有没保存的修改。"));
        return;
    }
    reload();
    const auto now = rules_.model->reading();
    const rules::Edition edition = session->edition();
    const auto tables = catalogue::stringTablesFor(session->path(), edition);
    const catalogue::NameTableTarget target = catalogue::nameTableTarget(session->path(), edition, session->engine());
    if (!target.error.isEmpty()) {
        context().dialogs().message(this, QStringLiteral("无法修改游戏中的名称：%1。").arg(target.error),
                                    QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
        tell(QStringLiteral("没有修改游戏中的名称：%1。").arg(target.error));
        return;
    }
    const QString uiName = now->value(section_, u"UIName");
    const auto text = !isNoStr(uiName) && !uiName.isEmpty() ? tables->text(uiName) : std::nullopt;
    // A name the object inherits is its parent's label: the object gets one of its own.
    const auto found = now->find(section_, u"UIName");
    const QString parent = found && found->inherited() ? now->section(found->from).name.toString() : QString();
    GameNameDialog::Setup setup;
    setup.object = section_;
    setup.newLabel = !text || !parent.isEmpty();
    setup.label = setup.newLabel ? QStringLiteral("Name:") + section_ : uiName;
    if (text)
        setup.text = text->text;
    else if (isNoStr(uiName))
        setup.text = uiName.mid(6);
    const QString tableName = QFileInfo(target.path).fileName();
    setup.table = target.exists ? tableName
        : target.copiedFrom.isEmpty()
        ? QStringLiteral("新建 %1").arg(tableName)
        : QStringLiteral("新建 %1（复制%2，其中的名称都保留）").arg(tableName, target.copiedFrom);
    if (setup.newLabel) {
        setup.note = !parent.isEmpty()
            ? QStringLiteral("UIName=%1 继承自 [%2]；将为 [%3] 新建标签并写入它自己的 UIName=，[%2] 的名称不变。")
                  .arg(uiName, parent, section_)
            : uiName.isEmpty()
            ? QStringLiteral("[%1] 没有 UIName，将新建标签并写入 UIName=。").arg(section_)
            : QStringLiteral("字符串表中没有 UIName=%1 的标签，将新建标签并写入 UIName=。").arg(uiName);
        setup.refuseLabel = [tables](const QString& label) -> std::optional<QString> {
            if (const auto refusal = catalogue::refuseNewLabelName(label, *tables))
                return refusal->chinese;
            return std::nullopt;
        };
    } else if (const QStringList others = sectionsNamedBy(*now, uiName, section_); !others.isEmpty()) {
        setup.note = QStringLiteral("标签 %1 也是 [%2] 的名称，修改后它们在游戏中的名称也会改变。")
                         .arg(uiName, others.mid(0, 5).join(QStringLiteral("]、[")));
    }
    GameNameDialog dialog(setup, this);
    if (dialog.exec() != QDialog::Accepted) {
        tell(QStringLiteral("没有修改游戏中的名称。"));
        return;
    }
    writeGameName(dialog.label(), dialog.text());
}

bool AllKeysWindow::writeGameName(const QString& label, const QString& text)
{
    rules::FreshnessScope scope;
    session::RulesSession* session = context().session();
    const auto now = session ? session->reading() : nullptr;
    if (!now) {
        tell(QStringLiteral("没有打开配置文件，无法修改游戏中的名称。"));
        return false;
    }
    const auto refuse = [this](const QString& why) {
        context().dialogs().message(this, QStringLiteral("无法修改游戏中的名称：%1。\n没有写入任何内容。").arg(why),
                                    QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
        tell(QStringLiteral("没有修改游戏中的名称：%1。").arg(why));
        return false;
    };
    if (text.trimmed().isEmpty())
        return refuse(QStringLiteral("名称不能为空"));
    const rules::Edition edition = session->edition();
    const auto tables = catalogue::stringTablesFor(session->path(), edition);
    const catalogue::NameTableTarget target = catalogue::nameTableTarget(session->path(), edition, session->engine());
    const bool newLabel = !tables->text(label);
    if (newLabel)
        if (const auto refusal = catalogue::refuseNewLabelName(label, *tables))
            return refuse(QStringLiteral("标签“%1”不能用（%2）").arg(label, refusal->chinese));
    const session::NameTableWrite table = session::nameTableWrite(target, label, text.trimmed());
    if (!table.write)
        return refuse(table.refusal);

    // The table and, for a new label, UIName= in one step of the history.
    session::CommitRequest request;
    request.window = QString::fromUtf16(Caption);
    request.summary = QStringLiteral("%1 的名称：%2").arg(section_, text.trimmed());
    request.writes.push_back(*table.write);
    const std::optional<rules::RulesReading::Value> shown = now->find(section_, u"UIName");
    const std::optional<QString> uiName =
        shown ? std::optional<QString>(now->line(shown->line).value.toString()) : std::nullopt;
    if (uiName != label)
        request.keys.push_back(rules::KeyEdit{section_, QStringLiteral("UIName"), label, uiName, true});
    session::CommitReport report;
    const SaveOutcome outcome = commitEdits(
        context(), this, section_, request, [](int) { return QStringLiteral("UIName"); },
        [this](const QString& line) { tell(line); }, &report);
    if (outcome != SaveOutcome::Saved) {
        if (outcome == SaveOutcome::NothingChanged)
            tell(QStringLiteral("[%1] 在游戏中的名称已是“%2”，文件未改动。").arg(section_, text.trimmed()));
        return outcome == SaveOutcome::NothingChanged;
    }
    // The tables read before do not know the name yet.
    catalogue::clearStringTables();
    reload();
    showKey(QStringLiteral("UIName"));
    const QString written = (table.created ? QStringLiteral("新建的 ") : QString()) + QFileInfo(target.path).fileName();
    QString where = newLabel ? QStringLiteral("在 %1 中新建标签 %2").arg(written, label)
                             : QStringLiteral("%1 中的标签 %2").arg(written, label);
    if (uiName != label)
        where += QStringLiteral("，并写入 UIName=%1").arg(label);
    tell(QStringLiteral("[%1] 在游戏中的名称已改为“%2”（%3）。").arg(section_, text.trimmed(), where) +
         savedFilesNote(report, session->path()));
    return true;
}

void AllKeysWindow::goToDefinitionAtFocus()
{
    Page& page = currentPage();
    const int row = currentRow(page);
    if (row < 0) {
        tell(QStringLiteral("转到定义：请先在表中选择一行。"));
        return;
    }
    const SectionRow& loaded = page.model->loaded(row);
    const bool elsewhere = loaded.origin == SectionRow::Inherited ||
        (loaded.origin == SectionRow::Own && !loaded.fileName.isEmpty() && page.filter->file() != loaded.path);
    // A value that names an object is followed, unless the cursor is on "来自".
    bool names = false;
    if (!page.art)
        if (const rules::ReferenceModel* model = references())
            if (const rules::ReferenceKey* key = model->referenceKey(section_, loaded.key))
                names = !rules::ReferenceModel::namesIn(*key, page.model->value(row)).isEmpty();
    const bool atFrom = page.table->currentIndex().column() == AllKeysModel::FromColumn;
    if (elsewhere && (atFrom || !names)) {
        goToLineOf(page, row);
        return;
    }
    if (page.art) {
        tell(QStringLiteral("转到定义：图像文件中的值不指向配置文件中的对象。"));
        return;
    }
    EditorWindow::goToDefinitionAtFocus();
}

void AllKeysWindow::goToLineOf(const Page& page, int row)
{
    const SectionRow& loaded = page.model->loaded(row);
    ReferenceNavigation* navigation = context().referenceNavigation();
    TableLine line;
    line.key = loaded.key;
    line.file = loaded.path;
    line.line = loaded.number;
    line.art = page.art;
    if (loaded.origin == SectionRow::Inherited) {
        if (page.art) {
            // An art section has no window of its own to go to.
            tell(QStringLiteral("%1 继承自 [%2]：%3。")
                     .arg(loaded.key, loaded.from, lineWords(loaded.path, loaded.number)));
            return;
        }
        line.section = loaded.from;
    } else {
        line.section = section_;
        line.onlyThatFile = true;
    }
    if (navigation) {
        navigation->goToLine(this, line);
    } else {
        if (line.section != section_)
            showSection(line.section);
        showLine(line);
    }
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
    const Page& page = currentPage();
    const int row = currentRow(page);
    if (row < 0 || page.art)
        return std::nullopt;
    ReferenceAt at{section_, page.model->key(row), page.model->value(row), 0};
    // An open editor's text, where the cursor picks one name of a list.
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()); edit && page.table->isAncestorOf(edit)) {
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
    // The model stays with the choices: an open editor keeps it past a reload of the table.
    choices.defines = [kept = references_, target](const QString& name) { return kept->defines(target, name); };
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
    if (window->section() != section || !window->isVisible()) {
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
