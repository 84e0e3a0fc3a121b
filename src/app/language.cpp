#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zerabel {

namespace {

// The few texts of Qt's file dialogs that its Chinese translation lacks: the
// "类型" column's words for folders, drives and links, which Qt 6 looks up
// under a context the translation does not know yet.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        struct Text {
            const char* source;
            const char16_t* chinese;
        };
        static constexpr Text texts[] = {
            {"Folder", u"文件夹"},     {"File Folder", u"文件夹"}, {"Drive", u"驱动器"},
            {"Shortcut", u"快捷方式"}, {"Alias", u"替身"},         {"Unknown", u"未知"},
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        for (const Text& text : texts)
            if (qstrcmp(sourceText, text.source) == 0)
                return QString::fromUtf16(text.chinese);
        return QString();
    }
};

} // namespace

QString installQtChinese(QCoreApplication& app, const QString& programDir)
{
    // Dates, sizes ("字节") and file type names in the file dialogs follow
    // the program's language, not the system's.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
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
