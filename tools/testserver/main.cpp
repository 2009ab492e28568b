// kestrava_testserver --root DIR [--port N] [--certificates DIR] [--delay PATH=MS ...]
// Serves DIR over HTTPS at https://127.0.0.1:PORT/ (and at [::1]:PORT where the
// system has an IPv6 loopback) with the test certificates; the files named by
// --delay are answered only after that many milliseconds.
// Prints "port N" as the first line on standard output once it listens, one
// line per answered request on standard error, and exits on SIGINT or SIGTERM
// (on Windows: on Ctrl+C in its console).

#include "LoopbackServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN

// Ctrl+C, Ctrl+Break and the console's closing arrive on a thread of their own.
BOOL WINAPI onConsoleEvent(DWORD)
{
    // Posts the quit to the application's own thread, since this handler runs on another one; the
    // event loop there picks it up.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    // TRUE marks the event as handled, so the default handler, which would end the process at
    // once, is not reached.
    return TRUE;
}

// Turns the console's Ctrl+C into a quit of the event loop.
bool quitOnSignals(QCoreApplication &)
{
    return SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

#else

// Entry 0 is watched by the event loop, entry 1 is written by the handler. They are at file scope
// because a signal handler is given no pointer to data of its own.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // A signal handler may call only async-signal-safe functions: write() is one,
    // QCoreApplication::quit() is not. The byte's value carries no meaning; its arrival alone
    // wakes the notifier.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Turns SIGINT and SIGTERM into a quit of the event loop.
bool quitOnSignals(QCoreApplication &application)
{
    // The pair must exist before the handlers are installed, or an early signal would write to
    // descriptor -1 and be lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application] { application.quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

#endif

// Returns the exit code, so that main() can report and leave in a single return statement.
int fail(const QString &message)
{
    std::fprintf(stderr, "kestrava_testserver: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrava_testserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a folder over HTTPS on 127.0.0.1 and ::1 with the test certificates."));
    parser.addHelpOption();
    const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("The folder to serve at \"/\"."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The port (default: a free one)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    // The default comes from the build: KESTRAVA_TEST_CA_DIR has to be defined as a string
    // literal.
    const QCommandLineOption certificates(QStringLiteral("certificates"),
                                          QStringLiteral("The folder of the test certificates."), QStringLiteral("DIR"),
                                          QStringLiteral(KESTRAVA_TEST_CA_DIR));
    const QCommandLineOption delay(
        QStringLiteral("delay"),
        QStringLiteral("Answers the file PATH below DIR (e.g. /catalog.json) only after MS milliseconds."),
        QStringLiteral("PATH=MS"));
    const QCommandLineOption sendCa(QStringLiteral("send-ca"),
                                    QStringLiteral("Sends the test CA after the server's certificate, as its chain."));
    const QCommandLineOption redirect(QStringLiteral("redirect"),
                                      QStringLiteral("Answers PATH with a redirect (302) to URL."),
                                      QStringLiteral("PATH=URL"));
    parser.addOptions({root, port, certificates, delay, sendCa, redirect});
    // Ends the process itself on --help or an unknown option, so the code below sees only the
    // options added above.
    parser.process(application);

    // The parser has no notion of a required option, hence the check by hand.
    if (!parser.isSet(root))
        return fail(QStringLiteral("--root DIR is required"));
    const QDir folder(parser.value(root));
    if (!folder.exists())
        return fail(QStringLiteral("%1 is not a folder").arg(parser.value(root)));
    bool validPort = false;
    // The conversion fails for text and negative numbers. The upper limit keeps the later cast to
    // quint16 lossless: 70000 would otherwise wrap to 4464.
    const uint portNumber = parser.value(port).toUInt(&validPort);
    if (!validPort || portNumber > 65535)
        return fail(QStringLiteral("--port wants a number from 0 to 65535"));
    const testing::TestCertificates loaded = testing::TestCertificates::load(parser.value(certificates));
    if (!loaded.isValid())
        return fail(loaded.errorString());
    // On Unix, a signal that comes before exec() is not lost: its byte waits in the socket until
    // the event loop runs the notifier.
    if (!quitOnSignals(application))
        return fail(QStringLiteral("cannot set up the quit on a signal"));

    testing::LoopbackServer server;
    server.serveFolder(QStringLiteral("/"), folder.absolutePath());
    for (const QString &redirected : parser.values(redirect)) {
        // Splits at the first '=', because a URL may hold more of them: "/a=/b?x=1" gives the path
        // "/a" and the target "/b?x=1".
        const qsizetype equals = redirected.indexOf(u'=');
        const QString path = redirected.left(equals);
        // Covers a missing '=' (-1) and an empty path (0). It must come before sliced(), which
        // needs a position inside the string.
        if (equals <= 0 || !path.startsWith(u'/'))
            return fail(QStringLiteral("--redirect wants PATH=URL with a path starting with /, not %1").arg(redirected));
        server.script(path, {.status = 302, .headers = {{"Location", redirected.sliced(equals + 1).toUtf8()}}});
    }
    for (const QString &delayed : parser.values(delay)) {
        // Splits at the last '=', because here the path may hold one and the number cannot:
        // "/a=b.json=250" delays "/a=b.json" by 250 ms.
        const qsizetype equals = delayed.lastIndexOf(u'=');
        bool validDelay = false;
        // Without an '=' nothing is converted, validDelay stays false and the argument is refused
        // below.
        const int ms = equals > 0 ? delayed.sliced(equals + 1).toInt(&validDelay) : 0;
        const QString path = delayed.left(equals);
        if (!validDelay || ms < 0 || !path.startsWith(u'/'))
            return fail(
                QStringLiteral("--delay wants PATH=MS with a path starting with / and a number, not %1").arg(delayed));
        QFile file(folder.absolutePath() + path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1 cannot be read: %2").arg(file.fileName(), file.errorString()));
        // The content is read once, at startup; later changes to the file do not show in the
        // delayed answer.
        server.script(path, {.status = 200, .body = file.readAll(), .headDelayMs = ms});
    }
    // Logs a line such as "#3 GET /a.json?x=1 (range bytes=0-99) -> 206", where 3 is the
    // connection's number.
    QObject::connect(&server, &testing::LoopbackServer::responding, &server,
                     [](const testing::ReceivedRequest &request, int status) {
                         QByteArray line = request.method + ' ' + request.path.toUtf8();
                         if (!request.query.isEmpty())
                             line += '?' + request.query.toString(QUrl::FullyEncoded).toUtf8();
                         if (const QByteArray range = request.header("range"); !range.isEmpty())
                             line += " (range " + range + ')';
                         std::fprintf(stderr, "#%d %s -> %d\n", request.connection, line.constData(), status);
                     });
    // A copy, so that the issuers can be set for this run while the loaded certificates stay as
    // they are.
    testing::ServerIdentity identity = loaded.server();
    if (parser.isSet(sendCa))
        identity.issuers = {loaded.ca()};
    if (!server.listen(identity, quint16(portNumber)))
        return fail(server.errorString());
    // Asks the server for the port instead of repeating the option, which may be 0 for a free one.
    std::printf("port %u\n", unsigned(server.port()));
    // Standard output is fully buffered when it goes to a pipe; unflushed, the line would not
    // reach a waiting parent process while the server runs.
    std::fflush(stdout);

    const int code = application.exec();
    server.close();
    return code;
}
