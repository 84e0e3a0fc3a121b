#include "historywindow.h"
#include "ui/controls.h"

#include "historytexts.h"
#include "rules/backup.h"
#include "rules/profile.h"
#include "session/rulessession.h"
#include "ui/appcontext.h"
#include "ui/historycommands.h"

#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zerabel {

using namespace Qt::StringLiterals;

namespace {

enum StepColumn { NumberColumn, TimeColumn, WindowColumn, SummaryColumn, SectionsColumn, LinesColumn, StateColumn };
enum BackupColumn { BackupTimeColumn, BackupSizeColumn, BackupNameColumn };
constexpr int PathRole = Qt::UserRole; // a backup row's file

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(QString(caption).remove(u'&'));
    return button;
}

QTableWidget* makeTable(const QStringList& headers, const QString& caption, const char* name, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setAccessibleName(caption);
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    return table;
}

QGroupBox* group(const QString& title, QWidget* content, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content);
    return box;
}

} // namespace

HistoryWindow::HistoryWindow(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(u"修改历史"_s);
    auto* layout = new QVBoxLayout(this);
    count_ = new QLabel(this);
    count_->setObjectName(u"count"_s);
    count_->setWordWrap(true);
    layout->addWidget(count_);

    steps_ = makeTable({u"#"_s, u"时间"_s, u"窗口"_s, u"修改内容"_s, u"节和键"_s, u"改动"_s, u"状态"_s}, u"保存步骤"_s,
                       "steps", this);
    backups_ = makeTable({u"备份时间"_s, u"大小"_s, u"备份文件"_s}, u"备份文件"_s, "backups", this);
    details_ = new QPlainTextEdit(this);
    details_->setObjectName(u"details"_s);
    details_->setAccessibleName(u"所选的修改"_s);
    details_->setReadOnly(true);
    details_->setLineWrapMode(QPlainTextEdit::NoWrap);
    details_->setPlaceholderText(u"选择一步，这里显示它修改前后的行；选择一个备份，这里显示它与现在的文件不同的行。"_s);

    auto* lists = new QSplitter(Qt::Horizontal, this);
    lists->addWidget(group(u"本次运行的保存(&T)"_s, steps_, lists));
    lists->addWidget(group(u"磁盘上的备份(&B)"_s, backups_, lists));
    lists->setStretchFactor(0, 3);
    lists->setStretchFactor(1, 2);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(lists);
    split->addWidget(group(u"所选的修改(&D)"_s, details_, split));
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    layout->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    undo_ = makeButton(u"撤销(&U)"_s, "undoButton", this);
    redo_ = makeButton(u"重做(&R)"_s, "redoButton", this);
    restore_ = makeButton(u"还原到所选(&S)"_s, "restoreButton", this);
    auto* exit = makeButton(u"退出(&X)"_s, "exitButton", this);
    buttons->addWidget(undo_);
    buttons->addWidget(redo_);
    buttons->addWidget(restore_);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    hint_ = makeHintLine(this, u"hint"_s);
    hint_->setPlaceholderText(u"Ctrl+Z 撤销上一次保存，Ctrl+Y 重做；还原到所选会先询问。"_s);
    layout->addWidget(hint_);
    for (QPushButton* button : {undo_, redo_, restore_, exit}) {
        button->ensurePolished();
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) +
                                2 * button->fontMetrics().height());
    }

    connect(undo_, &QPushButton::clicked, this, &HistoryWindow::undo);
    connect(redo_, &QPushButton::clicked, this, &HistoryWindow::redo);
    connect(restore_, &QPushButton::clicked, this, &HistoryWindow::restoreChosen);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(undoKey, &QShortcut::activated, this, &HistoryWindow::undo);
    auto* redoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this);
    connect(redoKey, &QShortcut::activated, this, &HistoryWindow::redo);
    // One choice at a time, in either list.
    for (const auto& pair : {std::pair{steps_, backups_}, std::pair{backups_, steps_}})
        connect(pair.first, &QTableWidget::itemSelectionChanged, this, [this, list = pair.first, other = pair.second] {
            if (refreshing_)
                return;
            if (!list->selectedItems().isEmpty()) {
                const QSignalBlocker block(other);
                other->clearSelection();
            }
            showChosen();
        });
    connect(&context.saves(), &SaveNotices::sessionChanged, this, [this] {
        if (isVisible())
            refresh();
    });

    // The short columns as wide as their widest text (the current step's is
    // bold); what the step did takes the room left.
    QFont boldFont = steps_->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    const int em = bold.horizontalAdvance(u"M"_s);
    steps_->setColumnWidth(NumberColumn, bold.horizontalAdvance(u"000"_s) + em);
    steps_->setColumnWidth(TimeColumn, bold.horizontalAdvance(u"00:00:00"_s) + em);
    steps_->setColumnWidth(WindowColumn, bold.horizontalAdvance(u"新兵种向导"_s) + em);
    steps_->setColumnWidth(SectionsColumn, bold.horizontalAdvance(u"GAPOWR（10 个键）"_s) + em);
    steps_->setColumnWidth(LinesColumn, bold.horizontalAdvance(u"99 → 99 行"_s) + em);
    steps_->setColumnWidth(StateColumn, bold.horizontalAdvance(u"← 当前"_s) + em);
    steps_->horizontalHeader()->setStretchLastSection(false);
    steps_->horizontalHeader()->setSectionResizeMode(SummaryColumn, QHeaderView::Stretch);
    steps_->horizontalHeader()->setMinimumSectionSize(em * 2);
    backups_->setColumnWidth(BackupTimeColumn, bold.horizontalAdvance(u"0000-00-00 00:00:00-0"_s) + em);
    backups_->setColumnWidth(BackupSizeColumn, bold.horizontalAdvance(u"1,000,000 字节"_s) + em);
    resize(em * 80, fontMetrics().height() * 34);
    updateButtons();
}

void HistoryWindow::follow()
{
    session::RulesSession* now = context().session();
    if (now == session_)
        return;
    if (session_)
        disconnect(session_, nullptr, this, nullptr);
    session_ = now;
    if (!now)
        return;
    auto refreshShown = [this] {
        if (isVisible())
            refresh();
    };
    connect(now, &session::RulesSession::historyChanged, this, refreshShown);
    // Another program's change: the backups compare with the file as it is now.
    connect(now, &session::RulesSession::changed, this,
            [this, refreshShown](const QStringList&, const QStringList&, const QObject* from) {
                if (!from)
                    refreshShown();
            });
}

void HistoryWindow::refresh()
{
    follow();
    session::RulesSession* session = session_;
    const int chosen = chosenStep();
    const QString backup = chosenBackup();
    setWindowTitle(session ? u"修改历史 — "_s + session->fileName() : u"修改历史"_s);

    refreshing_ = true;
    const int stepsScroll = steps_->verticalScrollBar()->value();
    const int backupsScroll = backups_->verticalScrollBar()->value();
    const int count = session ? int(session->steps().size()) : 0;
    const int done = session ? session->done() : 0;
    steps_->clearSelection();
    steps_->setRowCount(count);
    QFont bold = steps_->font();
    bold.setBold(true);
    QFont italic = steps_->font();
    italic.setItalic(true);
    const QBrush grey = palette().brush(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < count; ++i) {
        const StepRow row = stepRow(session->steps()[std::size_t(i)], i, done);
        const QString texts[] = {row.number, row.time, row.window, row.summary, row.sections, row.lines, row.state};
        for (int column = 0; column <= StateColumn; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (i >= done) {
                item->setForeground(grey);
                item->setFont(italic);
            } else if (i == done - 1) {
                item->setFont(bold);
            }
            steps_->setItem(i, column, item);
        }
    }
    if (chosen >= 0 && chosen < count)
        steps_->selectRow(chosen);

    const std::vector<rules::BackupFile> files =
        session ? rules::backupFiles(session->path()) : std::vector<rules::BackupFile>();
    backups_->clearSelection();
    backups_->setRowCount(int(files.size()));
    const QLocale chinese(QLocale::Chinese);
    for (int r = 0; r < int(files.size()); ++r) {
        const rules::BackupFile& file = files[std::size_t(r)];
        auto* name = new QTableWidgetItem(QFileInfo(file.path).fileName());
        name->setData(PathRole, file.path);
        backups_->setItem(r, BackupNameColumn, name);
        backups_->setItem(r, BackupTimeColumn, new QTableWidgetItem(backupTime(file)));
        backups_->setItem(r, BackupSizeColumn,
                          new QTableWidgetItem(chinese.toString(QFileInfo(file.path).size()) + u" 字节"_s));
        if (chosen < 0 && file.path == backup)
            backups_->selectRow(r);
    }
    steps_->verticalScrollBar()->setValue(stepsScroll);
    backups_->verticalScrollBar()->setValue(backupsScroll);
    refreshing_ = false;

    QString text;
    if (!session)
        text = u"没有打开配置文件。打开一个配置文件后，这里列出本次运行对它的每一次保存和它在磁盘上的备份。"_s;
    else if (count == 0)
        text = u"本次运行还没有保存过 %1。磁盘上有它的 %2 个备份。"_s.arg(session->fileName()).arg(files.size());
    else {
        text = u"本次运行保存了 %1 步：可撤销 %2 步，可重做 %3 步。"_s.arg(count).arg(done).arg(count - done);
        text +=
            done == 0 ? u"现在的文件是第 1 步之前的样子。"_s : u"现在的文件是第 %1 步之后的样子（粗体）。"_s.arg(done);
    }
    count_->setText(text);
    showChosen();
    updateButtons();
}

int HistoryWindow::chosenStep() const
{
    const QList<QTableWidgetSelectionRange> ranges = steps_->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

QString HistoryWindow::chosenBackup() const
{
    const QList<QTableWidgetSelectionRange> ranges = backups_->selectedRanges();
    if (ranges.isEmpty())
        return QString();
    const QTableWidgetItem* item = backups_->item(ranges.first().topRow(), BackupNameColumn);
    return item ? item->data(PathRole).toString() : QString();
}

void HistoryWindow::showChosen()
{
    session::RulesSession* session = session_;
    const int step = chosenStep();
    const QString backup = chosenBackup();
    if (session && step >= 0) {
        details_->setPlainText(stepDetails(*session, step));
    } else if (session && !backup.isEmpty()) {
        const rules::FreshnessScope command;
        for (const rules::BackupFile& file : rules::backupFiles(session->path()))
            if (file.path == backup)
                details_->setPlainText(backupDetails(file, session->path(), rules::wholeFile(session->path())));
    } else {
        details_->clear();
    }
    updateButtons();
}

void HistoryWindow::updateButtons()
{
    session::RulesSession* session = session_;
    undo_->setEnabled(session && session->canUndo());
    redo_->setEnabled(session && session->canRedo());
    restore_->setEnabled(session && (chosenStep() >= 0 || !chosenBackup().isEmpty()));
}

void HistoryWindow::tell(const QString& line)
{
    hint_->setText(line);
    hint_->setCursorPosition(0);
}

void HistoryWindow::undoOrRedo(bool redo)
{
    follow();
    tell(undoLastStep(context(), this, redo).line);
}

void HistoryWindow::restoreChosen()
{
    follow();
    session::RulesSession* session = session_;
    if (!session) {
        tell(u"没有打开配置文件，无法还原。"_s);
        return;
    }
    const int step = chosenStep();
    const QString backup = chosenBackup();
    if (step < 0 && backup.isEmpty()) {
        tell(u"请先在上面选择一步或一个备份，再还原。"_s);
        return;
    }
    const QString file = session->fileName();
    QString question;
    if (step >= 0) {
        if (step == session->done()) {
            tell(u"%1 现在就是第 %2 步之前的样子，不用还原。"_s.arg(file).arg(step + 1));
            return;
        }
        question = u"要把 %1 还原到第 %2 步（%3）之前的样子吗？"_s.arg(file).arg(step + 1).arg(
            stepName(session->steps()[std::size_t(step)], step));
    } else {
        question = u"要把 %1 还原为备份 %2 中的内容吗？"_s.arg(file, QFileInfo(backup).fileName());
    }
    question += u"\n还原会作为新的一步保存，之后可以撤销。"_s;
    if (context().dialogs().message(this, question, u"确认"_s, MessageIcon::Exclamation, MessageButtons::OkCancel) !=
        MessageAnswer::Ok) {
        tell(u"没有还原，文件没有改动。"_s);
        return;
    }
    const session::CommitReport report =
        step >= 0 ? session->restoreBefore(step, this) : session->restoreBackup(backup, this);
    if (report.outcome == session::CommitReport::NothingChanged) {
        tell(u"%1 已经是所选的样子，没有改动。"_s.arg(file));
        return;
    }
    if (!report.saved()) {
        tell(historyFailureText(report, u"还原"_s));
        return;
    }
    QString line = step >= 0 ? u"已还原：%1 现在是第 %2 步之前的样子。"_s.arg(file).arg(step + 1)
                             : u"已还原：%1 现在是备份 %2 中的内容。"_s.arg(file, QFileInfo(backup).fileName());
    if (!report.backups.isEmpty()) {
        QStringList names;
        for (const QString& made : report.backups)
            names << QFileInfo(made).fileName();
        line += u"还原前的文件已备份为 %1。"_s.arg(names.join(u"、"_s));
    }
    tell(line + u"按 Ctrl+Z 可撤销这次还原。"_s);
}

bool HistoryWindow::event(QEvent* event)
{
    // Back in the window: what another program did meanwhile, and new backups, show.
    if (event->type() == QEvent::WindowActivate && isVisible())
        refresh();
    return FormWindow::event(event);
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    FormWindow::showEvent(event);
    refresh();
}

} // namespace zerabel
