// The space the library takes, as the screen „Einstellungen“ measures it: a
// data folder with 10,000 covers' copies (in the disk cache's layout) beside
// a few books, measured while a window animates, so that every frame that
// the measurement holds up shows as a long one. Prints the time until the
// sizes are known and the longest frame while it ran (the aim: none over
// 50 ms), each as the median of the runs, the worst run's longest frame too.
//
//   bench_storage [--runs N] [--covers N]

#include "BenchFigures.h"

#include "settings/StorageSpace.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

bool fillFolder(const QString &data, int covers)
{
    const QByteArray cover(12'000, 'c');
    for (int i = 0; i < covers; ++i) {
        const QString folder = QStringLiteral("%1/Titelbilder/data8/%2").arg(data).arg(i % 16, 0, 16);
        if (!QDir().mkpath(folder))
            return false;
        QFile file(QStringLiteral("%1/%2.d").arg(folder).arg(i, 8, 16, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(cover) != cover.size())
            return false;
    }
    QDir().mkpath(data + QStringLiteral("/EPUB"));
    for (int i = 0; i < 20; ++i) {
        QFile book(QStringLiteral("%1/EPUB/buch-%2.epub").arg(data).arg(i));
        if (!book.open(QIODevice::WriteOnly) || book.write(QByteArray(300'000, 'e')) != 300'000)
            return false;
    }
    return true;
}

struct Run
{
    double measuredMs = 0;
    double longestFrameMs = 0;
    qint64 coverBytes = 0;
};

Run measureOnce(QQuickWindow &window, const QString &data)
{
    StorageSpace space;
    space.setCoverFolder(data + QStringLiteral("/Titelbilder"));
    space.setBookFolder(data + QStringLiteral("/EPUB"));
    space.setOfflineAlbums(nullptr);

    Run run;
    std::optional<Clock::time_point> lastFrame;
    const QMetaObject::Connection frames = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        const Clock::time_point now = Clock::now();
        if (lastFrame)
            run.longestFrameMs = std::max(run.longestFrameMs,
                                          std::chrono::duration<double, std::milli>(now - *lastFrame).count());
        lastFrame = now;
    });
    QEventLoop loop;
    QObject::connect(&space, &StorageSpace::measured, &loop, &QEventLoop::quit);
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    // A few frames first, so that the longest one is timed from a frame that ran before.
    QEventLoop warm;
    QTimer::singleShot(200, &warm, &QEventLoop::quit);
    warm.exec();
    run.longestFrameMs = 0;
    const Clock::time_point start = Clock::now();
    space.measure();
    loop.exec();
    run.measuredMs = msSince(start);
    run.coverBytes = space.coverBytes();
    QObject::disconnect(frames);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int runs = 5;
    int covers = 10'000;
    const QStringList arguments = application.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--runs"))
            runs = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--covers"))
            covers = std::max(1, arguments[i + 1].toInt());
    }

    QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("kestrava-jugend"));
    if (!folder.isValid() || !fillFolder(data, covers)) {
        std::fprintf(stderr, "Der Datenordner konnte nicht angelegt werden.\n");
        return 1;
    }

    // A window that draws a frame whenever it can: an item that turns all the time.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Rectangle {
    width: 420; height: 300; color: "#191625"
    Rectangle {
        anchors.centerIn: parent; width: 120; height: 120; color: "#ffda84"
        RotationAnimation on rotation { from: 0; to: 360; duration: 2000; loops: Animation.Infinite }
    }
}
)",
                      QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(420, 300);
    root->setParentItem(window.contentItem());
    window.show();

    std::vector<double> measured;
    std::vector<double> frames;
    qint64 bytes = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = measureOnce(window, data);
        measured.push_back(run.measuredMs);
        frames.push_back(run.longestFrameMs);
        bytes = run.coverBytes;
    }
    const double worst = *std::max_element(frames.begin(), frames.end());
    std::printf("Platform %s, %d covers (%lld bytes), %d runs\n", qPrintable(QGuiApplication::platformName()), covers,
                static_cast<long long>(bytes), runs);
    std::printf("sizes known after:        %8.1f ms (median)\n", median(measured));
    std::printf("longest frame meanwhile:  %8.1f ms (median), %.1f ms (worst run); aim at most 50 ms: %s\n",
                median(frames), worst, verdict(worst <= 50));
    return bytes == qint64(covers) * 12'000 ? 0 : 1;
}
