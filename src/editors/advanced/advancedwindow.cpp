#include "advancedwindow.h"

#include "app/appcontext.h"

namespace zerabel {

AdvancedWindow::AdvancedWindow(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(QStringLiteral("建筑物的高级属性"));
}

bool openAdvancedWindow(AppContext& context, AdvancedCaller)
{
    QWidget* window = context.windows().window(WindowId::Form7);
    window->show();
    return true;
}

} // namespace zerabel
