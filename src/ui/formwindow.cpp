#include "formwindow.h"

#include "appcontext.h"

#include <QCloseEvent>

namespace zerabel {

FormWindow::FormWindow(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    if (!context_.quitting() && !mayClose()) {
        event->ignore();
        return;
    }
    context_.windows().forget(this);
    if (!context_.quitting())
        formUnload();
    event->accept();
}

} // namespace zerabel
