// A mod of many files: a main rules file whose [#include] names the other
// files, which hold its objects, some of them children of others (Ares'
// "[Child]:[Parent]"), as the large mods on the engine extensions are laid
// out. The figures are what opening it costs and what every later command
// pays to see that nothing changed.
#include "bench.h"

#include "commands/checkcommand.h"
#include "commands/commandline.h"
#include "rules/profile.h"
#include "rules/reading.h"
#include "session/rulessession.h"

#include <QDir>
#include <QFile>

namespace zerabel::bench {

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

QString generatedMod(const QString& folder, int files, qint64 bytes, const QString& programDir)
{
    QDir().mkpath(folder);
    const QByteArray all = generatedRules(bytes, programDir);
    // The sections in turn, split at their headers.
    QList<QByteArray> sections;
    qsizetype start = 0;
    for (qsizetype at = all.indexOf("\r\n[", 0); at >= 0; at = all.indexOf("\r\n[", at + 2)) {
        sections << all.mid(start, at + 2 - start);
        start = at + 2;
    }
    sections << all.mid(start);
    // The main file keeps the first tenth (the settings and the type lists);
    // the rest goes to the include files in equal parts.
    const qsizetype kept = std::max<qsizetype>(1, sections.size() / 10);
    QByteArray main;
    for (qsizetype i = 0; i < kept; ++i)
        main += sections[i];
    main += "\r\n[#include]\r\n";
    const qsizetype perFile = (sections.size() - kept + files - 2) / std::max(1, files - 1);
    qsizetype next = kept;
    for (int f = 1; f < files; ++f) {
        const QString name = QStringLiteral("rules_part%1.ini").arg(f, 2, 10, QLatin1Char('0'));
        main += QByteArray::number(f) + '=' + name.toLatin1() + "\r\n";
        QByteArray part = "; part of the generated mod\r\n";
        for (qsizetype i = 0; i < perFile && next < sections.size(); ++i, ++next) {
            QByteArray section = sections[next];
            // Every fifth object is the child of the one before it.
            if (i > 0 && i % 5 == 0 && section.startsWith('[')) {
                const qsizetype close = section.indexOf(']');
                const QByteArray before = sections[next - 1];
                const qsizetype parentClose = before.indexOf(']');
                if (close > 0 && parentClose > 0 && before.startsWith('['))
                    section.insert(close + 1, ":" + before.left(parentClose + 1));
            }
            part += section;
        }
        write(QDir(folder).filePath(name), part);
    }
    const QString path = QDir(folder).filePath(QStringLiteral("rulesmd.ini"));
    write(path, main);
    return path;
}

void modFigures(Figures& figures, const QString& scratchDir, const QString& programDir, int runs)
{
    const QString rules = generatedMod(QDir(scratchDir).filePath(QStringLiteral("mod")), 50, 5 << 20, programDir);
    QFile file(rules);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray main = file.readAll();
    std::size_t lines = 0;
    figures << Figure{QStringLiteral("mod50_reading_from_disk"), timeRuns(runs, nullptr, [&] {
                          const auto reading =
                              rules::RulesReading::read(rules, main, rules::Engine::Ares, rules::diskIncludes());
                          lines = reading.lines().size();
                      })};
    figures << Figure{QStringLiteral("mod50_lines"), {double(lines)}, false};
    rules::Backups backups;
    figures << Figure{QStringLiteral("mod50_open"),
                      timeRuns(
                          runs, [] { rules::clearProfileCache(); },
                          [&] {
                              const rules::FreshnessScope command;
                              session::RulesSession session(rules, backups);
                              volatile auto n = session.reading()->files().size();
                              (void)n;
                          })};
    // The whole of --check on the mod: its files read from disk, every
    // reference, the art file and the string tables beside it.
    figures << Figure{QStringLiteral("mod50_check"), timeRuns(runs, nullptr, [&] {
                          volatile auto n =
                              commands::runCheck({QStringLiteral("zerabel"), QStringLiteral("--check"), rules},
                                                 commands::CommandEnvironment{})
                                  .out.size();
                          (void)n;
                      })};
    // What every later command pays: each of the 50 files looked at once.
    session::RulesSession session(rules, backups);
    {
        const rules::FreshnessScope command;
        session.reading();
    }
    figures << Figure{QStringLiteral("mod50_command_unchanged"), timeRuns(runs, nullptr, [&] {
                          const rules::FreshnessScope command;
                          volatile auto n = session.reading()->files().size();
                          (void)n;
                      })};
}

} // namespace zerabel::bench
