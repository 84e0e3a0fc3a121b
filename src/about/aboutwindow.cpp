#include "aboutwindow.h"

#include "commands/commandline.h"
#include "ui/appcontext.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerabel {

namespace {

QFrame* horizontalLine(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* textLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

AboutWindow::AboutWindow(AppContext& context)
    : FormWindow(context)
    , openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setWindowTitle(QStringLiteral("关于 Zerabel"));

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setPixmap(QPixmap(context.programFile(QStringLiteral("form6.png"))));
    image1_->setAccessibleName(QStringLiteral("双击播放乐曲"));
    image1_->setToolTip(QStringLiteral("双击播放乐曲"));
    image1_->setFocusPolicy(Qt::StrongFocus);
    image1_->installEventFilter(this);

    auto* label1 =
        textLabel(this, "Label1", QStringLiteral("Zerabel 红色警戒2 / 尤里的复仇 配置文件编辑器 中文正式版"));
    QFont titleFont = label1->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    label1->setFont(titleFont);
    auto* label2 = textLabel(this, "Label2", QStringLiteral("Ver ") + commands::programVersion());
    auto* label3 = textLabel(this, "Label3", QStringLiteral("  本软件是免费软件，欢迎复制和传播。"));
    auto* label4 = textLabel(this, "Label4",
                             QStringLiteral("  如果大家在使用中遇到什么困难，欢迎给我来信，我会尽量解决的。"
                                            "如果您有什么好的建议，也请告诉我，我会在下一个版本加以改进。"));
    // The licence, below the notes.
    auto* label5 = textLabel(this, "Label5",
                             QStringLiteral("  本软件以 GNU 通用公共许可证第 3 版或更新版本（GPL-3.0-or-later）发布，"
                                            "许可全文见程序文件夹中的 LICENSE.txt。"));
    auto* command1 = new QPushButton(QStringLiteral("确定"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setDefault(true);
    connect(command1, &QPushButton::clicked, this, [this] { close(); });
    // Enter closes, as 确定 does; the button has the focus first.
    setEnterCommand([this] { close(); });
    command1->setFocus();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(image1_, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->addWidget(label1);
    titles->addWidget(label2);
    titles->addStretch(1);
    top->addLayout(titles, 1);
    layout->addLayout(top);
    layout->addWidget(horizontalLine(this, "Line1"));
    layout->addWidget(label3);
    layout->addWidget(label4);
    layout->addWidget(label5);
    layout->addWidget(horizontalLine(this, "Line2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(command1);
    layout->addLayout(buttons);

    setTabOrder(image1_, command1);
    setFixedWidth(420);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == image1_) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            Image1_DblClick();
            return true;
        }
        // From the keyboard, the picture plays its tune on Space or Enter.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                Image1_DblClick();
                return true;
            }
        }
    }
    return FormWindow::eventFilter(watched, event);
}

void AboutWindow::Image1_DblClick()
{
    const QString tune = context().programFile(QStringLiteral("tune.mid"));
    if (!QFileInfo(tune).isFile() || !openUrl_)
        return;
    openUrl_(QUrl::fromLocalFile(tune));
}

} // namespace zerabel
