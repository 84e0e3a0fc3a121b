#include "catalogue.h"

#include "stringtables.h"

#include "rules/gbk.h"
#include "rules/inidocument.h"
#include "rules/profile.h"
#include "rules/reading.h"

#include <QHash>
#include <QFileInfo>
#include <QSet>

#include <memory>
#include <optional>

namespace zerabel::catalogue {

int fileErrorFor(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? FileNotFound : PathNotFound;
    if (info.isDir() || !info.isReadable())
        return PathFileAccessError;
    return NoError;
}

namespace {

// The lines of the line catalogues read so far, with the bytes they were decoded from.
struct DecodedCatalogue {
    QByteArray bytes;
    QStringList lines;
};

QStringList linesOf(const QByteArray& bytes)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype contentEnd = end;
        if (contentEnd > start && bytes.at(contentEnd - 1) == '\r')
            --contentEnd;
        lines << rules::fromGbk(QByteArrayView(bytes).sliced(start, contentEnd - start));
        start = next;
    }
    return lines;
}

} // namespace

LineCatalogue readLineCatalogue(const QString& path)
{
    // The bytes come from the profile's copy in memory, checked against the
    // disk once per user command; they are decoded again only when they changed.
    static QHash<QString, DecodedCatalogue> decoded;
    LineCatalogue result;
    const std::optional<QByteArray> bytes = rules::wholeFile(path);
    if (!bytes) {
        decoded.remove(path);
        result.error = fileErrorFor(path);
        if (result.error == NoError)
            result.error = PathFileAccessError;
        return result;
    }
    DecodedCatalogue& known = decoded[path];
    if (!rules::sameCopy(known.bytes, *bytes))
        known = DecodedCatalogue{*bytes, linesOf(*bytes)};
    result.lines = known.lines;
    return result;
}

QString typeListId(const QString& value)
{
    QStringView id(value);
    if (const qsizetype semicolon = id.indexOf(u';'); semicolon >= 0)
        id = id.left(semicolon);
    return rules::trimBlanks(id).toString();
}

QStringList typeListIds(const rules::RulesReading& reading, const QString& typeList)
{
    QStringList ids;
    QSet<QString> seen;
    for (const QString& value : reading.listValues(typeList)) {
        if (value.size() < 2)
            continue;
        // Names keep their capitals: the game tells them apart.
        if (!seen.contains(value)) {
            seen.insert(value);
            ids << value;
        }
    }
    return ids;
}

namespace {

// A list named before, with what it was named from: the bytes of the files
// read and of the catalogue as the profile held them (a kept copy shares
// them, so a change anywhere gives new bytes) and the string tables.
struct NamedList {
    std::vector<QByteArray> files;
    std::optional<QByteArray> catalogue;
    std::shared_ptr<const StringTables> tables;
    QStringList entries;
};

// The same bytes: shared, or read again with nothing changed (a file made
// anew from the same template, or touched by another program).
bool sameBytes(const QByteArray& kept, const QByteArray& now)
{
    return rules::sameCopy(kept, now) || kept == now;
}

bool sameFiles(const std::vector<QByteArray>& kept, const rules::RulesReading& reading)
{
    if (kept.size() != reading.files().size())
        return false;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!sameBytes(kept[i], reading.files()[i].bytes))
            return false;
    return true;
}

} // namespace

QStringList entriesFromTypeList(const rules::RulesReading& reading, const QString& typeList,
                                const QString& keyedCatalogue)
{
    const QString rulesPath = reading.files().empty() ? QString() : reading.files().front().path;
    const std::shared_ptr<const StringTables> tables = stringTablesFor(rulesPath);
    // A window that shows the list again (opened anew, or after a save that
    // left the files as they were) gets the names made last time.
    static QHash<QString, NamedList> named;
    const std::optional<QByteArray> catalogueBytes = rules::wholeFile(keyedCatalogue);
    const QString key = rulesPath + u'\n' + typeList + u'\n' + keyedCatalogue;
    if (const auto kept = named.find(key); kept != named.end() && kept->tables == tables &&
        sameFiles(kept->files, reading) && kept->catalogue.has_value() == catalogueBytes.has_value() &&
        (!catalogueBytes || sameBytes(*kept->catalogue, *catalogueBytes))) {
        return kept->entries;
    }
    const QString catalogueFile = QFileInfo(keyedCatalogue).fileName();
    QStringList entries;
    const QStringList ids = typeListIds(reading, typeList);
    QStringList catalogueNames(ids.size());
    rules::readDocument(keyedCatalogue, [&](const rules::IniDocument& catalogue) {
        const QString typeSection = QStringLiteral("type");
        for (qsizetype i = 0; i < ids.size(); ++i)
            catalogueNames[i] = catalogue.value(typeSection, ids[i]).value_or(QString());
    });
    for (qsizetype i = 0; i < ids.size(); ++i)
        entries << ids[i] + u'=' + playerName(reading, *tables, ids[i], catalogueNames[i], catalogueFile).name;
    if (named.size() >= 16)
        named.clear(); // a run that opens many files keeps only the latest few
    std::vector<QByteArray> files;
    for (const rules::ReadFile& file : reading.files())
        files.push_back(file.bytes);
    named.insert(key, NamedList{files, catalogueBytes, tables, entries});
    return entries;
}

QString entryId(const QString& entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    return eq < 0 ? QString() : entry.left(eq);
}

QString idPart(const QString& text)
{
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? text : text.left(eq);
}

QString numberWithSign(int number)
{
    return number < 0 ? QString::number(number) : u' ' + QString::number(number);
}

QString loadErrorMessage(int error)
{
    return QStringLiteral("对不起！载入过程中发生一个错误，错误代码为") + numberWithSign(error) +
        QStringLiteral("。请重新安装！");
}

QString unitLoadErrorMessage(int error)
{
    return QStringLiteral("对不起！发生错误！错误代码为") + numberWithSign(error) + QStringLiteral("。请重新安装！");
}

} // namespace zerabel::catalogue
