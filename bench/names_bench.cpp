// The names of the lists from the game's string tables: a rules file in a
// game folder with a ra2md.csf of 5000 labels or more and about a megabyte
// (every UIName= of the file and filler, as a real one has) and a stringtable00.csf over it. The
// lists are built as the editors build them, each within one user command;
// beside them the same list in a folder without tables, the read of changed
// tables, and the once-per-command check that they did not change.
#include "bench.h"

#include "session/rulessession.h"

#include <map>
#include <memory>

#include "catalogue/catalogue.h"
#include "gamefiles/mix.h"
#include "catalogue/stringtables.h"
#include "rules/profile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace zerabel::bench {

namespace {

void put32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A string table of the labels, each text a Chinese name of a realistic length.
QByteArray csf(const QStringList& labels, const QString& textPrefix)
{
    QByteArray out(" FSC");
    for (quint32 word : {3u, quint32(labels.size()), quint32(labels.size()), 0u, 9u})
        put32(out, word);
    int n = 0;
    for (const QString& label : labels) {
        out += " LBL";
        put32(out, 1);
        put32(out, quint32(label.size()));
        out += label.toLatin1();
        out += " RTS";
        // Names are short; the rest of a real table is longer texts (hints,
        // briefings), which make it about a megabyte.
        QString text = textPrefix + QString::number(++n) + QStringLiteral("号单位");
        if (label.startsWith(u"GUI:Filler"))
            text += QString(90, QChar(u'说'));
        put32(out, quint32(text.size()));
        for (const QChar c : text) {
            out.append(char(~c.unicode() & 0xff));
            out.append(char(~(c.unicode() >> 8) & 0xff));
        }
    }
    return out;
}

// An archive of the plain layout holding \a files (name, bytes).
QByteArray plainMix(const QList<std::pair<QByteArray, QByteArray>>& files)
{
    QByteArray index;
    QByteArray body;
    for (const auto& [name, bytes] : files) {
        put32(index, catalogue::mixFileId(name));
        put32(index, quint32(body.size()));
        put32(index, quint32(bytes.size()));
        body += bytes;
    }
    QByteArray out;
    put32(out, 0);
    out.append(char(files.size() & 0xff));
    out.append(char(files.size() >> 8));
    put32(out, quint32(body.size()));
    return out + index + body;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

void namesFigures(Figures& figures, const QString& rules, const QString& scratchDir, const QString& programDir,
                  int runs)
{
    QFile source(rules);
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = source.readAll();
    const QString game = QDir(scratchDir).filePath(QStringLiteral("names-game"));
    const QString plain = QDir(scratchDir).filePath(QStringLiteral("names-plain"));
    QDir().mkpath(game);
    QDir().mkpath(plain);
    const QString gameRules = QDir(game).filePath(QStringLiteral("rulesmd.ini"));
    const QString plainRules = QDir(plain).filePath(QStringLiteral("rulesmd.ini"));
    if (!writeFile(gameRules, bytes) || !writeFile(plainRules, bytes))
        return;

    QStringList labels;
    QSet<QString> seen;
    static const QRegularExpression uiName(QStringLiteral("^\\s*UIName\\s*=\\s*([^;\\r\\n]*?)\\s*(;|$)"),
                                           QRegularExpression::MultilineOption |
                                               QRegularExpression::CaseInsensitiveOption);
    for (auto it = uiName.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) {
        const QString label = it.next().captured(1);
        if (!label.isEmpty() && !seen.contains(label.toLower())) {
            seen.insert(label.toLower());
            labels << label;
        }
    }
    const qsizetype named = labels.size();
    for (int i = 0; labels.size() < 5000; ++i)
        labels << QStringLiteral("GUI:Filler%1").arg(i);
    const QByteArray table = csf(labels, QStringLiteral("游戏名称"));
    if (!writeFile(QDir(game).filePath(QStringLiteral("ra2md.csf")), table) ||
        !writeFile(QDir(game).filePath(QStringLiteral("stringtable00.csf")),
                   csf(labels.mid(0, std::min<qsizetype>(300, named)), QStringLiteral("模组名称"))))
        return;
    // The same table inside the language archive, among other files, in a folder of its own.
    const QString archived = QDir(scratchDir).filePath(QStringLiteral("names-archive"));
    QDir().mkpath(archived);
    const QString archivedRules = QDir(archived).filePath(QStringLiteral("rulesmd.ini"));
    if (!writeFile(archivedRules, bytes) ||
        !writeFile(QDir(archived).filePath(QStringLiteral("langmd.mix")),
                   plainMix({{"sidebar.shp", QByteArray(2 << 20, 's')}, {"ra2md.csf", table}})))
        return;
    figures << Figure{QStringLiteral("names_table_labels"), {double(labels.size())}, false};
    figures << Figure{QStringLiteral("names_table_bytes"), {double(table.size())}, false};

    const QString ycar = QDir(programDir).filePath(QStringLiteral("ycar.dat"));
    const QString ybuilding = QDir(programDir).filePath(QStringLiteral("ybuiding.dat"));
    rules::Backups backups;
    std::map<QString, std::unique_ptr<session::RulesSession>> sessions;
    auto lists = [&](const QString& file) {
        const rules::FreshnessScope command;
        auto& open = sessions[file];
        if (!open)
            open = std::make_unique<session::RulesSession>(file, backups);
        const auto reading = open->reading();
        qsizetype n = catalogue::entriesFromTypeList(*reading, QStringLiteral("VehicleTypes"), ycar).size();
        n += catalogue::entriesFromTypeList(*reading, QStringLiteral("BuildingTypes"), ybuilding).size();
        return n;
    };
    lists(plainRules);
    lists(gameRules);
    // The vehicle and building lists, as the editors fill them on loading.
    figures << Figure{QStringLiteral("names_lists_without_tables"),
                      timeRuns(runs, nullptr, [&] { lists(plainRules); })};
    figures << Figure{QStringLiteral("names_lists_from_tables"), timeRuns(runs, nullptr, [&] { lists(gameRules); })};
    // The same command after a table changed: both tables are read again.
    figures << Figure{QStringLiteral("names_lists_tables_changed"),
                      timeRuns(
                          runs, [&] { catalogue::clearStringTables(); }, [&] { lists(gameRules); })};
    figures << Figure{QStringLiteral("names_lists_archive_changed"),
                      timeRuns(
                          runs, [&] { catalogue::clearStringTables(); }, [&] { lists(archivedRules); })};
    // What an encrypted archive adds: its two key blocks and its index deciphered.
    const QByteArray block(40, '\x5a');
    const QByteArray index(8 + ((12 * 2 + 5) & ~7), '\x33');
    figures << Figure{QStringLiteral("names_archive_key_recovery"), timeRuns(runs, nullptr, [&] {
                          const catalogue::MixKey& key = catalogue::gameMixKey();
                          const QByteArray blowfish = (catalogue::mixKeyBlock(block, key.exponent, key.modulus) +
                                                       catalogue::mixKeyBlock(block, key.exponent, key.modulus))
                                                          .left(56);
                          volatile qsizetype n = catalogue::blowfishEcb(blowfish, index, false).size();
                          (void)n;
                      })};
    // What every later command costs: the tables checked against the disk
    // (the edition given, so that the rules file's own check is not counted).
    figures << Figure{QStringLiteral("names_tables_check"), timeRuns(runs, nullptr, [&] {
                          const rules::FreshnessScope command;
                          catalogue::stringTablesFor(gameRules, rules::Edition::YurisRevenge);
                      })};
    figures << Figure{QStringLiteral("names_hint"), timeRuns(runs, nullptr, [&] {
                          const rules::FreshnessScope command;
                          catalogue::namesHint(gameRules);
                      })};
    catalogue::clearStringTables();
    rules::clearProfileCache();
}

} // namespace zerabel::bench
