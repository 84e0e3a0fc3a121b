#include "application.h"

#include "editorwindow.h"
#include "rules/profile.h"

#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace zerabel {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
#ifdef Q_OS_WIN
    // Qt splits some of its image work (large conversions and scalings, and
    // in the stock Qt every fill of more than a few dozen lines) across the
    // global thread pool and waits for the pieces. The program's windows are
    // small, so the split saves next to nothing, while on Windows, and more
    // so under Wine, each hand-over wakes a thread through a system call: a
    // few milliseconds a command with a thread per core. One helper thread
    // takes the pieces with a single wake-up. (On Linux a wake-up costs next
    // to nothing, and the pool keeps its size.)
    QThreadPool::globalInstance()->setMaxThreadCount(1);
#endif
    rules::setSettleWaitNotifier([](bool waiting, const QString&) { showSettleWait(waiting); });
}

Application::~Application()
{
    rules::setSettleWaitNotifier({});
}

QString Application::settleWaitText()
{
    return QStringLiteral("正在等待另一个程序写完配置文件…");
}

void Application::showSettleWait(bool waiting)
{
    if (!waiting) {
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The save runs on, without the event loop, for up to five seconds: the
    // hint line is painted at once.
    if (auto* editor = qobject_cast<EditorWindow*>(QApplication::activeWindow())) {
        editor->tell(settleWaitText());
        editor->repaint();
    }
}

bool Application::isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::Close: return true;
    default: return false;
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (!isUserInput(event->type()))
        return QApplication::notify(receiver, event);
    // An input inside a dialog's own event loop is a command of its own,
    // although the command that opened the dialog has not ended yet.
    const int level = QThread::currentThread()->loopLevel();
    const int outerLevel = commandLoopLevel_;
    const rules::FreshnessScope command(level > outerLevel ? rules::FreshnessScope::NewCommand
                                                           : rules::FreshnessScope::SameCommand);
    commandLoopLevel_ = level;
    const bool handled = QApplication::notify(receiver, event);
    commandLoopLevel_ = outerLevel;
    return handled;
}

} // namespace zerabel
