#pragma once
// The small dialog of "修改游戏中的名称…": which object, its label in the
// string tables, the name players see now, the table the name goes into,
// and a box for the new name. A new label's name may be changed; it is
// checked as it is typed, and the dialog stays open while it is refused.

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zerabel {

class GameNameDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString object;              ///< the section: "HTNK"
        QString label;               ///< the label the name is written under
        bool newLabel = false;       ///< the label is made (and written into UIName=)
        std::optional<QString> text; ///< the name players see now
        QString table;               ///< where the name goes: "ra2md.csf", "新建 ra2md.csf（…）"
        QString note;                ///< anything else to know (a label other objects share)
        /// Why a new label may not have that name, or nullopt.
        std::function<std::optional<QString>(const QString& label)> refuseLabel;
    };

    GameNameDialog(const Setup& setup, QWidget* parent = nullptr);

    QString label() const;
    QString text() const;
    QLineEdit* labelBox() const { return labelBox_; }
    QLineEdit* textBox() const { return textBox_; }
    /// Why 确定 does not close the dialog yet ("" when nothing is wrong).
    QString problem() const;

    void accept() override;

private:
    void check();

    Setup setup_;
    QLineEdit* labelBox_ = nullptr;
    QLineEdit* textBox_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace zerabel
