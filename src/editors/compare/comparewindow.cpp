#include "comparewindow.h"
#include "ui/controls.h"

#include "comparemodel.h"
#include "editors/references/referencenavigator.h"
#include "ui/appcontext.h"
#include "ui/savechanges.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace zerabel {

using namespace Qt::StringLiterals;
using session::ExportTarget;
using session::KeyChange;

namespace {

constexpr int KindRole = Qt::UserRole;
constexpr int PathRole = Qt::UserRole + 1;

const QString Caption = u"比较"_s;
const QString IniFilter = u"配置文件(*.ini)|*.ini|所有文件(*.*)|*.*"_s;

QPushButton* makeButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(QString(caption).remove(u'&'));
    return button;
}

QAction* makeAction(QMenu* menu, const QString& caption, const QString& name)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

QSet<QString> backupPaths(const QStringList& files)
{
    QSet<QString> paths;
    for (const QString& file : files)
        for (const session::BackupFile& backup : session::backupsOf(file))
            paths.insert(backup.path);
    return paths;
}

// The values of a change for the hint line.
QString shownValue(QStringView value, bool present)
{
    if (!present)
        return u"（无）"_s;
    return value.isEmpty() ? u"（空）"_s : value.toString();
}

} // namespace

CompareWindow::CompareWindow(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(Caption);
    setProperty("historyName", Caption);

    auto* baseLabel = new QLabel(u"比较对象(&B)："_s, this);
    baseChoice_ = new QComboBox(this);
    baseChoice_->setObjectName(u"baseChoice"_s);
    baseChoice_->setAccessibleName(u"比较对象"_s);
    baseChoice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    baseChoice_->setMinimumContentsLength(22);
    baseLabel->setBuddy(baseChoice_);
    counts_ = new QLabel(this);
    counts_->setObjectName(u"counts"_s);
    auto* filterLabel = new QLabel(u"筛选(&F)："_s, this);
    filterBox_ = new QLineEdit(this);
    filterBox_->setObjectName(u"filter"_s);
    filterBox_->setAccessibleName(u"筛选"_s);
    filterBox_->setClearButtonEnabled(true);
    filterLabel->setBuddy(filterBox_);

    model_ = new CompareModel(this);
    filter_ = new CompareFilter(this);
    filter_->setSourceModel(model_);
    tree_ = new QTreeView(this);
    tree_->setObjectName(u"changes"_s);
    tree_->setAccessibleName(u"修改"_s);
    tree_->setModel(filter_);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setAlternatingRowColors(true);
    tree_->setAllColumnsShowFocus(true);
    const int m = fontMetrics().horizontalAdvance(u"M"_s);
    tree_->setColumnWidth(CompareModel::ObjectColumn, m * 14);
    tree_->setColumnWidth(CompareModel::KeyColumn, m * 13);
    tree_->setColumnWidth(CompareModel::BaseColumn, m * 14);
    tree_->setColumnWidth(CompareModel::ValueColumn, m * 14);
    tree_->setColumnWidth(CompareModel::LineColumn, m * 6);
    tree_->header()->setStretchLastSection(true);

    auto* showButton = makeButton(u"显示对象(&S)"_s, u"showObject"_s, this);
    auto* keysButton = makeButton(u"全部属性(&A)"_s, u"allKeys"_s, this);
    export_ = makeButton(u"导出修改(&E)"_s, u"exportChanges"_s, this);
    auto* menu = new QMenu(export_);
    menu->setObjectName(u"exportMenu"_s);
    QAction* newFile = makeAction(menu, u"导出为新文件(&N)…"_s, u"exportNewFile"_s);
    QAction* include = makeAction(menu, u"导出为包含文件(&I)…"_s, u"exportIncludeFile"_s);
    QAction* merge = makeAction(menu, u"合并到已有文件(&M)…"_s, u"exportMerge"_s);
    export_->setMenu(menu);
    auto* refreshButton = makeButton(u"重新比较(&R)"_s, u"refresh"_s, this);
    auto* exit = makeButton(u"退出(&X)"_s, u"exitCompare"_s, this);
    hintLine_ = makeHintLine(this, u"hintLine"_s);

    auto* top = new QHBoxLayout;
    top->addWidget(baseLabel);
    top->addWidget(baseChoice_, 2);
    top->addSpacing(12);
    top->addWidget(counts_, 2);
    top->addWidget(filterLabel);
    top->addWidget(filterBox_, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showButton);
    buttons->addWidget(keysButton);
    buttons->addWidget(export_);
    buttons->addStretch(1);
    buttons->addWidget(refreshButton);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    layout->addWidget(hintLine_);
    resize(m * 84, fontMetrics().height() * 30);

    setMoveHint(baseChoice_, u"与什么比较：游戏文件夹存档中的原版规则、您选择的文件，或本文件的一个备份。"_s);
    setMoveHint(filterBox_, u"只显示对象名、键或值含有这段文字的修改（Ctrl+F）。"_s);
    setMoveHint(tree_, u"每个对象的修改：改动、新增和删除的键。选中一行按回车打开该对象。"_s);
    setMoveHint(showButton, u"在对象的编辑窗口中打开它（没有编辑窗口的对象在“全部属性”中）。"_s);
    setMoveHint(keysButton, u"在“全部属性”中打开对象，选中这个键。"_s);
    setMoveHint(export_, u"只把修改写成一个文件：读在原文件之后，就得到本文件的值（删除的键无法写出）。"_s);
    setMoveHint(refreshButton, u"重新读取两个文件再比较（F5）。"_s);

    connect(baseChoice_, &QComboBox::activated, this, [this](int item) { chooseBase(item); });
    connect(filterBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_->setFilterFixedString(text);
        expandObjects();
        if (filter_->rowCount() == 0 && model_->rowCount() > 0)
            tell(u"没有对象名、键或值含有“%1”的修改。"_s.arg(text));
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        filterBox_->setFocus(Qt::ShortcutFocusReason);
        filterBox_->selectAll();
    });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] { refresh(true); });
    // Enter opens the object of the row chosen; in the filter box it goes into the tree.
    setEnterCommand([this] {
        if (filterBox_->hasFocus()) {
            tree_->setFocus();
            if (!tree_->currentIndex().isValid() && filter_->rowCount() > 0)
                tree_->setCurrentIndex(filter_->index(0, 0));
            return;
        }
        openChosen(false);
    });
    connect(tree_, &QTreeView::activated, this, [this] { openChosen(false); });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showRowHint(); });
    connect(showButton, &QPushButton::clicked, this, [this] { openChosen(false); });
    connect(keysButton, &QPushButton::clicked, this, [this] { openChosen(true); });
    connect(newFile, &QAction::triggered, this, [this] { exportChanges(ExportTarget::NewFile); });
    connect(include, &QAction::triggered, this, [this] { exportChanges(ExportTarget::IncludeFile); });
    connect(merge, &QAction::triggered, this, [this] { exportChanges(ExportTarget::Merge); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(true); });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    // A save of any window changes what the file reads: compared again once it is done.
    connect(&context.saves(), &SaveNotices::saved, this, [this] {
        if (isVisible())
            QTimer::singleShot(0, this, [this] { refresh(false); });
    });
}

void CompareWindow::setMoveHint(QWidget* control, const QString& hint)
{
    moveHints_.insert(control, hint);
    control->installEventFilter(this);
}

bool CompareWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A press or a key in this window begins the user's next command.
    if (toldUntilNextCommand_ &&
        (type == QEvent::MouseButtonPress || type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
        toldUntilNextCommand_ = false;
    if (type == QEvent::Enter)
        if (const auto it = moveHints_.constFind(watched); it != moveHints_.constEnd())
            showHint(*it);
    return FormWindow::eventFilter(watched, event);
}

bool CompareWindow::event(QEvent* event)
{
    // Another program (or another window) may have changed the file meanwhile.
    if (event->type() == QEvent::WindowActivate || (event->type() == QEvent::Show && !event->spontaneous()))
        QTimer::singleShot(0, this, [this] { refresh(false); });
    return FormWindow::event(event);
}

void CompareWindow::tell(const QString& line)
{
    hintLine_->setText(line);
    hintLine_->setCursorPosition(0);
    if (!watchingCommands_) {
        qApp->installEventFilter(this);
        watchingCommands_ = true;
    }
    toldUntilNextCommand_ = !line.isEmpty();
}

void CompareWindow::showHint(const QString& hint)
{
    if (toldUntilNextCommand_)
        return;
    hintLine_->setText(hint);
    hintLine_->setCursorPosition(0);
}

void CompareWindow::fillBaseChoices()
{
    const QSignalBlocker block(baseChoice_);
    baseChoice_->clear();
    auto add = [this](const QString& text, BaseKind kind, const QString& path = {}) {
        baseChoice_->addItem(text);
        const int item = baseChoice_->count() - 1;
        baseChoice_->setItemData(item, int(kind), KindRole);
        baseChoice_->setItemData(item, path, PathRole);
        if (!path.isEmpty())
            baseChoice_->setItemData(item, QDir::toNativeSeparators(path), Qt::ToolTipRole);
    };
    add(u"原版（游戏文件夹中的存档）"_s, BaseKind::Stock);
    const QString file = context().settings().compareFile();
    if (!file.isEmpty())
        add(u"文件：%1"_s.arg(QFileInfo(file).fileName()), BaseKind::File, file);
    add(u"选择文件…"_s, BaseKind::Choose);
    if (const session::RulesSession* session = context().session())
        for (const session::BackupFile& backup : session::backupsOf(session->path()))
            add(u"备份 %1%2"_s.arg(backup.when.toString(u"yyyy-MM-dd HH:mm:ss"_s),
                                   backup.counter > 1 ? u"（%1）"_s.arg(backup.counter) : QString()),
                BaseKind::Backup, backup.path);
    int chosen = 0;
    if (context().settings().compareBase() == u"file" && !file.isEmpty())
        chosen = 1;
    baseChoice_->setCurrentIndex(chosen);
    chosenItem_ = chosen;
}

int CompareWindow::backupItem(const QString& path) const
{
    for (int item = 0; item < baseChoice_->count(); ++item)
        if (BaseKind(baseChoice_->itemData(item, KindRole).toInt()) == BaseKind::Backup &&
            baseChoice_->itemData(item, PathRole).toString() == path)
            return item;
    return -1;
}

void CompareWindow::chooseBase(int item)
{
    if (item < 0 || item >= baseChoice_->count())
        return;
    const auto kind = BaseKind(baseChoice_->itemData(item, KindRole).toInt());
    ProgramSettings& settings = context().settings();
    if (kind == BaseKind::Choose) {
        FileDialogRequest request;
        request.mode = FileDialogMode::Open;
        request.title = u"选择要比较的文件"_s;
        request.filter = IniFilter;
        const QString last = settings.compareFile();
        request.startFolder = !last.isEmpty() ? QFileInfo(last).absolutePath()
            : context().session()             ? context().session()->gameFolder()
                                              : QString();
        const std::optional<QString> chosen = context().dialogs().chooseFile(this, request);
        if (!chosen || chosen->isEmpty()) {
            baseChoice_->setCurrentIndex(chosenItem_);
            tell(u"没有选择文件，仍与%1比较。"_s.arg(baseName()));
            return;
        }
        settings.setCompareFile(QFileInfo(*chosen).absoluteFilePath());
        settings.setCompareBase(u"file"_s);
        fillBaseChoices();
        refresh(true);
        return;
    }
    if (kind == BaseKind::Stock)
        settings.setCompareBase(u"stock"_s);
    else if (kind == BaseKind::File)
        settings.setCompareBase(u"file"_s);
    baseChoice_->setCurrentIndex(item);
    chosenItem_ = item;
    refresh(true);
}

QString CompareWindow::baseName() const
{
    return base_.caption.isEmpty() ? baseChoice_->currentText() : base_.caption;
}

session::BaseReading CompareWindow::currentBase(bool force)
{
    session::RulesSession* session = context().session();
    const int item = baseChoice_->currentIndex();
    const auto kind = BaseKind(baseChoice_->itemData(item, KindRole).toInt());
    const QString path = baseChoice_->itemData(item, PathRole).toString();
    const rules::Engine engine = session->engine();
    if (kind == BaseKind::Stock) {
        // Kept by the stock reading itself while the archives stay.
        base_ = session::stockBase(session->path(), session->edition(), engine);
        baseKey_.clear();
        return base_;
    }
    const rules::platform::FileIdentity id = rules::platform::fileIdentity(path);
    const QString key =
        u"%1|%2|%3|%4|%5"_s.arg(int(kind)).arg(path).arg(id.size).arg(id.mtimeNs).arg(rules::engineId(engine));
    if (force || key != baseKey_ || !base_.ok()) {
        base_ = kind == BaseKind::Backup ? session::backupBase(path, engine) : session::fileBase(path);
        baseKey_ = key;
    }
    return base_;
}

void CompareWindow::refresh(bool force)
{
    session::RulesSession* session = context().session();
    if (!session) {
        shownPath_.clear();
        shownSession_ = 0;
        showComparison({});
        setWindowTitle(Caption);
        tell(u"请先打开一个配置文件，再与原版比较。"_s);
        return;
    }
    if (session->id() != shownSession_) {
        shownSession_ = session->id();
        shownPath_ = session->path();
        fillBaseChoices();
        force = true;
    }
    const QString fileName = session->fileName();
    const auto reading = session->reading();
    if (!reading) {
        showComparison({});
        setWindowTitle(u"%1 — %2"_s.arg(Caption, fileName));
        tell(u"无法读取配置文件 %1。"_s.arg(fileName));
        return;
    }
    const session::BaseReading base = currentBase(force);
    setWindowTitle(
        u"%1 — %2 ↔ %3"_s.arg(Caption, fileName, base.caption.isEmpty() ? baseChoice_->currentText() : base.caption));
    if (!base.ok()) {
        showComparison({});
        tell(u"无法与%1比较：%2。可以在“比较对象”中选择一个文件或备份。"_s.arg(base.caption, base.error));
        return;
    }
    if (!force && comparison_ && comparison_->modReading() == reading && comparison_->baseReading() == base.reading)
        return;
    showComparison(session::compareReadings(base.reading, reading));
    const session::Comparison& c = *comparison_;
    const QString with = base.source.isEmpty() ? base.caption : u"%1（%2）"_s.arg(base.caption, base.source);
    const QString summary = c.equal()
        ? u"%1 与%2相同：游戏读到的每个值都一样。"_s.arg(fileName, with)
        : u"与%1比较：%2 个对象有修改。选中一行按回车打开该对象，“导出修改”只写出修改。"_s.arg(with).arg(
              c.sections().size());
    // Compared again after a save: what the save's command said stays.
    if (force)
        tell(summary);
    else
        showHint(summary);
}

void CompareWindow::showComparison(std::shared_ptr<const session::Comparison> comparison)
{
    // The row chosen stays chosen when it is still there.
    QString section, key;
    if (const QModelIndex current = filter_->mapToSource(tree_->currentIndex()); current.isValid()) {
        if (const session::SectionChanges* s = model_->sectionAt(current))
            section = s->name.toString();
        if (const KeyChange* change = model_->changeAt(current))
            key = change->key.toString();
    }
    comparison_ = std::move(comparison);
    model_->setComparison(comparison_);
    expandObjects();
    if (!comparison_) {
        counts_->clear();
        return;
    }
    const session::Comparison& c = *comparison_;
    counts_->setText(u"改动 %1、新增 %2、删除 %3（%4 个对象）"_s.arg(c.changed())
                         .arg(c.added())
                         .arg(c.removed())
                         .arg(c.sections().size()));
    if (section.isEmpty())
        return;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex object = model_->index(row, 0);
        if (model_->sectionAt(object)->name != section)
            continue;
        QModelIndex at = object;
        for (int child = 0; !key.isEmpty() && child < model_->rowCount(object); ++child)
            if (model_->changeAt(model_->index(child, 0, object))->key == key)
                at = model_->index(child, 0, object);
        if (const QModelIndex shown = filter_->mapFromSource(at); shown.isValid())
            tree_->setCurrentIndex(shown);
        break;
    }
}

void CompareWindow::expandObjects()
{
    for (int row = 0; row < filter_->rowCount(); ++row)
        tree_->setFirstColumnSpanned(row, {}, true);
    tree_->expandAll();
}

void CompareWindow::showRowHint()
{
    const QModelIndex current = filter_->mapToSource(tree_->currentIndex());
    const session::SectionChanges* section = model_->sectionAt(current);
    if (!section || !comparison_)
        return;
    const KeyChange* change = model_->changeAt(current);
    if (!change) {
        QString what = u"[%1]：%2。"_s.arg(
            section->name, CompareModel::countsText(section->changed, section->added, section->removed));
        if (section->section < 0)
            what += u"这一节在本文件中已经没有了。"_s;
        else if (section->baseSection < 0)
            what += u"这是新增的节。"_s;
        showHint(what + u"按回车打开这个对象。"_s);
        return;
    }
    const bool hasBase = change->kind != KeyChange::Added;
    const bool hasValue = change->kind != KeyChange::Removed;
    QString line = u"[%1] %2：%3"_s.arg(section->name, change->appended() ? u"+="_s : change->key.toString(),
                                        shownValue(change->base, hasBase));
    if (hasBase)
        line += u"（原第 %1 行）"_s.arg(session::Comparison::place(comparison_->base(), change->baseLine));
    line += u" → "_s + shownValue(change->value, hasValue);
    if (hasValue)
        line += u"（第 %1 行）"_s.arg(session::Comparison::place(comparison_->mod(), change->line));
    showHint(line);
}

void CompareWindow::openChosen(bool atKey)
{
    const QModelIndex current = filter_->mapToSource(tree_->currentIndex());
    const session::SectionChanges* section = model_->sectionAt(current);
    if (!section || !comparison_) {
        tell(u"请先选择一行。"_s);
        return;
    }
    const QString name = section->name.toString();
    if (section->section < 0) {
        tell(u"本文件中已经没有 [%1] 这一节（它的键都被删除了），无法打开。"_s.arg(name));
        return;
    }
    const rules::RulesReading& mod = comparison_->mod();
    bool inMainFile = false;
    for (const rules::RulesReading::Header& header : mod.section(section->section).headers)
        inMainFile |= header.file == 0;
    if (!inMainFile) {
        const rules::ReadFile& file = mod.files()[std::size_t(mod.section(section->section).headers.front().file)];
        tell(u"[%1] 在包含文件 %2 中：编辑窗口和“全部属性”只显示 %3 中的节。"_s.arg(
            name, file.named.isEmpty() ? file.path : file.named, context().session()->fileName()));
        return;
    }
    const KeyChange* change = model_->changeAt(current);
    QString key;
    if (change && change->kind != KeyChange::Removed && !change->appended() &&
        mod.line(change->line).section == section->section && mod.line(change->line).file == 0)
        key = change->key.toString();
    auto* navigator = dynamic_cast<ReferenceNavigator*>(context().referenceNavigation());
    if (!navigator) {
        tell(u"无法打开对象。"_s);
        return;
    }
    navigator->showObject(this, name, key, atKey);
}

void CompareWindow::exportChanges(ExportTarget::Kind kind)
{
    // The changes of the file as it is now.
    refresh(false);
    session::RulesSession* session = context().session();
    if (!session || !comparison_) {
        tell(session ? u"没有比较结果，无法导出：请先选择可以比较的文件。"_s : u"请先打开一个配置文件。"_s);
        return;
    }
    const session::OverlayContent content = session::overlayContent(*comparison_);
    if (content.entries.empty()) {
        tell(content.removed.isEmpty()
                 ? u"没有可导出的修改：两者游戏读到的值都一样。"_s
                 : u"只有删除的键（%1 个），覆盖文件无法删除键：没有可导出的修改。"_s.arg(content.removed.size()));
        return;
    }
    const QString includeSection = session::includeSectionOf(comparison_->mod().engine());
    if (kind == ExportTarget::IncludeFile && includeSection.isEmpty()) {
        tell(u"原版游戏不读取包含文件（只有 Ares 和 Phobos 读取）：请导出为新文件，或合并到已有文件。"_s);
        return;
    }
    const QString stem = QFileInfo(session->path()).completeBaseName();
    FileDialogRequest request;
    request.filter = IniFilter;
    request.startFolder = session->gameFolder();
    switch (kind) {
    case ExportTarget::NewFile:
        request.mode = FileDialogMode::Save;
        request.title = u"导出修改为新文件"_s;
        request.proposedName = stem + u"-修改.ini"_s;
        break;
    case ExportTarget::IncludeFile:
        request.mode = FileDialogMode::Save;
        request.title = u"导出修改为包含文件（已有的文件会合并）"_s;
        request.proposedName = stem + u"-修改.ini"_s;
        request.confirmOverwrite = false;
        break;
    case ExportTarget::Merge:
        request.mode = FileDialogMode::Open;
        request.title = u"把修改合并到已有文件（例如 GlobalCode.ini）"_s;
        request.proposedName = u"GlobalCode.ini"_s;
        break;
    }
    const std::optional<QString> chosen = context().dialogs().chooseFile(this, request);
    if (!chosen || chosen->isEmpty()) {
        tell(u"没有导出：没有选择文件。"_s);
        return;
    }
    const session::ExportPlan plan = session::planExport(content, *comparison_, {kind, *chosen}, baseName());
    if (!plan.ok()) {
        context().dialogs().message(this, plan.error, u"发生错误"_s, MessageIcon::Critical, MessageButtons::Ok);
        tell(plan.error);
        return;
    }
    const QString target = QFileInfo(*chosen).fileName();
    if (plan.keys == 0 && !plan.includeAdded) {
        tell(u"%1 已经含有这些修改：没有写入任何内容。"_s.arg(target));
        return;
    }
    const QStringList written{*chosen, session->path()};
    const QSet<QString> backupsBefore = backupPaths(written);
    QString told;
    const SaveOutcome outcome = commitEdits(
        context(), this, u"导出修改"_s, plan.request, [&](int) { return u"[%1]"_s.arg(includeSection); },
        [&](const QString& line) { told = line; });
    if (outcome != SaveOutcome::Saved) {
        if (!told.isEmpty())
            tell(told);
        return;
    }
    QString line = plan.merged ? u"已把 %1 个键合并到 %2，其他行都没有改动。"_s.arg(plan.keys).arg(target)
                               : u"已导出 %1 个键到 %2。"_s.arg(plan.keys).arg(target);
    if (plan.includeAdded)
        line += u"已在 %1 的 [%2] 中加入 %3。"_s.arg(session->fileName(), includeSection, plan.includeName);
    if (!content.removed.isEmpty()) {
        if (plan.merged)
            line += u"删除的 %1 个键无法用覆盖文件表示，没有写入（例如 %2）。"_s.arg(content.removed.size())
                        .arg(content.removed.first());
        else
            line += u"删除的 %1 个键无法用覆盖文件表示，已列在文件开头的注释中。"_s.arg(content.removed.size());
    }
    if (plan.utf8Instead)
        line += u"有的值 GBK 无法表示，文件以 UTF-8 写入。"_s;
    QStringList made;
    for (const QString& backup : backupPaths(written))
        if (!backupsBefore.contains(backup))
            made << QFileInfo(backup).fileName();
    if (!made.isEmpty())
        line += u"原来的文件已备份为 %1。"_s.arg(made.join(u'、'));
    tell(line);
}

} // namespace zerabel
