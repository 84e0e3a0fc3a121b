#include "valuecheck.h"

#include "appcontext.h"
#include "catalogue/keydictionary.h"
#include "references/referencemodel.h"

namespace zerabel {

ValueCheck checkValue(AppContext& context, const QString& section, const QString& key, const QString& value)
{
    ValueCheck check;
    if (value.contains(u';')) {
        check.problem = QStringLiteral("的值中不能有“;”：游戏把分号后面的内容当作注释");
        return check;
    }
    if (const catalogue::KeyInfo* info = context.keyDictionary().find(key))
        if (const auto problem = catalogue::valueProblem(info->kind, value.trimmed())) {
            check.problem = QStringLiteral("的值") + *problem;
            return check;
        }
    session::RulesSession* session = context.session();
    // Most keys name no object: the file's model is made only for those that may.
    if (!session || rules::ReferenceTable::standard().entriesFor(key).empty())
        return check;
    const auto model = session->references();
    if (!model)
        return check;
    const rules::ReferenceKey* reference = model->referenceKey(section, key);
    if (!reference)
        return check;
    const rules::TargetKind& target = model->table().kinds()[std::size_t(reference->targetIndex)];
    // A file without any list of the kind (a part of a mod) defines none of
    // them here: nothing to ask.
    const auto reading = session->reading();
    bool anyList = target.anySection || !target.keysOf.isEmpty() || target.lists.isEmpty() || !target.kinds.isEmpty();
    for (const QString& list : target.lists)
        anyList = anyList || (reading && reading->hasSection(list));
    if (!anyList)
        return check;
    // Only the names the value adds: those it had are the file's business.
    const QStringList had =
        reading ? rules::ReferenceModel::namesIn(*reference, reading->value(section, key)) : QStringList();
    QStringList missing;
    for (const QString& name : rules::ReferenceModel::namesIn(*reference, value))
        if (!had.contains(name) && !model->defines(target.id, name))
            missing << name;
    if (!missing.isEmpty())
        check.undefined = QStringLiteral("“%1”不是本文件中定义的%2").arg(missing.join(u','), target.caption);
    return check;
}

} // namespace zerabel
