// The main window's commands besides Open: new rules files, help, About, exit.
#include "mainwindow.h"

#include "about/helpwindow.h"
#include "ui/appcontext.h"
#include "editors/objects/objectswindow.h"
#include "ui/formwindow.h"
#include "ui/referencenavigation.h"
#include "ui/editorwindow.h"
#include "rules/backup.h"
#include "rules/gbk.h"
#include "rules/profile.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

namespace zerabel {

namespace {

/// What the two new-file commands differ in.
struct NewFileCommand {
    rules::Edition edition;
    const char16_t* title;
    const char16_t* proposedName;
    const char16_t* filter;
    const char16_t* templateName;
    WindowId editor;
};

constexpr NewFileCommand NewFileCommands[] = {
    {rules::Edition::RedAlert2, u"新建一个红色警戒2配置文件，不要改名，否则无效！", u"Rules.ini",
     u"红警配置文件(Rules.ini)|*.ini", u"sys1.dat", WindowId::Form2},
    {rules::Edition::YurisRevenge, u"新建一个尤里的复仇配置文件，不要改名，否则无效！", u"RulesMD.ini",
     u"尤里的复仇配置文件(RulesMD.ini)|*.ini", u"sys2.dat", WindowId::Formx2},
};

const NewFileCommand& newFileCommand(rules::Edition edition)
{
    for (const NewFileCommand& command : NewFileCommands)
        if (command.edition == edition)
            return command;
    return NewFileCommands[0];
}

// What a new rules file holds: the template and a line end. The template
// comes from the profile's copy in memory, checked against the disk once a
// command; the content is made again only when the template changed.
std::optional<QByteArray> newFileContent(const QString& templatePath)
{
    static QHash<QString, std::pair<QByteArray, QByteArray>> made; // template -> its bytes, the content
    const std::optional<QByteArray> bytes = rules::wholeFile(templatePath);
    if (!bytes) {
        made.remove(templatePath);
        return std::nullopt;
    }
    auto& [source, content] = made[templatePath];
    if (!rules::sameCopy(source, *bytes)) {
        source = *bytes;
        content = *bytes + "\r\n";
    }
    return content;
}

} // namespace

void MainWindow::newRulesFile(rules::Edition edition)
{
    if (!mayLeaveRulesFile())
        return;
    const NewFileCommand& command = newFileCommand(edition);
    context_.setRulesPath(QString());
    context_.setEdition(std::nullopt);
    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    request.title = QString::fromUtf16(command.title);
    request.proposedName = QString::fromUtf16(command.proposedName);
    request.filter = QString::fromUtf16(command.filter);
    request.startFolder = startFolder();
    // A file that exists is asked about below, naming its backup.
    request.confirmOverwrite = false;
    const std::optional<QString> chosen = context_.dialogs().chooseFile(this, request);
    if (!chosen || chosen->isEmpty()) {
        context_.dialogs().beep();
        return;
    }
    context_.setRulesPath(*chosen);
    rememberFolder(*chosen);

    // The template is read before the target is touched, so that a missing
    // template leaves the chosen file as it was.
    const QString templateName = QString::fromUtf16(command.templateName);
    const QString templatePath = context_.programFile(templateName);
    const std::optional<QByteArray> made = newFileContent(templatePath);
    if (!made) {
        const bool opens = QFile(templatePath).open(QIODevice::ReadOnly);
        context_.dialogs().message(this,
                                   opens ? QStringLiteral("对不起！无法读取模板文件 ") + templateName +
                                           QStringLiteral("，没有新建配置文件。请重新安装！")
                                         : QStringLiteral("对不起！找不到模板文件 ") + templateName +
                                           QStringLiteral("，或者无法读取它，没有新建配置文件。请重新安装！"),
                                   QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
        return;
    }
    const QByteArray& content = *made;

    // A file that is there already is replaced only when the user says so,
    // and only once it is kept as a backup beside itself.
    const QFileInfo target(*chosen);
    QString backupMade;
    if (target.exists() || target.isSymLink()) {
        const MessageAnswer answer = context_.dialogs().message(
            this,
            QStringLiteral("%1 已经存在。\n新建会用模板 %2 替换这个文件的全部内容；替换前会把原文件备份在它旁边"
                           "（%3.日期-时间.bak）。\n要替换它吗？")
                .arg(QDir::toNativeSeparators(target.absoluteFilePath()), templateName, target.fileName()),
            QStringLiteral("确认"), MessageIcon::Exclamation, MessageButtons::OkCancel);
        if (answer != MessageAnswer::Ok) {
            context_.setRulesPath(QString());
            return;
        }
    }
    // Through the open file's commit path, as every write: the file replaced
    // stays as its backup (made by the replacement itself, whatever this run
    // backed up before), and the new file is one step the history can take back.
    session::RulesSession* session = context_.session();
    session::CommitRequest commit;
    commit.window = QStringLiteral("新建");
    commit.summary = QStringLiteral("用模板 %1 新建 %2").arg(templateName, target.fileName());
    commit.from = this;
    commit.writes.push_back(session::FileWrite{*chosen, content, std::nullopt, true, true, {}});
    const session::CommitReport replaced = session ? session->commit(commit) : session::CommitReport{};
    if (replaced.outcome == session::CommitReport::Failed) {
        const QString why = replaced.backupFailed
            ? QStringLiteral("对不起！无法备份 %1：%2。\n没有新建配置文件，原文件未改动。")
                  .arg(target.fileName(), systemWords(replaced.write.systemMessage))
            : writeFailureText(replaced.write, *chosen) + QStringLiteral("没有新建配置文件。");
        context_.dialogs().message(this, why, QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
        return;
    }
    backupMade = replaced.backups.value(0);

    rememberRecentFile(*chosen);
    clearEditorHintLines();
    if (edition == rules::Edition::YurisRevenge) {
        applyEdition(rules::Edition::YurisRevenge);
    } else {
        // The Red Alert 2 windows carry no edition; the file has one all the same.
        context_.setEdition(edition);
        reloadUnitEditor(WindowId::Form3);
    }
    hide();
    if (QWidget* editor = context_.windows().window(command.editor)) {
        editor->show();
        if (auto* window = qobject_cast<EditorWindow*>(editor); window && !backupMade.isEmpty())
            window->tell(QStringLiteral("已用模板新建 %1；原来的文件已备份为 %2。")
                             .arg(target.fileName(), QFileInfo(backupMade).fileName()));
    }
}

void MainWindow::checkReferences()
{
    if (ReferenceNavigation* navigation = context_.referenceNavigation())
        navigation->showCheckResults(this);
}

void MainWindow::showAllObjects()
{
    if (!context_.session()) {
        context_.dialogs().message(this, QStringLiteral("请先打开一个配置文件，再查看它的所有对象。"),
                                   QStringLiteral("提示"), MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    showObjectsWindow(context_);
}

void MainWindow::showComparison()
{
    if (!context_.session()) {
        context_.dialogs().message(this, QStringLiteral("请先打开一个配置文件，再与原版比较。"), QStringLiteral("提示"),
                                   MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    if (QWidget* window = context_.windows().window(WindowId::Compare)) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void MainWindow::showHistory()
{
    QWidget* history = context_.windows().window(WindowId::History);
    history->show();
    history->raise();
    history->activateWindow();
}

void MainWindow::showHelp()
{
    // In a window of its own, of a size to read in; read again each time.
    if (!help_)
        help_ = new HelpWindow(context_);
    help_->load();
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void MainWindow::showAbout()
{
    QWidget* about = context_.windows().window(WindowId::Form6);
    if (!about)
        return;
    const bool wasVisible = about->isVisible();
    about->adjustSize();
    about->show();
    // The first time, beside the main window (its frame now known): on its
    // right when the screen has room there, otherwise on its left. After
    // that where the user left it.
    if (!wasVisible && !cameBackToItsPlace(about)) {
        const QRect main = frameGeometry();
        const int width = about->frameGeometry().width();
        QPoint place(main.right() + 1, main.top());
        if (const QScreen* screen = this->screen()) {
            const QRect room = screen->availableGeometry();
            if (place.x() + width > room.right() + 1)
                place.setX(qMax(room.left(), main.left() - width));
        }
        about->move(place);
        keepOnScreen(about);
    }
    about->raise();
    about->activateWindow();
}

void MainWindow::exitProgram()
{
    close();
}

void MainWindow::removeTemporaryCopies()
{
    QFile::remove(context_.programFile(QStringLiteral("temp/rules.ini")));
    QFile::remove(context_.programFile(QStringLiteral("temp/rulesmd.ini")));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!context_.quitting() && !mayLeaveRulesFile()) {
        event->ignore();
        return;
    }
    // Out of sight at once; the clean-up follows.
    hide();
    for (std::size_t i = 0; i < WindowCount; ++i)
        if (QWidget* window = context_.windows().existing(static_cast<WindowId>(i)))
            window->hide();
    removeTemporaryCopies();
    context_.setQuitting(true);
    context_.windows().destroyAllButMain();
    if (ReferenceNavigation* navigation = context_.referenceNavigation())
        navigation->closeWindows();
    delete help_;
    event->accept();
}

} // namespace zerabel
