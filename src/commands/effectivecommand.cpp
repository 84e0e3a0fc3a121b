#include "effectivecommand.h"

#include "checkcommand.h"
#include "rules/platform.h"
#include "rules/reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zerabel::commands {

using namespace Qt::StringLiterals;

namespace {

// The usage of this mode, as the command line's own table gives it.
QString modeUsageText()
{
    const Mode* mode = modeNamed(u"--effective");
    return mode ? modeUsage(*mode) : QString();
}

} // namespace

CommandOutput runEffective(const QStringList& arguments, const CommandEnvironment&)
{
    CommandOutput result;
    bool json = false;
    std::optional<rules::Engine> engine;
    QStringList words;
    bool optionsEnd = false;
    for (const QString& argument : arguments.mid(1)) {
        if (optionsEnd || !argument.startsWith(u"--")) {
            words << argument;
        } else if (argument == u"--") {
            optionsEnd = true;
        } else if (argument == u"--effective") {
        } else if (argument == u"--json") {
            json = true;
        } else if (argument.startsWith(u"--engine=")) {
            QString error;
            engine = engineOption(QStringView(argument).sliced(9), error);
            if (!error.isEmpty()) {
                result.err = error + modeUsageText();
                result.status = 2;
                return result;
            }
        } else {
            result.err = u"zerabel: unknown option %1\n"_s.arg(argument) + modeUsageText();
            result.status = 2;
            return result;
        }
    }
    if (words.size() < 2) {
        result.err = modeUsageText();
        result.status = 2;
        return result;
    }
    const QString file = words[0];
    const QString sectionName = words[1];
    const QStringList asked = words.mid(2);

    QString why;
    const auto reading = readRulesForCommand(file, engine, false, why);
    if (!reading) {
        result.err = u"%1: %2\n"_s.arg(file, why);
        result.status = 2;
        return result;
    }
    // A name the file's encoding cannot hold is in no line of it: no section, no value.
    const int section = reading->findSection(sectionName);
    if (section < 0) {
        result.err = u"%1: no section [%2]\n"_s.arg(file, sectionName);
        result.status = 1;
        return result;
    }

    struct Shown {
        QString key;
        std::optional<rules::RulesReading::Value> value;
    };
    std::vector<Shown> shown;
    if (asked.isEmpty()) {
        for (const rules::RulesReading::Key& key : reading->keys(section))
            shown.push_back(Shown{key.key.toString(), key.value});
    } else {
        for (const QString& key : asked)
            shown.push_back(Shown{key, reading->find(section, key)});
    }

    QJsonArray keys;
    for (const Shown& s : shown) {
        if (!s.value) {
            if (json)
                keys.append(QJsonObject{{u"key"_s, s.key},
                                        {u"value"_s, QJsonValue::Null},
                                        {u"file"_s, QJsonValue::Null},
                                        {u"line"_s, 0},
                                        {u"from"_s, QJsonValue::Null}});
            else
                result.out += s.key + u"    (not set)\n"_s;
            continue;
        }
        const rules::RulesReading::Line& line = reading->line(s.value->line);
        const QString where = shownPath(file, *reading, line.file);
        const QString from = reading->section(s.value->from).name.toString();
        if (json)
            keys.append(QJsonObject{{u"key"_s, s.key},
                                    {u"value"_s, line.value.toString()},
                                    {u"file"_s, where},
                                    {u"line"_s, line.number},
                                    {u"from"_s, from}});
        else
            result.out += u"%1=%2    %3:%4\n"_s.arg(s.key, line.value.toString(), where).arg(line.number);
    }
    if (json) {
        result.json = true;
        const QJsonObject root{{u"file"_s, file},
                               {u"section"_s, reading->section(section).name.toString()},
                               {u"engine"_s, rules::engineId(reading->engine())},
                               {u"keys"_s, keys}};
        result.out = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    }
    return result;
}

} // namespace zerabel::commands
