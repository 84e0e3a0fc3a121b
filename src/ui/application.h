#pragma once
// The program's application object: every user command (a key, a click, a
// drop, closing a window) runs inside one freshness scope of the profile
// layer, so that the rules file is checked against the disk once per command
// rather than once per value, and a change made by another program is seen
// by the next command. On Windows it also keeps Qt's own worker threads to
// one (see the constructor).

#include <QApplication>

namespace zerabel {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// Whether an event of this type is a user's command.
    static bool isUserInput(QEvent::Type type);

private:
    int commandLoopLevel_ = -1; // event loop depth of the innermost open command
};

} // namespace zerabel
