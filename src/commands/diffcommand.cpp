#include "diffcommand.h"

#include "rules/atomicfile.h"
#include "rules/platform.h"
#include "session/changesexport.h"
#include "session/comparebases.h"
#include "session/comparison.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace zerabel::commands {

using namespace Qt::StringLiterals;
using session::KeyChange;

namespace {

struct Arguments {
    QStringList files;
    bool json = false;
    std::optional<rules::Engine> engine; // none: each file's own
    QString out;
    QString error; // what is wrong with them; "" when nothing
};

Arguments parse(const QStringList& arguments, const QString& mode, bool exporting)
{
    Arguments parsed;
    bool optionsEnd = false;
    const QStringList rest = arguments.mid(1);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString& argument = rest[i];
        if (optionsEnd || !argument.startsWith(u"--")) {
            parsed.files << argument;
        } else if (argument == u"--") {
            optionsEnd = true;
        } else if (argument == mode) {
        } else if (argument == u"--json" && !exporting) {
            parsed.json = true;
        } else if (argument.startsWith(u"--engine=")) {
            parsed.engine = engineOption(QStringView(argument).sliced(9), parsed.error);
            if (!parsed.error.isEmpty())
                return parsed;
        } else if ((argument == u"--out" || argument.startsWith(u"--out=")) && exporting) {
            if (argument == u"--out") {
                if (i + 1 >= rest.size()) {
                    parsed.error = u"zerabel: --out needs a file\n"_s;
                    return parsed;
                }
                parsed.out = rest[++i];
            } else {
                parsed.out = argument.mid(6);
            }
        } else {
            parsed.error = u"zerabel: unknown option %1\n"_s.arg(argument);
            return parsed;
        }
    }
    if (parsed.files.size() != 2)
        parsed.error = u"zerabel: %1 needs two files, BASE and FILE\n"_s.arg(mode);
    else if (exporting && parsed.out.isEmpty())
        parsed.error = u"zerabel: --export-changes needs --out OUT\n"_s;
    return parsed;
}

// Both files read, or what could not be.
struct Readings {
    std::shared_ptr<const session::Comparison> comparison;
    QString error;
};

Readings compareFiles(const Arguments& arguments)
{
    Readings result;
    const session::BaseReading base = session::fileBase(arguments.files[0], arguments.engine);
    const session::BaseReading file = session::fileBase(arguments.files[1], arguments.engine);
    for (const session::BaseReading* one : {&base, &file})
        if (!one->ok())
            result.error +=
                u"zerabel: %1: %2\n"_s.arg(one == &base ? arguments.files[0] : arguments.files[1], one->error);
    if (result.error.isEmpty())
        result.comparison = session::compareReadings(base.reading, file.reading);
    return result;
}

QString shown(QStringView value, bool present)
{
    if (!present)
        return u"(无)"_s;
    return value.isEmpty() ? u"(空)"_s : value.toString();
}

QJsonValue jsonValue(QStringView value, bool present)
{
    return present ? QJsonValue(value.toString()) : QJsonValue(QJsonValue::Null);
}

QString kindName(KeyChange::Kind kind)
{
    switch (kind) {
    case KeyChange::Changed: return u"changed"_s;
    case KeyChange::Added: return u"added"_s;
    case KeyChange::Removed: return u"removed"_s;
    }
    return {};
}

QString lineFile(const rules::RulesReading& reading, int line)
{
    const rules::ReadFile& file = reading.fileOf(line);
    return file.named.isEmpty() ? file.path : file.named;
}

} // namespace

// The usage of both modes, as the command line's own table gives them.
QString diffUsage()
{
    QString text;
    for (const char16_t* name : {u"--diff", u"--export-changes"})
        if (const Mode* mode = modeNamed(name))
            text += modeUsage(*mode);
    return text;
}

CommandOutput runDiff(const QStringList& arguments, const CommandEnvironment&)
{
    CommandOutput result;
    const Arguments parsed = parse(arguments, u"--diff"_s, false);
    if (!parsed.error.isEmpty()) {
        result.err = parsed.error + diffUsage();
        result.status = 2;
        return result;
    }
    const Readings read = compareFiles(parsed);
    if (!read.comparison) {
        result.err = read.error;
        result.status = 2;
        return result;
    }
    const session::Comparison& comparison = *read.comparison;
    result.json = parsed.json;
    if (parsed.json) {
        QJsonArray changes;
        for (const session::SectionChanges& section : comparison.sections())
            for (const KeyChange& change : section.changes) {
                const bool hasBase = change.kind != KeyChange::Added;
                const bool hasValue = change.kind != KeyChange::Removed;
                QJsonObject item{
                    {u"section"_s, section.name.toString()},
                    {u"key"_s, change.key.toString()},
                    {u"base"_s, jsonValue(change.base, hasBase)},
                    {u"value"_s, jsonValue(change.value, hasValue)},
                    {u"line"_s,
                     hasValue ? QJsonValue(comparison.mod().line(change.line).number) : QJsonValue(QJsonValue::Null)},
                    {u"base_line"_s,
                     hasBase ? QJsonValue(comparison.base().line(change.baseLine).number)
                             : QJsonValue(QJsonValue::Null)},
                    {u"kind"_s, kindName(change.kind)}};
                if (hasValue && comparison.mod().line(change.line).file != 0)
                    item.insert(u"line_file"_s, lineFile(comparison.mod(), change.line));
                changes.append(item);
            }
        const QJsonObject root{{u"base"_s, parsed.files[0]}, {u"file"_s, parsed.files[1]}, {u"changes"_s, changes}};
        result.out = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    } else {
        for (const session::SectionChanges& section : comparison.sections())
            for (const KeyChange& change : section.changes)
                result.out += u"[%1] %2: %3 → %4\n"_s.arg(section.name, change.key,
                                                          shown(change.base, change.kind != KeyChange::Added),
                                                          shown(change.value, change.kind != KeyChange::Removed));
    }
    result.status = comparison.equal() ? 0 : 1;
    return result;
}

CommandOutput runExportChanges(const QStringList& arguments, const CommandEnvironment&)
{
    CommandOutput result;
    const Arguments parsed = parse(arguments, u"--export-changes"_s, true);
    if (!parsed.error.isEmpty()) {
        result.err = parsed.error + diffUsage();
        result.status = 2;
        return result;
    }
    if (QFileInfo(parsed.out).absoluteFilePath() == QFileInfo(parsed.files[1]).absoluteFilePath() ||
        QFileInfo(parsed.out).absoluteFilePath() == QFileInfo(parsed.files[0]).absoluteFilePath()) {
        result.err = u"zerabel: --out %1 is one of the files compared; choose another file\n"_s.arg(parsed.out);
        result.status = 2;
        return result;
    }
    const Readings read = compareFiles(parsed);
    if (!read.comparison) {
        result.err = read.error;
        result.status = 2;
        return result;
    }
    const session::Comparison& comparison = *read.comparison;
    const session::OverlayContent content = session::overlayContent(comparison);
    const session::OverlayFile file = session::overlayFile(
        content, comparison.mod(), QFileInfo(parsed.files[1]).fileName(), QFileInfo(parsed.files[0]).fileName());
    const rules::platform::FileResult written = rules::replaceFile(parsed.out, file.bytes);
    if (!written.ok()) {
        result.err = u"zerabel: cannot write %1: %2\n"_s.arg(
            parsed.out,
            written.systemMessage.isEmpty() ? u"the file or its folder cannot be written"_s : written.systemMessage);
        result.status = 2;
        return result;
    }
    if (!content.removed.isEmpty()) {
        result.err = u"%1 keys removed in %2, which an overlay cannot remove / 删除的键（覆盖文件无法删除）：\n"_s
                         .arg(content.removed.size())
                         .arg(parsed.files[1]);
        for (const QString& line : content.removed)
            result.err += line + u'\n';
    }
    if (file.utf8Instead)
        result.err += u"%1 is written as UTF-8: some values cannot be written in GBK\n"_s.arg(parsed.out);
    return result;
}

} // namespace zerabel::commands
