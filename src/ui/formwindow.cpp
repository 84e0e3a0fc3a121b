#include "formwindow.h"

#include "appcontext.h"
#include "settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace zerabel {

FormWindow::FormWindow(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    setAttribute(Qt::WA_DeleteOnClose);
    rememberPlacement(this, context.settings());
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    if (!context_.quitting() && !mayClose()) {
        event->ignore();
        return;
    }
    context_.windows().forget(this);
    if (!context_.quitting())
        formUnload();
    event->accept();
}

void FormWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys the focused control did not take (a text box leaves Enter and
    // Escape to its window; an open list takes them itself).
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (escape_)
            escape_();
        else
            close();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier && enter_) {
        enter_();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormWindow::setSaveCommand(std::function<void()> command)
{
    if (!save_) {
        auto* shortcut = new QShortcut(QKeySequence::Save, this);
        shortcut->setObjectName(QStringLiteral("saveShortcut"));
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (save_)
                save_();
        });
    }
    save_ = std::move(command);
}

namespace {

/// Gives the push buttons of \a layout room around their captions, which the
/// style's own margins leave touching the button's edges.
void padButtons(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* button = qobject_cast<QPushButton*>(item->widget())) {
            button->ensurePolished();
            button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) +
                                    2 * button->fontMetrics().height());
        } else if (QLayout* inner = item->layout())
            padButtons(inner);
    }
}

} // namespace

void FormWindow::setScrollingLayout(QLayout* controls, QLayout* bottom)
{
    auto* area = new ControlsArea(this);
    auto* content = new QWidget(area);
    content->setObjectName(QStringLiteral("Controls"));
    content->setLayout(controls);
    controls->setContentsMargins(0, 0, 0, 0);
    area->setWidget(content);
    // Where the page itself must scroll (a small screen), the row chosen in
    // a list is scrolled into view with it, not only inside the list.
    for (QAbstractItemView* view : content->findChildren<QAbstractItemView*>())
        area->keepCurrentInView(view);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(area, 1);
    if (bottom) {
        padButtons(bottom);
        outer->addLayout(bottom);
    }
}

ControlsArea::ControlsArea(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ControlsArea"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

QSize ControlsArea::sizeHint() const
{
    // QScrollArea's own hint stops at a few dozen lines of text.
    const int frame = 2 * frameWidth();
    return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
}

QSize ControlsArea::unscrolledSize() const
{
    const int frame = 2 * frameWidth();
    return widget() ? widget()->minimumSizeHint() + QSize(frame, frame) : QSize();
}

void ControlsArea::keepCurrentInView(QAbstractItemView* view)
{
    auto show = [this, view] {
        const QModelIndex current = view->currentIndex();
        if (!current.isValid() || !widget())
            return;
        view->scrollTo(current);
        const QRect row = view->visualRect(current).intersected(view->viewport()->rect());
        if (row.isEmpty())
            return;
        const QPoint at = view->viewport()->mapTo(widget(), row.center());
        ensureVisible(at.x(), at.y(), row.width() / 2, row.height() / 2 + 2);
    };
    // Once the list has scrolled to its new row itself.
    if (QItemSelectionModel* selection = view->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this,
                [this, show] { QTimer::singleShot(0, this, show); });
}

QSize ControlsArea::minimumSizeHint() const
{
    // Room for a few rows and the scroll bars; the rest scrolls.
    const int bar = verticalScrollBar()->sizeHint().width();
    const int line = fontMetrics().height();
    return {8 * line + bar, 4 * line + bar};
}

namespace {

/// The window the user was in last: the next window shown for the first time
/// is centred on it (an editor hides itself before it shows the next one).
QPointer<QWidget>& lastWindowUsed()
{
    static QPointer<QWidget> window;
    return window;
}

/// The room a window has on its screen, its frame left out.
QSize roomFor(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return {};
    const QRect room = screen->availableGeometry();
    QMargins frame;
    if (const QWindow* handle = window->windowHandle())
        frame = handle->frameMargins();
    return {room.width() - frame.left() - frame.right(), room.height() - frame.top() - frame.bottom()};
}

/// Makes \a window as large as its layout needs with nothing of its controls
/// area scrolled, as far as its screen has room; a larger window stays, as
/// the user left it.
void growToLayout(QWidget* window)
{
    QSize needed = window->minimumSizeHint();
    const auto* area = window->findChild<const ControlsArea*>(QString(), Qt::FindDirectChildrenOnly);
    if (area && window->layout()) {
        const QSize unscrolled = area->unscrolledSize();
        const QMargins margins = window->layout()->contentsMargins();
        needed.setWidth(std::max(needed.width(), unscrolled.width() + margins.left() + margins.right()));
        needed.setHeight(needed.height() + std::max(0, unscrolled.height() - area->minimumSizeHint().height()));
    }
    const QSize grown = window->size().expandedTo(needed.boundedTo(roomFor(window)));
    if (grown != window->size())
        window->resize(grown);
}

class Placement final : public QObject {
public:
    Placement(QWidget* window, ProgramSettings& settings)
        : QObject(window)
        , window_(window)
        , settings_(settings)
    {
        setObjectName(objectNameOfPlacement());
        window->installEventFilter(this);
    }

    static QString objectNameOfPlacement() { return QStringLiteral("placement"); }
    bool restored() const { return restored_; }

    ~Placement() override
    {
        if (!geometry_.isEmpty())
            settings_.setWindowGeometry(name(), geometry_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous())
                place();
            lastWindowUsed() = window_;
            break;
        case QEvent::WindowActivate:
            lastWindowUsed() = window_;
            // On X11 the frame is known only once the window manager framed
            // the window shown: then the frame too is kept on the screen.
            if (placed_ && !framed_ && window_->windowHandle() && !window_->windowHandle()->frameMargins().isNull()) {
                framed_ = true;
                keepOnScreen(window_);
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (window_->isVisible() && placed_)
                geometry_ = window_->saveGeometry();
            break;
        case QEvent::Hide:
            if (!event->spontaneous() && placed_) {
                geometry_ = window_->saveGeometry();
                settings_.setWindowGeometry(name(), geometry_);
            }
            break;
        default: break;
        }
        return false;
    }

private:
    QString name() const { return window_->objectName(); }

    void place()
    {
        framed_ = false;
        if (geometry_.isEmpty())
            geometry_ = settings_.windowGeometry(name());
        restored_ = !geometry_.isEmpty();
        // Qt sizes a window nobody sized to two thirds of the screen at most;
        // it may take all the screen has for what it would like.
        if (!window_->testAttribute(Qt::WA_Resized))
            window_->resize(window_->sizeHint().expandedTo(window_->minimumSizeHint()));
        if (restored_) {
            window_->restoreGeometry(geometry_);
            // A geometry saved at another scale (or on a smaller screen) may
            // cramp the layout: the window grows back as far as there is room.
            growToLayout(window_);
        } else if (!window_->testAttribute(Qt::WA_Moved)) {
            // The first time, over the middle of the window the user came from.
            QWidget* opener = lastWindowUsed();
            if (opener == window_)
                opener = nullptr;
            QRect around;
            if (opener)
                around = opener->frameGeometry();
            else if (const QScreen* screen = window_->screen())
                around = screen->availableGeometry();
            if (!around.isEmpty()) {
                const QSize frame = window_->frameGeometry().size().expandedTo(window_->size());
                window_->move(around.center() - QPoint(frame.width() / 2, frame.height() / 2));
            }
        }
        keepOnScreen(window_);
        placed_ = true;
        geometry_ = window_->saveGeometry();
    }

    QWidget* window_;
    ProgramSettings& settings_;
    QByteArray geometry_;
    bool placed_ = false;
    bool framed_ = false;
    bool restored_ = false;
};

} // namespace

void rememberPlacement(QWidget* window, ProgramSettings& settings)
{
    new Placement(window, settings);
}

bool cameBackToItsPlace(const QWidget* window)
{
    const auto* placement = dynamic_cast<const Placement*>(
        window->findChild<QObject*>(Placement::objectNameOfPlacement(), Qt::FindDirectChildrenOnly));
    return placement && placement->restored();
}

void keepOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    QMargins frame;
    if (const QWindow* handle = window->windowHandle())
        frame = handle->frameMargins();
    const QSize most = roomFor(window);
    const QSize size = window->size().boundedTo(most).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    const QSize outer(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom());
    QPoint topLeft = window->frameGeometry().topLeft();
    topLeft.setX(qBound(room.left(), topLeft.x(), qMax(room.left(), room.right() + 1 - outer.width())));
    topLeft.setY(qBound(room.top(), topLeft.y(), qMax(room.top(), room.bottom() + 1 - outer.height())));
    if (topLeft != window->frameGeometry().topLeft())
        window->move(topLeft);
}

} // namespace zerabel
