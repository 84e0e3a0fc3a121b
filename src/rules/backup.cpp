#include "backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace zerabel::rules {

namespace {

/// The backups of \a file beside it, oldest first (their stamps sort as text).
QStringList backupsOf(const QFileInfo& file)
{
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(file.fileName())
                                     + QStringLiteral("\\.\\d{8}-\\d{6}\\.bak$"));
    QStringList found;
    const QStringList names = file.dir().entryList({file.fileName() + QStringLiteral(".*.bak")}, QDir::Files,
                                                   QDir::Name);
    for (const QString& name : names)
        if (pattern.match(name).hasMatch())
            found << name;
    return found;
}

// A backup of a read-only file is read-only too, which on Windows also
// forbids its removal: it is made writable first.
bool removeBackup(const QString& path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return QFile::remove(path);
}

void removeOldBackups(const QFileInfo& file)
{
    QStringList names = backupsOf(file);
    const QDir dir = file.dir();
    while (names.size() > KeptBackups)
        removeBackup(dir.filePath(names.takeFirst()));
}

} // namespace

QString backupName(const QString& file, const QDateTime& when)
{
    const QFileInfo info(file);
    return info.absoluteDir().filePath(info.fileName() + u'.' + when.toString(QStringLiteral("yyyyMMdd-HHmmss"))
                                       + QStringLiteral(".bak"));
}

BackupResult Backups::beforeSave(const QString& file)
{
    const QFileInfo info(file);
    const QString key = info.absoluteFilePath();
    BackupResult result;
    if (done_.contains(key) || !info.exists())
        return result;

    QFile original(key);
    if (!original.open(QIODevice::ReadOnly)) {
        result.ok = false;
        result.error = original.errorString();
        return result;
    }
    const QByteArray bytes = original.readAll();
    original.close();

    const QString name = backupName(key, clock_());
    QSaveFile copy(name);
    // The copy gets the file's own permission bits before it holds a byte, so
    // that a file only its owner may read is not backed up readable by all.
    if (!copy.open(QIODevice::WriteOnly) || !copy.setPermissions(original.permissions()) ||
        copy.write(bytes) != bytes.size() || !copy.commit()) {
        result.ok = false;
        result.error = copy.errorString();
        // The folder is the reason, and it stops the save itself as well.
        if (const QFileInfo folder(info.absolutePath()); !folder.isWritable())
            result.error = QStringLiteral("配置文件所在的文件夹 %1 不可写入（%2）：备份和保存都要在这个文件夹里写新文件")
                               .arg(QDir::toNativeSeparators(folder.absoluteFilePath()), result.error);
        return result;
    }
    done_.insert(key);
    result.made = name;
    removeOldBackups(info);
    return result;
}

void Backups::saveFailed(const QString& file, const QString& made)
{
    if (made.isEmpty())
        return;
    done_.remove(QFileInfo(file).absoluteFilePath());
    removeBackup(made);
}

} // namespace zerabel::rules
