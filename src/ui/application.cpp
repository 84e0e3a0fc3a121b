#include "application.h"

#include "rules/profile.h"

#include <QThread>
#include <QThreadPool>

namespace zerabel {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Qt's raster painter splits every fill of more than a few dozen lines
    // (a window's background around its controls, a list's rows) across the
    // global thread pool and waits for the pieces. The program's windows are
    // small, so the split saves next to nothing, while each hand-over wakes a
    // thread: on Windows, and more so under Wine, that is a system call per
    // piece and per thread, a few milliseconds a command. One helper thread
    // keeps the pool's work off the interface thread with a single wake-up.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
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
    case QEvent::Close:
        return true;
    default:
        return false;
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
