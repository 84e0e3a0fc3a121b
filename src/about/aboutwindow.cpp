#include "aboutwindow.h"

namespace zerabel {

AboutWindow::AboutWindow(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(QStringLiteral("Form6"));
}

} // namespace zerabel
