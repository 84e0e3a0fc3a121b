#include "stringtables.h"

#include "catalogue.h"
#include "gamefiles/mix.h"
#include "gamefiles/regularfile.h"
#include "rules/inidocument.h"
#include "rules/reading.h"
#include "rules/profile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zerabel::catalogue {

std::optional<StringTables::Text> StringTables::text(QStringView label) const
{
    const QByteArray key = foldLabel(label);
    for (qsizetype i = tables_.size() - 1; i >= 0; --i)
        if (const auto it = tables_.at(i).strings.constFind(key); it != tables_.at(i).strings.constEnd())
            return Text{*it, int(i)};
    return std::nullopt;
}

qsizetype StringTables::labelCount() const
{
    qsizetype count = 0;
    for (const CsfTable& table : tables_)
        count += table.strings.size();
    return count;
}

void StringTables::add(const QString& source, CsfTable table)
{
    sources_ << source;
    tables_ << std::move(table);
}

namespace {

struct EditionFiles {
    QString table;   // the loose table
    QString archive; // the language archive that holds it
};

EditionFiles filesOf(rules::Edition edition)
{
    if (edition == rules::Edition::RedAlert2)
        return {QStringLiteral("ra2.csf"), QStringLiteral("language.mix")};
    return {QStringLiteral("ra2md.csf"), QStringLiteral("langmd.mix")};
}

constexpr int ModTables = 100; // stringtable00.csf ... stringtable99.csf

QString modTableName(int number)
{
    return QStringLiteral("stringtable%1.csf").arg(number, 2, 10, QLatin1Char('0'));
}

bool isModTableName(const QString& lower)
{
    return lower.size() == 17 && lower.startsWith(u"stringtable") && lower.endsWith(u".csf") &&
        lower.at(11).isDigit() && lower.at(12).isDigit();
}

// The files of a folder that may be string tables, by lower-case name.
struct Listing {
    qint64 stamp = -2; // the folder's last change, -1 when it is no folder, -2 before the first look
    QHash<QString, QString> files;
};

qint64 folderStamp(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return -1;
    return info.lastModified().toMSecsSinceEpoch();
}

Listing listFolder(const QString& folder, qint64 stamp)
{
    Listing listing;
    listing.stamp = stamp;
    if (stamp < 0)
        return listing;
    const QString tables[] = {QStringLiteral("ra2md.csf"), QStringLiteral("ra2.csf"), QStringLiteral("langmd.mix"),
                              QStringLiteral("language.mix")};
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString lower = name.toLower();
        if (isModTableName(lower) || std::find(std::begin(tables), std::end(tables), lower) != std::end(tables))
            listing.files.insert(lower, name);
    }
    return listing;
}

// What tells that a file read was changed: its size and last write, from one
// look at its attributes (a single call on Windows, where opening the file
// costs three). A file replaced by another shows in its folder's stamp too.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp fileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

struct Read {
    QString path;
    FileStamp stamp;
};

struct Loaded {
    QString folder, parent;
    Listing folderListing, parentListing;
    QList<Read> reads;
    std::shared_ptr<StringTables> tables;
    quint64 checkedInCommand = 0;
};

struct Cache {
    QHash<QString, Loaded> folders;
    qint64 reads = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

bool holdsTables(const Listing& listing, const EditionFiles& files)
{
    if (listing.files.contains(files.table) || listing.files.contains(files.archive))
        return true;
    for (auto it = listing.files.constBegin(); it != listing.files.constEnd(); ++it)
        if (isModTableName(it.key()))
            return true;
    return false;
}

// What the tables of one folder may still read.
struct Budget {
    qint64 left = MaxTablesBytes;
    void spend(qint64 bytes) { left = std::max<qint64>(0, left - bytes); }
    // The most the next table may have.
    qint64 forTable() const { return std::min(MaxTableBytes, left); }
};

QString megabytes(qint64 bytes)
{
    return QString::number(bytes >> 20) + QStringLiteral(" MB");
}

// Why a table too large is not read: larger than any table, or than what the
// tables before it left of the budget.
QString tooLargeText(bool pastTheTotal)
{
    if (pastTheTotal)
        return QStringLiteral("字符串表合计超过 ") + megabytes(MaxTablesBytes);
    return QStringLiteral("文件过大，超过 ") + megabytes(MaxTableBytes);
}

// Parses a table read and adds it, or says why not.
void addTable(StringTables& tables, const QString& source, const QByteArray& bytes)
{
    CsfRead read = parseCsf(bytes);
    if (read.table)
        tables.add(source, std::move(*read.table));
    else
        tables.skip(source, csfErrorText(read.error));
}

// Reads the loose table at \a path; false when it is no regular file or gone,
// which the caller may take as no table there.
bool readLooseTable(StringTables& tables, const QString& source, const QString& path, Budget& budget)
{
    ++cache().reads;
    const GameFileBytes file = readGameFile(path, budget.forTable());
    if (file.bytes) {
        budget.spend(file.bytes->size());
        addTable(tables, source, *file.bytes);
        return true;
    }
    if (file.refusal == FileRefusal::TooLarge)
        tables.skip(source, tooLargeText(file.size <= MaxTableBytes));
    else
        tables.skip(source, fileRefusalText(file.refusal));
    return file.refusal != FileRefusal::NotRegular && file.refusal != FileRefusal::Missing;
}

void readArchiveTable(StringTables& tables, const QString& source, const QString& path, const QString& table,
                      Budget& budget)
{
    ++cache().reads;
    const qint64 cap = budget.forTable();
    const MixFileRead read = readMixFile(path, table.toLatin1(), gameMixKey(), cap);
    budget.spend(read.bytesRead);
    if (read.bytes)
        addTable(tables, source, *read.bytes);
    else if (read.error == MixError::TooLarge)
        tables.skip(source, tooLargeText(cap < MaxTableBytes));
    else
        tables.skip(source, mixErrorText(read.error));
}

// The folder the game takes its tables from, and its listing.
struct GameFolder {
    QString path;
    const Listing* listing = nullptr;
};

std::optional<GameFolder> gameFolderOf(const Loaded& loaded, const EditionFiles& files)
{
    if (holdsTables(loaded.folderListing, files))
        return GameFolder{loaded.folder, &loaded.folderListing};
    if (!loaded.parent.isEmpty() && holdsTables(loaded.parentListing, files))
        return GameFolder{loaded.parent, &loaded.parentListing};
    return std::nullopt;
}

QString archiveSource(const GameFolder& game, const EditionFiles& files)
{
    return game.listing->files.value(files.archive) + QStringLiteral(" 里的 ") + files.table;
}

void readTables(Loaded& loaded, const EditionFiles& files)
{
    loaded.reads.clear();
    loaded.tables = std::make_shared<StringTables>();
    const std::optional<GameFolder> game = gameFolderOf(loaded, files);
    if (!game)
        return;
    const Listing& listing = *game->listing;
    StringTables& tables = *loaded.tables;
    Budget budget;
    auto pathOf = [&](const QString& lower) { return QDir(game->path).filePath(listing.files.value(lower)); };
    auto remember = [&](const QString& path) { loaded.reads << Read{path, fileStamp(path)}; };
    // Past the budget, the tables left are named but not opened.
    auto overBudget = [&](const QString& source) {
        if (budget.left > 0)
            return false;
        tables.skip(source, tooLargeText(true));
        return true;
    };
    bool looseRead = false;
    if (listing.files.contains(files.table)) {
        const QString path = pathOf(files.table);
        remember(path);
        looseRead = readLooseTable(tables, listing.files.value(files.table), path, budget);
    }
    if (!looseRead && listing.files.contains(files.archive)) {
        const QString path = pathOf(files.archive);
        remember(path);
        readArchiveTable(tables, archiveSource(*game, files), path, files.table, budget);
    }
    for (int number = 0; number < ModTables; ++number) {
        const QString lower = modTableName(number);
        if (!listing.files.contains(lower))
            continue;
        const QString path = pathOf(lower);
        remember(path);
        if (!overBudget(listing.files.value(lower)))
            readLooseTable(tables, listing.files.value(lower), path, budget);
    }
}

// Whether the tables read are still the files on disk and the folders hold
// no other table than when they were listed.
bool stillFresh(Loaded& loaded, const EditionFiles& files)
{
    // A folder that changed is listed again; it matters only when its
    // string tables are not the ones they were.
    bool fresh = true;
    auto relist = [&fresh](Listing& listing, const QString& folder) {
        const qint64 now = folderStamp(folder);
        if (now == listing.stamp)
            return;
        const bool first = listing.stamp == -2;
        Listing fresher = listFolder(folder, now);
        if (first || fresher.files != listing.files)
            fresh = false;
        listing = std::move(fresher);
    };
    relist(loaded.folderListing, loaded.folder);
    // The parent folder counts only while the rules file's own holds no table.
    if (!loaded.parent.isEmpty() && !holdsTables(loaded.folderListing, files))
        relist(loaded.parentListing, loaded.parent);
    if (!fresh)
        return false;
    for (const Read& read : loaded.reads)
        if (fileStamp(read.path) != read.stamp)
            return false;
    return true;
}

} // namespace

std::shared_ptr<const StringTables> stringTablesFor(const QString& rulesPath, rules::Edition edition)
{
    const QFileInfo rules(rulesPath);
    const QString folder = rules.absolutePath();
    const QString key = folder + (edition == rules::Edition::RedAlert2 ? u'|' + QStringLiteral("ra2") : QString());
    Cache& c = cache();
    const quint64 command = rules::currentFreshnessCommand();
    auto it = c.folders.find(key);
    if (it == c.folders.end()) {
        Loaded loaded;
        loaded.folder = folder;
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent != folder)
            loaded.parent = parent;
        it = c.folders.insert(key, std::move(loaded));
    } else if (command != 0 && it->checkedInCommand == command) {
        return it->tables;
    }
    Loaded& loaded = *it;
    loaded.checkedInCommand = command;
    const EditionFiles files = filesOf(edition);
    if (!stillFresh(loaded, files) || !loaded.tables)
        readTables(loaded, files);
    return loaded.tables;
}

std::shared_ptr<const StringTables> stringTablesFor(const QString& rulesPath)
{
    return stringTablesFor(rulesPath, rules::detectEdition(rulesPath));
}

void clearStringTables()
{
    cache().folders.clear();
}

qint64 stringTableReads()
{
    return cache().reads;
}

namespace {

QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

} // namespace

ObjectName playerName(const rules::RulesReading& rules, const StringTables& tables, const QString& id,
                      const QString& catalogueName, const QString& catalogueFile)
{
    const QString uiName = rules.value(id, u"UIName");
    if (uiName.startsWith(u"NOSTR:", Qt::CaseInsensitive))
        return {oneLine(uiName.mid(6)), NameOrigin::NoStr, QStringLiteral("UIName")};
    if (!uiName.isEmpty() && !tables.empty())
        if (const auto text = tables.text(uiName); text && !text->text.isEmpty())
            return {oneLine(text->text), NameOrigin::StringTable, tables.sources().at(text->source)};
    if (!catalogueName.isEmpty())
        return {catalogueName, NameOrigin::Catalogue, catalogueFile};
    const QString sectionName = rules.value(id, u"Name");
    if (!sectionName.isEmpty())
        return {oneLine(sectionName), NameOrigin::SectionName, QStringLiteral("Name")};
    return {};
}

QStringList namedLineEntries(const rules::RulesReading& rules, const QStringList& lines, const QString& catalogueFile)
{
    if (rules.files().empty())
        return lines;
    const std::shared_ptr<const StringTables> tables = stringTablesFor(rules.files().front().path);
    QStringList entries;
    entries.reserve(lines.size());
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) {
            entries << line;
            continue;
        }
        const QString id = line.left(eq);
        const ObjectName name = playerName(rules, *tables, id, line.mid(eq + 1), catalogueFile);
        entries << (name.origin == NameOrigin::Catalogue || name.origin == NameOrigin::None ? line
                                                                                            : id + u'=' + name.name);
    }
    return entries;
}

QString namesHint(const QString& rulesPath)
{
    if (rulesPath.isEmpty())
        return {};
    const std::shared_ptr<const StringTables> tables = stringTablesFor(rulesPath);
    QStringList parts;
    if (!tables->empty())
        parts << QStringLiteral("名称来自 ") + tables->sources().join(u'、');
    // A folder of a hundred bad tables names the first few and counts the rest.
    constexpr qsizetype NamedSkipped = 5;
    const QList<StringTables::Skipped>& skipped = tables->skipped();
    QStringList named;
    for (qsizetype i = 0; i < skipped.size() && i < NamedSkipped; ++i)
        named << skipped.at(i).source + u'（' + skipped.at(i).reason + u'）';
    if (skipped.size() > NamedSkipped)
        named.last() += QStringLiteral(" 等 %1 个").arg(skipped.size());
    if (!named.isEmpty())
        parts << QStringLiteral("未读取 ") + named.join(u'、');
    return parts.join(u'；');
}

std::optional<LabelNameRefusal> refuseNewLabelName(QStringView name, const StringTables& tables)
{
    if (auto refusal = refuseLabelName(name))
        return refusal;
    if (tables.text(name))
        return labelNameRefusal(LabelNameProblem::Taken);
    return std::nullopt;
}

namespace {

// The highest-numbered stringtableNN.csf of a listing, by lower-case name.
QString lastModTable(const Listing& listing)
{
    for (int number = ModTables - 1; number >= 0; --number)
        if (const QString lower = modTableName(number); listing.files.contains(lower))
            return lower;
    return {};
}

// The table the game would read for a new loose table: the language archive's.
void seedFromArchive(NameTableTarget& target, const GameFolder& game, const EditionFiles& files)
{
    const QString source = archiveSource(game, files);
    const QString archive = QDir(game.path).filePath(game.listing->files.value(files.archive));
    const MixFileRead read = readMixFile(archive, files.table.toLatin1(), gameMixKey(), MaxTableBytes);
    if (read.error == MixError::NoSuchFile) {
        target.bytes = newCsfTable(NewTableLanguage);
        return;
    }
    // A new loose table hides the archive's from the game: without a true
    // copy of it, every name the game showed would be lost.
    CsfError error = CsfError::None;
    if (read.bytes)
        error = parseCsf(*read.bytes).error;
    if (!read.bytes || error != CsfError::None) {
        target.error = QStringLiteral("无法复制 ") + source + u'（' +
            (read.bytes ? csfErrorText(error) : mixErrorText(read.error)) + QStringLiteral("），不新建 ") + files.table;
        target.path.clear();
        return;
    }
    target.bytes = *read.bytes;
    target.copiedFrom = source;
}

} // namespace

NameTableTarget nameTableTarget(const QString& rulesPath, rules::Edition edition, rules::Engine engine)
{
    const EditionFiles files = filesOf(edition);
    Loaded loaded;
    loaded.folder = QFileInfo(rulesPath).absolutePath();
    if (const QString parent = QFileInfo(loaded.folder).absolutePath(); parent != loaded.folder)
        loaded.parent = parent;
    loaded.folderListing = listFolder(loaded.folder, folderStamp(loaded.folder));
    if (!loaded.parent.isEmpty())
        loaded.parentListing = listFolder(loaded.parent, folderStamp(loaded.parent));
    // Without any table, the new one goes beside the rules file.
    const GameFolder game = gameFolderOf(loaded, files).value_or(GameFolder{loaded.folder, &loaded.folderListing});
    const Listing& listing = *game.listing;

    NameTableTarget target;
    QString chosen = engine != rules::Engine::Game ? lastModTable(listing) : QString();
    if (chosen.isEmpty() && listing.files.contains(files.table))
        chosen = files.table;
    if (!chosen.isEmpty()) {
        const QString name = listing.files.value(chosen);
        target.path = QDir(game.path).filePath(name);
        target.exists = true;
        const GameFileBytes file = readGameFile(target.path, MaxTableBytes);
        QString problem;
        if (!file.bytes)
            problem = file.refusal == FileRefusal::TooLarge ? tooLargeText(false) : fileRefusalText(file.refusal);
        else if (const CsfError error = parseCsf(*file.bytes).error; error != CsfError::None)
            problem = csfErrorText(error);
        if (!problem.isEmpty()) {
            target.error = QStringLiteral("无法写入 ") + name + u'（' + problem + u'）';
            target.path.clear();
            target.exists = false;
            return target;
        }
        target.bytes = *file.bytes;
        return target;
    }
    target.path = QDir(game.path).filePath(files.table);
    if (listing.files.contains(files.archive))
        seedFromArchive(target, game, files);
    else
        target.bytes = newCsfTable(NewTableLanguage);
    return target;
}

} // namespace zerabel::catalogue
