#pragma once
// "修改历史": the saves of this run into the open rules file, oldest first,
// and the backups of the file on disk, newest first. Choosing a step shows
// the lines it changed; choosing a backup, the lines in which it differs
// from the file now. 撤销 and 重做 (Ctrl+Z, Ctrl+Y) take the last step back
// or do the next one again; 还原到所选 puts the file back as it was before
// the chosen step, or as the chosen backup holds it, as one new step. The
// window keeps nothing of its own: it shows the open file's session as it
// is whenever it is shown, and follows the file that is open.

#include "ui/formwindow.h"

#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace zerabel {

namespace session {
class RulesSession;
}

class HistoryWindow : public FormWindow {
    Q_OBJECT
public:
    explicit HistoryWindow(AppContext& context);

    void formLoad() override { refresh(); }

    /// Shows the history and the backups of the open file as they are now;
    /// the step or backup chosen stays chosen while it is there.
    void refresh();

    /// 撤销 and 重做.
    void undo() { undoOrRedo(false); }
    void redo() { undoOrRedo(true); }
    /// 还原到所选: asks under "确认", then restores.
    void restoreChosen();

    /// The row chosen in the steps (its step's index) or in the backups (its path); -1 and "" when none.
    int chosenStep() const;
    QString chosenBackup() const;

    QTableWidget* steps() const { return steps_; }
    QTableWidget* backups() const { return backups_; }
    QPlainTextEdit* details() const { return details_; }
    QLineEdit* hintLine() const { return hint_; }

    /// Says \a line in the hint line.
    void tell(const QString& line);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// Watches the open file's session, when it is another than the one watched.
    void follow();
    void undoOrRedo(bool redo);
    void showChosen();
    void updateButtons();

    QPointer<session::RulesSession> session_;
    QLabel* count_ = nullptr;
    QTableWidget* steps_ = nullptr;
    QTableWidget* backups_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QPushButton* restore_ = nullptr;
    QLineEdit* hint_ = nullptr;
    bool refreshing_ = false;
};

} // namespace zerabel
