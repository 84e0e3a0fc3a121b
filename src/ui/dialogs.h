#pragma once
// Everything the program asks of the user outside its own windows: message
// boxes, file dialogs and the beep. Windows call only this interface, so the
// tests can answer for the user and see every prompt.

#include <QString>
#include <optional>

class QWidget;

namespace zerabel {

enum class MessageIcon { None, Critical, Exclamation, Question, Information };
/// SaveDiscardCancel: "保存", "不保存", "取消", asked before unsaved changes are left.
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, SaveDiscardCancel };
enum class MessageAnswer { Ok, Cancel, Abort, Retry, Ignore, Save, Discard };
enum class FileDialogMode { Open, Save };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    QString title;
    /// Choices as "description|pattern|description|pattern".
    QString filter;
    QString proposedName;
    /// The folder the dialog opens in.
    QString startFolder;
    /// Save mode: whether the dialog itself asks before a file that exists is
    /// chosen (off where the command asks its own question).
    bool confirmOverwrite = true;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MessageAnswer message(QWidget* parent, const QString& prompt, const QString& title, MessageIcon icon,
                                  MessageButtons buttons = MessageButtons::Ok) = 0;
    /// The chosen full path, or nullopt when the user cancelled.
    virtual std::optional<QString> chooseFile(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual void beep() = 0;
};

/// The real dialogs: QMessageBox, QFileDialog and the system beep.
class QtDialogs final : public Dialogs {
public:
    MessageAnswer message(QWidget* parent, const QString& prompt, const QString& title, MessageIcon icon,
                          MessageButtons buttons) override;
    std::optional<QString> chooseFile(QWidget* parent, const FileDialogRequest& request) override;
    void beep() override;
};

/// "desc|*.ini|desc2|*.*" as a QFileDialog filter: "desc (*.ini);;desc2 (*.*)".
/// The dialog shows only the descriptions (its filter details are hidden),
/// so "配置文件(*.ini)" shows once, as written.
QString qtFileFilter(const QString& choices);

} // namespace zerabel
