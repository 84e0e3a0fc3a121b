#include "backup.h"

#include "platform.h"
#include "profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace zerabel::rules {

namespace {

// How many names with a counter are tried when the plain name is taken.
constexpr int MaxCounter = 999;

/// The backups of \a file beside it, this program's own names only
/// ("<name>.<yyyyMMdd-HHmmss>.bak", or with "-<n>" after the stamp), oldest
/// first by their own time. A folder that cannot be listed gives none.
QFileInfoList backupsOf(const QFileInfo& file)
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(file.fileName()) + QStringLiteral("\\.\\d{8}-\\d{6}(-\\d{1,3})?\\.bak")));
    QFileInfoList found;
    const QFileInfoList entries =
        file.dir().entryInfoList({file.fileName() + QStringLiteral(".*.bak")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink() && pattern.match(entry.fileName()).hasMatch())
            found << entry;
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    return found;
}

// A backup of a read-only file is read-only too, which on Windows also
// forbids its removal: it is made writable first.
bool removeBackup(const QString& path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return QFile::remove(path);
}

// How long a listing of a folder's backups is trusted: a run that backs a
// file up again soon after (New over it once more) knows what it made and
// removed meanwhile, and listing a folder costs more than a command may take
// on some systems. What another program did there shows at the next listing.
constexpr qint64 RelistMs = 60'000;

QString withCounter(const QString& name, int counter)
{
    if (counter <= 1)
        return name;
    return name.chopped(4) + u'-' + QString::number(counter) + QStringLiteral(".bak");
}

// Why the backup could not be made, in the user's words.
QString reasonOf(WriteStatus status, const QString& systemMessage, const QFileInfo& file)
{
    QString system = systemMessage.trimmed();
    while (!system.isEmpty() && QStringView(u"。．.！!").contains(system.back()))
        system.chop(1);
    switch (status) {
    case WriteStatus::DiskFull: return QStringLiteral("磁盘已满（或超出了磁盘配额），放不下备份");
    case WriteStatus::BeingWritten:
        return QStringLiteral("另一个程序正在写入配置文件，等了几秒它还在变化，备份不能只存半个文件");
    case WriteStatus::InUse: return QStringLiteral("配置文件正被其他程序（例如游戏）使用，请关闭它后再保存");
    case WriteStatus::NotRegularFile: return QStringLiteral("这个路径不是普通文件（而是文件夹、设备或管道）");
    case WriteStatus::FolderNotWritable:
        return QStringLiteral("配置文件所在的文件夹 %1 不可写入%2：备份和保存都要在这个文件夹里写新文件")
            .arg(QDir::toNativeSeparators(file.absolutePath()),
                 system.isEmpty() ? QString() : QStringLiteral("（%1）").arg(system));
    default: break;
    }
    return system.isEmpty() ? QStringLiteral("系统报告了一个错误") : system;
}

WriteStatus statusOf(platform::FileError error)
{
    switch (error) {
    case platform::FileError::DiskFull: return WriteStatus::DiskFull;
    case platform::FileError::FolderNotWritable: return WriteStatus::FolderNotWritable;
    case platform::FileError::ReadOnly: return WriteStatus::ReadOnly;
    case platform::FileError::FolderMissing: return WriteStatus::FolderMissing;
    default: return WriteStatus::SystemError;
    }
}

} // namespace

QString backupName(const QString& file, const QDateTime& when)
{
    const QFileInfo info(file);
    return info.absoluteDir().filePath(info.fileName() + u'.' + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                                       QStringLiteral(".bak"));
}

BackupResult Backups::beforeSave(const QString& file)
{
    const QFileInfo info(file);
    const QString key = info.absoluteFilePath();
    BackupResult result;
    if (done_.contains(key) || (!info.exists() && !info.isSymLink()))
        return result;
    const auto fail = [&](WriteStatus status, const QString& systemMessage) {
        result.ok = false;
        result.status = status;
        result.error = reasonOf(status, systemMessage, info);
        return result;
    };

    // The file as a save starts from it: never half of what another
    // program is still writing.
    const SettledBytes original = readSettled(key);
    if (original.status == WriteStatus::FileMissing)
        return result;
    if (original.status != WriteStatus::Ok)
        return fail(original.status, original.systemMessage);

    // A name of its own: one taken (a backup of an earlier run in the same
    // second, or any file of that name) gets a counter, and is never
    // overwritten.
    const QString plain = backupName(key, clock_());
    for (int counter = lastCounter_.value(plain) + 1; counter <= MaxCounter; ++counter) {
        const QString name = withCounter(plain, counter);
        const platform::FileResult made = maker_(name, original.bytes, key);
        if (made.error == platform::FileError::Exists)
            continue;
        if (!made.ok()) {
            // The folder is the reason, and it stops the save itself as well.
            if (const QFileInfo folder(info.absolutePath()); !folder.isWritable())
                return fail(WriteStatus::FolderNotWritable, made.systemMessage);
            return fail(statusOf(made.error), made.systemMessage);
        }
        done_.insert(key);
        lastCounter_.insert(plain, counter);
        result.made = name;
        for (const QString& old : backupsToPrune(info, name))
            removeBackup(old);
        return result;
    }
    return fail(WriteStatus::SystemError,
                QStringLiteral("备份的名字 %1 等都已被占用").arg(QFileInfo(plain).fileName()));
}

QStringList Backups::backupsToPrune(const QFileInfo& file, const QString& made)
{
    const QString key = file.absoluteFilePath();
    Known& known = known_[key];
    if (known.relist.hasExpired() || known.backups.isEmpty()) {
        known.backups.clear();
        for (const QFileInfo& b : backupsOf(file))
            known.backups << b.absoluteFilePath();
        known.relist = QDeadlineTimer(RelistMs);
    }
    const QString madePath = QFileInfo(made).absoluteFilePath();
    known.backups.removeAll(madePath);
    known.backups << madePath; // the newest
    QStringList removed;
    while (known.backups.size() > KeptBackups)
        removed << known.backups.takeFirst();
    return removed;
}

BackupResult Backups::beforeReplace(const QString& file)
{
    done_.remove(QFileInfo(file).absoluteFilePath());
    return beforeSave(file);
}

void Backups::saveFailed(const QString& file, const QString& made)
{
    if (made.isEmpty())
        return;
    const QString key = QFileInfo(file).absoluteFilePath();
    done_.remove(key);
    if (const auto known = known_.find(key); known != known_.end())
        known->backups.removeAll(QFileInfo(made).absoluteFilePath());
    removeBackup(made);
}

} // namespace zerabel::rules
