#include "modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace zerabel::test {

ModalDriver::ModalDriver()
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::poll);
    timer_.start();
}

void ModalDriver::clickButton(QMessageBox::StandardButton button)
{
    steps_.append({Step::Click, button, {}});
}

void ModalDriver::pressEscape()
{
    steps_.append({Step::Escape, QMessageBox::NoButton, {}});
}

void ModalDriver::closeWindow()
{
    steps_.append({Step::Close, QMessageBox::NoButton, {}});
}

void ModalDriver::typeFileName(const QString& path)
{
    steps_.append({Step::FileName, QMessageBox::NoButton, path});
}

void ModalDriver::poll()
{
    QWidget* dialog = QApplication::activeModalWidget();
    // A dialog is handled once; the next one is a new widget.
    if (!dialog || dialog == handled_ || !dialog->isVisible())
        return;
    handled_ = dialog;
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        seen << box->windowTitle() + u'|' + box->text();
    if (steps_.isEmpty()) {
        unexpected << QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral(": ") +
                dialog->windowTitle();
        QTest::keyClick(dialog, Qt::Key_Escape);
        return;
    }
    act(dialog, steps_.takeFirst());
}

void ModalDriver::act(QWidget* dialog, const Step& step)
{
    switch (step.kind) {
    case Step::Click:
        if (auto* box = qobject_cast<QMessageBox*>(dialog); box && box->button(step.button)) {
            QTest::mouseClick(box->button(step.button), Qt::LeftButton);
            return;
        }
        unexpected << QStringLiteral("no such button on ") + dialog->windowTitle();
        QTest::keyClick(dialog, Qt::Key_Escape);
        return;
    case Step::Escape: QTest::keyClick(dialog, Qt::Key_Escape); return;
    case Step::Close:
        // What the window manager sends for the close box.
        dialog->close();
        return;
    case Step::FileName: {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name || !qobject_cast<QFileDialog*>(dialog)) {
            unexpected << QStringLiteral("not a file dialog: ") + dialog->windowTitle();
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // The dialog keeps the entries it picked while the name was typed
        // unless the name box has the focus, as it has when the user types.
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            unexpected << QStringLiteral("file dialog not active");
        // As a user does: the folder first (Return goes there), then the name.
        const QFileInfo file(step.path);
        for (const QString& typed : {file.absolutePath(), file.fileName()}) {
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, typed);
            QTest::keyClick(name, Qt::Key_Return);
        }
        return;
    }
    }
}

} // namespace zerabel::test
