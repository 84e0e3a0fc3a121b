#include "atomicfile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace zerabel::rules {

platform::FileResult replaceFile(const QString& path, const QByteArray& bytes)
{
    if (platform::FileResult check = platform::checkReplaceable(path); !check.ok())
        return check;
    platform::Replacement replacement(path);
    if (platform::FileResult written = replacement.write(bytes); !written.ok())
        return written;
    return replacement.commit();
}

bool replaceFileAtomically(const QString& path, const QByteArray& bytes)
{
    return replaceFile(path, bytes).ok();
}

int removeLeftoverTemporaryFiles(const QString& file)
{
    const QDir folder = QFileInfo(file).absoluteDir();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-LeftoverAgeSeconds);
    const QString prefix = QString::fromLatin1(platform::TemporaryPrefix);
    int removed = 0;
    const QFileInfoList candidates = folder.entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& candidate : candidates) {
        if (candidate.isSymLink() || !platform::isTemporaryName(candidate.fileName()))
            continue;
        if (candidate.lastModified() >= before)
            continue; // a save may be writing it right now
        if (platform::removeUnusedTemporaryFile(candidate.filePath()))
            ++removed;
    }
    return removed;
}

int removeLeftoverTemporaryFilesOnOpen(const QString& file)
{
    static QMutex guard;
    static QHash<QString, QDeadlineTimer> sweptFolders; // folder -> when it is due again
    const QString folder = QFileInfo(file).absolutePath();
    {
        const QMutexLocker lock(&guard);
        const auto due = sweptFolders.constFind(folder);
        if (due != sweptFolders.cend() && !due->hasExpired())
            return 0;
        sweptFolders.insert(folder, QDeadlineTimer(qint64(LeftoverAgeSeconds) * 1000));
    }
    return removeLeftoverTemporaryFiles(file);
}

} // namespace zerabel::rules
