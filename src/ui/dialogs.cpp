#include "dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>
#include <QMessageBox>
#include <QPushButton>

#include <array>

namespace zerabel {

namespace {

/// One button of a set: the box's standard button, what pressing it answers,
/// and its caption when the program gives its own (else the box's).
struct ButtonAnswer {
    QMessageBox::StandardButton button;
    MessageAnswer answer;
    const char16_t* caption = nullptr;
};

/// A set of buttons as the box shows them, the button that Escape and the
/// close box press, and the one that has the focus and Enter presses.
struct ButtonSet {
    MessageButtons buttons;
    std::array<ButtonAnswer, 3> choices;
    int count;
    QMessageBox::StandardButton escape;
    QMessageBox::StandardButton enter;
};

constexpr ButtonSet ButtonSets[] = {
    {MessageButtons::Ok, {{{QMessageBox::Ok, MessageAnswer::Ok}}}, 1, QMessageBox::Ok, QMessageBox::Ok},
    // 确定 does what the question warns of (replacing a file, removing a
    // key): a quick Enter must not, so 取消 is the default.
    {MessageButtons::OkCancel,
     {{{QMessageBox::Ok, MessageAnswer::Ok}, {QMessageBox::Cancel, MessageAnswer::Cancel}}},
     2,
     QMessageBox::Cancel,
     QMessageBox::Cancel},
    // Leaving the warning without choosing keeps what the user typed: Retry.
    {MessageButtons::AbortRetryIgnore,
     {{{QMessageBox::Abort, MessageAnswer::Abort},
       {QMessageBox::Retry, MessageAnswer::Retry},
       {QMessageBox::Ignore, MessageAnswer::Ignore}}},
     3,
     QMessageBox::Retry,
     QMessageBox::Retry},
    // Before unsaved changes are left; Escape and the close box stay, Enter
    // keeps the changes by saving them.
    {MessageButtons::SaveDiscardCancel,
     {{{QMessageBox::Save, MessageAnswer::Save, u"保存"},
       {QMessageBox::Discard, MessageAnswer::Discard, u"不保存"},
       {QMessageBox::Cancel, MessageAnswer::Cancel, u"取消"}}},
     3,
     QMessageBox::Cancel,
     QMessageBox::Save},
};

const ButtonSet& buttonSet(MessageButtons buttons)
{
    for (const ButtonSet& set : ButtonSets)
        if (set.buttons == buttons)
            return set;
    return ButtonSets[0];
}

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageAnswer QtDialogs::message(QWidget* parent, const QString& prompt, const QString& title, MessageIcon icon,
                                 MessageButtons buttons)
{
    const ButtonSet& set = buttonSet(buttons);
    QMessageBox box(parent);
    box.setText(prompt);
    box.setWindowTitle(title);
    box.setIcon(boxIcon(icon));
    QMessageBox::StandardButtons shown;
    for (int i = 0; i < set.count; ++i)
        shown |= set.choices[std::size_t(i)].button;
    box.setStandardButtons(shown);
    for (int i = 0; i < set.count; ++i)
        if (const ButtonAnswer& choice = set.choices[std::size_t(i)]; choice.caption)
            box.button(choice.button)->setText(QString::fromUtf16(choice.caption));
    box.setEscapeButton(set.escape);
    box.setDefaultButton(set.enter);
    box.exec();

    // Escape and the close box press the escape button, or report none.
    const QMessageBox::StandardButton pressed =
        box.clickedButton() ? box.standardButton(box.clickedButton()) : set.escape;
    for (int i = 0; i < set.count; ++i)
        if (set.choices[std::size_t(i)].button == pressed)
            return set.choices[std::size_t(i)].answer;
    return set.choices[0].answer;
}

QString qtFileFilter(const QString& choices)
{
    const QStringList parts = choices.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    return filters.join(u";;");
}

namespace {

/// The dates of Qt's own file dialog in the program's language (the
/// dialog's model takes the system's, "24 Dec" where that is English).
class ChineseDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == DateColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int DateColumn = 3;
};

} // namespace

std::optional<QString> QtDialogs::chooseFile(QWidget* parent, const FileDialogRequest& request)
{
    const QString start =
        request.proposedName.isEmpty() ? request.startFolder : QDir(request.startFolder).filePath(request.proposedName);
    QFileDialog dialog(parent, request.title, start, qtFileFilter(request.filter));
    // The descriptions already name their patterns: shown once, as written.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(request.mode == FileDialogMode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mode == FileDialogMode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt's own dialog (where the system has none): dates in Chinese, and the
    // columns as wide as what they show.
    dialog.setProxyModel(new ChineseDates(&dialog));
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void QtDialogs::beep()
{
    QApplication::beep();
}

} // namespace zerabel
