#include "stringtables.h"

#include "catalogue.h"
#include "gamefiles/mix.h"
#include "rules/inidocument.h"
#include "rules/reading.h"
#include "rules/profile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The games' own tables are about a megabyte; a file many times that size is
// no string table, and is not read into memory.
constexpr qint64 MaxTableBytes = qint64(64) << 20;

struct WholeFile {
    std::optional<QByteArray> bytes;
    QString error;
};

WholeFile readWholeFile(const QString& path)
{
    ++cache().reads;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("无法读取")};
    if (file.size() > MaxTableBytes)
        return {std::nullopt, QStringLiteral("文件过大，不是字符串表")};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("无法读取")};
    return {std::move(bytes), {}};
}

void addTable(StringTables& tables, const QString& source, const WholeFile& file)
{
    const std::optional<QByteArray>& bytes = file.bytes;
    if (!bytes) {
        tables.addProblem(source + QStringLiteral(" 未读入（") + file.error + u'）');
        return;
    }
    CsfRead read = parseCsf(*bytes);
    if (read.table)
        tables.add(source, std::move(*read.table));
    else
        tables.addProblem(source + QStringLiteral(" 未读入（") + csfErrorText(read.error) + u'）');
}

void readTables(Loaded& loaded, const EditionFiles& files)
{
    loaded.reads.clear();
    loaded.tables = std::make_shared<StringTables>();
    const Listing* listing = nullptr;
    QString folder;
    if (holdsTables(loaded.folderListing, files)) {
        listing = &loaded.folderListing;
        folder = loaded.folder;
    } else if (!loaded.parent.isEmpty() && holdsTables(loaded.parentListing, files)) {
        listing = &loaded.parentListing;
        folder = loaded.parent;
    } else {
        return;
    }
    StringTables& tables = *loaded.tables;
    auto pathOf = [&](const QString& lower) { return QDir(folder).filePath(listing->files.value(lower)); };
    auto remember = [&](const QString& path) { loaded.reads << Read{path, fileStamp(path)}; };
    if (listing->files.contains(files.table)) {
        const QString path = pathOf(files.table);
        remember(path);
        addTable(tables, listing->files.value(files.table), readWholeFile(path));
    } else if (listing->files.contains(files.archive)) {
        const QString path = pathOf(files.archive);
        remember(path);
        ++cache().reads;
        const QString source = listing->files.value(files.archive) + QStringLiteral(" 里的 ") + files.table;
        const MixFileRead read = readMixFile(path, files.table.toLatin1(), gameMixKey(), MaxTableBytes);
        if (read.bytes)
            addTable(tables, source, WholeFile{read.bytes, {}});
        else
            tables.addProblem(source + QStringLiteral(" 未读入（") + mixErrorText(read.error) + u'）');
    }
    for (int number = 0; number < ModTables; ++number) {
        const QString lower = modTableName(number);
        if (!listing->files.contains(lower))
            continue;
        const QString path = pathOf(lower);
        remember(path);
        addTable(tables, listing->files.value(lower), readWholeFile(path));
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
    parts += tables->problems();
    return parts.join(u'；');
}

} // namespace zerabel::catalogue
