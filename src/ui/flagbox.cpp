#include "flagbox.h"

#include "rules/values.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace zerabel {

namespace {

constexpr const char* WatchedProperty = "flagBoxWatched";

} // namespace

void showFlag(QCheckBox* box, const QString& value)
{
    if (!box->property(WatchedProperty).toBool()) {
        box->setProperty(WatchedProperty, true);
        // A click on a partly ticked box ticks it: the user chose.
        QObject::connect(box, &QCheckBox::pressed, box, [box] {
            if (box->checkState() == Qt::PartiallyChecked) {
                // Unticked for a moment, unheard, so that the click ticks it.
                const QSignalBlocker quiet(box);
                box->setTristate(false);
                box->setCheckState(Qt::Unchecked);
                box->setProperty("valueHint", QString());
                box->setToolTip(QString());
            }
        });
    }
    const std::optional<bool> flag = rules::gameFlag(value);
    if (flag) {
        box->setTristate(false);
        box->setChecked(*flag);
        box->setProperty("valueHint", QString());
        box->setToolTip(QString());
        return;
    }
    if (value.isEmpty()) {
        box->setTristate(false);
        box->setChecked(false);
        box->setProperty("valueHint", QString());
        box->setToolTip(QString());
        return;
    }
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    const QString hint =
        QStringLiteral("文件中的值是“%1”，不是开关值，游戏按默认值处理；点一下可改为勾选。").arg(value);
    box->setProperty("valueHint", hint);
    box->setToolTip(hint);
}

std::optional<QString> flagToWrite(const QCheckBox* box, const QString& replaced)
{
    if (box->checkState() == Qt::PartiallyChecked)
        return std::nullopt;
    return rules::flagWord(box->isChecked(), replaced);
}

} // namespace zerabel
