#pragma once
// The main window: the menus, opening a rules file and handing it to the
// building editor, new rules files from the templates, help, About and exit.

#include "rules/editions.h"
#include "rules/engine.h"
#include "ui/windowregistry.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

class QLabel;
class QMenu;

namespace zerabel {

class AppContext;
class HelpWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context);

    /// 打开配置文件: choose a rules file, then open it as openRulesPath() does.
    void openRulesFile();
    /// Opens \a path as the rules file being edited: decides its edition,
    /// sets up the edition-aware editors, hides this window and shows Formx2.
    /// Open, the command line and a file dropped on this window all end here.
    void openRulesPath(const QString& path);
    /// Opens the rules file named on the command line (\a arguments as
    /// QCoreApplication::arguments() gives them, the program first), if any.
    void openFromArguments(const QStringList& arguments);
    /// A file of "最近打开": opened as Open does; one that is gone is said so
    /// and dropped from the list.
    void openRecentFile(const QString& path);
    /// The folder the file dialogs open in: that of the last rules file
    /// chosen, or the user's home folder before any.
    QString startFolder() const;
    /// 新建红色警戒配置文件 / 新建尤里的复仇配置文件: write the template to a
    /// chosen place and open the building editor on it.
    void newRulesFile(rules::Edition edition);
    /// 检查引用: the window "检查结果" with the findings of the rules file being edited.
    void checkReferences();
    /// 所有对象: the window listing every object of the rules file being edited.
    void showAllObjects();
    /// 与原版比较: the window "比较" with the changes of the rules file being edited.
    void showComparison();
    /// 修改历史: the window of the saves of the open file, and its backups.
    void showHistory();
    /// 使用说明: help.txt in a window of its own.
    void showHelp();
    /// 关于: the About window beside this one.
    void showAbout();
    /// 退出程序: close this window, which ends the program.
    void exitProgram();

    /// Makes \a edition the current one and has the edition-aware editors take
    /// it: the building editor is created, or loads again when it exists; the
    /// unit editor loads again when it exists, and is otherwise made when it is
    /// first shown.
    void applyEdition(rules::Edition edition);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool warmedUp_ = false;
    void newRedAlert2File() { newRulesFile(rules::Edition::RedAlert2); }
    void newYurisRevengeFile() { newRulesFile(rules::Edition::YurisRevenge); }
    void buildMenus();
    /// Runs the load step of a unit editor that exists, so that it works on
    /// the current rules file.
    void reloadUnitEditor(WindowId id);
    /// The closing step: removes the temporary rules copies.
    void removeTemporaryCopies();

    /// Whether the rules file being edited may be left: every other window
    /// that still exists (a unit editor left hidden behind a building editor
    /// that was closed) is asked about its unsaved changes first.
    bool mayLeaveRulesFile();

    /// Remembers the folder of a chosen rules file for the next dialog (and
    /// the next run).
    void rememberFolder(const QString& path);
    /// Puts a rules file opened or made first in "最近打开".
    void rememberRecentFile(const QString& path);
    void fillRecentMenu();
    /// The engine menu's title and check marks, as the open file is read.
    void showEngineChoice();
    /// Reads the open file by \a engine (none: as its files show) and shows it anew.
    void chooseEngine(std::optional<rules::Engine> engine);
    /// What the editors said belongs to the rules file they said it of.
    void clearEditorHintLines();

    AppContext& context_;
    QMenu* recentMenu_ = nullptr;
    QMenu* engineMenu_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* label1_ = nullptr;
    /// 使用说明, a window of its own while it is open.
    QPointer<HelpWindow> help_;
};

/// Pixels for a length in twips (1440 to the inch) at the screen's logical resolution.
int twipsToPixels(int twips, const QWidget* widget);

} // namespace zerabel
