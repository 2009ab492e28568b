/*
 * Runs a child program to its end and prepares what it needs: an environment pointing at the
 * test's local server, and a preload value that respects a sanitizer. runProgram() collects the
 * exit code and both output streams; preloading() builds on sanitizerRuntime(), which inspects
 * this process's own memory map.
 */
#include "support/Program.h"

#include "support/FakeAudioSink.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace testing {

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Waits by processing events; a blocking wait would stall servers in this thread that the
    // child talks to.
    const bool finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!finished) {
        qWarning().noquote() << program << "did not finish in" << timeoutMs << "ms";
        process.kill();
        // Lets the killed process end before its remaining output is read.
        process.waitForFinished();
    }
    ProgramRun run;
    // An exit with code 3 gives 3; a crash or a timeout gives -1.
    run.exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

QString sanitizerRuntime()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpression asan(QStringLiteral(R"((/\S*/libasan\.so[.0-9]*)\s*$)"));
    // Read in one go, because files under /proc report size 0 and atEnd() cannot be relied on.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QRegularExpressionMatch match = asan.match(QString::fromLocal8Bit(line));
        if (match.hasMatch())
            return match.captured(1);
    }
    return QString();
}

QString preloading(const QString &library)
{
    const QString runtime = sanitizerRuntime();
    // LD_PRELOAD separates entries by colons, so /usr/lib/libasan.so.8 and /tmp/a.so give
    // "/usr/lib/libasan.so.8:/tmp/a.so".
    return runtime.isEmpty() ? library : runtime + u':' + library;
}

QProcessEnvironment programEnvironment(const QString &localAppData, const QString &catalogHost, const QString &caFile)
{
    // Works on a copy: the inserts replace inherited values for the child only.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LOCALAPPDATA", localAppData);
    environment.insert("KESTRAVA_SITE_DOMAIN", "localhost");
    environment.insert("KESTRAVA_DOWNLOAD_HOST", "localhost");
    environment.insert("KESTRAVA_CATALOG_HOST", catalogHost);
    environment.insert("KESTRAVA_CA_FILE", caFile);
    environment.insert("GST_PLUGIN_FEATURE_RANK", fakeAudioSinkRanks);
    return environment;
}

} // namespace testing
