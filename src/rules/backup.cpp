#include "backup.h"

#include "platform.h"
#include "profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace zerabel::rules {

namespace {

// How many names with a counter are tried when the plain name is taken.
constexpr int MaxCounter = 999;

// How far ahead of the clock a backup's date may lie and still count as
// real: a change of time zone or of summer time moves local times by hours.
constexpr qint64 AheadToleranceSecs = 24 * 60 * 60;

// When a backup name of this program was taken, and its counter (1 for none).
struct Stamp {
    QDateTime when;
    int counter = 1;
};

std::optional<Stamp> stampOf(QStringView name, QStringView file)
{
    // "<file>.yyyyMMdd-HHmmss.bak" or "<file>.yyyyMMdd-HHmmss-<n>.bak"
    if (!name.startsWith(file) || !name.endsWith(u".bak"))
        return std::nullopt;
    const QStringView rest = name.sliced(file.size(), name.size() - file.size() - 4);
    if (rest.size() < 16 || rest[0] != u'.' || rest[9] != u'-')
        return std::nullopt;
    const auto number = [](QStringView digits) {
        int value = 0;
        for (QChar c : digits) {
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return digits.isEmpty() ? -1 : value;
    };
    const QStringView date = rest.sliced(1, 8);
    const QStringView time = rest.sliced(10, 6);
    if (number(date) < 0 || number(time) < 0)
        return std::nullopt;
    const QDate day(number(date.first(4)), number(date.sliced(4, 2)), number(date.sliced(6, 2)));
    const QTime clock(number(time.first(2)), number(time.sliced(2, 2)), number(time.sliced(4, 2)));
    if (!day.isValid() || !clock.isValid())
        return std::nullopt;
    Stamp stamp{QDateTime(day, clock), 1};
    if (rest.size() > 16) {
        const QStringView counter = rest.sliced(17);
        if (rest[16] != u'-' || counter.isEmpty() || counter.size() > 3 || counter[0] == u'0')
            return std::nullopt;
        stamp.counter = number(counter);
        if (stamp.counter < 2)
            return std::nullopt;
    }
    return stamp;
}

/// The backups of \a file beside it, this program's own names only, oldest
/// first: those dated ahead of \a now (by name, or by file time: made while
/// the clock was set ahead) before all others, then by the date and counter
/// of their names. A folder that cannot be listed gives none.
QFileInfoList backupsOf(const QFileInfo& file, const QDateTime& now)
{
    struct Found {
        QFileInfo info;
        Stamp stamp;
        bool ahead;
    };
    std::vector<Found> found;
    const QDateTime latest = now.addSecs(AheadToleranceSecs);
    const QDateTime latestFileTime = QDateTime::currentDateTimeUtc().addSecs(AheadToleranceSecs);
    const QFileInfoList entries =
        file.dir().entryInfoList({file.fileName() + QStringLiteral(".*.bak")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        if (const std::optional<Stamp> stamp = stampOf(entry.fileName(), file.fileName()))
            found.push_back({entry, *stamp, stamp->when > latest || entry.lastModified() > latestFileTime});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.ahead != b.ahead)
            return a.ahead;
        if (a.stamp.when != b.stamp.when)
            return a.stamp.when < b.stamp.when;
        if (a.stamp.counter != b.stamp.counter)
            return a.stamp.counter < b.stamp.counter;
        return a.info.lastModified() < b.info.lastModified();
    });
    QFileInfoList list;
    for (const Found& f : found)
        list << f.info;
    return list;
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
    case WriteStatus::AttributesLost:
        return QStringLiteral("备份无法带上配置文件的扩展属性（访问控制列表等）%1")
            .arg(system.isEmpty() ? QString() : QStringLiteral("（%1）").arg(system));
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
    case platform::FileError::OwnerWouldChange: return WriteStatus::OwnerWouldChange;
    case platform::FileError::AttributesLost: return WriteStatus::AttributesLost;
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

bool isBackupName(QStringView name, QStringView file)
{
    return stampOf(name, file).has_value();
}

BackupResult Backups::beforeSave(const QString& file)
{
    const QFileInfo info(file);
    const QString key = info.absoluteFilePath();
    if (!wanted(key, false) || (!info.exists() && !info.isSymLink()))
        return {};
    // A copy, from the file as a save starts from it: never half of what
    // another program is still writing.
    BackupResult result = keep(
        key,
        [](const QString&) {
            return platform::FileResult{platform::FileError::Unsupported, {}};
        },
        [&key] { return readSettled(key); });
    if (result.ok && !result.made.isEmpty())
        kept(key, result.made);
    return result;
}

bool Backups::wanted(const QString& file, bool always) const
{
    return always || !done_.contains(QFileInfo(file).absoluteFilePath());
}

BackupResult Backups::keep(const QString& file, const Placer& place, const std::function<SettledBytes()>& bytes)
{
    const QFileInfo info(file);
    const QString key = info.absoluteFilePath();
    BackupResult result;
    const auto fail = [&](WriteStatus status, const QString& systemMessage) {
        result.ok = false;
        result.status = status;
        result.error = reasonOf(status, systemMessage, info);
        return result;
    };
    std::optional<SettledBytes> copy; // read only when a copy is needed

    // A name of its own: one taken (a backup of an earlier run in the same
    // second, or any file of that name) gets a counter, and is never
    // overwritten.
    const QString plain = backupName(key, clock_());
    for (int counter = lastCounter_.value(plain) + 1; counter <= MaxCounter; ++counter) {
        const QString name = withCounter(plain, counter);
        platform::FileResult made =
            copiesOnly_ ? platform::FileResult{platform::FileError::Unsupported, {}} : place(name);
        if (made.error == platform::FileError::Unsupported) {
            if (!copy) {
                copy = bytes();
                if (copy->status == WriteStatus::FileMissing)
                    return result; // nothing to keep
                if (copy->status != WriteStatus::Ok)
                    return fail(copy->status, copy->systemMessage);
            }
            made = maker_(name, copy->bytes, key);
        }
        if (made.error == platform::FileError::Exists)
            continue;
        if (!made.ok()) {
            // The folder is the reason, and it stops the save itself as well.
            if (const QFileInfo folder(info.absolutePath()); !folder.isWritable())
                return fail(WriteStatus::FolderNotWritable, made.systemMessage);
            return fail(statusOf(made.error), made.systemMessage);
        }
        lastCounter_.insert(plain, counter);
        result.made = name;
        return result;
    }
    return fail(WriteStatus::SystemError,
                QStringLiteral("备份的名字 %1 等都已被占用").arg(QFileInfo(plain).fileName()));
}

void Backups::kept(const QString& file, const QString& made)
{
    const QFileInfo info(file);
    done_.insert(info.absoluteFilePath());
    for (const QString& old : backupsToPrune(info, made))
        removeBackup(old);
}

void Backups::dropped(const QString& made)
{
    if (!made.isEmpty())
        removeBackup(made);
}

QStringList Backups::backupsToPrune(const QFileInfo& file, const QString& made)
{
    const QString key = file.absoluteFilePath();
    Known& known = known_[key];
    if (known.relist.hasExpired() || known.backups.isEmpty()) {
        known.backups.clear();
        for (const QFileInfo& b : backupsOf(file, clock_()))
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

std::vector<BackupFile> backupFiles(const QString& file)
{
    const QFileInfo info(file);
    std::vector<BackupFile> found;
    const QFileInfoList entries =
        info.dir().entryInfoList({info.fileName() + QStringLiteral(".*.bak")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries)
        if (const std::optional<Stamp> stamp = stampOf(entry.fileName(), info.fileName()))
            found.push_back({entry.filePath(), stamp->when, stamp->counter});
    std::sort(found.begin(), found.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.when != b.when ? a.when > b.when : a.counter > b.counter;
    });
    return found;
}

} // namespace zerabel::rules
