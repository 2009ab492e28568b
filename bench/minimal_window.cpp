// The yardstick of the start-up benchmarks: the smallest Qt Quick program with
// a window of the application's size that shows a rectangle. It prints
// "erstes Bild" once its first frame is on screen and exits.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window {\n"
                    "    x: 10; y: 10; width: 1280; height: 720\n"
                    "    visible: true\n"
                    "    color: \"#191625\"\n"
                    "    Rectangle { anchors.fill: parent; anchors.margins: 40; radius: 12; color: \"#30214F\" }\n"
                    "}\n");
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (window == nullptr) {
        std::fprintf(stderr, "minimal_window: the window could not be created\n");
        return 1;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::printf("erstes Bild\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return application.exec();
}
