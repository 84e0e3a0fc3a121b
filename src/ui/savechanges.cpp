#include "savechanges.h"

#include "appcontext.h"
#include "controls.h"
#include "rules/backup.h"
#include "rules/profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace zerabel {

namespace {

QString shown(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* check = qobject_cast<const QCheckBox*>(control))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

/// Why the profile layer refused a write, naming the field by its caption.
QString refusalText(const rules::WriteResult& refused, const rules::IniWrite& write, const QString& caption)
{
    switch (refused.refusal) {
    case rules::Refusal::LineBreak: return QStringLiteral("“%1”中含有换行符").arg(caption);
    case rules::Refusal::Nul: return QStringLiteral("“%1”中含有空字符").arg(caption);
    case rules::Refusal::NotEncodable: return QStringLiteral("“%1”中含有配置文件的编码无法保存的字符").arg(caption);
    case rules::Refusal::BadName:
    case rules::Refusal::None: break;
    }
    // The keys are the editors' own: a bad name is the object's section.
    return QStringLiteral("“%1”不能用作配置文件中的节名").arg(write.section);
}

void tellError(AppContext& context, QWidget* parent, const QString& text)
{
    context.dialogs().message(parent, text, QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
}

} // namespace

void LoadedValues::watch(QWidget* control)
{
    controls_ << control;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        keepOnOneLine(edit);
        connect(edit, &QLineEdit::textChanged, this, &LoadedValues::edited);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->lineEdit())
            keepOnOneLine(combo->lineEdit());
        // An editable combo tells every change of its text here too.
        connect(combo, &QComboBox::currentTextChanged, this, &LoadedValues::edited);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        connect(check, &QCheckBox::toggled, this, &LoadedValues::edited);
    }
}

void LoadedValues::take()
{
    loaded_.clear();
    for (const QWidget* control : std::as_const(controls_))
        loaded_.insert(control, shown(control));
    taken_ = true;
    emit edited();
}

void LoadedValues::forget()
{
    loaded_.clear();
    taken_ = false;
    emit edited();
}

bool LoadedValues::changed(const QWidget* control) const
{
    const auto it = loaded_.constFind(control);
    return taken_ && it != loaded_.constEnd() && it.value() != shown(control);
}

bool LoadedValues::anyChanged(const QList<QWidget*>& controls) const
{
    for (const QWidget* control : controls)
        if (changed(control))
            return true;
    return false;
}

namespace {

/// The writes of the fields whose controls changed, each with the caption of its field.
QList<std::pair<rules::IniWrite, QString>> changedWrites(const QList<SaveField>& fields, const LoadedValues& loaded)
{
    QList<std::pair<rules::IniWrite, QString>> writes;
    for (const SaveField& field : fields) {
        if (!loaded.anyChanged(field.controls))
            continue;
        if (const std::optional<QString> value = field.value())
            // The value replaces what the game reads; the rest of the line stays.
            writes.append({{field.section, field.key, *value, rules::WriteForm::GameValue}, field.caption});
    }
    return writes;
}

} // namespace

bool hasChanges(const QList<SaveField>& fields, const LoadedValues& loaded)
{
    return !changedWrites(fields, loaded).isEmpty();
}

SaveOutcome saveChangedFields(AppContext& context, QWidget* parent, const QString& object,
                              const QList<SaveField>& fields, LoadedValues& loaded, const QString& file,
                              const std::function<void(const QString&)>& tell)
{
    QList<rules::IniWrite> writes;
    QStringList captions;
    for (const auto& [write, caption] : changedWrites(fields, loaded)) {
        writes << write;
        captions << caption;
    }
    const QString nothingChanged = QStringLiteral("%1 没有修改，配置文件未改动。").arg(object);
    if (writes.isEmpty()) {
        tell(nothingChanged);
        return SaveOutcome::NothingChanged;
    }

    // Every value is checked before the write (and its backup).
    const rules::WriteResult checked = rules::checkWrites(writes, file);
    if (checked.status == rules::WriteStatus::Refused && checked.refusedIndex >= 0 &&
        checked.refusedIndex < writes.size()) {
        const qsizetype i = checked.refusedIndex;
        tellError(context, parent,
                  QStringLiteral("无法保存：%1。\n没有写入任何内容，配置文件未改动。")
                      .arg(refusalText(checked, writes[i], captions[i])));
        return SaveOutcome::Stopped;
    }

    // The first save of the run keeps the file as it was: the write makes the backup as it replaces it.
    const rules::WriteResult written =
        rules::writeMany(writes, file, rules::WriteOptions{rules::IfMissing::Fail, &context.backups()});
    if (!written.ok()) {
        reportWriteFailure(context, parent, written);
        return SaveOutcome::Stopped;
    }
    if (written.changedKeys == 0) {
        // Each changed control held what the file holds already: nothing was
        // written, and a save that writes nothing keeps no backup.
        tell(nothingChanged);
        loaded.take();
        return SaveOutcome::NothingChanged;
    }

    QStringList sections;
    for (const rules::IniWrite& write : std::as_const(writes))
        if (!sections.contains(write.section, Qt::CaseInsensitive))
            sections << write.section;
    QString line = QStringLiteral("已保存 %1：写入 %2 个键。").arg(object).arg(written.changedKeys);
    if (!written.backupMade.isEmpty())
        line += QStringLiteral("保存前的原文件已备份为 %1。").arg(QFileInfo(written.backupMade).fileName());
    tell(line);
    loaded.take();
    context.saves().announce(file, sections, parent ? parent->window() : nullptr);
    return SaveOutcome::Saved;
}

MessageAnswer askToSaveChanges(AppContext& context, QWidget* parent, const QStringList& objects)
{
    return context.dialogs().message(
        parent, QStringLiteral("“%1”的修改还没有保存。要先保存吗？").arg(objects.join(QStringLiteral("”、“"))),
        QStringLiteral("确认"), MessageIcon::Exclamation, MessageButtons::SaveDiscardCancel);
}

bool settleUnsavedChanges(AppContext& context, QWidget* parent, const QStringList& objects,
                          const std::function<bool()>& save)
{
    if (objects.isEmpty())
        return true;
    switch (askToSaveChanges(context, parent, objects)) {
    case MessageAnswer::Save: return save();
    case MessageAnswer::Discard: return true;
    default: return false;
    }
}

void keepListRow(QListWidget* list, int row)
{
    auto restore = [list, row] {
        const QSignalBlocker block(list);
        if (row >= 0 && row < list->count())
            list->setCurrentRow(row);
        else
            list->clearSelection();
    };
    restore();
    QTimer::singleShot(0, list, restore);
}

QString editorTitle(const QString& caption, const QString& object, bool unsaved)
{
    QString title = caption;
    if (!object.isEmpty())
        title += QStringLiteral(" — ") + object;
    if (unsaved)
        title += QStringLiteral(" *");
    return title;
}

} // namespace zerabel
