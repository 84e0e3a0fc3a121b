#include "referencelistwindow.h"

#include "referencenavigator.h"
#include "ui/appcontext.h"
#include "ui/formwindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace zerabel {

using namespace Qt::StringLiterals;

namespace {

enum Column { LineColumn, ObjectColumn, KeyColumn, ValueColumn, ProblemColumn };
constexpr int RowRole = Qt::UserRole;         // the row's index in rows_
constexpr int RowTextRole = Qt::UserRole + 1; // what the filter looks in

struct CheckResult {
    bool read = false;
    std::vector<ReferenceRow> rows;
    bool namesChecked = true;
};

CheckResult runCheck(rules::ReferenceModelCache& cache, const QString& path)
{
    CheckResult result;
    const auto model = cache.model(path);
    if (!model)
        return result;
    result.read = true;
    result.namesChecked = rules::checksNames(*model);
    for (const rules::Finding& f : rules::checkReferences(*model))
        result.rows.push_back({f.line, f.section, f.key, f.value,
                               rules::findingMessage(f, model->table(), rules::MessageLanguage::Chinese)});
    return result;
}

QPushButton* makeButton(const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setAccessibleName(QString(caption).remove(u'&'));
    return button;
}

/// Widens \a window, never narrowing it, until the columns of \a table show
/// what they hold: the object, key and value columns up to a long name each,
/// the last one (问题) whole; within the screen.
void sizeToColumns(QWidget* window, QTableView* table)
{
    const int most = table->fontMetrics().horizontalAdvance(u'M') * 16;
    const int last = table->model()->columnCount() - 1;
    int columns = 0;
    for (int column = 0; column <= last; ++column) {
        // The table's own measure of the rows in view (public in the base).
        const QAbstractItemView* view = table;
        int width = std::max(view->sizeHintForColumn(column), table->horizontalHeader()->sectionSizeHint(column));
        if (column < last) {
            width = std::min(std::max(width, table->columnWidth(column)), most);
            table->setColumnWidth(column, width);
        }
        columns += width;
    }
    // What lies around the columns: the table's frame and scroll bar, the
    // window's margins.
    const int around = window->width() - table->viewport()->width() + table->verticalScrollBar()->sizeHint().width();
    if (columns + around > window->width()) {
        window->resize(columns + around, window->height());
        keepOnScreen(window);
    }
}

} // namespace

ReferenceListWindow::ReferenceListWindow(AppContext& context, ReferenceNavigator& navigator, Kind kind)
    : context_(context)
    , navigator_(navigator)
    , kind_(kind)
{
    const bool findings = kind == Kind::Findings;
    setObjectName(findings ? u"检查结果"_s : u"查看引用"_s);
    setWindowTitle(findings ? u"检查结果"_s : u"查看引用"_s);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setObjectName(u"count"_s);
    auto* filterLabel = new QLabel(u"筛选(&F)："_s, this);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(u"filter"_s);
    filter_->setAccessibleName(u"筛选"_s);
    filter_->setClearButtonEnabled(true);
    filterLabel->setBuddy(filter_);
    top->addWidget(count_, 1);
    top->addWidget(filterLabel);
    top->addWidget(filter_);
    layout->addLayout(top);

    model_ = new QStandardItemModel(0, findings ? 5 : 4, this);
    model_->setHorizontalHeaderLabels(findings ? QStringList{u"行"_s, u"对象"_s, u"键"_s, u"值"_s, u"问题"_s}
                                               : QStringList{u"行"_s, u"对象"_s, u"键"_s, u"值"_s});
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    // The filter matches a row's whole text, "Key=Value" included.
    proxy_->setFilterKeyColumn(LineColumn);
    proxy_->setFilterRole(RowTextRole);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    table_ = new QTableView(this);
    table_->setObjectName(u"table"_s);
    table_->setAccessibleName(findings ? u"检查结果"_s : u"引用"_s);
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSortingEnabled(true);
    table_->sortByColumn(LineColumn, Qt::AscendingOrder);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    showButton_ = makeButton(u"显示对象(&S)"_s, this);
    keysButton_ = makeButton(u"全部属性(&A)"_s, this);
    buttons->addWidget(showButton_);
    buttons->addWidget(keysButton_);
    if (findings) {
        recheckButton_ = makeButton(u"重新检查(&R)"_s, this);
        buttons->addWidget(recheckButton_);
        connect(recheckButton_, &QPushButton::clicked, this, &ReferenceListWindow::check);
        auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
        connect(f5, &QShortcut::activated, this, &ReferenceListWindow::check);
    }
    buttons->addStretch(1);
    auto* exit = makeButton(u"退出(&X)"_s, this);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    hint_ = new QLineEdit(this);
    hint_->setObjectName(u"hint"_s);
    hint_->setAccessibleName(u"提示"_s);
    hint_->setReadOnly(true);
    layout->addWidget(hint_);

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        proxy_->setFilterFixedString(text);
        updateCount();
    });
    connect(table_, &QTableView::activated, this, [this] { showChosen(); });
    connect(showButton_, &QPushButton::clicked, this, &ReferenceListWindow::showChosen);
    connect(keysButton_, &QPushButton::clicked, this, &ReferenceListWindow::showChosenKey);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* findBox = new QShortcut(QKeySequence::Find, this);
    connect(findBox, &QShortcut::activated, filter_, [this] { filter_->setFocus(Qt::ShortcutFocusReason); });

    table_->setColumnWidth(LineColumn, fontMetrics().horizontalAdvance(u"0000000"_s));
    table_->setColumnWidth(ObjectColumn, fontMetrics().horizontalAdvance(u"M"_s) * 12);
    table_->setColumnWidth(KeyColumn, fontMetrics().horizontalAdvance(u"M"_s) * 10);
    table_->setColumnWidth(ValueColumn, fontMetrics().horizontalAdvance(u"M"_s) * 12);
    resize(fontMetrics().horizontalAdvance(u"M"_s) * 70, fontMetrics().height() * 30);
    // Where the user left it, within the screen.
    rememberPlacement(this, context_.settings());
}

ReferenceListWindow::~ReferenceListWindow()
{
    // The check reads the cache of the context; it ends before the window does.
    if (worker_)
        worker_->wait();
}

void ReferenceListWindow::check()
{
    const QString path = context_.rulesPath();
    if (path.isEmpty()) {
        tell(u"请先打开一个配置文件，再检查引用。"_s);
        return;
    }
    if (checking_) {
        checkAgain_ = true;
        return;
    }
    checking_ = true;
    tell(u"正在检查引用……"_s);
    rules::ReferenceModelCache& cache = context_.referenceModels();
    auto result = std::make_shared<CheckResult>();
    worker_ = QThread::create([&cache, path, result] { *result = runCheck(cache, path); });
    connect(worker_, &QThread::finished, this, [this, result, path] {
        worker_->deleteLater();
        worker_ = nullptr;
        checking_ = false;
        if (checkAgain_) {
            checkAgain_ = false;
            check();
            return;
        }
        if (!result->read) {
            fill({}, QString());
            tell(u"无法读取配置文件 %1。"_s.arg(path));
            return;
        }
        QString summary = result->rows.empty()
            ? u"没有发现问题：每个引用都指向存在的对象。"_s
            : u"发现 %1 处问题。选中一行后按回车显示该对象。"_s.arg(result->rows.size());
        if (!result->namesChecked)
            summary += u"文件中没有类型列表（只是配置文件的一部分），只检查了重复的键。"_s;
        fill(std::move(result->rows), summary);
    });
    worker_->start();
}

void ReferenceListWindow::listUsages(const QString& name)
{
    setWindowTitle(u"查看引用 — "_s + name);
    std::vector<ReferenceRow> rows;
    const auto model = context_.referenceModels().model(context_.rulesPath());
    if (!model) {
        fill({}, QString());
        tell(u"无法读取配置文件。"_s);
        return;
    }
    for (const rules::ReferenceModel::Reference& ref : model->usages(name)) {
        const auto& entry = model->entries()[std::size_t(ref.entry)];
        rows.push_back({entry.line, model->sections()[std::size_t(entry.section)].name, entry.key.toString(),
                        entry.value.toString(), QString()});
    }
    const QString summary = rows.empty()
        ? u"没有任何对象引用“%1”。"_s.arg(name)
        : u"有 %1 处引用“%2”。选中一行后按回车显示该对象。"_s.arg(rows.size()).arg(name);
    fill(std::move(rows), summary);
}

void ReferenceListWindow::fill(std::vector<ReferenceRow> rows, const QString& summary)
{
    rows_ = std::move(rows);
    table_->setSortingEnabled(false);
    model_->removeRows(0, model_->rowCount());
    model_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const ReferenceRow& row = rows_[std::size_t(r)];
        auto* line = new QStandardItem;
        line->setData(row.line, Qt::DisplayRole);
        line->setData(r, RowRole);
        line->setData(u"%1 [%2] %3=%4 %5"_s.arg(row.line).arg(row.section, row.key, row.value, row.problem),
                      RowTextRole);
        model_->setItem(r, LineColumn, line);
        model_->setItem(r, ObjectColumn, new QStandardItem(row.section));
        model_->setItem(r, KeyColumn, new QStandardItem(row.key));
        model_->setItem(r, ValueColumn, new QStandardItem(row.value));
        if (kind_ == Kind::Findings)
            model_->setItem(r, ProblemColumn, new QStandardItem(row.problem));
    }
    table_->setSortingEnabled(true);
    updateCount();
    if (proxy_->rowCount() > 0)
        table_->selectRow(0);
    sizeToColumns(this, table_);
    if (!summary.isEmpty())
        tell(summary);
    emit filled();
}

void ReferenceListWindow::updateCount()
{
    const QString what = kind_ == Kind::Findings ? u"问题"_s : u"引用"_s;
    QString text = u"共 %1 处%2"_s.arg(rows_.size()).arg(what);
    if (!filter_->text().isEmpty())
        text += u"（筛选后显示 %1 处）"_s.arg(proxy_->rowCount());
    count_->setText(text);
}

int ReferenceListWindow::rowCount() const
{
    return proxy_->rowCount();
}

ReferenceRow ReferenceListWindow::row(int shownRow) const
{
    const int r = proxy_->index(shownRow, LineColumn).data(RowRole).toInt();
    return rows_[std::size_t(r)];
}

int ReferenceListWindow::chosenRow() const
{
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ReferenceListWindow::showChosen()
{
    const int shown = chosenRow();
    if (shown < 0) {
        tell(u"请先选择一行。"_s);
        return;
    }
    const ReferenceRow chosen = row(shown);
    navigator_.showObject(this, chosen.section, chosen.key, false);
}

void ReferenceListWindow::showChosenKey()
{
    const int shown = chosenRow();
    if (shown < 0) {
        tell(u"请先选择一行。"_s);
        return;
    }
    const ReferenceRow chosen = row(shown);
    navigator_.showObject(this, chosen.section, chosen.key, true);
}

void ReferenceListWindow::tell(const QString& line)
{
    hint_->setText(line);
    hint_->setCursorPosition(0);
}

} // namespace zerabel
