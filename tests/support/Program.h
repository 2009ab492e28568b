#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testing {

// What a finished program left behind.
struct ProgramRun
{
    int exitCode = -1; // -1 when it crashed or had to be killed
    QByteArray standardOutput;
    QByteArray standardError;

    QString errorText() const { return QString::fromUtf8(standardError); }
};

// Runs `program` to its end, at most `timeoutMs`, while this process's event
// loop keeps running (so that servers of the test go on answering).
ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                      int timeoutMs = 120000);

// The sanitizer runtime this process runs with, if any: a program of the same
// build has it too, and a library preloaded into that program must come after
// it in LD_PRELOAD.
QString sanitizerRuntime();

// The value of LD_PRELOAD that puts `library` into a program of this build:
// behind the sanitizer runtime when there is one.
QString preloading(const QString &library);

// The environment of the real program against the loopback server of a test:
// this environment with the data folder below `localAppData`, "localhost" as
// the deployment's hosts, the catalog at `catalogHost`, `caFile` trusted, the
// offscreen platform and GStreamer playing into a fake sink.
QProcessEnvironment programEnvironment(const QString &localAppData, const QString &catalogHost, const QString &caFile);

} // namespace testing
