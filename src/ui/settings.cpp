#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace zerabel {

namespace {

const QString kWindows = QStringLiteral("windows/");
const QString kLastFolder = QStringLiteral("files/lastFolder");
const QString kRecent = QStringLiteral("files/recent");

/// Two paths that name the same file: Windows' names ignore case.
bool sameFile(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), sensitivity) == 0;
}

} // namespace

std::unique_ptr<QSettings> ProgramSettings::nativeStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zerabel"),
                                       QStringLiteral("Zerabel"));
}

ProgramSettings::ProgramSettings(std::unique_ptr<QSettings> store)
    : store_(std::move(store))
{
}

ProgramSettings::~ProgramSettings() = default;

QByteArray ProgramSettings::windowGeometry(const QString& window) const
{
    return store_->value(kWindows + window + QStringLiteral("/geometry")).toByteArray();
}

void ProgramSettings::setWindowGeometry(const QString& window, const QByteArray& geometry)
{
    store_->setValue(kWindows + window + QStringLiteral("/geometry"), geometry);
}

QString ProgramSettings::lastFolder() const
{
    return store_->value(kLastFolder).toString();
}

void ProgramSettings::setLastFolder(const QString& folder)
{
    store_->setValue(kLastFolder, folder);
}

QStringList ProgramSettings::recentFiles() const
{
    QStringList files = store_->value(kRecent).toStringList();
    files.removeAll(QString());
    if (files.size() > RecentCount)
        files.resize(RecentCount);
    return files;
}

void ProgramSettings::setRecentFiles(const QStringList& files)
{
    store_->setValue(kRecent, files);
}

void ProgramSettings::addRecentFile(const QString& path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    files.removeIf([&](const QString& known) { return sameFile(known, file); });
    files.prepend(file);
    if (files.size() > RecentCount)
        files.resize(RecentCount);
    setRecentFiles(files);
}

void ProgramSettings::removeRecentFile(const QString& path)
{
    QStringList files = recentFiles();
    files.removeIf([&](const QString& known) { return sameFile(known, path); });
    setRecentFiles(files);
}

void ProgramSettings::sync()
{
    store_->sync();
}

} // namespace zerabel
