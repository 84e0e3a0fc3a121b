#include "mainwindow.h"

#include "ui/appcontext.h"
#include "ui/editorwindow.h"
#include "ui/formwindow.h"
#include "ui/referencenavigation.h"
#include "rules/atomicfile.h"
#include "rules/profile.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QActionGroup>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zerabel {

int twipsToPixels(int twips, const QWidget* widget)
{
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return (twips * dpi + 720) / 1440;
}

MainWindow::MainWindow(AppContext& context)
    : context_(context)
{
    setWindowTitle(QStringLiteral("Zerabel(正式版)"));
    context_.windows().adopt(WindowId::Form1, this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    image1_ = new QLabel(central);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setAlignment(Qt::AlignCenter);
    image1_->setPixmap(QPixmap(context_.programFile(QStringLiteral("form1.png"))));
    image1_->setMinimumSize(320, 200);
    label1_ = new QLabel(QStringLiteral("  使用方法：点击[配置文件]，新建一个Rules.in游戏目录中，然后就可以编辑啦！"),
                         central);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    layout->addWidget(image1_, 1);
    layout->addWidget(label1_);
    setCentralWidget(central);

    buildMenus();
    rememberPlacement(this, context_.settings());
    // A rules file dropped on the window opens as Open does.
    setAcceptDrops(true);
    resize(twipsToPixels(5400, this), twipsToPixels(5000, this));
}

void MainWindow::buildMenus()
{
    struct Item {
        const char16_t* name;
        const char16_t* caption;
        void (MainWindow::*action)();
    };
    auto addMenu = [this](const char16_t* name, const char16_t* caption, std::initializer_list<Item> items) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf16(caption));
        menu->setObjectName(QString::fromUtf16(name));
        for (const Item& item : items) {
            QAction* action = menu->addAction(QString::fromUtf16(item.caption));
            action->setObjectName(QString::fromUtf16(item.name));
            connect(action, &QAction::triggered, this, item.action);
        }
    };
    addMenu(u"配置文件", u"配置文件(&F)",
            {{u"新建红色警戒配置文件", u"新建红色警戒配置文件(&R)", &MainWindow::newRedAlert2File},
             {u"新建尤里的复仇配置文件", u"新建尤里的复仇配置文件(&Y)", &MainWindow::newYurisRevengeFile},
             {u"打开配置文件", u"打开配置文件(&O)", &MainWindow::openRulesFile},
             {u"检查引用", u"检查引用(&C)", &MainWindow::checkReferences},
             {u"所有对象", u"所有对象(&B)", &MainWindow::showAllObjects},
             {u"与原版比较", u"与原版比较(&D)", &MainWindow::showComparison},
             {u"修改历史", u"修改历史(&H)", &MainWindow::showHistory},
             {u"退出程序", u"退出程序(&X)", &MainWindow::exitProgram}});
    // The rules files opened last, above 退出程序.
    QMenu* file = menuBar()->findChild<QMenu*>(QStringLiteral("配置文件"));
    // 检查引用 and 修改历史 have the keys they have in every editor.
    if (QAction* check = file->findChild<QAction*>(QStringLiteral("检查引用")))
        check->setShortcut(EditorWindow::CheckReferencesKey);
    if (QAction* history = file->findChild<QAction*>(QStringLiteral("修改历史")))
        history->setShortcut(EditorWindow::HistoryKey);
    QAction* exit = file->findChild<QAction*>(QStringLiteral("退出程序"));
    // Which engine reads the open file: found from its files, or chosen.
    engineMenu_ = new QMenu(QStringLiteral("游戏引擎(&E)"), file);
    engineMenu_->setObjectName(QStringLiteral("游戏引擎"));
    auto* engines = new QActionGroup(engineMenu_);
    const std::pair<const char16_t*, std::optional<rules::Engine>> choices[] = {
        {u"自动判断(&A)", std::nullopt},
        {u"原版(&G)", rules::Engine::Game},
        {u"Ares", rules::Engine::Ares},
        {u"Phobos", rules::Engine::Phobos},
    };
    for (const auto& [caption, engine] : choices) {
        QAction* action = engineMenu_->addAction(QString::fromUtf16(caption));
        action->setObjectName(engine ? rules::engineId(*engine) : QStringLiteral("auto"));
        action->setCheckable(true);
        engines->addAction(action);
        connect(action, &QAction::triggered, this, [this, chosen = engine] { chooseEngine(chosen); });
    }
    file->insertMenu(file->findChild<QAction*>(QStringLiteral("检查引用")), engineMenu_);
    connect(file, &QMenu::aboutToShow, this, &MainWindow::showEngineChoice);
    showEngineChoice();
    file->findChild<QAction*>(QStringLiteral("与原版比较"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    recentMenu_ = new QMenu(QStringLiteral("最近打开(&J)"), file);
    recentMenu_->setObjectName(QStringLiteral("最近打开"));
    file->insertMenu(exit, recentMenu_);
    file->insertSeparator(exit);
    connect(recentMenu_, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    fillRecentMenu();
    addMenu(u"软件信息和使用说明", u"软件信息和使用说明(&H)",
            {{u"使用说明", u"使用说明(&R)", &MainWindow::showHelp}, {u"关于", u"关于(&A)...", &MainWindow::showAbout}});
}

bool MainWindow::mayLeaveRulesFile()
{
    for (std::size_t i = 0; i < WindowCount; ++i) {
        const auto id = static_cast<WindowId>(i);
        if (id == WindowId::Form1)
            continue;
        if (auto* window = qobject_cast<FormWindow*>(context_.windows().existing(id)))
            if (!window->mayLeaveRulesFile())
                return false;
    }
    return true;
}

void MainWindow::openRulesFile()
{
    if (!mayLeaveRulesFile())
        return;
    context_.setRulesPath(QString());
    context_.setEdition(std::nullopt);
    FileDialogRequest request;
    request.mode = FileDialogMode::Open;
    request.title = QStringLiteral("打开一个配置文件。");
    request.filter = QStringLiteral("配置文件(*.ini)|*.ini|所有文件(*.*)|*.*");
    request.startFolder = startFolder();
    const std::optional<QString> chosen = context_.dialogs().chooseFile(this, request);
    if (!chosen) {
        context_.dialogs().beep();
        return;
    }
    if (chosen->isEmpty())
        return;
    openRulesPath(*chosen);
}

namespace {

// Why a chosen file is not opened, in the user's words.
QString notRulesFileText(rules::NotRulesFile problem)
{
    const QString notOpened = QStringLiteral("没有打开它，文件也没有被改动。");
    switch (problem) {
    case rules::NotRulesFile::Unreadable:
        return QStringLiteral("对不起！无法读取所选的文件（它可能已被移走，或者您无权读取它）。") + notOpened;
    case rules::NotRulesFile::NotRegularFile:
        return QStringLiteral("对不起！所选的不是普通文件（而是文件夹、设备或管道），不是配置文件。") + notOpened;
    case rules::NotRulesFile::Empty:
        return QStringLiteral("对不起！所选的文件是空的（或者只有空白），不是配置文件。") + notOpened;
    case rules::NotRulesFile::Utf16:
        return QStringLiteral("对不起！所选的文件是 UTF-16 编码的文本，不是本程序能编辑的配置文件"
                              "（配置文件是 GBK 或 UTF-8 编码的）。") +
            notOpened;
    case rules::NotRulesFile::Binary:
        return QStringLiteral("对不起！所选的文件含有空字节，是二进制文件或 UTF-16 编码的文本，不是配置文件。") +
            notOpened;
    case rules::NotRulesFile::NoSection:
        return QStringLiteral("对不起！所选的文件中没有任何节（形如 [General] 的一行），不是配置文件。") + notOpened;
    }
    return notOpened;
}

} // namespace

void MainWindow::openRulesPath(const QString& path)
{
    context_.setRulesPath(QString());
    context_.setEdition(std::nullopt);
    // A file that is no rules file would open as an empty editor, which
    // reads as "my rules file is empty".
    if (const std::optional<rules::NotRulesFile> problem = rules::rulesFileProblem(path)) {
        context_.dialogs().message(this, notRulesFileText(*problem), QStringLiteral("发生错误"), MessageIcon::Critical,
                                   MessageButtons::Ok);
        return;
    }
    rememberFolder(path);
    rememberRecentFile(path);
    clearEditorHintLines();
    context_.setRulesPath(path);
    rules::removeLeftoverTemporaryFilesOnOpen(path);
    applyEdition(context_.session() ? context_.session()->edition() : rules::detectEdition(path));
    hide();
    if (QWidget* editor = context_.windows().window(WindowId::Formx2))
        editor->show();
}

void MainWindow::openFromArguments(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments[1].isEmpty())
        return;
    const QFileInfo file(arguments[1]);
    // A folder, a device or a pipe is there: opening it says what it is.
    if (!file.exists()) {
        context_.dialogs().message(this,
                                   QStringLiteral("对不起！找不到配置文件 ") + QDir::toNativeSeparators(arguments[1]) +
                                       QStringLiteral("。"),
                                   QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
        return;
    }
    openRulesPath(file.absoluteFilePath());
}

QString MainWindow::startFolder() const
{
    const QString last = context_.settings().lastFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

void MainWindow::rememberFolder(const QString& path)
{
    context_.settings().setLastFolder(QFileInfo(path).absolutePath());
}

void MainWindow::rememberRecentFile(const QString& path)
{
    context_.settings().addRecentFile(path);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    recentMenu_->clear();
    const QStringList files = context_.settings().recentFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        // "&1" to "&9", then "1&0": each file has its key.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction* action = recentMenu_->addAction(number + u' ' + QDir::toNativeSeparators(files[i]));
        action->setData(files[i]);
        connect(action, &QAction::triggered, this, [this, path = files[i]] { openRecentFile(path); });
    }
    if (files.isEmpty()) {
        QAction* none = recentMenu_->addAction(QStringLiteral("（还没有打开过配置文件）"));
        none->setEnabled(false);
    } else {
        recentMenu_->addSeparator();
        QAction* clear = recentMenu_->addAction(QStringLiteral("清除列表(&C)"));
        clear->setObjectName(QStringLiteral("清除最近打开"));
        connect(clear, &QAction::triggered, this, [this] {
            for (const QString& file : context_.settings().recentFiles())
                context_.settings().removeRecentFile(file);
            fillRecentMenu();
        });
    }
}

void MainWindow::openRecentFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        context_.settings().removeRecentFile(path);
        fillRecentMenu();
        context_.dialogs().message(this,
                                   QStringLiteral("对不起！找不到配置文件 ") + QDir::toNativeSeparators(path) +
                                       QStringLiteral("（它可能已被移走或删除），已把它从“最近打开”中去掉。"),
                                   QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
        return;
    }
    if (mayLeaveRulesFile())
        openRulesPath(path);
}

namespace {

/// The local rules file (.ini) that a drag carries, or "".
QString droppedRulesFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo file(url.toLocalFile());
        if (file.suffix().compare(u"ini", Qt::CaseInsensitive) == 0 && file.isFile())
            return file.absoluteFilePath();
    }
    return QString();
}

} // namespace

bool MainWindow::event(QEvent* event)
{
    // Once the window is on the screen, and while the user reaches for the
    // menu, the building editor that Open shows is made and painted off the
    // screen once: its first showing then finds fonts and style ready.
    if (event->type() == QEvent::Paint && !warmedUp_) {
        warmedUp_ = true;
        // The captions of every key, which 全部属性 and the check of a saved value read.
        context_.preloadKeyDictionary();
        QTimer::singleShot(0, this, [this] { context_.windows().warmUp(WindowId::Formx2); });
    }
    return QMainWindow::event(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedRulesFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = droppedRulesFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    if (mayLeaveRulesFile())
        openRulesPath(path);
}

void MainWindow::showEngineChoice()
{
    session::RulesSession* session = context_.session();
    engineMenu_->setEnabled(session != nullptr);
    engineMenu_->setTitle(session ? QStringLiteral("游戏引擎：%1(&E)").arg(rules::engineCaption(session->engine()))
                                  : QStringLiteral("游戏引擎(&E)"));
    const std::optional<rules::Engine> chosen = session ? session->chosenEngine() : std::nullopt;
    const QString checked = chosen ? rules::engineId(*chosen) : QStringLiteral("auto");
    for (QAction* action : engineMenu_->actions())
        action->setChecked(action->objectName() == checked);
}

void MainWindow::chooseEngine(std::optional<rules::Engine> engine)
{
    session::RulesSession* session = context_.session();
    if (!session || !mayLeaveRulesFile()) {
        showEngineChoice();
        return;
    }
    context_.chooseEngine(engine);
    showEngineChoice();
    // The editors show the file as the engine chosen reads it.
    clearEditorHintLines();
    applyEdition(session->edition());
    hide();
    if (QWidget* editor = context_.windows().window(WindowId::Formx2))
        editor->show();
}

void MainWindow::clearEditorHintLines()
{
    for (std::size_t i = 0; i < WindowCount; ++i)
        if (auto* editor = qobject_cast<EditorWindow*>(context_.windows().existing(static_cast<WindowId>(i))))
            editor->clearHintLine();
}

void MainWindow::reloadUnitEditor(WindowId id)
{
    if (auto* editor = qobject_cast<FormWindow*>(context_.windows().existing(id)))
        editor->formLoad();
}

void MainWindow::applyEdition(rules::Edition edition)
{
    context_.setEdition(edition);
    // Each edition-aware window takes the edition in its load step: a new one
    // when it is created, one that exists (a unit editor left hidden behind a
    // building editor that was closed, still on the previous file) when it
    // loads again here. The unit editor is made only when it is first shown.
    if (auto* buildings = qobject_cast<FormWindow*>(context_.windows().existing(WindowId::Formx2)))
        buildings->formLoad();
    else
        context_.windows().window(WindowId::Formx2);
    reloadUnitEditor(WindowId::Formx3);
}

} // namespace zerabel
