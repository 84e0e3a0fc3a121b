#include "gamearchives.h"

#include "mix.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace zerabel::catalogue {

namespace {

// The levels of archives looked into: the game's archive, the archive inside
// it that holds the rules, and one more for mods that nest once again.
constexpr int SearchDepth = 3;

QStringList topArchives(rules::Edition edition)
{
    if (edition == rules::Edition::RedAlert2)
        return {QStringLiteral("ra2.mix"), QStringLiteral("language.mix")};
    return {QStringLiteral("ra2md.mix"), QStringLiteral("langmd.mix")};
}

QList<QByteArray> innerArchives(rules::Edition edition)
{
    if (edition == rules::Edition::RedAlert2)
        return {QByteArrayLiteral("local.mix")};
    return {QByteArrayLiteral("localmd.mix"), QByteArrayLiteral("local.mix")};
}

// The archives of \a names that \a folder holds: lower-case name to the name on disk.
QHash<QString, QString> archivesIn(const QString& folder, const QStringList& names)
{
    QHash<QString, QString> found;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (names.contains(entry.toLower()))
            found.insert(entry.toLower(), entry);
    return found;
}

} // namespace

ArchivedFile fileFromGameArchives(const QString& rulesPath, rules::Edition edition, QByteArrayView name,
                                  qint64 maxBytes)
{
    ArchivedFile result;
    const QStringList tops = topArchives(edition);
    QString folder = QFileInfo(rulesPath).absolutePath();
    QHash<QString, QString> archives = archivesIn(folder, tops);
    if (archives.isEmpty()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent != folder) {
            archives = archivesIn(parent, tops);
            if (!archives.isEmpty())
                folder = parent;
        }
    }
    const QString fileName = QString::fromLatin1(name);
    if (archives.isEmpty()) {
        result.error =
            QStringLiteral("游戏文件夹里没有 %1，找不到 %2").arg(tops.join(QStringLiteral(" 或 ")), fileName);
        return result;
    }
    QStringList searched, problems;
    for (const QString& top : tops) {
        if (!archives.contains(top))
            continue;
        const QString onDisk = archives.value(top);
        const MixFound found =
            findInMix(QDir(folder).filePath(onDisk), name, innerArchives(edition), SearchDepth, maxBytes);
        QStringList within = found.within;
        if (!within.isEmpty())
            within.first() = onDisk;
        within << fileName;
        const QString where = within.join(QStringLiteral(" 里的 "));
        switch (found.error) {
        case MixError::None:
            result.bytes = found.bytes;
            result.source = where;
            return result;
        case MixError::NoSuchFile: searched << onDisk; break;
        case MixError::TooLarge:
        case MixError::Unreadable:
            result.error = where + QStringLiteral(" 未读取（") + mixErrorText(found.error) + u'）';
            return result;
        default: problems << onDisk + QStringLiteral(" 未读取（") + mixErrorText(found.error) + u'）'; break;
        }
    }
    if (!searched.isEmpty())
        problems.prepend(searched.join(u'、') + QStringLiteral(" 及其中的文件包里没有 ") + fileName);
    result.error = problems.join(u'；');
    return result;
}

ArchivedFile stockRulesFile(const QString& rulesPath, rules::Edition edition)
{
    return fileFromGameArchives(rulesPath, edition,
                                edition == rules::Edition::RedAlert2 ? QByteArrayView("rules.ini")
                                                                     : QByteArrayView("rulesmd.ini"));
}

} // namespace zerabel::catalogue
