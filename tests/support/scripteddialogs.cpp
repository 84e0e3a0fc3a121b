#include "scripteddialogs.h"

namespace zerabel::test {

MessageAnswer ScriptedDialogs::message(QWidget*, const QString& prompt, const QString& title, MessageIcon icon,
                                       MessageButtons buttons)
{
    DialogCall call;
    call.kind = DialogCall::Message;
    call.prompt = prompt;
    call.title = title;
    call.icon = icon;
    call.buttons = buttons;
    calls << call;
    if (!answers.isEmpty())
        return answers.takeFirst();
    switch (buttons) {
    case MessageButtons::OkCancel: return MessageAnswer::Cancel;
    case MessageButtons::SaveDiscardCancel: return MessageAnswer::Discard;
    default: return MessageAnswer::Ok;
    }
}

std::optional<QString> ScriptedDialogs::chooseFile(QWidget*, const FileDialogRequest& request)
{
    DialogCall call;
    call.kind = DialogCall::File;
    call.file = request;
    calls << call;
    if (!files.isEmpty())
        return files.takeFirst();
    return std::nullopt;
}

void ScriptedDialogs::beep()
{
    DialogCall call;
    call.kind = DialogCall::Beep;
    calls << call;
}

int ScriptedDialogs::beeps() const
{
    int n = 0;
    for (const DialogCall& c : calls)
        n += c.kind == DialogCall::Beep;
    return n;
}

QList<DialogCall> ScriptedDialogs::messages() const
{
    QList<DialogCall> result;
    for (const DialogCall& c : calls)
        if (c.kind == DialogCall::Message)
            result << c;
    return result;
}

} // namespace zerabel::test
