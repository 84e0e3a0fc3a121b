#pragma once
// The program's application object: every user command (a key, a click, a
// drop, closing a window) runs inside one freshness scope of the profile
// layer, so that the rules file is checked against the disk once per command
// rather than once per value, and a change made by another program is seen
// by the next command. While a save waits for a file that another program
// is writing, it shows the wait cursor and says so in the active editor's
// hint line. On Windows it also keeps Qt's own worker threads to one (see
// the constructor).

#include <QApplication>

namespace zerabel {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    ~Application() override;

    /// What the hint line says while a save waits for another program.
    static QString settleWaitText();
    /// Shows, or (\a waiting false) takes back, that a save waits for a file
    /// that another program is writing: the wait cursor, and the text in the
    /// hint line of the active window when it is an editor (other windows
    /// have none: they show the cursor only). Installed as the profile
    /// layer's notifier.
    static void showSettleWait(bool waiting);

    bool notify(QObject* receiver, QEvent* event) override;

    /// Whether an event of this type is a user's command.
    static bool isUserInput(QEvent::Type type);

private:
    int commandLoopLevel_ = -1; // event loop depth of the innermost open command
};

} // namespace zerabel
