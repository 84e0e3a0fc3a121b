#include "checkcommand.h"

#include "rules/profile.h"
#include "references/referencecheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zerabel::commands {

using namespace Qt::StringLiterals;
using rules::MessageLanguage;

namespace {

enum class Languages { Chinese, English, Both };

QString message(const rules::Finding& f, Languages languages)
{
    const rules::ReferenceTable& table = rules::ReferenceTable::standard();
    switch (languages) {
    case Languages::Chinese: return rules::findingMessage(f, table, MessageLanguage::Chinese);
    case Languages::English: return rules::findingMessage(f, table, MessageLanguage::English);
    case Languages::Both: break;
    }
    return rules::findingMessage(f, table, MessageLanguage::English) + u" / "_s +
        rules::findingMessage(f, table, MessageLanguage::Chinese);
}

QString countLine(qsizetype count, Languages languages)
{
    const QString en = count == 0 ? u"no findings"_s : count == 1 ? u"1 finding"_s : u"%1 findings"_s.arg(count);
    const QString zh = count == 0 ? u"没有发现问题"_s : u"共 %1 处问题"_s.arg(count);
    switch (languages) {
    case Languages::Chinese: return zh;
    case Languages::English: return en;
    case Languages::Both: break;
    }
    return en + u" / "_s + zh;
}

// Why a file cannot be checked, or "" when it can.
QString unreadableReason(const QString& file, Languages languages)
{
    const auto problem = rules::rulesFileProblem(file);
    if (!problem)
        return {};
    const bool zh = languages == Languages::Chinese;
    switch (*problem) {
    case rules::NotRulesFile::Unreadable: return zh ? u"无法读取"_s : u"cannot be read"_s;
    case rules::NotRulesFile::NotRegularFile:
        return zh ? u"不是普通文件（是文件夹、设备或管道）"_s : u"not a regular file (a folder, a device or a pipe)"_s;
    case rules::NotRulesFile::Empty: return zh ? u"文件是空的"_s : u"the file is empty"_s;
    case rules::NotRulesFile::Utf16:
        return zh ? u"文件是 UTF-16 编码，不是配置文件"_s : u"the file is UTF-16 text, not a rules file"_s;
    case rules::NotRulesFile::Binary:
        return zh ? u"文件不是文本，不是配置文件"_s : u"the file is not text, not a rules file"_s;
    case rules::NotRulesFile::NoSection:
        return zh ? u"文件中没有一个 [节]，不是配置文件"_s : u"the file has no [section], not a rules file"_s;
    }
    return {};
}

} // namespace

CommandOutput runCheck(const QStringList& arguments, const CommandEnvironment& environment)
{
    CommandOutput result;
    bool json = false;
    Languages languages = environment.systemChinese ? Languages::Chinese : Languages::English;
    QStringList files;
    bool optionsEnd = false;
    for (const QString& argument : arguments.mid(1)) {
        if (optionsEnd || !argument.startsWith(u"--")) {
            files << argument;
        } else if (argument == u"--") {
            optionsEnd = true;
        } else if (argument == u"--check") {
        } else if (argument == u"--json") {
            json = true;
        } else if (argument == u"--lang=zh") {
            languages = Languages::Chinese;
        } else if (argument == u"--lang=en") {
            languages = Languages::English;
        } else if (argument == u"--lang=both") {
            languages = Languages::Both;
        } else {
            result.err = u"zerabel: unknown option %1\n"_s.arg(argument) + modeUsage(*modeNamed(u"--check"));
            result.status = 2;
            return result;
        }
    }
    if (files.isEmpty()) {
        result.err = modeUsage(*modeNamed(u"--check"));
        result.status = 2;
        return result;
    }

    QJsonArray jsonFiles;
    qsizetype total = 0;
    bool unreadable = false;
    for (const QString& file : files) {
        QJsonObject jsonFile{{u"file"_s, file}};
        const QString reason = unreadableReason(file, languages);
        std::optional<rules::ReferenceModel> model;
        if (reason.isEmpty())
            model = rules::ReferenceModel::fromFile(file);
        if (!model) {
            unreadable = true;
            const QString why = reason.isEmpty() ? unreadableReason(file, languages) : reason;
            result.err += u"%1: %2\n"_s.arg(file, why.isEmpty() ? u"cannot be read"_s : why);
            jsonFile.insert(u"error"_s, why);
            jsonFiles.append(jsonFile);
            continue;
        }
        const std::vector<rules::Finding> findings = rules::checkReferences(*model);
        total += qsizetype(findings.size());
        if (json) {
            QJsonArray items;
            for (const rules::Finding& f : findings) {
                const rules::ReferenceTable& table = model->table();
                QJsonObject item{{u"line"_s, f.line},
                                 {u"section"_s, f.section},
                                 {u"key"_s, f.key},
                                 {u"value"_s, f.value},
                                 {u"kind"_s, rules::findingKindName(f.kind)},
                                 {u"message"_s, rules::findingMessage(f, table, MessageLanguage::English)},
                                 {u"message_zh"_s, rules::findingMessage(f, table, MessageLanguage::Chinese)}};
                if (!f.name.isEmpty())
                    item.insert(u"name"_s, f.name);
                if (f.otherLine > 0)
                    item.insert(u"first_line"_s, f.otherLine);
                items.append(item);
            }
            jsonFile.insert(u"count"_s, qint64(findings.size()));
            jsonFile.insert(u"names_checked"_s, rules::checksNames(*model));
            jsonFile.insert(u"findings"_s, items);
            jsonFiles.append(jsonFile);
            continue;
        }
        QString& out = result.out;
        for (const rules::Finding& f : findings)
            out += u"%1:%2: [%3] %4=%5: %6\n"_s.arg(file).arg(f.line).arg(f.section, f.key, f.value,
                                                                          message(f, languages));
        if (files.size() > 1)
            out += file + u": "_s;
        out += countLine(qsizetype(findings.size()), languages);
        if (!rules::checksNames(*model))
            out += languages == Languages::Chinese
                ? u"（文件中没有类型列表，是配置文件的一部分：未检查引用）"_s
                : u" (the file has no type lists, a part of a rules file: names not checked)"_s;
        out += u'\n';
    }
    if (json) {
        const QJsonObject root{{u"count"_s, qint64(total)}, {u"files"_s, jsonFiles}};
        result.out = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
        result.json = true;
    }
    result.status = unreadable ? 2 : total > 0 ? 1 : 0;
    return result;
}

} // namespace zerabel::commands
