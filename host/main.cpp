// The host program: opens the main window and runs the application module that
// lies in the folder "data" beside the executable.

#include "EngineApplication.h"
#include "EngineProject.h"
#include "EngineWindow.h"
#include "ExitDeadline.h"
#include "HostOptions.h"
#include "TerminationSignals.h"
#include "WindowPlacement.h"

#ifdef Q_OS_WIN
#include "windows/WindowsIntegration.h"
#endif

#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <optional>

#include <cstdio>

namespace {

const QString windowTitle = QStringLiteral("KESTRAVA Dadoro- und Rozidizazeririz");
constexpr QPoint windowOrigin{10, 10};
// A screenshot waits this long at the most for the application to settle.
constexpr int screenshotTimeoutMs = 60'000;

void printError(const QString &message)
{
    std::fprintf(stderr, "kestrava_jugend: %s\n", message.toLocal8Bit().constData());
}

// Ends the event loop with `code`, which an end by the exit deadline keeps too.
void endWith(int code)
{
    exitDeadline::setExitCode(code);
    QCoreApplication::exit(code);
}

void takeScreenshot(EngineWindow &window, const QString &file)
{
    const QImage image = window.grabWindow();
    if (image.isNull() || !image.save(file, "PNG")) {
        printError(QStringLiteral("Das Bildschirmfoto konnte nicht nach %1 geschrieben werden.").arg(file));
        endWith(1);
        return;
    }
    endWith(0);
}

// One line on standard output: the window's place in logical pixels, the same
// in physical pixels by the monitor's scaling (truncated toward zero), the
// scaling and the size of the rendered frame. On Windows the place is the
// window's outer rectangle as the system holds it, title bar and border
// included (that is what is created at the origin and size), the logical
// place is that divided by the scaling, and the monitor's work area follows.
void printGeometry(EngineWindow &window)
{
    const double scale = window.devicePixelRatio();
#ifdef Q_OS_WIN
    const kestrava::PixelRect physical = kestrava::windowRectangle(window);
    const QRect logical(qRound(physical.x / scale), qRound(physical.y / scale), qRound(physical.width / scale),
                        qRound(physical.height / scale));
#else
    const QRect logical = window.geometry();
    const kestrava::PixelRect physical =
        kestrava::scaledPlacement({logical.x(), logical.y(), logical.width(), logical.height()}, scale);
#endif
    const QImage frame = window.grabWindow();
    std::printf("logisch %d,%d %dx%d; physisch %d,%d %dx%d; Skalierung %g; Bild %dx%d", logical.x(), logical.y(),
                logical.width(), logical.height(), physical.x, physical.y, physical.width, physical.height, scale,
                frame.width(), frame.height());
#ifdef Q_OS_WIN
    // Where the window may lie: the monitor without the taskbar.
    const kestrava::PixelRect area = kestrava::workArea(window);
    std::printf("; Arbeitsfläche %d,%d %dx%d", area.x, area.y, area.width, area.height);
#endif
    std::printf("\n");
    std::fflush(stdout);
    endWith(0);
}

void printLine(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// "erstes Bild" once the first frame is on screen, then "bereit" once the
// application has also settled, and the end of the program.
void reportStart(EngineWindow &window, EngineApplication &application)
{
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&window, &application] {
            printLine("erstes Bild");
            const auto ready = [] {
                printLine("bereit");
                endWith(0);
            };
            if (application.isSettled())
                ready();
            else
                QObject::connect(&application, &EngineApplication::settled, &window, ready, Qt::SingleShotConnection);
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(screenshotTimeoutMs, &window, [] {
        printError(QStringLiteral("Die Anwendung ist nicht rechtzeitig zur Ruhe gekommen."));
        endWith(1);
    });
}

} // namespace

int main(int argc, char **argv)
{
    exitDeadline::arm();
#ifdef Q_OS_WIN
    // Console and COM apartment first; the arguments from the system's splitting in UTF-8.
    kestrava::WindowsProcess windowsProcess;
    argc = windowsProcess.argc();
    argv = windowsProcess.argv();
#endif
    const HostOptions options = HostOptions::parse(argc, argv);
    if (!options.error.isEmpty()) {
        printError(options.error);
        return 2;
    }
    // A screenshot or a geometry report never needs a display.
    if ((options.screenshotFile || options.printGeometry) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kestrava-jugend"));
    QGuiApplication::setApplicationDisplayName(windowTitle);
    // Connected first, so that it runs before what the application does at its
    // end: from here on the process ends within the deadline (which a close
    // of the window or a termination signal has started already).
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { exitDeadline::start(); });
    const TerminationSignals terminationSignals;

    const EngineProject project = EngineProject::beside(QCoreApplication::applicationDirPath(),
                                                        options.applicationArguments);

    // The application first, the window then; see EngineApplication.
    EngineApplication engineApplication(project);
    if (!engineApplication.load()) {
        printError(engineApplication.errorString());
        return 1;
    }
    EngineWindow window(engineApplication.root(), windowTitle, windowOrigin, options.size);

#ifdef Q_OS_WIN
    kestrava::placeWindow(window, windowOrigin, options.size);
#endif

    if (options.printGeometry)
        // Once: a second frame may be swapped before the queued call runs.
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [&window] { printGeometry(window); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    if (options.reportStart)
        reportStart(window, engineApplication);
    if (options.screenshotFile) {
        const QString file = *options.screenshotFile;
        if (engineApplication.isSettled())
            QTimer::singleShot(0, &window, [&window, file] { takeScreenshot(window, file); });
        else
            QObject::connect(
                &engineApplication, &EngineApplication::settled, &window,
                [&window, file] { takeScreenshot(window, file); }, Qt::QueuedConnection);
        QTimer::singleShot(screenshotTimeoutMs, &window, [] {
            printError(QStringLiteral("Die Anwendung ist nicht rechtzeitig zur Ruhe gekommen."));
            endWith(1);
        });
    }

    // The content is complete before the window is first exposed, so its first
    // frame already shows the application.
    window.show();
    const int code = application.exec();
    // The window, the application and Qt's threads go next; bounded as well.
    exitDeadline::setExitCode(code);
    exitDeadline::start();
    return code;
}
