#include "commandline.h"

#include "checkcommand.h"
#include "diffcommand.h"
#include "effectivecommand.h"
#include "rules/platform.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstring>

namespace zerabel::commands {

using namespace Qt::StringLiterals;

namespace {

// The modes of the command line, in the order the usage lists them. A new
// mode is a line here and a run function of its own file.
// clang-format off
constexpr Mode Modes[] = {
    {u"--check", u"[--json] [--lang=zh|en|both] [--baseline BASE] [--fail-on=error|warning|hint]\n"
                 u"        [--engine=auto|game|ares|phobos] FILE...",
     u"checks the references of rules files as the game reads them (include files and inheritance too),\n"
     u"and their objects against the art file and string tables beside them:\n"
     u"each finding as FILE:LINE with its severity, then their count; --baseline leaves out what BASE gives too;\n"
     u"--json prints them as JSON; exit status 0: no finding at or above --fail-on (default warning),\n"
     u"1: such findings, 2: a file cannot be read or checked",
     u"按游戏的读法检查配置文件中的引用（包括包含文件和继承），以及同一文件夹中的图像文件和字符串表：\n"
     u"逐条列出问题（文件:行）及其级别，最后是问题数；\n"
     u"--baseline 略去基准文件也有的问题；--json 以 JSON 输出；退出码 0：没有达到 --fail-on 级别（默认 warning）的问题，\n"
     u"1：有这样的问题，2：文件无法读取或检查",
     runCheck},
    {u"--effective", u"FILE SECTION [KEY...] [--json] [--engine=auto|game|ares|phobos]",
     u"prints the values the game reads for a section (or the keys named), each with the file and line\n"
     u"it comes from: Key=Value    FILE:LINE; --json prints them as JSON; exit status 0: shown,\n"
     u"1: no such section, 2: the file cannot be read",
     u"列出游戏为某一节（或指定的键）读到的值，以及每个值来自的文件和行：键=值    文件:行；\n"
     u"--json 以 JSON 输出；退出码 0：已列出，1：没有这一节，2：文件无法读取",
     runEffective},
    {u"--diff", u"BASE FILE [--json] [--engine=auto|game|ares|phobos]",
     u"lists what FILE changes against BASE as the game reads both: [Section] Key: base → value,\n"
     u"(无) for a side without the key; --json prints them as JSON; exit status 0: alike, 1: they differ,\n"
     u"2: a file cannot be read",
     u"按游戏的读法比较两个文件，列出 FILE 相对 BASE 的改动：[节] 键: 原值 → 现值（(无) 表示那一边没有这个键）；\n"
     u"--json 以 JSON 输出；退出码 0：相同，1：不同，2：文件无法读取",
     runDiff},
    {u"--export-changes", u"BASE FILE --out OUT [--engine=auto|game|ares|phobos]",
     u"writes only FILE's changes against BASE to OUT, an INI that read after BASE gives FILE's values;\n"
     u"the keys FILE removed, which it cannot express, are listed on the standard error;\n"
     u"exit status 0: written, 2: a file cannot be read or OUT cannot be written",
     u"只把 FILE 相对 BASE 的改动写进 OUT：在 BASE 之后读取它，得到的就是 FILE 的值；FILE 删去的键无法表达，\n"
     u"列在标准错误输出上；退出码 0：已写入，2：文件无法读取或 OUT 无法写入",
     runExportChanges},
};
// clang-format on

/// The options of the program itself, beside the modes.
bool isHelp(QStringView argument)
{
    return argument == u"--help" || argument == u"-h";
}

bool isVersion(QStringView argument)
{
    return argument == u"--version";
}

/// A word the command line treats as an option: "--" and more.
bool isLongOption(QStringView argument)
{
    return argument.size() > 2 && argument.startsWith(u"--");
}

QString programName()
{
    return u"zerabel"_s;
}

} // namespace

QList<const Mode*> modes()
{
    QList<const Mode*> all;
    for (const Mode& mode : Modes)
        all << &mode;
    return all;
}

const Mode* modeNamed(QStringView option)
{
    for (const Mode& mode : Modes)
        if (option == QStringView(mode.name))
            return &mode;
    return nullptr;
}

QString programVersion()
{
    return QStringLiteral(ZERABEL_VERSION);
}

std::optional<rules::Engine> engineOption(QStringView id, QString& error)
{
    error.clear();
    if (id == u"auto")
        return std::nullopt;
    const auto engine = rules::engineNamed(id);
    if (!engine)
        error = u"zerabel: unknown engine %1: --engine takes auto, game, ares or phobos\n"_s.arg(id.toString());
    return engine;
}

QString modeUsage(const Mode& mode)
{
    QString text =
        u"  %1 %2 %3\n"_s.arg(programName(), QString::fromUtf16(mode.name), QString::fromUtf16(mode.arguments));
    for (const char16_t* summary : {mode.summary, mode.summaryZh})
        for (const QString& line : QString::fromUtf16(summary).split(u'\n'))
            text += u"      "_s + line + u'\n';
    return text;
}

QString usage()
{
    QString text = u"Zerabel %1: the rules-file editor of Red Alert 2 and Yuri's Revenge\n"
                   "Zerabel %1：红色警戒2 / 尤里的复仇 配置文件编辑器\n\n"
                   "usage / 用法:\n"
                   "  %2 [FILE]\n"
                   "      opens the windows, on the rules file FILE when given\n"
                   "      打开程序窗口；给出 FILE 时打开这个配置文件\n"_s.arg(programVersion(), programName());
    for (const Mode& mode : Modes)
        text += modeUsage(mode);
    text +=
        u"  %1 --help\n"
        "      prints this text / 显示本说明\n"
        "  %1 --version\n"
        "      prints the version / 显示版本\n"
        "\nA mode runs without any window or display. / 这些命令不打开窗口，也不需要图形界面。\n"_s.arg(programName());
    return text;
}

bool isCommandLine(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && (std::strcmp(argv[i], "-h") == 0 || (std::strncmp(argv[i], "--", 2) == 0 && argv[i][2] != 0)))
            return true;
    return false;
}

bool isCommandLine(const QStringList& arguments)
{
    for (const QString& argument : arguments.mid(1))
        if (isHelp(argument) || isLongOption(argument))
            return true;
    return false;
}

CommandOutput runCommandLine(const QStringList& arguments, const CommandEnvironment& environment)
{
    CommandOutput result;
    const Mode* mode = nullptr;
    bool help = false;
    bool version = false;
    QString unknown;
    for (const QString& argument : arguments.mid(1)) {
        if (argument == u"--")
            break; // what follows is the mode's (file names)
        if (isHelp(argument)) {
            help = true;
        } else if (isVersion(argument)) {
            version = true;
        } else if (const Mode* named = modeNamed(argument)) {
            if (mode && mode != named) {
                result.err = u"%1: one mode at a time: %2 or %3\n"_s.arg(programName(), QString::fromUtf16(mode->name),
                                                                         QString::fromUtf16(named->name)) +
                    usage();
                result.status = 2;
                return result;
            }
            mode = named;
        } else if (isLongOption(argument) && unknown.isEmpty()) {
            unknown = argument;
        }
    }
    if (help) {
        result.out = mode ? u"usage / 用法:\n"_s + modeUsage(*mode) : usage();
        return result;
    }
    if (version) {
        result.out = u"Zerabel %1\n"_s.arg(programVersion());
        return result;
    }
    // The mode's own options are the mode's to accept or refuse.
    if (mode)
        return mode->run(arguments, environment);
    result.err = unknown.isEmpty() ? usage() : u"%1: unknown option %2\n"_s.arg(programName(), unknown) + usage();
    result.status = 2;
    return result;
}

int runCommandLineProcess(int argc, char** argv)
{
    // A window program started from a console writes to that console.
    rules::platform::attachParentConsole();
    const QCoreApplication app(argc, argv);
    const CommandEnvironment environment{.systemChinese = QLocale::system().language() == QLocale::Chinese};
    const CommandOutput output = runCommandLine(QCoreApplication::arguments(), environment);
    using rules::platform::RedirectedText;
    if (!output.out.isEmpty())
        rules::platform::writeConsole(output.out, false, output.json ? RedirectedText::Utf8 : RedirectedText::CodePage);
    if (!output.err.isEmpty())
        rules::platform::writeConsole(output.err, true);
    return output.status;
}

} // namespace zerabel::commands
