#include "helpwindow.h"
#include "ui/controls.h"

#include "rules/gbk.h"
#include "ui/appcontext.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace zerabel {

HelpWindow::HelpWindow(AppContext& context)
    : FormWindow(context)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Zerabel 使用说明"));

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("helpText"));
    text_->setAccessibleName(QStringLiteral("使用说明"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* findLabel = new QLabel(QStringLiteral("查找："), this);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("helpFind"));
    find_->setAccessibleName(QStringLiteral("查找："));
    find_->setClearButtonEnabled(true);
    findLabel->setBuddy(find_);
    auto* next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setObjectName(QStringLiteral("helpFindNext"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("helpClose"));
    hint_ = makeHintLine(this, QStringLiteral("helpHint"));

    auto* row = new QHBoxLayout;
    row->addWidget(findLabel);
    row->addWidget(find_, 1);
    row->addWidget(next);
    row->addStretch(1);
    row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(row);
    layout->addWidget(hint_);

    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        find_->setFocus(Qt::ShortcutFocusReason);
        find_->selectAll();
    });
    auto* again = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(again, &QShortcut::activated, this, [this] { findNext(); });

    // A size to read in: some seventy Chinese characters a line and forty
    // lines; the placement keeps it within the screen.
    const QFontMetrics metrics = text_->fontMetrics();
    resize(70 * metrics.horizontalAdvance(u'说') + 40, 40 * metrics.lineSpacing());
}

void HelpWindow::load()
{
    text_->clear();
    hint_->clear();
    QFile help(context().programFile(QStringLiteral("help.txt")));
    if (!help.open(QIODevice::ReadOnly)) {
        hint_->setText(QStringLiteral("找不到使用说明文件 help.txt，请重新安装！"));
        return;
    }
    const QByteArray bytes = help.readAll();
    if (help.error() != QFileDevice::NoError) {
        hint_->setText(QStringLiteral("无法读取使用说明文件 help.txt。"));
        return;
    }
    text_->setPlainText(rules::fromGbk(bytes));
    text_->moveCursor(QTextCursor::Start);
    hint_->setText(QStringLiteral("Ctrl+F 查找，回车或 F3 查找下一个，Esc 关闭。"));
}

void HelpWindow::findNext()
{
    const QString words = find_->text().trimmed();
    if (words.isEmpty()) {
        hint_->setText(QStringLiteral("请先在“查找：”中输入要找的文字。"));
        find_->setFocus();
        return;
    }
    if (text_->find(words)) {
        hint_->clear();
        return;
    }
    // Round to the start.
    const QTextCursor kept = text_->textCursor();
    text_->moveCursor(QTextCursor::Start);
    if (text_->find(words)) {
        hint_->setText(QStringLiteral("已从头开始查找。"));
        return;
    }
    text_->setTextCursor(kept);
    hint_->setText(QStringLiteral("使用说明中没有“%1”。").arg(words));
}

} // namespace zerabel
