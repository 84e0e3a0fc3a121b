#pragma once
// "比较": what the open rules file changes against a base, object by
// object — the stock rules out of the game's archives, a file the user
// chooses, or a backup of the file — with the counts, a filter, Enter
// opening the object in its editor (or "全部属性" at the key), and
// "导出修改", which writes only the changes: as a file of their own, as an
// include file of the mod, or into an existing overlay such as
// GlobalCode.ini. Ctrl+D in every editor and 配置文件 → 与原版比较 open it.

#include "session/changesexport.h"
#include "session/comparebases.h"
#include "ui/formwindow.h"

#include <QHash>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace zerabel {

class CompareFilter;
class CompareModel;

class CompareWindow final : public FormWindow {
    Q_OBJECT
public:
    explicit CompareWindow(AppContext& context);

    void formLoad() override { refresh(true); }

    /// What the base choice offers, in the order of its items.
    enum class BaseKind { Stock, File, Choose, Backup };

    /// Compares the open file with the base chosen again when either changed
    /// (\a force: read the base again too).
    void refresh(bool force = false);
    /// Chooses the base of that item (as the user does; 选择文件… asks for the file).
    void chooseBase(int item);
    /// The item of the backup \a path in the base choice, or -1.
    int backupItem(const QString& path) const;
    /// 导出修改: writes the changes to where \a kind says, asking for the file.
    void exportChanges(session::ExportTarget::Kind kind);
    /// Opens the object of the row chosen: in its editor, or with \a atKey in "全部属性" at the key.
    void openChosen(bool atKey);

    const session::Comparison* comparison() const { return comparison_.get(); }
    CompareModel* model() const { return model_; }
    QTreeView* tree() const { return tree_; }
    /// Says \a line in the hint line: what a command did, which stays until
    /// the user's next command (hints of the controls wait).
    void tell(const QString& line);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillBaseChoices();
    /// The base of the current choice, read again when \a force or its file changed.
    session::BaseReading currentBase(bool force);
    void showComparison(std::shared_ptr<const session::Comparison> comparison);
    void showRowHint();
    /// Expands every object and spans its row over the columns.
    void expandObjects();
    void setMoveHint(QWidget* control, const QString& hint);
    /// Shows \a hint unless what a command said is still to be read.
    void showHint(const QString& hint);
    QString baseName() const;

    QString shownPath_; // the rules file the choices were made for
    quint64 shownSession_ = 0;
    int chosenItem_ = 0; // the base item shown (an item chosen and cancelled goes back to it)
    session::BaseReading base_;
    QString baseKey_; // what base_ was read from
    std::shared_ptr<const session::Comparison> comparison_;

    QComboBox* baseChoice_ = nullptr;
    QLabel* counts_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    CompareModel* model_ = nullptr;
    CompareFilter* filter_ = nullptr;
    QTreeView* tree_ = nullptr;
    QPushButton* export_ = nullptr;
    QLineEdit* hintLine_ = nullptr;
    QHash<const QObject*, QString> moveHints_;
    bool toldUntilNextCommand_ = false;
    bool watchingCommands_ = false;
};

} // namespace zerabel
