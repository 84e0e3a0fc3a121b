#include "savechanges.h"

#include "appcontext.h"
#include "controls.h"
#include "valuecheck.h"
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
        return QString::number(int(check->checkState()));
    return QString();
}

/// Why the profile layer refused a write, naming the field by its caption.
QString refusalText(const rules::WriteResult& refused, const rules::IniWrite& write, const QString& caption)
{
    switch (refused.refusal) {
    case rules::Refusal::LineBreak: return QStringLiteral("“%1”中含有换行符").arg(caption);
    case rules::Refusal::Nul: return QStringLiteral("“%1”中含有空字符").arg(caption);
    case rules::Refusal::NotEncodable: return QStringLiteral("“%1”中含有配置文件的编码无法保存的字符").arg(caption);
    case rules::Refusal::Comment: return QStringLiteral("“%1”中含有分号“;”，游戏只读取分号之前的部分").arg(caption);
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
        connect(check, &QCheckBox::stateChanged, this, &LoadedValues::edited);
    }
}

void LoadedValues::take()
{
    reading_ = readingSource_ ? readingSource_() : nullptr;
    loaded_.clear();
    for (const QWidget* control : std::as_const(controls_))
        loaded_.insert(control, shown(control));
    taken_ = true;
    emit edited();
}

void LoadedValues::forget()
{
    reading_.reset();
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

bool LoadedValues::shownLineIsCut(const QString& section, const QString& key) const
{
    if (!reading_)
        return false;
    const auto found = reading_->find(section, key);
    return found && reading_->line(found->line).cut;
}

std::optional<QString> LoadedValues::shownValue(const QString& section, const QString& key) const
{
    if (!reading_)
        return std::nullopt;
    const auto found = reading_->find(section, key);
    if (!found)
        return std::nullopt;
    return reading_->line(found->line).value.toString();
}

namespace {

/// The fields whose controls changed, with the values to write.
QList<std::pair<const SaveField*, QString>> changedValues(const QList<SaveField>& fields, const LoadedValues& loaded)
{
    QList<std::pair<const SaveField*, QString>> out;
    for (const SaveField& field : fields) {
        if (!loaded.anyChanged(field.controls))
            continue;
        if (const std::optional<QString> value = field.value())
            out.append({&field, *value});
    }
    return out;
}

/// "Primary 在文件中已被改为 120mm": what changed behind the window.
QString conflictText(const rules::EditConflict& conflict, const QString& caption)
{
    if (conflict.line > 0)
        return QStringLiteral("%1（%2 第 %3 行，[%4] %5）原为“%6”，这一行已被改动或移走")
            .arg(caption, QFileInfo(conflict.file).fileName())
            .arg(conflict.line)
            .arg(conflict.section, conflict.key, conflict.shown.value_or(QString()));
    const QString now = conflict.now ? QStringLiteral("“%1”").arg(*conflict.now) : QStringLiteral("删除");
    const QString shown = conflict.shown ? QStringLiteral("“%1”").arg(*conflict.shown) : QStringLiteral("（无）");
    return QStringLiteral("%1（[%2] %3）原为 %4，在文件中已被改为 %5")
        .arg(caption, conflict.section, conflict.key, shown, now);
}

} // namespace

bool hasChanges(const QList<SaveField>& fields, const LoadedValues& loaded)
{
    return !changedValues(fields, loaded).isEmpty();
}

namespace {

/// The edit of \a request a conflict is about: its index as refusals count
/// them (keys, lines, art keys, art lines); 0 when none matches.
int conflictIndex(const session::CommitRequest& request, const rules::EditConflict& conflict)
{
    int base = 0;
    for (const auto* keys : {&request.keys, &request.artKeys}) {
        const auto* lines = keys == &request.keys ? &request.lines : &request.artLines;
        for (std::size_t i = 0; i < keys->size(); ++i)
            if (conflict.line == 0 && (*keys)[i].section == conflict.section && (*keys)[i].key == conflict.key)
                return base + int(i);
        base += int(keys->size());
        for (std::size_t i = 0; i < lines->size(); ++i)
            if (conflict.line > 0 && (*lines)[i].file == conflict.file && (*lines)[i].number == conflict.line)
                return base + int(i);
        base += int(lines->size());
    }
    return 0;
}

} // namespace

QString savedLine(const QString& object, const session::CommitReport& report, const QString& mainFile)
{
    return QStringLiteral("已保存 %1：写入 %2 个键。").arg(object).arg(report.changedKeys) +
        savedFilesNote(report, mainFile);
}

QString savedFilesNote(const session::CommitReport& report, const QString& mainFile)
{
    QString line;
    // The files written other than the rules file itself: include files, tables.
    QStringList others;
    for (const QString& file : report.files)
        if (file != mainFile)
            others << QFileInfo(file).fileName();
    if (!others.isEmpty()) {
        if (report.files.contains(mainFile))
            others.prepend(QFileInfo(mainFile).fileName());
        line += QStringLiteral("写入的文件：%1。").arg(others.join(QStringLiteral("、")));
    }
    if (!report.backups.isEmpty()) {
        QStringList names;
        for (const QString& backup : report.backups)
            names << QFileInfo(backup).fileName();
        line += QStringLiteral("保存前的原文件已备份为 %1。").arg(names.join(QStringLiteral("、")));
    }
    return line;
}

SaveOutcome commitEdits(AppContext& context, QWidget* parent, const QString& object, session::CommitRequest request,
                        const std::function<QString(int index)>& captionOf,
                        const std::function<void(const QString&)>& tell, session::CommitReport* reportOut)
{
    session::CommitReport unused;
    session::CommitReport& report = reportOut ? *reportOut : unused;
    report = {};
    session::RulesSession* session = context.session();
    if (!session) {
        tellError(context, parent, QStringLiteral("没有打开配置文件，无法保存。"));
        return SaveOutcome::Stopped;
    }
    const QString nothingChanged = QStringLiteral("%1 没有修改，配置文件未改动。").arg(object);
    request.from = parent ? parent->window() : nullptr;
    if (request.summary.isEmpty())
        request.summary = object;
    if (request.window.isEmpty() && parent)
        request.window = parent->window()->property("historyName").toString();
    report = session->commit(request);
    if (report.outcome == session::CommitReport::Conflict) {
        QStringList lines;
        for (const rules::EditConflict& conflict : report.conflicts) {
            lines << conflictText(conflict, captionOf(conflictIndex(request, conflict)));
        }
        bool lineGone = false;
        for (const rules::EditConflict& conflict : report.conflicts)
            lineGone |= conflict.line > 0;
        if (lineGone) {
            tellError(context, parent,
                      QStringLiteral("无法保存：另一个程序修改了配置文件，要修改的行已经不在原处：\n%1。\n"
                                     "没有写入任何内容。请在重新读取的内容上再修改。")
                          .arg(lines.join(u'\n')));
            return SaveOutcome::Stopped;
        }
        const MessageAnswer answer =
            context.dialogs().message(parent, lines.join(u'\n') + QStringLiteral("。\n仍要保存吗？"),
                                      QStringLiteral("确认"), MessageIcon::Exclamation, MessageButtons::OkCancel);
        if (answer != MessageAnswer::Ok) {
            tell(QStringLiteral("没有保存：配置文件中的值已被另一个程序修改。"));
            return SaveOutcome::Stopped;
        }
        request.overwriteConflicts = true;
        report = session->commit(request);
    }
    if (report.outcome == session::CommitReport::Failed && report.write.status == rules::WriteStatus::LostContent) {
        // Another program may have cut the file short on purpose, or may still be writing it.
        const rules::ContentLoss& lost = report.write.lost;
        const MessageAnswer answer = context.dialogs().message(
            parent,
            QStringLiteral("%1 比本程序上次完整读到时少了很多内容（原有 %2 字节、%3 个节，现在 %4 字节、%5 个节），"
                           "可能另一个程序还没有写完。\n仍要在现在的文件上保存吗？")
                .arg(QFileInfo(report.failedFile).fileName())
                .arg(lost.bytesBefore)
                .arg(lost.sectionsBefore)
                .arg(lost.bytesNow)
                .arg(lost.sectionsNow),
            QStringLiteral("确认"), MessageIcon::Exclamation, MessageButtons::OkCancel);
        if (answer != MessageAnswer::Ok) {
            tell(QStringLiteral("没有保存：配置文件可能还没有写完。"));
            return SaveOutcome::Stopped;
        }
        request.allowLostContent = true;
        report = session->commit(request);
    }
    switch (report.outcome) {
    case session::CommitReport::Refused: {
        rules::WriteResult refused;
        refused.refusal = report.refusal;
        const QString caption = captionOf(report.refusedIndex);
        const QString why = report.refusedPart == rules::RefusedPart::Section
            ? QStringLiteral("“%1”不能用作配置文件中的节名").arg(object)
            : report.refusedPart == rules::RefusedPart::Key && report.refusal == rules::Refusal::BadName
            ? QStringLiteral("“%1”的键名无效").arg(caption)
            : refusalText(refused, rules::IniWrite{}, caption);
        tellError(context, parent, QStringLiteral("无法保存：%1。\n没有写入任何内容，配置文件未改动。").arg(why));
        return SaveOutcome::Stopped;
    }
    case session::CommitReport::Failed: {
        if (report.backupFailed) {
            tellError(context, parent,
                      QStringLiteral("无法在保存前备份 %1：%2\n没有写入任何内容，配置文件未改动。")
                          .arg(QFileInfo(report.failedFile).fileName(), report.write.systemMessage));
            return SaveOutcome::Stopped;
        }
        QString text = writeFailureText(report.write);
        if (!report.failedFile.isEmpty() && report.failedFile != session->path())
            text = QStringLiteral("写入 %1 时：").arg(QFileInfo(report.failedFile).fileName()) + text;
        tellError(context, parent, text);
        return SaveOutcome::Stopped;
    }
    case session::CommitReport::NothingChanged:
    case session::CommitReport::Conflict: tell(nothingChanged); return SaveOutcome::NothingChanged;
    case session::CommitReport::Saved: break;
    }
    tell(savedLine(object, report, session->path()));
    return SaveOutcome::Saved;
}

namespace {

// What was typed in a saved field is in the file now: Ctrl+Z there takes
// back the save, one step, rather than the typing that came before it.
void forgetTyping(const QList<SaveField>& fields)
{
    for (const SaveField& field : fields)
        for (QWidget* control : field.controls) {
            QLineEdit* box = qobject_cast<QLineEdit*>(control);
            if (auto* combo = qobject_cast<QComboBox*>(control))
                box = combo->lineEdit();
            if (!box || (!box->isUndoAvailable() && !box->isRedoAvailable()))
                continue;
            const int cursor = box->cursorPosition();
            box->setText(box->text()); // empties its history; the same text signals no change
            box->setCursorPosition(cursor);
        }
}

} // namespace

SaveOutcome saveChangedFields(AppContext& context, QWidget* parent, const QString& object,
                              const QList<SaveField>& fields, LoadedValues& loaded,
                              const std::function<void(const QString&)>& tell)
{
    const auto changed = changedValues(fields, loaded);
    if (changed.isEmpty()) {
        tell(QStringLiteral("%1 没有修改，配置文件未改动。").arg(object));
        return SaveOutcome::NothingChanged;
    }
    session::CommitRequest request;
    for (const auto& [field, value] : changed)
        request.keys.push_back(rules::KeyEdit{field->section, field->key, value,
                                              loaded.shownValue(field->section, field->key), loaded.hasReading()});
    auto captionOf = [&](int index) {
        if (index < 0 || index >= changed.size())
            return object;
        return changed[index].first->caption;
    };
    // What cannot be written at all is told before anything is asked.
    if (session::RulesSession* session = context.session()) {
        session::CommitRequest check = request;
        check.checkOnly = true;
        if (const session::CommitReport planned = session->commit(check);
            planned.outcome == session::CommitReport::Refused)
            return commitEdits(context, parent, object, request, captionOf, tell);
    }
    // One check for every window: what the table of every key refuses, the
    // editors refuse too; then, only when nothing is refused, the questions.
    std::vector<std::pair<const SaveField*, QString>> undefined;
    for (const auto& [field, value] : changed) {
        const ValueCheck check = checkValue(context, field->section, field->key, value);
        if (check.problem) {
            tellError(context, parent,
                      QStringLiteral("无法保存：“%1”%2。\n没有写入任何内容，配置文件未改动。")
                          .arg(field->caption, *check.problem));
            tell(QStringLiteral("“%1”%2").arg(field->caption, *check.problem));
            return SaveOutcome::Stopped;
        }
        if (check.undefined)
            undefined.emplace_back(field, *check.undefined);
    }
    for (const auto& [field, why] : undefined) {
        const MessageAnswer answer = context.dialogs().message(
            parent,
            QStringLiteral("“%1”的值 %2。\n它也可能在别处定义（例如地图文件）。仍要保存吗？").arg(field->caption, why),
            QStringLiteral("确认"), MessageIcon::Exclamation, MessageButtons::OkCancel);
        if (answer != MessageAnswer::Ok) {
            tell(QStringLiteral("没有保存：“%1”%2。").arg(field->caption, why));
            return SaveOutcome::Stopped;
        }
    }
    // A line the game cuts at its 511th byte: the value shown is what the game
    // reads, and a save replaces the whole stored value with what was typed.
    for (const auto& [field, value] : changed)
        if (loaded.shownLineIsCut(field->section, field->key) &&
            context.dialogs().message(parent,
                                      QStringLiteral("“%1”所在的行超过 511 字节，游戏只读取它的前 511 字节，"
                                                     "这里显示的也只是这一部分。保存会用您输入的值替换整个值"
                                                     "（包括游戏读不到的部分）。仍要保存吗？")
                                          .arg(field->caption),
                                      QStringLiteral("确认"), MessageIcon::Exclamation,
                                      MessageButtons::OkCancel) != MessageAnswer::Ok) {
            tell(QStringLiteral("没有保存：“%1”的行超过 511 字节。").arg(field->caption));
            return SaveOutcome::Stopped;
        }
    const SaveOutcome outcome = commitEdits(context, parent, object, request, captionOf, tell);
    if (outcome == SaveOutcome::Saved || outcome == SaveOutcome::NothingChanged)
        loaded.take();
    if (outcome == SaveOutcome::Saved)
        forgetTyping(fields);
    return outcome;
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
