#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace zerabel {

namespace {

const QString WindowsGroup = QStringLiteral("windows/");
const QString LastFolder = QStringLiteral("files/lastFolder");
const QString Recent = QStringLiteral("files/recent");
const QString CopyNewUnitModel = QStringLiteral("wizard/copyModel");
const QString EnginesGroup = QStringLiteral("engines/");

/// A file's path as a key of the settings, which take no "/" or "\\" in a
/// name and, on Windows, no letter case: its bytes in hexadecimal.
QString fileKey(const QString& path)
{
#ifdef Q_OS_WIN
    const QString name = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toCaseFolded();
#else
    const QString name = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#endif
    return QString::fromLatin1(name.toUtf8().toHex());
}
const QString CompareBase = QStringLiteral("compare/base");
const QString CompareFile = QStringLiteral("compare/file");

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

/// Stores a value only when it differs from the stored one: every change is
/// written to the disk at the next turn of the event loop (the whole file,
/// locked and flushed), and windows hide with the place they were shown at.
void put(QSettings& store, const QString& key, const QVariant& value)
{
    if (store.value(key) != value)
        store.setValue(key, value);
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
    return store_->value(WindowsGroup + window + QStringLiteral("/geometry")).toByteArray();
}

void ProgramSettings::setWindowGeometry(const QString& window, const QByteArray& geometry)
{
    put(*store_, WindowsGroup + window + QStringLiteral("/geometry"), geometry);
}

QString ProgramSettings::lastFolder() const
{
    return store_->value(LastFolder).toString();
}

void ProgramSettings::setLastFolder(const QString& folder)
{
    put(*store_, LastFolder, folder);
}

QStringList ProgramSettings::recentFiles() const
{
    QStringList files = store_->value(Recent).toStringList();
    files.removeAll(QString());
    if (files.size() > RecentCount)
        files.resize(RecentCount);
    return files;
}

void ProgramSettings::setRecentFiles(const QStringList& files)
{
    put(*store_, Recent, files);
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

bool ProgramSettings::copyNewUnitModel() const
{
    return store_->value(CopyNewUnitModel, false).toBool();
}

void ProgramSettings::setCopyNewUnitModel(bool copy)
{
    put(*store_, CopyNewUnitModel, copy);
}

QString ProgramSettings::engineChoice(const QString& path) const
{
    return store_->value(EnginesGroup + fileKey(path)).toString();
}

void ProgramSettings::setEngineChoice(const QString& path, const QString& engine)
{
    if (engine.isEmpty())
        store_->remove(EnginesGroup + fileKey(path));
    else
        put(*store_, EnginesGroup + fileKey(path), engine);
}

QString ProgramSettings::compareBase() const
{
    return store_->value(CompareBase, QStringLiteral("stock")).toString();
}

void ProgramSettings::setCompareBase(const QString& base)
{
    put(*store_, CompareBase, base);
}

QString ProgramSettings::compareFile() const
{
    return store_->value(CompareFile).toString();
}

void ProgramSettings::setCompareFile(const QString& path)
{
    put(*store_, CompareFile, path);
}

void ProgramSettings::sync()
{
    store_->sync();
}

} // namespace zerabel
