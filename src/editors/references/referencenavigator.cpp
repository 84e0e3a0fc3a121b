#include "referencenavigator.h"

#include "referencelistwindow.h"
#include "editors/allkeys/allkeyswindow.h"
#include "ui/appcontext.h"
#include "ui/editorwindow.h"
#include "rules/inidocument.h"

#include <QFileInfo>

namespace zerabel {

using namespace Qt::StringLiterals;

namespace {

// The name of a value under the cursor: the list entry that holds it, else
// the first that names an object.
QString nameAt(const rules::ReferenceKey& key, const QString& value, int cursor)
{
    const QStringView read = QStringView(value).first(value.indexOf(u';') < 0 ? value.size() : value.indexOf(u';'));
    if (!key.isList())
        return key.namesNothing(read) ? QString() : rules::trimBlanks(read).toString();
    QString first;
    qsizetype start = 0;
    for (QStringView part : read.split(key.separator)) {
        const qsizetype end = start + part.size();
        if (!key.namesNothing(part)) {
            if (cursor >= start && cursor <= end)
                return rules::trimBlanks(part).toString();
            if (first.isEmpty())
                first = rules::trimBlanks(part).toString();
        }
        start = end + 1;
    }
    return first;
}

QString kindCaption(const rules::ReferenceTable& table, const QString& id)
{
    const rules::TargetKind* kind = table.kind(id);
    return kind ? kind->caption : id;
}

} // namespace

ReferenceNavigator::ReferenceNavigator(AppContext& context)
    : context_(context)
{
}

ReferenceNavigator::~ReferenceNavigator()
{
    closeWindows();
}

ReferenceListWindow* ReferenceNavigator::checkResults() const
{
    return checkResults_;
}

ReferenceListWindow* ReferenceNavigator::usages() const
{
    return usages_;
}

void ReferenceNavigator::closeWindows()
{
    delete checkResults_;
    delete usages_;
}

void ReferenceNavigator::tell(QWidget* from, const QString& text)
{
    if (auto* editor = qobject_cast<EditorWindow*>(from))
        editor->tell(text);
    else if (auto* list = qobject_cast<ReferenceListWindow*>(from))
        list->tell(text);
    else
        context_.dialogs().message(from, text, u"提示"_s, MessageIcon::Information, MessageButtons::Ok);
}

std::optional<ReferenceNavigator::Place> ReferenceNavigator::placeOf(QWidget* window) const
{
    if (auto* keys = qobject_cast<AllKeysWindow*>(window); keys && !keys->section().isEmpty())
        return Place{WindowId::AllKeys, keys->section(), keys->currentLine()};
    for (WindowId id : {WindowId::Form2, WindowId::Formx2, WindowId::Form3, WindowId::Formx3})
        if (context_.windows().existing(id) == window) {
            const auto* editor = qobject_cast<EditorWindow*>(window);
            if (editor && !editor->shownObjectId().isEmpty())
                return Place{id, editor->shownObjectId(), {}};
        }
    return std::nullopt;
}

bool ReferenceNavigator::show(QWidget* from, const Place& place, const QString& note)
{
    if (place.window == WindowId::AllKeys) {
        AllKeysWindow* keys = openAllKeysWindow(context_, from, place.object);
        if (!keys)
            return false;
        if (from && from != keys && qobject_cast<EditorWindow*>(from))
            from->hide();
        TableLine line = place.line;
        line.section = place.object;
        if (!keys->showLine(line))
            return false;
        const QString file = line.onlyThatFile ? QFileInfo(line.file).fileName() + u" 中的 "_s : QString();
        keys->tell(note +
                   u"显示 %1[%2]%3。按 Alt+← 返回。"_s.arg(file, place.object,
                                                           line.key.isEmpty() ? QString() : u" 的 "_s + line.key));
        return true;
    }
    auto* editor = qobject_cast<EditorWindow*>(context_.windows().window(place.window));
    if (!editor)
        return false;
    // The window left is hidden, as the editors' own buttons do; the lists stay.
    if (from && from != editor && qobject_cast<EditorWindow*>(from))
        from->hide();
    // An editor is shown instead of the main window, as Open does.
    if (QWidget* main = context_.windows().existing(WindowId::Form1))
        main->hide();
    editor->show();
    editor->raise();
    editor->activateWindow();
    if (!editor->showObject(place.object)) {
        editor->tell(u"没有在列表中找到“%1”（或者您选择了留在当前项目）。"_s.arg(place.object));
        return false;
    }
    editor->tell(note + u"显示“%1”。按 Alt+← 返回，Shift+F12 查看引用它的对象。"_s.arg(place.object));
    return true;
}

bool ReferenceNavigator::showObject(QWidget* from, const QString& section, const QString& key, bool atKey,
                                    const QString& note)
{
    const auto model = context_.references();
    if (!model) {
        tell(from, u"无法读取配置文件。"_s);
        return false;
    }
    const QStringList kinds = model->kindsOf(section);
    const bool redAlert2 = [&] {
        for (WindowId id : {WindowId::Form2, WindowId::Form3})
            if (context_.windows().existing(id) == from)
                return true;
        return false;
    }();
    std::optional<WindowId> editor;
    if (kinds.contains(u"building"_s))
        editor = redAlert2 ? WindowId::Form2 : WindowId::Formx2;
    else if (kinds.contains(u"infantry"_s) || kinds.contains(u"vehicle"_s) || kinds.contains(u"aircraft"_s))
        editor = redAlert2 ? WindowId::Form3 : WindowId::Formx3;
    if (model->findSection(section) < 0) {
        tell(from, u"文件中没有 [%1] 节。"_s.arg(section));
        return false;
    }
    TableLine line;
    line.section = section;
    line.key = key;
    return go(from, atKey || !editor ? Place{WindowId::AllKeys, section, line} : Place{*editor, section, {}}, note);
}

bool ReferenceNavigator::go(QWidget* from, const Place& target, const QString& note)
{
    const std::optional<Place> here = placeOf(from);
    // From a list the place to go back to is the object the editor showed.
    const std::optional<Place> left = here ? here : placeOf(context_.windows().existing(target.window));
    if (!show(from, target, note))
        return false;
    const auto same = [&](const Place& a, const Place& b) {
        return a.window == b.window && a.object.compare(b.object, Qt::CaseInsensitive) == 0 &&
            a.line.key.compare(b.line.key, Qt::CaseInsensitive) == 0 && a.line.file == b.line.file &&
            a.line.line == b.line.line && a.line.onlyThatFile == b.line.onlyThatFile && a.line.art == b.line.art;
    };
    if (left && !same(*left, target))
        history_.push_back(*left);
    return true;
}

void ReferenceNavigator::goToLine(QWidget* from, const TableLine& line)
{
    go(from, Place{WindowId::AllKeys, line.section, line});
}

void ReferenceNavigator::goToDefinition(QWidget* from, const QString& section, const QString& key, const QString& value,
                                        int cursor)
{
    const auto model = context_.references();
    if (!model) {
        tell(from, u"转到定义：无法读取配置文件。"_s);
        return;
    }
    const rules::ReferenceKey* reference = model->referenceKey(section, key);
    if (!reference) {
        tell(from, u"转到定义：%1 的值不指向其他对象。"_s.arg(key));
        return;
    }
    const QString name = nameAt(*reference, value, cursor);
    if (name.isEmpty()) {
        tell(from, u"转到定义：%1 的值不指向任何对象。"_s.arg(key));
        return;
    }
    const QString caption = kindCaption(model->table(), reference->target);
    auto definition = model->definition(name, reference->target);
    QString note;
    if (!definition) {
        // The game finds sections with their capitals: one in other capitals is
        // another object, but most likely the one meant.
        definition = model->definitionIgnoringCase(name, reference->target);
        if (!definition) {
            tell(from, u"转到定义：引用的%1“%2”不存在。“检查引用”可列出文件中所有这样的问题。"_s.arg(caption, name));
            return;
        }
        const rules::ReferenceTable& table = model->table();
        const QString written = model->otherCapitals(table.expandedMask(table.kindIndexOf(reference->target)), name);
        note = u"“%1”不存在，只有大小写不同的“%2”（游戏认为它们不同）。"_s.arg(name, written);
    }
    if (definition->line == 0) {
        tell(from, u"转到定义：“%1”是游戏自带的%2，文件中没有它的定义。"_s.arg(name, caption));
        return;
    }
    // Defined by its own section, or by a line of a list ([ArmorTypes], [Sides], ...).
    const bool ownSection = definition->key.isEmpty();
    showObject(from, definition->section, definition->key, !ownSection, note);
}

void ReferenceNavigator::goBack(QWidget* from)
{
    if (history_.empty()) {
        tell(from, u"返回：没有可以返回的位置。"_s);
        return;
    }
    const Place place = history_.back();
    history_.pop_back();
    show(from, place);
}

void ReferenceNavigator::showUsages(QWidget* from, const QString& name)
{
    (void)from;
    if (!usages_)
        usages_ = new ReferenceListWindow(context_, *this, ReferenceListWindow::Kind::Usages);
    usages_->listUsages(name);
    usages_->show();
    usages_->raise();
    usages_->activateWindow();
}

void ReferenceNavigator::showCheckResults(QWidget* from)
{
    if (context_.rulesPath().isEmpty()) {
        tell(from, u"请先打开一个配置文件，再检查引用。"_s);
        return;
    }
    if (!checkResults_)
        checkResults_ = new ReferenceListWindow(context_, *this, ReferenceListWindow::Kind::Findings);
    checkResults_->show();
    checkResults_->raise();
    checkResults_->activateWindow();
    checkResults_->check();
}

} // namespace zerabel
