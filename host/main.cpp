// The host program: opens the main window and runs the application module that
// lies in the folder "data" beside the executable.

#include "EngineProject.h"
#include "EngineWindow.h"
#include "HostOptions.h"

#include <QGuiApplication>
#include <QImage>
#include <QTimer>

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

void takeScreenshot(EngineWindow &window, const QString &file)
{
    const QImage image = window.grabWindow();
    if (image.isNull() || !image.save(file, "PNG")) {
        printError(QStringLiteral("Das Bildschirmfoto konnte nicht nach %1 geschrieben werden.").arg(file));
        QCoreApplication::exit(1);
        return;
    }
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    const HostOptions options = HostOptions::parse(argc, argv);
    if (!options.error.isEmpty()) {
        printError(options.error);
        return 2;
    }
    // A screenshot never needs a display.
    if (options.screenshotFile && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kestrava-jugend"));
    QGuiApplication::setApplicationDisplayName(windowTitle);

    const EngineProject project =
        EngineProject::beside(QCoreApplication::applicationDirPath(), options.applicationArguments);

    EngineWindow window(project);
    if (!window.open(windowTitle, windowOrigin, options.size)) {
        printError(window.errorString());
        return 1;
    }

    if (options.screenshotFile) {
        const QString file = *options.screenshotFile;
        if (window.isSettled())
            QTimer::singleShot(0, &window, [&window, file] { takeScreenshot(window, file); });
        else
            QObject::connect(&window, &EngineWindow::settled, &window,
                             [&window, file] { takeScreenshot(window, file); }, Qt::QueuedConnection);
        QTimer::singleShot(screenshotTimeoutMs, &window, [] {
            printError(QStringLiteral("Die Anwendung ist nicht rechtzeitig zur Ruhe gekommen."));
            QCoreApplication::exit(1);
        });
    }

    // The content is complete before the window is first exposed, so its first
    // frame already shows the application.
    window.show();
    return application.exec();
}
