#include "objectswindow.h"
#include "ui/controls.h"

#include "objectsmodel.h"
#include "editors/allkeys/allkeyswindow.h"
#include "catalogue/catalogue.h"
#include "catalogue/stringtables.h"
#include "references/referencemodel.h"
#include "rules/editions.h"
#include "rules/profile.h"
#include "rules/reading.h"
#include "session/objectquery.h"
#include "ui/appcontext.h"
#include "ui/editorwindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <future>

namespace zerabel {

using namespace Qt::StringLiterals;
using rules::ObjectKind;

namespace {

constexpr char16_t Caption[] = u"所有对象";

constexpr char16_t FilterHint[] =
    u"输入文字按 ID、名称或类别筛选；输入 键 比较符 值 按游戏读到的值查询，例如 Strength>1000、Primary=120mm、"
    u"Owner~Russians（比较符 = != < > <= >= ~，~ 为包含；两边都是数字时按数值比较，否则按文字比较，不分大小写；"
    u"“Key=”找没有这个键的对象；多个条件以空格分隔，须同时满足）。";

// The catalogues beside the program that name the objects of the four type lists.
constexpr const char16_t* RedAlert2Catalogues[] = {u"buiding.dat", u"sol.dat", u"car.dat", u"pla.dat"};
constexpr const char16_t* YurisRevengeCatalogues[] = {u"ybuiding.dat", u"ysol.dat", u"ycar.dat", u"ypla.dat"};

session::ObjectIndex::CatalogueNames catalogueNames(AppContext& context, rules::Edition edition)
{
    session::ObjectIndex::CatalogueNames names;
    const auto& files = edition == rules::Edition::RedAlert2 ? RedAlert2Catalogues : YurisRevengeCatalogues;
    for (const char16_t* file : files)
        for (const QString& line :
             catalogue::readLineCatalogue(context.catalogueFile(QString::fromUtf16(file))).lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0 || line.startsWith(u'['))
                continue;
            const QString id = line.left(eq).trimmed();
            if (!names.contains(id))
                names.insert(id, line.mid(eq + 1).trimmed());
        }
    return names;
}

// The kind "全部属性" offers the keys of: none for the game-wide sections and the others.
std::optional<ObjectKind> keysKind(ObjectKind kind)
{
    return kind == ObjectKind::Global || kind == ObjectKind::Other ? std::nullopt : std::optional(kind);
}

bool isUnitKind(ObjectKind kind)
{
    return kind == ObjectKind::Infantry || kind == ObjectKind::Vehicle || kind == ObjectKind::Aircraft;
}

// Why an object is of its kind, for the hint line.
QString originText(const session::IndexedObject& object)
{
    const rules::ObjectKindInfo& info = rules::objectKindInfo(object.kind);
    const QString caption = rules::objectKindCaption(object.kind);
    switch (object.origin) {
    case session::KindOrigin::List:
        return object.kind == ObjectKind::Side ? u"[Sides] 中的阵营"_s
                                               : u"%1，由 [%2] 登记"_s.arg(caption, QString::fromLatin1(info.typeList));
    case session::KindOrigin::Global: return u"游戏的全局设置"_s;
    case session::KindOrigin::Reference: return u"%1，由其他对象的值引用"_s.arg(caption);
    case session::KindOrigin::Keys: return u"%1（没有对象引用它，按它的键看作%1）"_s.arg(caption);
    case session::KindOrigin::None: break;
    }
    return u"不属于任何类别（地形、覆盖物等）"_s;
}

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(QString(caption).remove(u'&'));
    return button;
}

} // namespace

std::shared_ptr<const session::ObjectIndex> objectIndexOf(AppContext& context)
{
    session::RulesSession* session = context.session();
    if (!session)
        return {};
    const std::shared_ptr<const rules::RulesReading> reading = session->reading();
    if (!reading)
        return {};
    const std::shared_ptr<const catalogue::StringTables> tables = catalogue::stringTablesFor(session->path());
    const rules::Edition edition = session->edition();
    // The names follow the string tables: a table saved anew is another key.
    const QByteArray key =
        "objects/" + QByteArray::number(quintptr(tables.get()), 16) + '/' + QByteArray::number(int(edition));
    return session->derived<session::ObjectIndex>(key, [&](const rules::RulesReading&) {
        // The keys are numbered while the reference model (the kinds of the
        // sections as the game reads them, shared with the other windows) is
        // made, when it is not yet.
        std::future<session::KeyNumbers> keys =
            std::async(std::launch::async, [reading] { return session::KeyNumbers::of(*reading); });
        const std::shared_ptr<const rules::ReferenceModel> references = session->references();
        return session::ObjectIndex::make(*references, keys.get(), tables.get(), catalogueNames(context, edition));
    });
}

ObjectsWindow::ObjectsWindow(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(QString::fromUtf16(Caption));
    setAccessibleName(QString::fromUtf16(Caption));

    auto* filterLabel = new QLabel(u"筛选(&F)："_s, this);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(u"filterBox"_s);
    filter_->setAccessibleName(u"筛选："_s);
    filter_->setClearButtonEnabled(true);
    filter_->setPlaceholderText(u"ID、名称或类别；或 Strength>1000 这样的条件"_s);
    filterLabel->setBuddy(filter_);
    count_ = new QLabel(this);
    count_->setObjectName(u"count"_s);

    kinds_ = new QListWidget(this);
    kinds_->setObjectName(u"kinds"_s);
    kinds_->setAccessibleName(u"类别"_s);
    kinds_->setUniformItemSizes(true);

    model_ = new ObjectsModel(this);
    proxy_ = new ObjectsFilter(this);
    proxy_->setSourceModel(model_);
    table_ = new QTableView(this);
    table_->setObjectName(u"objectsTable"_s);
    table_->setAccessibleName(QString::fromUtf16(Caption));
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const int m = fontMetrics().horizontalAdvance(u"M"_s);
    table_->setColumnWidth(ObjectsModel::ObjectColumn, m * 20);
    table_->setColumnWidth(ObjectsModel::KindColumn, m * 6);
    table_->setColumnWidth(ObjectsModel::PlaceColumn, m * 12);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(kinds_);
    splitter->addWidget(table_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    kinds_->setMinimumWidth(m * 9);
    splitter->setSizes({m * 12, m * 60});

    open_ = makeButton(u"打开(&O)"_s, "openObject", this);
    allKeys_ = makeButton(u"全部属性(&A)"_s, "allKeysOfObject", this);
    auto* exit = makeButton(u"退出(&X)"_s, "exitObjects", this);
    hint_ = makeHintLine(this, u"hintLine"_s);

    auto* top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(filter_, 1);
    top->addWidget(count_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open_);
    buttons->addWidget(allKeys_);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    layout->addWidget(hint_);
    resize(m * 80, fontMetrics().height() * 32);

    setHoverHint(filter_, QString::fromUtf16(FilterHint));
    setHoverHint(kinds_, u"选择一个类别，只显示这一类对象；数字是筛选后的个数和总数。"_s);
    setHoverHint(open_, u"打开所选对象：建筑在建筑编辑器中，步兵、车辆和飞行器在兵种编辑器中，其他在“全部属性”中。"_s);
    setHoverHint(allKeys_, u"在“全部属性”中显示所选对象的每个键。"_s);
    setHoverHint(exit, u"关闭本窗口。"_s);
    filter_->installEventFilter(this);

    connect(filter_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(kinds_, &QListWidget::currentRowChanged, this, [this] { applyFilter(); });
    connect(table_, &QTableView::doubleClicked, this, [this] { openChosen(); });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showRowHint(); });
    connect(open_, &QPushButton::clicked, this, [this] { openChosen(); });
    connect(allKeys_, &QPushButton::clicked, this, [this] { openChosen(true); });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        filter_->setFocus(Qt::ShortcutFocusReason);
        filter_->selectAll();
        showHint(QString::fromUtf16(FilterHint));
    });
    // Enter in the filter box or the list of kinds opens the row chosen (the
    // only one left, or one chosen with Up and Down), else goes into the
    // table; in the table it opens the row.
    setEnterCommand([this] {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
        if (focusWidget() == filter_ || focusWidget() == kinds_) {
            if (proxy_->rowCount() == 0) {
                tell(u"没有可以打开的对象：请修改筛选条件。"_s);
                return;
            }
            if (proxy_->rowCount() == 1)
                table_->selectRow(0);
            // The row chosen (with Up and Down in the filter box) opens.
            if (currentObject() >= 0) {
                openChosen();
                return;
            }
            table_->setFocus();
            table_->selectRow(0);
            showRowHint();
            return;
        }
        openChosen();
    });
    fillKinds();
}

ObjectsWindow::~ObjectsWindow() = default;

void ObjectsWindow::fillKinds()
{
    kinds_->clear();
    kinds_->addItem(kindRowText(0));
    for (std::size_t k = 0; k < rules::ObjectKinds.size(); ++k)
        kinds_->addItem(kindRowText(int(k) + 1));
    const QSignalBlocker block(kinds_);
    kinds_->setCurrentRow(0);
}

QString ObjectsWindow::kindRowText(int kindRow) const
{
    const QString caption = kindRow == 0 ? u"全部"_s : rules::objectKindCaption(ObjectKind(kindRow - 1));
    if (!index_)
        return caption;
    const int total = kindRow == 0 ? index_->size() : index_->count(ObjectKind(kindRow - 1));
    int shown = 0;
    if (kindRow == 0)
        shown = int(hits_.size());
    else
        shown = hitCounts_[std::size_t(kindRow - 1)];
    const bool filtered = !filter_->text().trimmed().isEmpty();
    return filtered ? u"%1（%2/%3）"_s.arg(caption).arg(shown).arg(total) : u"%1（%2）"_s.arg(caption).arg(total);
}

void ObjectsWindow::updateKindCounts()
{
    for (int row = 0; row < kinds_->count(); ++row)
        kinds_->item(row)->setText(kindRowText(row));
}

const session::ObjectIndex* ObjectsWindow::index() const
{
    return index_.get();
}

int ObjectsWindow::findObject(QStringView id) const
{
    return search_ ? search_->find(id) : -1;
}

void ObjectsWindow::refresh()
{
    session::RulesSession* session = context().session();
    if (!session) {
        index_.reset();
        search_.reset();
        model_->setSearch(nullptr);
        setWindowTitle(QString::fromUtf16(Caption));
        applyFilter();
        tell(u"请先打开一个配置文件：“所有对象”列出它的每个对象。"_s);
        return;
    }
    if (session->id() != sessionId_) {
        sessionId_ = session->id();
        // Saves of any window, and changes by other programs.
        connect(session, &session::RulesSession::changed, this, [this] {
            if (isVisible())
                refresh();
        });
    }
    rules::FreshnessScope scope;
    auto index = objectIndexOf(context());
    setWindowTitle(u"%1 — %2"_s.arg(QString::fromUtf16(Caption), session->fileName()));
    if (!index) {
        index_.reset();
        search_.reset();
        model_->setSearch(nullptr);
        applyFilter();
        tell(u"无法读取配置文件 %1。"_s.arg(session->fileName()));
        return;
    }
    if (index == index_)
        return;
    const int kept = currentObject();
    const QString keptId = kept >= 0 ? index_->object(kept).id : QString();
    const bool first = !index_;
    index_ = std::move(index);
    search_ = std::make_shared<session::ObjectSearch>(index_, session->reading(), session->artReading());
    model_->setSearch(search_);
    applyFilter();
    if (!keptId.isEmpty())
        if (const int again = search_->find(keptId); again >= 0)
            selectObject(again);
    if (first)
        tell(u"%1 共有 %2 个对象。%3"_s.arg(session->fileName())
                 .arg(index_->size())
                 .arg(QString::fromUtf16(FilterHint)));
}

std::optional<ObjectKind> ObjectsWindow::chosenKind() const
{
    const int row = kinds_->currentRow();
    if (row <= 0)
        return std::nullopt;
    return ObjectKind(row - 1);
}

void ObjectsWindow::chooseKind(std::optional<ObjectKind> kind)
{
    kinds_->setCurrentRow(kind ? int(*kind) + 1 : 0);
}

void ObjectsWindow::applyFilter()
{
    const QString text = filter_->text();
    hits_.clear();
    hitCounts_.fill(0);
    query_ = session::holdsOperator(text);
    session::ObjectQuery query = session::ObjectQuery::parse(text);
    QString summary;
    if (search_) {
        const session::QueryResult result = query.error.isEmpty() ? search_->run(query) : session::QueryResult{};
        hits_ = result.objects;
        model_->setResult(result);
        std::vector<char> kept(std::size_t(index_->size()), 0);
        const std::optional<ObjectKind> kind = chosenKind();
        for (int object : hits_) {
            const ObjectKind k = index_->object(object).kind;
            ++hitCounts_[std::size_t(k)];
            if (!kind || *kind == k)
                kept[std::size_t(object)] = 1;
        }
        proxy_->setKept(std::move(kept));
        const QString where = kind ? rules::objectKindCaption(*kind) : QString();
        if (!query.error.isEmpty())
            summary = u"查询有误：%1"_s.arg(query.error);
        else if (query.isEmpty())
            summary = u"%1：%2 个对象。"_s.arg(kind ? where : u"全部"_s).arg(proxy_->rowCount());
        else if (!result.unknownKeys.isEmpty())
            summary = u"文件中没有键 %1（请检查拼写），没有对象符合。"_s.arg(result.unknownKeys.join(u"、"_s));
        else if (query_)
            summary = u"查询“%1”：%2符合的对象有 %3 个。"_s.arg(text.trimmed(), where).arg(proxy_->rowCount());
        else
            summary = u"筛选“%1”：%2找到 %3 个对象。"_s.arg(text.trimmed(), where).arg(proxy_->rowCount());
        if (!summary.isEmpty() && proxy_->rowCount() == 0 && query.error.isEmpty() && result.unknownKeys.isEmpty() &&
            kind && !hits_.empty())
            summary += u"其他类别中有 %1 个，选择“全部”可以看到。"_s.arg(hits_.size());
    } else {
        model_->setResult({});
        proxy_->setKept({});
    }
    table_->setColumnHidden(ObjectsModel::MatchColumn, !query_ || !query.error.isEmpty());
    updateKindCounts();
    count_->setText(search_ ? u"显示 %1 个"_s.arg(proxy_->rowCount()) : QString());
    if (!summary.isEmpty())
        tell(summary);
}

std::vector<int> ObjectsWindow::shownObjects() const
{
    std::vector<int> shown;
    shown.reserve(std::size_t(proxy_->rowCount()));
    for (int row = 0; row < proxy_->rowCount(); ++row)
        shown.push_back(proxy_->mapToSource(proxy_->index(row, 0)).row());
    return shown;
}

bool ObjectsWindow::selectObject(int object)
{
    const QModelIndex at = proxy_->mapFromSource(model_->index(object, ObjectsModel::ObjectColumn));
    if (!at.isValid())
        return false;
    table_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(at);
    return true;
}

int ObjectsWindow::currentObject() const
{
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid() || !table_->selectionModel()->isSelected(current))
        return -1;
    return proxy_->mapToSource(current).row();
}

void ObjectsWindow::showRowHint()
{
    const int object = currentObject();
    if (object < 0 || !index_)
        return;
    const session::IndexedObject& o = index_->object(object);
    const bool editor = o.listed() && (o.kind == ObjectKind::Building || isUnitKind(o.kind));
    const QString opens = editor
        ? (o.kind == ObjectKind::Building ? u"回车在建筑编辑器中打开。"_s : u"回车在兵种编辑器中打开。"_s)
        : u"回车在“全部属性”中打开。"_s;
    QString line =
        u"%1：%2，定义在 %3。%4"_s.arg(model_->entry(object), originText(o), search_->placeText(object), opens);
    if (const QString matched = model_->matchText(object); !matched.isEmpty())
        line = u"%1 %2"_s.arg(matched, line);
    showHint(line);
}

bool ObjectsWindow::openChosen(bool allKeys)
{
    const int object = currentObject();
    if (object < 0) {
        tell(proxy_->rowCount() == 0 ? u"没有可以打开的对象：请修改筛选条件。"_s : u"请先在表中选择一个对象。"_s);
        return false;
    }
    return openObject(object, allKeys);
}

bool ObjectsWindow::openObject(int object, bool allKeys)
{
    if (!index_ || object < 0 || object >= index_->size()) {
        tell(u"请先在表中选择一个对象。"_s);
        return false;
    }
    const session::IndexedObject& o = index_->object(object);
    const bool building = o.kind == ObjectKind::Building;
    if (!allKeys && o.listed() && (building || isUnitKind(o.kind))) {
        // The twin the user works in: the Red Alert 2 one when it is on the
        // screen (a new Red Alert 2 file), else the edition-aware one.
        const WindowId redAlert2 = building ? WindowId::Form2 : WindowId::Form3;
        const WindowId twin = building ? WindowId::Formx2 : WindowId::Formx3;
        QWidget* shown = context().windows().existing(redAlert2);
        const WindowId id = shown && shown->isVisible() ? redAlert2 : twin;
        auto* editor = qobject_cast<EditorWindow*>(context().windows().window(id));
        if (!editor) {
            tell(u"无法打开编辑器。"_s);
            return false;
        }
        // An editor is shown instead of the main window, as Open does.
        if (QWidget* main = context().windows().existing(WindowId::Form1))
            main->hide();
        editor->show();
        editor->raise();
        editor->activateWindow();
        const QString editorName = building ? u"建筑编辑器"_s : u"兵种编辑器"_s;
        if (!editor->showObject(o.id)) {
            tell(u"没有在%1的列表中找到“%2”（或者您选择了留在当前项目）。"_s.arg(editorName, o.id));
            return false;
        }
        editor->tell(u"显示“%1”（从“所有对象”打开，Ctrl+B 回到对象列表）。"_s.arg(model_->entry(object)));
        tell(u"已在%1中打开“%2”。"_s.arg(editorName, model_->entry(object)));
        return true;
    }
    // A side without a section of its own: its line of [Sides].
    const QString section = o.section >= 0 ? o.id : u"Sides"_s;
    AllKeysWindow* keys = openAllKeysWindow(context(), this, section, o.section >= 0 ? keysKind(o.kind) : std::nullopt);
    if (!keys) {
        tell(u"没有打开“%1”（您选择了留在“全部属性”中未保存的修改）。"_s.arg(o.id));
        return false;
    }
    if (o.section < 0)
        keys->showKey(o.id);
    tell(u"已在“全部属性”中打开 [%1]。"_s.arg(section));
    return true;
}

QString ObjectsWindow::hintText() const
{
    return hint_->text();
}

void ObjectsWindow::tell(const QString& line)
{
    hint_->setText(line);
    hint_->setCursorPosition(0);
    toldAt_.start();
}

void ObjectsWindow::showHint(const QString& hint)
{
    hint_->setText(hint);
    hint_->setCursorPosition(0);
}

void ObjectsWindow::setHoverHint(QWidget* control, const QString& hint)
{
    hoverHints_.insert(control, hint);
    control->installEventFilter(this);
}

bool ObjectsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        // What a command just said stays a moment before a hover replaces it.
        if (const auto hint = hoverHints_.constFind(watched); hint != hoverHints_.constEnd())
            if (!toldAt_.isValid() || toldAt_.elapsed() > 2500)
                showHint(*hint);
    } else if (watched == filter_ && event->type() == QEvent::KeyPress) {
        // Up and Down in the filter box move in the table.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && proxy_->rowCount() > 0) {
            const int row = table_->currentIndex().isValid() ? table_->currentIndex().row() : -1;
            const int next = std::clamp(row + (key->key() == Qt::Key_Down ? 1 : -1), 0, proxy_->rowCount() - 1);
            table_->selectRow(next);
            return true;
        }
    }
    return FormWindow::eventFilter(watched, event);
}

bool ObjectsWindow::event(QEvent* event)
{
    // Shown or come back to: the file as it is now.
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        refresh();
    return FormWindow::event(event);
}

ObjectsWindow* showObjectsWindow(AppContext& context)
{
    auto* window = context.windows().window<ObjectsWindow>(WindowId::Objects);
    if (!window)
        return nullptr;
    window->show();
    window->raise();
    window->activateWindow();
    window->refresh();
    return window;
}

QPushButton* makeObjectsButton(AppContext& context, QWidget* editor)
{
    auto* button = new QPushButton(QString::fromUtf16(Caption), editor);
    button->setObjectName(u"objectsButton"_s);
    button->setAccessibleName(QString::fromUtf16(Caption));
    QObject::connect(button, &QPushButton::clicked, editor, [&context] { showObjectsWindow(context); });
    return button;
}

QString objectsButtonHint()
{
    return u"列出配置文件中的所有对象（武器、弹头等也在其中），可按 ID、名称或键值查询（Ctrl+B）。"_s;
}

} // namespace zerabel
