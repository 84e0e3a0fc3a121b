#include "files.h"

#include "rules/gbk.h"
#include "rules/profile.h"
#include "rules/profiletesting.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

namespace zerabel::test {

namespace {
// The tests write a file and save into it at once, as no user does: a save
// would wait each time for the file to hold still. The waits run on a clock
// of their own instead; a test of real timing turns them back to real time.
[[maybe_unused]] const bool waitsAtOnce = [] {
    rules::setVirtualWaitsForTests(true);
    return true;
}();
} // namespace

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture %s", qPrintable(path));
    file.write(bytes);
}

void writeGbk(const QString& path, const QString& text)
{
    const auto bytes = rules::toGbk(text);
    if (!bytes)
        qFatal("fixture text is not GBK");
    writeBytes(path, *bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString readGbk(const QString& path)
{
    return rules::fromGbk(readBytes(path));
}

rules::RulesReading readingOf(const QString& path, rules::Engine engine)
{
    const std::optional<QByteArray> bytes = rules::wholeFile(path);
    return rules::RulesReading::read(path, bytes.value_or(QByteArray()), engine, rules::diskIncludes());
}

std::shared_ptr<const rules::RulesReading> readingWithIncludes(const QByteArray& bytes, rules::Engine engine,
                                                               const IncludeFiles& includes)
{
    const rules::IncludeSource source = [includes](const QString& path) -> std::optional<QByteArray> {
        const QString name = QFileInfo(path).fileName();
        return includes.contains(name) ? std::optional<QByteArray>(includes.value(name)) : std::nullopt;
    };
    return std::make_shared<const rules::RulesReading>(
        rules::RulesReading::read(QStringLiteral("/mod/rulesmd.ini"), bytes, engine, source));
}

QString corpusDir()
{
    // A clone elsewhere than beside the corpus names it in the environment.
    const QString named = qEnvironmentVariable("ZERABEL_CORPUS_DIR");
    return named.isEmpty() ? QStringLiteral(ZERABEL_CORPUS_DIR) : named;
}

QStringList corpusFiles()
{
    QStringList files;
    const QDir dir(corpusDir());
    for (const QString& name : dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

QString sourceDataDir()
{
    return QStringLiteral(ZERABEL_SOURCE_DATA_DIR);
}

QByteArray gbk(const QString& text)
{
    const std::optional<QByteArray> bytes = rules::toGbk(text);
    if (!bytes)
        qFatal("not GBK: %s", qPrintable(text));
    return *bytes;
}

QStringList backups(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.bak")}, QDir::Files, QDir::Name);
}

} // namespace zerabel::test
