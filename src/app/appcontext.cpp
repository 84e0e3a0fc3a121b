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

void reportWriteFailure(AppContext& context, QWidget* parent)
{
    context.dialogs().message(parent,
                              QStringLiteral("对不起！无法写入配置文件，您的修改没有保存。请检查该文件是否只读、是否仍然存在，以及磁盘是否已满。"),
                              QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
}

} // namespace zerabel
