#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace zerabel {

QString installQtChinese(QCoreApplication& app, const QString& programDir)
{
    const QString name = QStringLiteral("qtbase_zh_CN.qm");
    const QStringList folders{programDir, QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString file = QDir(folder).filePath(name);
        auto* translator = new QTranslator(&app);
        if (translator->load(file) && QCoreApplication::installTranslator(translator))
            return file;
        delete translator;
    }
    return QString();
}

} // namespace zerabel
