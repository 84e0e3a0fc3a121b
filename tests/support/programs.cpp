#include "programs.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace zerabel::test {

namespace {

QString redirectedText(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    QString text = QString::fromLocal8Bit(bytes);
#else
    QString text = QString::fromUtf8(bytes);
#endif
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("DISPLAY"), QString());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.finished = true;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.outBytes = process.readAllStandardOutput();
    run.errBytes = process.readAllStandardError();
    run.out = redirectedText(run.outBytes);
    run.err = redirectedText(run.errBytes);
    return run;
}

QStringList programsOf(const char* list)
{
    return QString::fromUtf8(list).split(u'|', Qt::SkipEmptyParts);
}

QString asRedirected(const QString& text)
{
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(text.toLocal8Bit());
#else
    return text;
#endif
}

} // namespace zerabel::test
