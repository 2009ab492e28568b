/*
 * Runs a child process to its end while the caller's event loop keeps turning, and gathers its
 * exit code and both output streams.
 */
#include "support/Program.h"

#include <QProcess>
#include <QTest>

namespace testing {

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!finished) {
        qWarning().noquote() << program << "did not finish in" << timeoutMs << "ms";
        // The kill must be waited for: the output is read below, and a QProcess should not be
        // destroyed while its child still runs.
        process.kill();
        process.waitForFinished();
    }
    ProgramRun run;
    run.exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

} // namespace testing
