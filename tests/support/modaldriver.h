#pragma once
// Answers the real modal dialogs (QMessageBox, QFileDialog) the way a user
// does, through their widgets: a test queues what to do with each dialog in
// the order they come up, then runs the command that opens them.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace zerabel::test {

class ModalDriver : public QObject {
    Q_OBJECT
public:
    ModalDriver();

    /// Clicks the box's button for \a button.
    void clickButton(QMessageBox::StandardButton button);
    /// Presses Escape on the box.
    void pressEscape();
    /// Closes the box with its close box (the window's close request).
    void closeWindow();
    /// Types the folder of \a path into the file dialog's name box and presses Return,
    /// then its file name and Return.
    void typeFileName(const QString& path);

    /// Title and text of every message box met, in order ("title|text").
    QStringList seen;
    /// Dialogs that came up with nothing left to do with them (each was
    /// closed with Escape so the test goes on).
    QStringList unexpected;
    /// Whether every queued step has been done.
    bool done() const { return steps_.isEmpty(); }

private:
    struct Step {
        enum Kind { Click, Escape, Close, FileName } kind;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString path;
    };
    void poll();
    void act(QWidget* dialog, const Step& step);

    QList<Step> steps_;
    QPointer<QWidget> handled_;
    QTimer timer_;
};

} // namespace zerabel::test
