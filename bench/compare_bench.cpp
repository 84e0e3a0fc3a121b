// What a mod changes: two readings compared, and the changes written as an
// overlay, on generated pairs of 1.3 MB and 20 MB (and the stock rules
// against the large mod of the corpus, where it lies).
#include "bench.h"

#include "app/allwindows.h"
#include "editors/compare/comparewindow.h"
#include "session/changesexport.h"
#include "session/comparison.h"
#include "ui/appcontext.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace zerabel::bench {

namespace {

// \a base as a mod changes it: some values changed, some keys removed, a
// key added to some objects, a section of its own now and then.
QByteArray modOf(const QByteArray& base)
{
    QByteArray out;
    out.reserve(base.size() + base.size() / 20);
    int line = 0;
    int headers = 0;
    qsizetype pos = 0;
    while (pos < base.size()) {
        qsizetype end = base.indexOf('\n', pos);
        end = end < 0 ? base.size() : end + 1;
        const QByteArrayView text(base.constData() + pos, end - pos);
        pos = end;
        ++line;
        if (text.startsWith("Strength=") && line % 3 == 0) {
            out += "Strength=" + QByteArray::number(line % 1000) + "\r\n";
            continue;
        }
        if (text.startsWith("Sight=") && line % 5 == 0)
            continue;
        out += text;
        if (text.startsWith('[') && ++headers % 4 == 0)
            out += "ModKey=" + QByteArray::number(headers) + "\r\n";
        if (text.startsWith('[') && headers % 97 == 0)
            out += "\r\n[ModSection" + QByteArray::number(headers) + "]\r\nValue=1\r\n\r\n";
    }
    return out;
}

void pairFigures(Figures& figures, const QString& name, const QByteArray& baseBytes, const QByteArray& modBytes,
                 int runs)
{
    const auto base = std::make_shared<const rules::RulesReading>(rules::RulesReading::ofBytes(baseBytes));
    const auto mod = std::make_shared<const rules::RulesReading>(rules::RulesReading::ofBytes(modBytes));
    std::shared_ptr<const session::Comparison> comparison;
    figures << Figure{name + QStringLiteral("_compare"),
                      timeRuns(runs, nullptr, [&] { comparison = session::compareReadings(base, mod); })};
    figures << Figure{name + QStringLiteral("_changes"), {double(comparison->count())}, false};
    figures << Figure{name + QStringLiteral("_read_and_compare"), timeRuns(runs, nullptr, [&] {
                          const auto b =
                              std::make_shared<const rules::RulesReading>(rules::RulesReading::ofBytes(baseBytes));
                          const auto m =
                              std::make_shared<const rules::RulesReading>(rules::RulesReading::ofBytes(modBytes));
                          volatile int n = session::compareReadings(b, m)->count();
                          (void)n;
                      })};
    figures << Figure{
        name + QStringLiteral("_export"), timeRuns(runs, nullptr, [&] {
            const session::OverlayContent content = session::overlayContent(*comparison);
            volatile auto n =
                session::overlayFile(content, *mod, QStringLiteral("mod.ini"), QStringLiteral("base.ini")).bytes.size();
            (void)n;
        })};
}

// Dialogs nobody answers: the window's refresh asks nothing.
class NoDialogs final : public Dialogs {
public:
    MessageAnswer message(QWidget*, const QString&, const QString&, MessageIcon, MessageButtons) override
    {
        return MessageAnswer::Ok;
    }
    std::optional<QString> chooseFile(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    void beep() override { }
};

// The window "比较" on \a mod against \a base: compared and painted.
void windowFigure(Figures& figures, const QString& name, const QString& programDir, const QString& mod,
                  const QString& base, int runs)
{
    NoDialogs dialogs;
    AppContext context(dialogs, programDir);
    context.setSettings(
        std::make_unique<QSettings>(QDir(programDir).filePath(QStringLiteral("compare.ini")), QSettings::IniFormat));
    context.settings().setCompareBase(QStringLiteral("file"));
    context.settings().setCompareFile(base);
    registerWindows(context);
    context.setRulesPath(mod);
    auto* window = context.windows().window<CompareWindow>(WindowId::Compare);
    window->show();
    figures << Figure{name, timeRuns(runs, nullptr, [&] {
                          window->refresh(true);
                          volatile bool painted = !window->grab().isNull();
                          (void)painted;
                      })};
    figures << Figure{name + QStringLiteral("_rows"), {double(window->comparison()->count())}, false};
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void compareFigures(Figures& figures, const QString& programDir, const QString& corpusDir, int runs)
{
    if (QFile::exists(QDir(corpusDir).filePath(QStringLiteral("yr-large-mod.ini")))) {
        const QString mod = QDir(programDir).filePath(QStringLiteral("compare-mod/rulesmd.ini"));
        QDir().mkpath(QFileInfo(mod).absolutePath());
        QFile::copy(QDir(corpusDir).filePath(QStringLiteral("yr-large-mod.ini")), mod);
        windowFigure(figures, QStringLiteral("compare_window_corpus"), programDir, mod,
                     QDir(corpusDir).filePath(QStringLiteral("yr-rules.ini")), runs);
    }
    const QByteArray small = generatedRules(qint64(1300) * 1024, programDir);
    pairFigures(figures, QStringLiteral("compare_1mb"), small, modOf(small), runs);
    const QByteArray stock = fileBytes(QDir(corpusDir).filePath(QStringLiteral("yr-rules.ini")));
    const QByteArray mod = fileBytes(QDir(corpusDir).filePath(QStringLiteral("yr-large-mod.ini")));
    if (!stock.isEmpty() && !mod.isEmpty())
        pairFigures(figures, QStringLiteral("compare_corpus"), stock, mod, runs);
    const QByteArray large = generatedRules(qint64(20) << 20, programDir);
    pairFigures(figures, QStringLiteral("compare_20mb"), large, modOf(large), std::min(runs, 5));
}

} // namespace zerabel::bench
