#include "wizardsteps.h"

namespace zerabel {

WizardStepOne::WizardStepOne(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(QStringLiteral("创建新的兵种或坦克飞机--第一步"));
}

WizardStepTwo::WizardStepTwo(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(QStringLiteral("创建新的兵种或坦克飞机--第二步"));
}

} // namespace zerabel
