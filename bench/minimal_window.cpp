// The yardstick of the start-up benchmarks: the smallest Qt Quick program with
// a window of the application's size that shows a rectangle. It prints
// "erstes Bild" once its first frame is on screen and exits.
//
// With --controls it shows instead a window of Qt Quick Controls in the
// application's style (Material, dark): a tool bar with a button and a title,
// and a page with a button, a progress bar and a label. That is what any
// application of this kind pays before it shows anything of its own.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const bool controls = QCoreApplication::arguments().contains(QStringLiteral("--controls"));
    QQmlApplicationEngine engine;
    if (!controls) {
        engine.loadData("import QtQuick\n"
                        "Window {\n"
                        "    x: 10; y: 10; width: 1280; height: 720\n"
                        "    visible: true\n"
                        "    color: \"#191625\"\n"
                        "    Rectangle { anchors.fill: parent; anchors.margins: 40; radius: 12; color: \"#30214F\" }\n"
                        "}\n");
    } else {
        engine.loadData("import QtQuick\n"
                        "import QtQuick.Controls.Material\n"
                        "import QtQuick.Layouts\n"
                        "ApplicationWindow {\n"
                        "    x: 10; y: 10; width: 1280; height: 720\n"
                        "    visible: true\n"
                        "    Material.theme: Material.Dark\n"
                        "    header: ToolBar {\n"
                        "        RowLayout {\n"
                        "            anchors.fill: parent\n"
                        "            ToolButton { text: \"Zur\u00fcck\" }\n"
                        "            Label { text: \"KESTRAVA\"; font.pixelSize: 17; Layout.fillWidth: true }\n"
                        "        }\n"
                        "    }\n"
                        "    StackView {\n"
                        "        anchors.fill: parent\n"
                        "        initialItem: Page {\n"
                        "            Column {\n"
                        "                anchors.centerIn: parent\n"
                        "                spacing: 16\n"
                        "                Button { text: \"Musik\" }\n"
                        "                ProgressBar { indeterminate: true }\n"
                        "                Label { text: \"Willkommen\" }\n"
                        "            }\n"
                        "        }\n"
                        "    }\n"
                        "}\n");
    }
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
