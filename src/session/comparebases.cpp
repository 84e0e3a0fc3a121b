#include "comparebases.h"

#include "gamefiles/gamearchives.h"
#include "rules/backup.h"
#include "rules/platform.h"
#include "rules/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>

namespace zerabel::session {

using namespace Qt::StringLiterals;
using rules::RulesReading;

namespace {

// Why a chosen file cannot be compared, in the user's words.
QString problemText(rules::NotRulesFile problem)
{
    switch (problem) {
    case rules::NotRulesFile::Unreadable: return u"无法读取（它可能已被移走，或者您无权读取它）"_s;
    case rules::NotRulesFile::NotRegularFile: return u"不是普通文件（是文件夹、设备或管道）"_s;
    case rules::NotRulesFile::Empty: return u"文件是空的"_s;
    case rules::NotRulesFile::Utf16: return u"文件是 UTF-16 编码的文本，不是配置文件"_s;
    case rules::NotRulesFile::Binary: return u"文件不是文本，不是配置文件"_s;
    case rules::NotRulesFile::NoSection: return u"文件中没有任何 [节]，不是配置文件"_s;
    }
    return {};
}

std::optional<QByteArray> readRulesFile(const QString& path, QString& error)
{
    if (const auto problem = rules::rulesFileProblem(path)) {
        error = problemText(*problem);
        return std::nullopt;
    }
    auto bytes = rules::platform::readWholeFile(path);
    if (!bytes)
        error = problemText(rules::NotRulesFile::Unreadable);
    return bytes;
}

// The archives a stock file is taken from, as they are now: what the kept readings are checked against.
QString archivesStamp(const QString& rulesPath, rules::Edition edition)
{
    const QString folder = QFileInfo(rulesPath).absolutePath();
    QString stamp = QString::number(int(edition)) + u'|';
    for (const QString& dir : {folder, QFileInfo(folder).absolutePath()}) {
        stamp += dir + u'|';
        for (const QFileInfo& entry : QDir(dir).entryInfoList({u"*.mix"_s}, QDir::Files)) {
            const rules::platform::FileIdentity id = rules::platform::fileIdentity(entry.filePath());
            stamp += u"%1:%2:%3:%4|"_s.arg(entry.fileName()).arg(id.size).arg(id.mtimeNs).arg(id.fileId);
        }
    }
    return stamp;
}

} // namespace

BaseReading stockBase(const QString& rulesPath, rules::Edition edition, rules::Engine engine)
{
    // A few kept readings, for the windows and the lists that ask again and again.
    struct Kept {
        QString stamp;
        BaseReading base;
    };
    static QMutex mutex;
    static std::vector<Kept> kept;
    const QString stamp = archivesStamp(rulesPath, edition) + rules::engineId(engine);
    {
        const QMutexLocker lock(&mutex);
        for (const Kept& k : kept)
            if (k.stamp == stamp)
                return k.base;
    }
    const QString name = edition == rules::Edition::RedAlert2 ? u"rules.ini"_s : u"rulesmd.ini"_s;
    BaseReading base;
    base.caption = u"原版 %1"_s.arg(name);
    const catalogue::ArchivedFile file = catalogue::stockRulesFile(rulesPath, edition);
    if (!file.bytes) {
        base.error = file.error;
        return base;
    }
    base.source = file.source;
    const QString path = QDir(QFileInfo(rulesPath).absolutePath()).filePath(name);
    base.reading = std::make_shared<const RulesReading>(RulesReading::read(path, *file.bytes, engine, {}));
    const QMutexLocker lock(&mutex);
    kept.insert(kept.begin(), Kept{stamp, base});
    if (kept.size() > 4)
        kept.pop_back();
    return base;
}

BaseReading fileBase(const QString& path, std::optional<rules::Engine> engine)
{
    BaseReading base;
    base.caption = QFileInfo(path).fileName();
    base.source = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const auto bytes = readRulesFile(path, base.error);
    if (!bytes)
        return base;
    const QString folder = QFileInfo(path).absolutePath();
    rules::EngineMarks marks = rules::engineMarks(*bytes);
    rules::Engine chosen = engine.value_or(rules::detectEngine(marks, folder));
    auto reading =
        std::make_shared<const RulesReading>(RulesReading::read(path, *bytes, chosen, rules::diskIncludes()));
    if (!engine && chosen != rules::Engine::Phobos && reading->files().size() > 1) {
        // An include file may show what the main file does not.
        for (const rules::ReadFile& file : reading->files()) {
            const rules::EngineMarks more = rules::engineMarks(file.bytes);
            marks.phobosInclude |= more.phobosInclude;
            marks.phobosInherits |= more.phobosInherits;
        }
        if (const rules::Engine found = rules::detectEngine(marks, folder); found != chosen)
            reading =
                std::make_shared<const RulesReading>(RulesReading::read(path, *bytes, found, rules::diskIncludes()));
    }
    base.reading = std::move(reading);
    return base;
}

BaseReading backupBase(const QString& backupPath, rules::Engine engine)
{
    BaseReading base = fileBase(backupPath, engine);
    base.caption = u"备份 %1"_s.arg(QFileInfo(backupPath).fileName());
    return base;
}

std::vector<BackupFile> backupsOf(const QString& file)
{
    std::vector<BackupFile> found;
    const QFileInfo info(file);
    const QString name = info.fileName();
    const QDir folder = info.absoluteDir();
    for (const QString& entry : folder.entryList({name + u".*.bak"_s}, QDir::Files | QDir::Hidden)) {
        if (!rules::isBackupName(entry, name))
            continue;
        // "<name>.yyyyMMdd-HHmmss[-N].bak", as isBackupName has checked.
        const QStringView rest = QStringView(entry).sliced(name.size() + 1, entry.size() - name.size() - 5);
        BackupFile backup;
        backup.path = folder.filePath(entry);
        backup.when = QDateTime::fromString(rest.first(15).toString(), u"yyyyMMdd-HHmmss"_s);
        backup.counter = rest.size() > 16 ? rest.sliced(16).toInt() : 1;
        found.push_back(backup);
    }
    std::sort(found.begin(), found.end(), [](const BackupFile& a, const BackupFile& b) {
        if (a.when != b.when)
            return a.when > b.when;
        return a.counter > b.counter;
    });
    return found;
}

std::shared_ptr<const Comparison> compareWithStock(RulesSession& session, QString* error)
{
    const auto reading = session.reading();
    if (!reading) {
        if (error)
            *error = u"无法读取配置文件 %1。"_s.arg(session.fileName());
        return {};
    }
    const BaseReading stock = stockBase(session.path(), session.edition(), reading->engine());
    if (!stock.ok()) {
        if (error)
            *error = stock.error;
        return {};
    }
    // Kept with the reading; a stock reading read anew (the archives changed) is another key.
    struct Kept {
        std::shared_ptr<const Comparison> comparison;
    };
    const QByteArray key = "comparison-with-stock:" + QByteArray::number(quintptr(stock.reading.get()));
    const auto kept =
        session.derived<Kept>(key, [&](const RulesReading&) { return Kept{compareReadings(stock.reading, reading)}; });
    return kept ? kept->comparison : nullptr;
}

} // namespace zerabel::session
