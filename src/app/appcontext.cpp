#include "appcontext.h"

namespace zerabel {

AppContext::AppContext(Dialogs& dialogs, QString programDir)
    : dialogs_(dialogs)
    , programDir_(std::move(programDir))
    , windows_(*this)
{
}

QString AppContext::programFile(const QString& name) const
{
    return programDir_ + u'/' + name;
}

} // namespace zerabel
