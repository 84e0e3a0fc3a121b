#pragma once
// Qt's own texts in Chinese: the buttons of message boxes ("确定", "取消"),
// the labels and buttons of the file dialogs, the replace prompt.

#include <QString>

class QCoreApplication;

namespace zerabel {

/// Loads Qt's Simplified Chinese translation (qtbase_zh_CN.qm) into \a app:
/// from \a programDir when a copy lies beside the program (the Windows
/// build puts one there), else from Qt's translations folder. Returns the
/// file loaded, or "" when neither could be loaded (Qt then speaks English).
/// Also makes Chinese the default locale (file type names) and supplies the
/// few file-dialog words the translation lacks.
QString installQtChinese(QCoreApplication& app, const QString& programDir);

} // namespace zerabel
