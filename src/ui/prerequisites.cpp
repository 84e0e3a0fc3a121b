#include "prerequisites.h"

#include "rules/reading.h"

#include "catalogue/catalogue.h"
#include "rules/profile.h"
#include "rules/values.h"

#include <QComboBox>
#include <QLineEdit>

namespace zerabel {

namespace {

constexpr const char* GenericPrerequisites[] = {"POWER", "FACTORY", "BARRACKS", "RADAR", "TECH", "PROC"};

} // namespace

bool isGenericPrerequisite(const QString& id)
{
    for (const char* generic : GenericPrerequisites)
        if (id.compare(QLatin1StringView(generic), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString addChosenPrerequisite(QLineEdit* list, const QComboBox* choices, const rules::RulesReading* reading)
{
    const QString chosen = choices->currentText().trimmed();
    if (chosen.isEmpty())
        return QStringLiteral("请先在“增加前提”中选择一个建筑，或者输入它的 ID。");
    QString id = catalogue::idPart(chosen).trimmed();
    bool known = chosen.contains(u'=');
    if (!known && isGenericPrerequisite(id)) {
        id = id.toUpper();
        known = true;
    }
    for (int i = 0; !known && i < choices->count(); ++i)
        if (const QString listed = catalogue::idPart(choices->itemText(i)).trimmed();
            listed.compare(id, Qt::CaseInsensitive) == 0) {
            id = listed;
            known = true;
        }
    if (!known)
        known = reading && reading->hasSection(id);
    if (id.isEmpty() || !known)
        return QStringLiteral(
                   "“%1”不是这个配置文件中的建筑，也不是通用前提（POWER、FACTORY、BARRACKS、RADAR、TECH、PROC），"
                   "没有增加。")
            .arg(chosen);
    list->setText(rules::addPrerequisite(list->text(), id + u'='));
    return QStringLiteral("已增加前提 %1。").arg(id);
}

} // namespace zerabel
