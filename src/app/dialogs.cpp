#include "dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace zerabel {

MessageAnswer QtDialogs::message(QWidget* parent, const QString& prompt, const QString& title, MessageIcon icon,
                                 MessageButtons buttons)
{
    QMessageBox box(parent);
    box.setText(prompt);
    box.setWindowTitle(title);
    switch (icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MessageButtons::AbortRetryIgnore:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Abort: return MessageAnswer::Abort;
    case QMessageBox::Retry: return MessageAnswer::Retry;
    case QMessageBox::Ignore: return MessageAnswer::Ignore;
    default:
        // Closing an Abort/Retry/Ignore box without choosing is no Abort.
        return buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
               : buttons == MessageButtons::AbortRetryIgnore ? MessageAnswer::Retry
                                                             : MessageAnswer::Ok;
    }
}

QString qtFileFilter(const QString& choices)
{
    const QStringList parts = choices.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    return filters.join(u";;");
}

std::optional<QString> QtDialogs::chooseFile(QWidget* parent, const FileDialogRequest& request)
{
    const QString filter = qtFileFilter(request.filter);
    const QString start =
        request.proposedName.isEmpty() ? request.startFolder : QDir(request.startFolder).filePath(request.proposedName);
    // The descriptions already name their patterns: shown once, as written.
    const QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    const QString path =
        request.mode == FileDialogMode::Save
            ? QFileDialog::getSaveFileName(parent, request.title, start, filter, nullptr, options)
            : QFileDialog::getOpenFileName(parent, request.title, start, filter, nullptr, options);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void QtDialogs::beep()
{
    QApplication::beep();
}

} // namespace zerabel
