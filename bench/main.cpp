// Benchmark of Zerabel: the user's commands on the real windows (offscreen)
// and the rules-file layer beneath them, on a large rules file, each as the
// median of several runs and as a multiple of the floor, reading the file
// once and counting its lines.
//
//   zerabel_bench [rules-file] [--size MB] [--runs N] [--json]
//
// Without a file it takes yr-large-mod.ini of the corpus of real rules files
// (else the largest file there), or generates a 1.2 MB rules file when the
// corpus is absent. --size MB generates a rules file of that size instead.
#include "bench.h"

#include "ui/application.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zerabel::bench {

double Figure::median() const
{
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
}

double Figure::max() const
{
    return samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end());
}

std::vector<double> timeRuns(int runs, const std::function<void()>& setup, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

namespace {

qint64 statusField(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

qint64 residentBytes()
{
    return statusField("VmRSS");
}

qint64 peakResidentBytes()
{
    return statusField("VmHWM");
}

void resetPeakResident()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace zerabel::bench

namespace {

QString corpusFile()
{
    const QDir dir(QStringLiteral(ZERABEL_CORPUS_DIR));
    if (dir.exists(QStringLiteral("yr-large-mod.ini")))
        return dir.filePath(QStringLiteral("yr-large-mod.ini"));
    QString best;
    qint64 size = -1;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files))
        if (info.size() > size) {
            size = info.size();
            best = info.filePath();
        }
    return best;
}

QString takeOption(QStringList& args, const QString& option)
{
    const qsizetype at = args.indexOf(option);
    if (at < 0 || at + 1 >= args.size())
        return QString();
    const QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

bool copyFolder(const QString& from, const QString& to)
{
    const QDir source(from);
    bool ok = source.exists();
    for (const QString& name : source.entryList(QDir::Files))
        ok = QFile::copy(source.filePath(name), QDir(to).filePath(name)) && ok;
    return ok;
}

// The offscreen platform says on every window shown that it cannot pass size hints on.
QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(u"propagateSizeHints"))
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace zerabel::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(quietHandler);
    // The program's own application object, as main() makes it.
    zerabel::Application app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    const QString runsText = takeOption(args, QStringLiteral("--runs"));
    const int runs = runsText.isEmpty() ? 25 : std::max(1, runsText.toInt());
    const double sizeMb = takeOption(args, QStringLiteral("--size")).toDouble();

    QTemporaryDir tmp;
    const QString programDir = tmp.filePath(QStringLiteral("program"));
    QDir().mkpath(programDir);
    if (!copyFolder(QStringLiteral(ZERABEL_SOURCE_DATA_DIR), programDir)) {
        err << "cannot copy the shipped files from " << ZERABEL_SOURCE_DATA_DIR << "\n";
        return 1;
    }

    QString source = sizeMb > 0 ? QString() : args.isEmpty() ? corpusFile() : args.first();
    QByteArray bytes;
    if (source.isEmpty()) {
        bytes = generatedRules(sizeMb > 0 ? qint64(sizeMb * 1024 * 1024) : qint64(1200) * 1024, programDir);
        source = QStringLiteral("(generated)");
    } else {
        QFile f(source);
        if (!f.open(QIODevice::ReadOnly)) {
            err << "cannot read " << source << "\n";
            return 1;
        }
        bytes = f.readAll();
    }
    const QString rules = tmp.filePath(QStringLiteral("rulesmd.ini"));
    {
        QFile f(rules);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            err << "cannot write " << rules << "\n";
            return 1;
        }
    }
    // A rules file the user has had for a while, not one another program wrote a moment ago.
    ageFile(rules);

    Figures figures;
    figures << Figure{QStringLiteral("floor"), timeRuns(runs, nullptr, [&] {
                          QFile f(rules);
                          if (!f.open(QIODevice::ReadOnly))
                              return;
                          const QByteArray all = f.readAll();
                          volatile qsizetype lines = all.count('\n');
                          (void)lines;
                      })};
    // Before the writes of the rules-file layer's figures: the check sees the file as given.
    referenceFigures(figures, rules, runs);
    objectFigures(figures, rules, runs);
    profileFigures(figures, rules, tmp.path(), runs);
    namesFigures(figures, rules, tmp.path(), programDir, runs);
    modFigures(figures, tmp.path(), programDir, runs);
    dictionaryFigures(figures, programDir, runs);
    compareFigures(figures, programDir, QStringLiteral(ZERABEL_CORPUS_DIR), runs);
    commandFigures(figures, rules, programDir, runs);

    const double floor = figures.first().median();
    if (json) {
        QJsonObject all;
        for (const Figure& figure : std::as_const(figures)) {
            QJsonObject one;
            if (figure.isTime) {
                one.insert(QStringLiteral("median_ms"), figure.median());
                one.insert(QStringLiteral("max_ms"), figure.max());
                one.insert(QStringLiteral("floor_ratio"), figure.median() / floor);
            } else {
                one.insert(QStringLiteral("median"), figure.median());
            }
            all.insert(figure.name, one);
        }
        QJsonObject top;
        top.insert(QStringLiteral("file"), source);
        top.insert(QStringLiteral("bytes"), bytes.size());
        top.insert(QStringLiteral("runs"), runs);
        top.insert(QStringLiteral("figures"), all);
        QTextStream(stdout) << QJsonDocument(top).toJson(QJsonDocument::Compact) << "\n";
        return 0;
    }
    QTextStream out(stdout);
    out << "rules file: " << source << " (" << bytes.size() << " bytes), median of " << runs << " runs\n";
    out << qSetFieldWidth(34) << Qt::left << "" << qSetFieldWidth(12) << Qt::right << "median ms"
        << "x floor"
        << "max ms" << qSetFieldWidth(0) << "\n";
    for (const Figure& figure : std::as_const(figures)) {
        out << qSetFieldWidth(34) << Qt::left << figure.name << qSetFieldWidth(12) << Qt::right;
        if (figure.isTime)
            out << QString::number(figure.median(), 'f', 3) << QString::number(figure.median() / floor, 'f', 1)
                << QString::number(figure.max(), 'f', 3);
        else
            out << QString::number(figure.median(), 'f', 2) << ""
                << "";
        out << qSetFieldWidth(0) << "\n";
    }
    return 0;
}
