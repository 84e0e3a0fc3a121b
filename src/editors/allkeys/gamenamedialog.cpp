#include "gamenamedialog.h"

#include "gamefiles/csf.h"
#include "ui/controls.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerabel {

GameNameDialog::GameNameDialog(const Setup& setup, QWidget* parent)
    : QDialog(parent)
    , setup_(setup)
{
    setWindowTitle(QStringLiteral("修改游戏中的名称 — %1").arg(setup.object));
    setObjectName(QStringLiteral("gameNameDialog"));

    auto* form = new QFormLayout;
    auto* object = new QLabel(QStringLiteral("[%1]").arg(setup.object), this);
    object->setObjectName(QStringLiteral("nameObject"));
    form->addRow(QStringLiteral("对象："), object);

    labelBox_ = new QLineEdit(setup.label, this);
    labelBox_->setObjectName(QStringLiteral("nameLabel"));
    labelBox_->setAccessibleName(QStringLiteral("标签："));
    labelBox_->setReadOnly(!setup.newLabel);
    keepOnOneLine(labelBox_);
    form->addRow(QStringLiteral("标签："), labelBox_);

    auto* now = new QLabel(setup.text ? QStringLiteral("“%1”").arg(*setup.text) : QStringLiteral("（没有）"), this);
    now->setObjectName(QStringLiteral("nameNow"));
    now->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("现在的名称："), now);

    textBox_ = new QLineEdit(setup.text.value_or(QString()), this);
    textBox_->setObjectName(QStringLiteral("nameText"));
    textBox_->setAccessibleName(QStringLiteral("新的名称："));
    textBox_->setMaxLength(int(catalogue::CsfMaxTextUnits));
    keepOnOneLine(textBox_);
    textBox_->selectAll();
    form->addRow(QStringLiteral("新的名称："), textBox_);

    auto* table = new QLabel(setup.table, this);
    table->setObjectName(QStringLiteral("nameTable"));
    table->setTextFormat(Qt::PlainText);
    table->setWordWrap(true);
    form->addRow(QStringLiteral("写入："), table);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (!setup.note.isEmpty()) {
        auto* note = new QLabel(setup.note, this);
        note->setObjectName(QStringLiteral("nameNote"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("nameProblem"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("nameOk"));
    ok_->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("nameCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &GameNameDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(labelBox_, &QLineEdit::textChanged, this, [this] { check(); });
    connect(textBox_, &QLineEdit::textChanged, this, [this] { check(); });
    setMinimumWidth(420);
    // The name is what is typed; a new label's name only when it is refused.
    textBox_->setFocus();
    check();
}

QString GameNameDialog::label() const
{
    return labelBox_->text().trimmed();
}

QString GameNameDialog::text() const
{
    return textBox_->text().trimmed();
}

QString GameNameDialog::problem() const
{
    if (setup_.newLabel && setup_.refuseLabel)
        if (const auto why = setup_.refuseLabel(label()))
            return QStringLiteral("标签“%1”不能用：%2").arg(label(), *why);
    if (text().isEmpty())
        return QStringLiteral("请输入游戏中显示的名称。");
    return {};
}

void GameNameDialog::check()
{
    const QString why = problem();
    // An empty name is no mistake yet while the user is about to type one.
    problem_->setText(text().isEmpty() && why.startsWith(QStringLiteral("请输入")) ? QString() : why);
    ok_->setEnabled(why.isEmpty());
}

void GameNameDialog::accept()
{
    const QString why = problem();
    if (!why.isEmpty()) {
        problem_->setText(why);
        return;
    }
    QDialog::accept();
}

} // namespace zerabel
