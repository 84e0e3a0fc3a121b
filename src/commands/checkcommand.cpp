#include "checkcommand.h"

#include "catalogue/modcheck.h"
#include "catalogue/stringtables.h"
#include "references/referencecheck.h"
#include "references/rulesfile.h"
#include "rules/editions.h"
#include "rules/platform.h"
#include "rules/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace zerabel::commands {

using namespace Qt::StringLiterals;
using rules::MessageLanguage;
using rules::Severity;

namespace {

enum class Languages { Chinese, English, Both };

// A text in the languages asked for: "english / 中文" for both.
QString inLanguages(Languages languages, const QString& english, const QString& chinese,
                    const QString& between = u" / "_s)
{
    switch (languages) {
    case Languages::Chinese: return chinese;
    case Languages::English: return english;
    case Languages::Both: break;
    }
    return english + between + chinese;
}

QString message(const rules::Finding& f, Languages languages)
{
    const rules::ReferenceTable& table = rules::ReferenceTable::standard();
    return inLanguages(languages, rules::findingMessage(f, table, MessageLanguage::English),
                       rules::findingMessage(f, table, MessageLanguage::Chinese));
}

QString severityText(Severity severity, Languages languages)
{
    return inLanguages(languages, rules::severityName(severity, MessageLanguage::English),
                       rules::severityName(severity, MessageLanguage::Chinese), u"/"_s);
}

// "3 findings: 1 error, 2 warnings"; "共 3 处问题：错误 1 处，警告 2 处".
QString countLine(const std::vector<rules::Finding>& findings, Languages languages)
{
    const qsizetype count = qsizetype(findings.size());
    int by[3] = {0, 0, 0};
    for (const rules::Finding& f : findings)
        ++by[int(f.severity)];
    QStringList en;
    QStringList zh;
    const char* english[3][2] = {{"error", "errors"}, {"warning", "warnings"}, {"hint", "hints"}};
    for (Severity s : {Severity::Error, Severity::Warning, Severity::Hint}) {
        const int n = by[int(s)];
        if (n == 0)
            continue;
        en << u"%1 %2"_s.arg(n).arg(QLatin1StringView(english[int(s)][n == 1 ? 0 : 1]));
        zh << u"%1 %2 处"_s.arg(rules::severityName(s, MessageLanguage::Chinese)).arg(n);
    }
    const QString english2 = count == 0 ? u"no findings"_s
        : count == 1                    ? u"1 finding: "_s + en.join(u", "_s)
                                        : u"%1 findings: "_s.arg(count) + en.join(u", "_s);
    const QString chinese = count == 0 ? u"没有发现问题"_s : u"共 %1 处问题："_s.arg(count) + zh.join(u"，"_s);
    return inLanguages(languages, english2, chinese);
}

// The usage of this mode, as the command line's own table gives it.
QString modeUsageText()
{
    const Mode* mode = modeNamed(u"--check");
    return mode ? modeUsage(*mode) : QString();
}

// What a finding says wherever it stands: its place in the object, its value
// and what is wrong, without the lines it names.
QString identity(const rules::Finding& f)
{
    return f.section + u'\n' + f.key + u'\n' + f.value + u'\n' +
        rules::findingSummary(f, rules::ReferenceTable::standard(), MessageLanguage::English);
}

struct Options {
    bool json = false;
    Languages languages = Languages::English;
    QStringList files;
    QString baseline;
    Severity failOn = Severity::Warning;
    std::optional<rules::Engine> engine;
};

// The options, or why they are wrong.
std::optional<Options> parse(const QStringList& arguments, bool systemChinese, QString& error)
{
    Options options;
    options.languages = systemChinese ? Languages::Chinese : Languages::English;
    bool optionsEnd = false;
    const QStringList args = arguments.mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& argument = args[i];
        if (optionsEnd || !argument.startsWith(u"--")) {
            options.files << argument;
        } else if (argument == u"--") {
            optionsEnd = true;
        } else if (argument == u"--check") {
        } else if (argument == u"--json") {
            options.json = true;
        } else if (argument == u"--lang=zh") {
            options.languages = Languages::Chinese;
        } else if (argument == u"--lang=en") {
            options.languages = Languages::English;
        } else if (argument == u"--lang=both") {
            options.languages = Languages::Both;
        } else if (argument == u"--baseline" || argument.startsWith(u"--baseline=")) {
            if (argument == u"--baseline") {
                if (i + 1 >= args.size()) {
                    error = u"zerabel: --baseline needs a file\n"_s;
                    return std::nullopt;
                }
                options.baseline = args[++i];
            } else {
                options.baseline = argument.sliced(11);
            }
        } else if (argument.startsWith(u"--fail-on=")) {
            const auto severity = rules::severityNamed(QStringView(argument).sliced(10));
            if (!severity) {
                error = u"zerabel: --fail-on takes error, warning or hint, not %1\n"_s.arg(argument.sliced(10));
                return std::nullopt;
            }
            options.failOn = *severity;
        } else if (argument.startsWith(u"--engine=")) {
            options.engine = engineOption(QStringView(argument).sliced(9), error);
            if (!error.isEmpty())
                return std::nullopt;
        } else {
            error = u"zerabel: unknown option %1\n"_s.arg(argument);
            return std::nullopt;
        }
    }
    if (options.files.isEmpty()) {
        error = QString();
        return std::nullopt;
    }
    return options;
}

std::optional<rules::ReferenceModel> readModel(const QString& file, const Options& options, QString& why)
{
    auto reading = readRulesForCommand(file, options.engine, options.languages == Languages::Chinese, why);
    if (!reading) {
        if (options.languages == Languages::Both) {
            QString chinese;
            readRulesForCommand(file, options.engine, true, chinese);
            why = inLanguages(Languages::Both, why, chinese);
        }
        return std::nullopt;
    }
    return rules::ReferenceModel(std::move(reading));
}

QString problemText(rules::NotRulesFile problem, bool chinese)
{
    switch (problem) {
    case rules::NotRulesFile::Unreadable: return chinese ? u"无法读取"_s : u"cannot be read"_s;
    case rules::NotRulesFile::NotRegularFile:
        return chinese ? u"不是普通文件（是文件夹、设备或管道）"_s
                       : u"not a regular file (a folder, a device or a pipe)"_s;
    case rules::NotRulesFile::Empty: return chinese ? u"文件是空的"_s : u"the file is empty"_s;
    case rules::NotRulesFile::Utf16:
        return chinese ? u"文件是 UTF-16 编码，不是配置文件"_s : u"the file is UTF-16 text, not a rules file"_s;
    case rules::NotRulesFile::Binary:
        return chinese ? u"文件不是文本，不是配置文件"_s : u"the file is not text, not a rules file"_s;
    case rules::NotRulesFile::NoSection:
        return chinese ? u"文件中没有一个 [节]，不是配置文件"_s : u"the file has no [section], not a rules file"_s;
    }
    return {};
}

// Why bytes are no rules file, as the profile layer tells it of a file
// (NoSection is told from the reading).
std::optional<rules::NotRulesFile> bytesProblem(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return rules::NotRulesFile::Utf16;
    if (bytes.contains('\0'))
        return rules::NotRulesFile::Binary;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }))
        return rules::NotRulesFile::Empty;
    return std::nullopt;
}

// The check of the file with the art file and string tables of its folder.
rules::CheckReport checkModFile(const QString& file, const rules::ReferenceModel& model)
{
    const auto art = rules::readArtFile(file, model.reading());
    // The edition as the reading has it: asked of the file, the profile layer would read it again.
    const auto tables =
        catalogue::stringTablesFor(file, rules::editionFromName(model.reading().value(u"General", u"Name")));
    return catalogue::checkMod(model, art.get(), tables.get());
}

// Where a finding's line stands, as the command names files.
QString findingPath(const QString& mainFile, const rules::Finding& f)
{
    if (f.fileName.isEmpty())
        return mainFile;
    const QString folder = QFileInfo(mainFile).path();
    return folder == u"." ? f.fileName : QDir::cleanPath(folder + u'/' + f.fileName);
}

QString tiberianSunText(Languages languages)
{
    return inLanguages(languages, u"a Tiberian Sun rules file: its houses are no countries of this game, not checked"_s,
                       u"这是泰伯利亚之日的配置文件：它的房屋不是本游戏的国家，不检查"_s);
}

} // namespace

std::shared_ptr<const rules::RulesReading> readRulesForCommand(const QString& file, std::optional<rules::Engine> engine,
                                                               bool chinese, QString& why)
{
    why.clear();
    if (!rules::platform::fileIdentity(file).exists) {
        why = problemText(
            QFileInfo::exists(file) ? rules::NotRulesFile::NotRegularFile : rules::NotRulesFile::Unreadable, chinese);
        return nullptr;
    }
    // Read here once, not through the profile layer, which keeps a parsed copy.
    const std::optional<QByteArray> bytes = rules::platform::readWholeFile(file);
    if (!bytes) {
        why = problemText(rules::NotRulesFile::Unreadable, chinese);
        return nullptr;
    }
    if (const auto problem = bytesProblem(*bytes)) {
        why = problemText(*problem, chinese);
        return nullptr;
    }
    auto reading = rules::readRulesBytes(file, *bytes, engine);
    const auto& sections = reading->sections();
    if (std::none_of(sections.begin(), sections.end(), [](const auto& s) { return !s.name.isEmpty(); })) {
        why = problemText(rules::NotRulesFile::NoSection, chinese);
        return nullptr;
    }
    return reading;
}

QString shownPath(const QString& mainFile, const rules::RulesReading& reading, int file)
{
    const QString name = rules::readFileName(reading, file);
    if (name.isEmpty())
        return mainFile;
    const QString folder = QFileInfo(mainFile).path();
    return folder == u"." ? name : QDir::cleanPath(folder + u'/' + name);
}

CommandOutput runCheck(const QStringList& arguments, const CommandEnvironment& environment)
{
    const bool systemChinese = environment.systemChinese;
    CommandOutput result;
    QString error;
    const std::optional<Options> parsed = parse(arguments, systemChinese, error);
    if (!parsed) {
        result.err = error + modeUsageText();
        result.status = 2;
        return result;
    }
    const Options& options = *parsed;
    const Languages languages = options.languages;

    // The findings of the baseline, by what they say.
    QSet<QString> known;
    if (!options.baseline.isEmpty()) {
        QString why;
        const std::optional<rules::ReferenceModel> base = readModel(options.baseline, options, why);
        if (!base) {
            result.err = u"%1: %2\n"_s.arg(options.baseline, why);
            result.status = 2;
            return result;
        }
        for (const rules::Finding& f : checkModFile(options.baseline, *base).findings)
            known.insert(identity(f));
    }

    QJsonArray jsonFiles;
    qsizetype total = 0;
    bool failed = false;
    bool unchecked = false;
    for (const QString& file : options.files) {
        QJsonObject jsonFile{{u"file"_s, file}};
        QString why;
        std::optional<rules::ReferenceModel> model = readModel(file, options, why);
        if (!model) {
            unchecked = true;
            result.err += u"%1: %2\n"_s.arg(file, why);
            jsonFile.insert(u"error"_s, why);
            jsonFiles.append(jsonFile);
            continue;
        }
        const rules::RulesReading& reading = model->reading();
        jsonFile.insert(u"engine"_s, rules::engineId(reading.engine()));
        rules::CheckReport report = checkModFile(file, *model);
        if (report.tiberianSun) {
            unchecked = true;
            const QString text = tiberianSunText(languages);
            result.err += u"%1: %2\n"_s.arg(file, text);
            jsonFile.insert(u"tiberian_sun"_s, true);
            jsonFile.insert(u"error"_s, tiberianSunText(Languages::English));
            jsonFiles.append(jsonFile);
            continue;
        }
        std::vector<rules::Finding> findings;
        qsizetype leftOut = 0;
        for (rules::Finding& f : report.findings) {
            if (!known.isEmpty() && known.contains(identity(f))) {
                ++leftOut;
                continue;
            }
            failed |= rules::atLeast(f.severity, options.failOn);
            findings.push_back(std::move(f));
        }
        report.findings.clear();
        total += qsizetype(findings.size());
        if (options.json) {
            QJsonArray items;
            const rules::ReferenceTable& table = model->table();
            for (const rules::Finding& f : findings) {
                QJsonObject item{{u"file"_s, findingPath(file, f)},
                                 {u"line"_s, f.line},
                                 {u"severity"_s, rules::severityName(f.severity, MessageLanguage::English)},
                                 {u"section"_s, f.section},
                                 {u"key"_s, f.key},
                                 {u"value"_s, f.value},
                                 {u"kind"_s, rules::findingKindName(f.kind)},
                                 {u"message"_s, rules::findingMessage(f, table, MessageLanguage::English)},
                                 {u"message_zh"_s, rules::findingMessage(f, table, MessageLanguage::Chinese)}};
                if (!f.name.isEmpty())
                    item.insert(u"name"_s, f.name);
                if (f.otherLine > 0) {
                    item.insert(u"other_file"_s, shownPath(file, reading, f.otherFile));
                    item.insert(u"other_line"_s, f.otherLine);
                }
                items.append(item);
            }
            jsonFile.insert(u"count"_s, qint64(findings.size()));
            if (!options.baseline.isEmpty())
                jsonFile.insert(u"left_out"_s, qint64(leftOut));
            jsonFile.insert(u"names_checked"_s, report.namesChecked);
            jsonFile.insert(u"findings"_s, items);
            jsonFiles.append(jsonFile);
            continue;
        }
        QString& out = result.out;
        for (const rules::Finding& f : findings) {
            // A header ("[A]:[B]") holds no key.
            const QString entry = f.key.isEmpty() && f.value.isEmpty() ? QString() : f.key + u'=' + f.value;
            out += u"%1:%2: %3: [%4]%5: %6\n"_s.arg(findingPath(file, f))
                       .arg(f.line)
                       .arg(severityText(f.severity, languages), f.section, entry.isEmpty() ? QString() : u' ' + entry,
                            message(f, languages));
        }
        if (options.files.size() > 1)
            out += file + u": "_s;
        out += countLine(findings, languages);
        if (leftOut > 0)
            out += inLanguages(languages, u" (%1 more the baseline has too)"_s.arg(leftOut),
                               u"（另有 %1 处基准文件中也有，未列出）"_s.arg(leftOut), u""_s);
        if (!report.namesChecked)
            out += inLanguages(languages, u" (the file has no type lists, a part of a rules file: names not checked)"_s,
                               u"（文件中没有类型列表，是配置文件的一部分：未检查引用）"_s, u""_s);
        out += u'\n';
    }
    if (options.json) {
        result.json = true;
        const QJsonObject root{{u"count"_s, qint64(total)}, {u"files"_s, jsonFiles}};
        result.out = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    }
    result.status = unchecked ? 2 : failed ? 1 : 0;
    return result;
}

} // namespace zerabel::commands
