#include "catalogue.h"

#include "stringtables.h"

#include "rules/gbk.h"
#include "rules/inidocument.h"
#include "rules/profile.h"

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

namespace {

QStringList typeListIds(const rules::IniDocument& rules, const QString& typeList)
{
    QStringList ids;
    QSet<QString> seen;
    for (const QString& value : rules.sectionValues(typeList).value_or(QStringList())) {
        const QString id = typeListId(value);
        if (id.size() < 2)
            continue;
        // Names are matched without regard to case, as sections are.
        if (const QString folded = rules::foldName(id); !seen.contains(folded)) {
            seen.insert(folded);
            ids << id;
        }
    }
    return ids;
}

} // namespace

QStringList typeListIds(const QString& rulesPath, const QString& typeList)
{
    QStringList ids;
    rules::readDocument(rulesPath, [&](const rules::IniDocument& rules) { ids = typeListIds(rules, typeList); });
    return ids;
}

namespace {

// A list named before, with what it was named from: the bytes of the rules
// file and of the catalogue as the profile held them (a kept copy shares
// them, so a change anywhere gives new bytes) and the string tables.
struct NamedList {
    QByteArray rules;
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

} // namespace

QStringList entriesFromTypeList(const QString& rulesPath, const QString& typeList, const QString& keyedCatalogue)
{
    // Each file is looked at once for the whole list, not once per value:
    // outside a command's freshness scope every look checks the disk.
    const std::shared_ptr<const StringTables> tables = stringTablesFor(rulesPath);
    // A window that shows the list again (opened anew, or after a save that
    // left the files as they were) gets the names made last time.
    static QHash<QString, NamedList> named;
    const std::optional<QByteArray> rulesBytes = rules::wholeFile(rulesPath);
    const std::optional<QByteArray> catalogueBytes = rules::wholeFile(keyedCatalogue);
    const QString key = rulesPath + u'\n' + typeList + u'\n' + keyedCatalogue;
    if (!rulesBytes) {
        named.remove(key);
    } else if (const auto kept = named.find(key); kept != named.end() && kept->tables == tables &&
               sameBytes(kept->rules, *rulesBytes) && kept->catalogue.has_value() == catalogueBytes.has_value() &&
               (!catalogueBytes || sameBytes(*kept->catalogue, *catalogueBytes))) {
        // Kept with the bytes of now, so that an older copy is let go.
        kept->rules = *rulesBytes;
        kept->catalogue = catalogueBytes;
        return kept->entries;
    }
    const QString catalogueFile = QFileInfo(keyedCatalogue).fileName();
    QStringList entries;
    QStringList ids;
    rules::readDocument(rulesPath, [&](const rules::IniDocument& rules) { ids = typeListIds(rules, typeList); });
    QStringList catalogueNames(ids.size());
    rules::readDocument(keyedCatalogue, [&](const rules::IniDocument& catalogue) {
        const QString typeSection = QStringLiteral("type");
        for (qsizetype i = 0; i < ids.size(); ++i)
            catalogueNames[i] = catalogue.value(typeSection, ids[i]).value_or(QString());
    });
    rules::readDocument(rulesPath, [&](const rules::IniDocument& rules) {
        for (qsizetype i = 0; i < ids.size(); ++i)
            entries << ids[i] + u'=' + playerName(rules, *tables, ids[i], catalogueNames[i], catalogueFile).name;
    });
    if (rulesBytes) {
        if (named.size() >= 16)
            named.clear(); // a run that opens many files keeps only the latest few
        named.insert(key, NamedList{*rulesBytes, catalogueBytes, tables, entries});
    }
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
