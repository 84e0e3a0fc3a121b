#include "referencecheck.h"

#include "rules/inidocument.h"

#include <algorithm>

namespace zerabel::rules {

using namespace Qt::StringLiterals;

namespace {

Finding findingAt(const ReferenceModel& model, const ReferenceModel::Entry& entry, FindingKind kind)
{
    Finding f;
    f.kind = kind;
    f.line = entry.line;
    f.section = model.sections()[std::size_t(entry.section)].name;
    f.key = entry.key.toString();
    f.value = entry.value.toString();
    return f;
}

void checkKeysAndNames(const ReferenceModel& model, std::vector<Finding>& out)
{
    for (const ReferenceModel::Entry& entry : model.entries())
        if (!entry.isRead()) {
            Finding f = findingAt(model, entry, FindingKind::DuplicateKey);
            f.otherLine = entry.firstLine;
            out.push_back(std::move(f));
        }
    if (!checksNames(model))
        return;
    for (const ReferenceModel::Reference& ref : model.references()) {
        const ReferenceModel::Entry& entry = model.entries()[std::size_t(ref.entry)];
        if (!entry.isRead() || model.defines(ref.key->target, ref.name))
            continue;
        Finding f = findingAt(model, entry, FindingKind::Dangling);
        f.name = ref.name.toString();
        f.expected = ref.key->target;
        f.actual = model.kindsOf(ref.name);
        // A section of that name, registered in none of the lists that would make it one.
        if (f.actual.isEmpty() && model.findSection(ref.name) >= 0)
            for (const QString& id : model.table().expandedKinds(ref.key->target))
                if (const TargetKind* kind = model.table().kind(id))
                    f.lists += kind->lists;
        out.push_back(std::move(f));
    }
}

void checkTypeLists(const ReferenceModel& model, std::vector<Finding>& out)
{
    // Every entry of every type list the game reads, in file order, with its kind.
    struct Registration {
        int entry;
        const TargetKind* kind;
        QString list;
    };
    std::vector<Registration> registrations;
    QHash<QString, bool> listsSeen; // a list named by two kinds is walked once
    for (const TargetKind& kind : model.table().kinds())
        for (const QString& list : kind.lists) {
            const int s = model.findSection(list);
            if (s < 0 || listsSeen.contains(foldName(list)))
                continue;
            listsSeen.insert(foldName(list), true);
            const ReferenceModel::Section& section = model.sections()[std::size_t(s)];
            for (int e : section.entries) {
                const ReferenceModel::Entry& entry = model.entries()[std::size_t(e)];
                if (entry.isRead() && !entry.value.isEmpty())
                    registrations.push_back(Registration{e, &kind, section.name});
            }
        }
    std::sort(registrations.begin(), registrations.end(),
              [](const Registration& a, const Registration& b) { return a.entry < b.entry; });

    struct First {
        int line;
        QString list;
        bool sectioned;
    };
    QHash<QString, First> registered; // folded ID -> its first registration
    for (const Registration& r : registrations) {
        const ReferenceModel::Entry& entry = model.entries()[std::size_t(r.entry)];
        const QString folded = foldName(entry.value);
        if (const auto first = registered.constFind(folded); first != registered.constEnd()) {
            // Within one list always; across lists when both kinds own sections.
            if (first->list == r.list || (first->sectioned && r.kind->sectioned)) {
                Finding f = findingAt(model, entry, FindingKind::RegisteredTwice);
                f.name = entry.value.toString();
                f.otherLine = first->line;
                f.otherSection = first->list;
                out.push_back(std::move(f));
            }
            continue;
        }
        registered.insert(folded, First{entry.line, r.list, r.kind->sectioned});
        if (r.kind->sectioned && model.findSection(entry.value) < 0) {
            Finding f = findingAt(model, entry, FindingKind::NoSection);
            f.name = entry.value.toString();
            out.push_back(std::move(f));
        }
    }
}

QString kindName(const ReferenceTable& table, const QString& id, MessageLanguage language)
{
    const TargetKind* kind = table.kind(id);
    if (!kind)
        return id;
    return language == MessageLanguage::Chinese ? kind->caption : kind->englishName;
}

QString kindNames(const ReferenceTable& table, const QStringList& ids, MessageLanguage language)
{
    QStringList names;
    for (const QString& id : ids)
        names.append(kindName(table, id, language));
    return names.join(language == MessageLanguage::Chinese ? u"、"_s : u", "_s);
}

} // namespace

bool checksNames(const ReferenceModel& model)
{
    for (const TargetKind& kind : model.table().kinds())
        for (const QString& list : kind.lists)
            if (kind.sectioned && model.findSection(list) >= 0)
                return true;
    return false;
}

std::vector<Finding> checkReferences(const ReferenceModel& model)
{
    std::vector<Finding> out;
    checkKeysAndNames(model, out);
    checkTypeLists(model, out);
    std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return out;
}

QString findingMessage(const Finding& f, const ReferenceTable& table, MessageLanguage language)
{
    const bool zh = language == MessageLanguage::Chinese;
    switch (f.kind) {
    case FindingKind::Dangling:
        if (!f.actual.isEmpty())
            return zh ? u"“%1”是%2，这里要的是%3"_s.arg(f.name, kindNames(table, f.actual, language),
                                                        kindName(table, f.expected, language))
                      : u"\"%1\" is defined as %2, not as %3"_s.arg(f.name, kindNames(table, f.actual, language),
                                                                    kindName(table, f.expected, language));
        if (!f.lists.isEmpty()) {
            QStringList lists;
            for (const QString& list : f.lists)
                lists << u'[' + list + u']';
            return zh ? u"“%1”有自己的节，但没有登记在 %2 中，不是%3"_s.arg(f.name, lists.join(u"、"_s),
                                                                            kindName(table, f.expected, language))
                      : u"\"%1\" has a section but is registered in no %2, so it is no %3"_s.arg(
                            f.name, lists.join(u", "_s), kindName(table, f.expected, language));
        }
        return zh ? u"引用的%1“%2”不存在"_s.arg(kindName(table, f.expected, language), f.name)
                  : u"no %1 \"%2\" is defined"_s.arg(kindName(table, f.expected, language), f.name);
    case FindingKind::NoSection:
        return zh ? u"登记的“%1”没有 [%1] 节"_s.arg(f.name)
                  : u"\"%1\" is registered but has no section [%1]"_s.arg(f.name);
    case FindingKind::RegisteredTwice:
        return zh ? u"“%1”重复登记（第 %2 行 [%3] 已登记）"_s.arg(f.name).arg(f.otherLine).arg(f.otherSection)
                  : u"\"%1\" is registered again (first on line %2 in [%3])"_s.arg(f.name)
                        .arg(f.otherLine)
                        .arg(f.otherSection);
    case FindingKind::DuplicateKey:
        return zh ? u"键 %1 在本节中重复（游戏只读第 %2 行）"_s.arg(f.key).arg(f.otherLine)
                  : u"key %1 stands twice in this section (the game reads line %2)"_s.arg(f.key).arg(f.otherLine);
    }
    return {};
}

QString findingKindName(FindingKind kind)
{
    switch (kind) {
    case FindingKind::Dangling: return u"dangling"_s;
    case FindingKind::NoSection: return u"no-section"_s;
    case FindingKind::RegisteredTwice: return u"registered-twice"_s;
    case FindingKind::DuplicateKey: return u"duplicate-key"_s;
    }
    return {};
}

} // namespace zerabel::rules
