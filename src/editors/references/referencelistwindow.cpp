#include "referencelistwindow.h"
#include "ui/controls.h"

#include "referencenavigator.h"
#include "catalogue/modcheck.h"
#include "catalogue/stringtables.h"
#include "ui/appcontext.h"
#include "ui/formwindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace zerabel {

using namespace Qt::StringLiterals;

namespace {

enum Column { LineColumn, SeverityColumn, ObjectColumn, KeyColumn, ValueColumn, ProblemColumn, ColumnCount };
constexpr int GroupRole = Qt::UserRole;        // the row's group, an index into groups_
constexpr int MemberRole = Qt::UserRole + 1;   // the line's place in its group; -1 for a group's own row
constexpr int RowTextRole = Qt::UserRole + 2;  // what the text filter looks in
constexpr int SeverityRole = Qt::UserRole + 3; // what the severity filter looks at
constexpr int SortRole = Qt::UserRole + 4;

// Keeps the rows of one severity whose text holds the filter's; a group
// stays while one of its lines does.
class FindingFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSeverity(const QString& severity)
    {
        severity_ = severity;
        invalidateFilter();
    }
    void setText(const QString& text)
    {
        text_ = text;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const QModelIndex index = sourceModel()->index(row, LineColumn, parent);
        if (!severity_.isEmpty() && index.data(SeverityRole).toString() != severity_)
            return false;
        return text_.isEmpty() || index.data(RowTextRole).toString().contains(text_, Qt::CaseInsensitive);
    }

private:
    QString severity_;
    QString text_;
};

struct CheckResult {
    bool read = false;
    bool tiberianSun = false;
    bool namesChecked = true;
    int counts[3] = {0, 0, 0};
    std::vector<std::vector<ReferenceRow>> groups;
};

// The findings of the rules file, those that say the same of the same value one group.
CheckResult runCheck(const std::shared_ptr<const rules::ReferenceModel>& model,
                     const std::shared_ptr<const rules::RulesReading>& art,
                     const std::shared_ptr<const catalogue::StringTables>& tables)
{
    CheckResult result;
    if (!model)
        return result;
    result.read = true;
    const rules::CheckReport report = catalogue::checkMod(*model, art.get(), tables.get());
    result.tiberianSun = report.tiberianSun;
    result.namesChecked = report.namesChecked;
    QHash<QString, std::size_t> groupOf;
    const rules::ReferenceTable& table = model->table();
    for (const rules::Finding& f : report.findings) {
        ++result.counts[int(f.severity)];
        ReferenceRow row{f.line,
                         f.fileName,
                         f.section,
                         f.key,
                         f.value,
                         rules::severityName(f.severity, rules::MessageLanguage::Chinese),
                         rules::findingMessage(f, table, rules::MessageLanguage::Chinese),
                         1,
                         f.art,
                         f.art ? f.name : f.section};
        const QString same = rules::findingKindName(f.kind) + u'\n' +
            rules::findingSummary(f, table, rules::MessageLanguage::Chinese) + u'\n' + f.value;
        const auto it = groupOf.constFind(same);
        if (it == groupOf.constEnd()) {
            groupOf.insert(same, result.groups.size());
            result.groups.push_back({std::move(row)});
        } else {
            result.groups[*it].push_back(std::move(row));
        }
    }
    return result;
}

QPushButton* makeButton(const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setAccessibleName(QString(caption).remove(u'&'));
    return button;
}

QString placeText(const ReferenceRow& row)
{
    return row.file.isEmpty() ? QString::number(row.line) : u"%1:%2"_s.arg(row.file).arg(row.line);
}

/// Widens \a window, never narrowing it, until the columns of \a table show
/// what they hold: the object, key and value columns up to a long name each,
/// the last one (问题) whole; within the screen.
void sizeToColumns(QWidget* window, QTreeView* table)
{
    const int most = table->fontMetrics().horizontalAdvance(u'M') * 16;
    const int last = table->model()->columnCount() - 1;
    int columns = 0;
    for (int column = 0; column <= last; ++column) {
        // The table's own measure of the rows in view (public in the base).
        const QAbstractItemView* view = table;
        int width = std::max(view->sizeHintForColumn(column), table->header()->sectionSizeHint(column));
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
    if (findings) {
        auto* severityLabel = new QLabel(u"级别(&L)："_s, this);
        severity_ = new QComboBox(this);
        severity_->setObjectName(u"severity"_s);
        severity_->setAccessibleName(u"级别"_s);
        severity_->addItems({u"全部"_s, u"错误"_s, u"警告"_s, u"提示"_s});
        severityLabel->setBuddy(severity_);
        top->addWidget(severityLabel);
        top->addWidget(severity_);
    }
    top->addWidget(filterLabel);
    top->addWidget(filter_);
    layout->addLayout(top);

    model_ = new QStandardItemModel(0, ColumnCount, this);
    model_->setHorizontalHeaderLabels({u"行"_s, u"级别"_s, u"对象"_s, u"键"_s, u"值"_s, u"问题"_s});
    auto* filter = new FindingFilter(this);
    proxy_ = filter;
    proxy_->setSourceModel(model_);
    proxy_->setRecursiveFilteringEnabled(true);
    proxy_->setSortRole(SortRole);
    table_ = new QTreeView(this);
    table_->setObjectName(u"table"_s);
    table_->setAccessibleName(findings ? u"检查结果"_s : u"引用"_s);
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setUniformRowHeights(true);
    table_->setSortingEnabled(true);
    table_->sortByColumn(LineColumn, Qt::AscendingOrder);
    table_->header()->setStretchLastSection(true);
    table_->setWordWrap(false);
    if (!findings) {
        table_->setColumnHidden(SeverityColumn, true);
        table_->setColumnHidden(ProblemColumn, true);
        table_->setRootIsDecorated(false);
    }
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
    hint_ = makeHintLine(this, u"hint"_s);
    layout->addWidget(hint_);

    connect(filter_, &QLineEdit::textChanged, this, [this, filter](const QString& text) {
        filter->setText(text);
        updateCount();
    });
    if (severity_)
        connect(severity_, &QComboBox::currentIndexChanged, this, [this, filter](int index) {
            filter->setSeverity(index <= 0 ? QString() : severity_->itemText(index));
            updateCount();
            const QString which = index <= 0 ? u"全部级别"_s : severity_->itemText(index);
            tell(u"显示%1的问题，共 %2 处。"_s.arg(which).arg(shownCount()));
        });
    connect(table_, &QTreeView::activated, this, [this] { showChosen(); });
    connect(showButton_, &QPushButton::clicked, this, &ReferenceListWindow::showChosen);
    connect(keysButton_, &QPushButton::clicked, this, &ReferenceListWindow::showChosenKey);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* findBox = new QShortcut(QKeySequence::Find, this);
    connect(findBox, &QShortcut::activated, filter_, [this] { filter_->setFocus(Qt::ShortcutFocusReason); });

    table_->setColumnWidth(LineColumn, fontMetrics().horizontalAdvance(u"0000000000"_s));
    table_->setColumnWidth(SeverityColumn, fontMetrics().horizontalAdvance(u"级别级"_s));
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
    // The model of the session's reading, made here; the check runs beside the window.
    const std::shared_ptr<const rules::ReferenceModel> model = context_.references();
    // The art file and the string tables are read here too: the session is this thread's.
    std::shared_ptr<const rules::RulesReading> art;
    if (session::RulesSession* session = context_.session())
        art = session->artReading();
    const auto tables = catalogue::stringTablesFor(path);
    auto result = std::make_shared<CheckResult>();
    worker_ = QThread::create([model, art, tables, result] { *result = runCheck(model, art, tables); });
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
        if (result->tiberianSun) {
            fill({}, QString());
            tell(u"这是泰伯利亚之日的配置文件：它的房屋不是本游戏的国家，不检查引用。"_s);
            return;
        }
        const int total = result->counts[0] + result->counts[1] + result->counts[2];
        QString summary = total == 0
            ? u"没有发现问题：每个引用都指向存在的对象。"_s
            : u"发现 %1 处问题：错误 %2 处，警告 %3 处，提示 %4 处。选中一行后按回车显示该对象。"_s.arg(total)
                  .arg(result->counts[0])
                  .arg(result->counts[1])
                  .arg(result->counts[2]);
        if (!result->namesChecked)
            summary += u"文件中没有类型列表（只是配置文件的一部分），只检查了重复的键。"_s;
        std::vector<Group> groups;
        groups.reserve(result->groups.size());
        for (std::vector<ReferenceRow>& rows : result->groups)
            groups.push_back(Group{std::move(rows)});
        fill(std::move(groups), summary);
    });
    worker_->start();
}

void ReferenceListWindow::listUsages(const QString& name)
{
    setWindowTitle(u"查看引用 — "_s + name);
    std::vector<Group> groups;
    const auto model = context_.references();
    if (!model) {
        fill({}, QString());
        tell(u"无法读取配置文件。"_s);
        return;
    }
    for (const rules::ReferenceModel::Reference& ref : model->usages(name)) {
        const rules::RulesReading::Line& line = model->line(ref.line);
        groups.push_back(Group{{ReferenceRow{line.number, rules::readFileName(model->reading(), line.file),
                                             model->sectionName(ref.section).toString(), line.key.toString(),
                                             line.value.toString(), QString(), QString(), 1, false, QString()}}});
    }
    const QString summary = groups.empty()
        ? u"没有任何对象引用“%1”。"_s.arg(name)
        : u"有 %1 处引用“%2”。选中一行后按回车显示该对象。"_s.arg(groups.size()).arg(name);
    fill(std::move(groups), summary);
}

QList<QStandardItem*> ReferenceListWindow::makeItems(const ReferenceRow& row, int group, int member, bool header) const
{
    const Group& g = groups_[std::size_t(group)];
    const int count = int(g.rows.size());
    QString place = placeText(row);
    QString section = row.section;
    QString key = row.key;
    QString text = u"%1 [%2] %3=%4 %5 %6"_s.arg(place, row.section, row.key, row.value, row.severity, row.problem);
    if (header && count > 1) {
        place = u"%1 处"_s.arg(count);
        // What the lines share; the first of what they do not.
        for (const ReferenceRow& other : g.rows) {
            if (other.section != row.section)
                section = row.section + u" 等"_s;
            if (other.key != row.key)
                key = row.key + u" 等"_s;
        }
        text.clear();
        for (const ReferenceRow& other : g.rows)
            text += u"%1 [%2] %3=%4 %5 %6\n"_s.arg(placeText(other), other.section, other.key, other.value,
                                                   other.severity, other.problem);
    }
    auto* line = new QStandardItem(place);
    line->setData(group, GroupRole);
    line->setData(header ? -1 : member, MemberRole);
    line->setData(text, RowTextRole);
    line->setData(row.severity, SeverityRole);
    line->setData(qint64(group) << 20 | (header ? 0 : member + 1), SortRole);
    QList<QStandardItem*> items{line};
    for (const QString& cell : {row.severity, section, key, row.value, row.problem}) {
        auto* item = new QStandardItem(cell);
        item->setData(cell, SortRole);
        items << item;
    }
    // The gravest first.
    const QStringList severities{u"错误"_s, u"警告"_s, u"提示"_s};
    items[SeverityColumn]->setData(severities.indexOf(row.severity), SortRole);
    items[ProblemColumn]->setToolTip(row.problem);
    return items;
}

void ReferenceListWindow::fill(std::vector<Group> groups, const QString& summary)
{
    // In the order of the files and their lines; a group where its first line stands.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        const ReferenceRow& x = a.rows.front();
        const ReferenceRow& y = b.rows.front();
        if (x.file.isEmpty() != y.file.isEmpty())
            return x.file.isEmpty();
        if (x.file != y.file)
            return x.file < y.file;
        return x.line < y.line;
    });
    groups_ = std::move(groups);
    total_ = 0;
    table_->setSortingEnabled(false);
    model_->removeRows(0, model_->rowCount());
    for (int g = 0; g < int(groups_.size()); ++g) {
        const Group& group = groups_[std::size_t(g)];
        total_ += int(group.rows.size());
        const QList<QStandardItem*> header = makeItems(group.rows.front(), g, 0, true);
        if (group.rows.size() > 1)
            for (int m = 0; m < int(group.rows.size()); ++m)
                header.front()->appendRow(makeItems(group.rows[std::size_t(m)], g, m, false));
        model_->appendRow(header);
    }
    table_->setSortingEnabled(true);
    table_->sortByColumn(LineColumn, Qt::AscendingOrder);
    updateCount();
    if (proxy_->rowCount() > 0)
        table_->setCurrentIndex(proxy_->index(0, LineColumn));
    sizeToColumns(this, table_);
    if (!summary.isEmpty())
        tell(summary);
    emit filled();
}

int ReferenceListWindow::shownCount() const
{
    int shown = 0;
    for (int r = 0; r < proxy_->rowCount(); ++r) {
        const int children = proxy_->rowCount(proxy_->index(r, LineColumn));
        shown += children > 0 ? children : 1;
    }
    return shown;
}

void ReferenceListWindow::updateCount()
{
    const QString what = kind_ == Kind::Findings ? u"问题"_s : u"引用"_s;
    QString text = u"共 %1 处%2"_s.arg(total_).arg(what);
    if (!filter_->text().isEmpty() || (severity_ && severity_->currentIndex() > 0))
        text += u"（筛选后显示 %1 处）"_s.arg(shownCount());
    count_->setText(text);
}

int ReferenceListWindow::rowCount() const
{
    return proxy_->rowCount();
}

int ReferenceListWindow::childCount(int shownRow) const
{
    return proxy_->rowCount(proxy_->index(shownRow, LineColumn));
}

const ReferenceRow* ReferenceListWindow::rowAt(const QModelIndex& shown) const
{
    if (!shown.isValid())
        return nullptr;
    const QModelIndex first = shown.siblingAtColumn(LineColumn);
    const int group = first.data(GroupRole).toInt();
    const int member = first.data(MemberRole).toInt();
    if (group < 0 || group >= int(groups_.size()))
        return nullptr;
    const Group& g = groups_[std::size_t(group)];
    return &g.rows[std::size_t(member < 0 ? 0 : member)];
}

ReferenceRow ReferenceListWindow::row(int shownRow) const
{
    const QModelIndex index = proxy_->index(shownRow, LineColumn);
    ReferenceRow out = *rowAt(index);
    out.count = int(groups_[std::size_t(index.data(GroupRole).toInt())].rows.size());
    return out;
}

ReferenceRow ReferenceListWindow::row(int shownRow, int child) const
{
    return *rowAt(proxy_->index(child, LineColumn, proxy_->index(shownRow, LineColumn)));
}

QModelIndex ReferenceListWindow::chosenIndex() const
{
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void ReferenceListWindow::showChosen()
{
    const QModelIndex shown = chosenIndex();
    if (!shown.isValid()) {
        tell(u"请先选择一行。"_s);
        return;
    }
    const QModelIndex first = shown.siblingAtColumn(LineColumn);
    // A group opens to its lines (and closes again).
    if (proxy_->rowCount(first) > 0) {
        const bool open = !table_->isExpanded(first);
        table_->setExpanded(first, open);
        tell(open ? u"这 %1 处问题相同，逐行列在下面。选中一行后按回车显示该对象。"_s.arg(proxy_->rowCount(first))
                  : u"收起了 %1 处相同的问题。"_s.arg(proxy_->rowCount(first)));
        return;
    }
    const ReferenceRow chosen = *rowAt(shown);
    if (chosen.art) {
        showArtLine(chosen);
        return;
    }
    navigator_.showObject(this, chosen.section, chosen.key, false);
}

void ReferenceListWindow::showChosenKey()
{
    const ReferenceRow* chosen = rowAt(chosenIndex());
    if (!chosen) {
        tell(u"请先选择一行。"_s);
        return;
    }
    const ReferenceRow row = *chosen;
    if (row.art) {
        showArtLine(row);
        return;
    }
    navigator_.showObject(this, row.section, row.key, true);
}

void ReferenceListWindow::showArtLine(const ReferenceRow& row)
{
    TableLine line;
    line.section = row.object;
    line.key = row.key;
    line.art = true;
    navigator_.goToLine(this, line);
}

void ReferenceListWindow::tell(const QString& line)
{
    hint_->setText(line);
    hint_->setCursorPosition(0);
}

} // namespace zerabel
