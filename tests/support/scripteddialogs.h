#pragma once
// Dialogs for tests: answers what the test scripted and records every call.

#include "ui/dialogs.h"

#include <QList>
#include <QStringList>

namespace zerabel::test {

struct DialogCall {
    enum Kind { Message, File, Beep };
    Kind kind = Message;
    QString prompt;
    QString title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    FileDialogRequest file;
};

class ScriptedDialogs final : public Dialogs {
public:
    /// Answers for the next message boxes, in order; once they run out: Ok,
    /// Cancel for OK/Cancel boxes, Discard ("不保存") for Save/Discard/Cancel.
    QList<MessageAnswer> answers;
    /// Paths for the next file dialogs, in order; nullopt is Cancel, as is
    /// running out.
    QList<std::optional<QString>> files;
    QList<DialogCall> calls;

    MessageAnswer message(QWidget* parent, const QString& prompt, const QString& title, MessageIcon icon,
                          MessageButtons buttons) override;
    std::optional<QString> chooseFile(QWidget* parent, const FileDialogRequest& request) override;
    void beep() override;

    int beeps() const;
    QList<DialogCall> messages() const;
    void clear() { calls.clear(); }
};

} // namespace zerabel::test
