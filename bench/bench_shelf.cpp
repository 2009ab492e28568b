// The library at scale. The real application (the host program, offscreen,
// 1280x720) against a served catalog whose one music folder holds 30, 3,000
// and 6,000 entries, each with a cover of its own, started at that folder;
// and the album screen of a story whose track list has 4 and 400 tracks. A
// run is the time from spawning the program until it reports "bereit" (the
// shelf shown and the covers of the cards that exist loaded), its peak
// resident memory, and the covers that the server was asked for until then.
// Then, in this process, the same application (ApplicationEntry in an
// offscreen window, as the host runs it) scrolls the 6,000-entry folder from
// top to bottom in steps of half a screen: its resident memory along the way,
// and the time from each step until its frame is on screen.
//
// Targets: time 6,000 ÷ 30 at most 1.5; peak memory at 6,000 at most that at
// 30 + 40 MiB; covers asked for on opening at most the visible cards and two
// screens more; while scrolling, memory at most 60 MiB above its start and no
// step longer than 50 ms; 400 tracks against 4: peak memory at most + 20 MiB,
// time at most 1.3 times.
//
//   bench_shelf [--runs N] [--verbose]     (default 5 runs of each size)

#include "BenchFigures.h"
#include "NextFrame.h"
#include "core/PendingWork.h"
#include "shell/ApplicationEntry.h"
#include "support/ApplicationModules.h"
#include "support/ItemSearch.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace kestrava::bench;

bool verbose = false;
const QSize windowSize(1280, 720);

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// A cover of the size the operator's covers have; every entry's address
// names a link to it, so that each card loads a picture of its own.
QByteArray coverPicture()
{
    QImage picture(600, 316, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 600, 316);
    gradient.setColorAt(0, QColor(0xFF, 0xDA, 0x84));
    gradient.setColorAt(1, QColor(0x6A, 0x3F, 0xC4));
    painter.fillRect(picture.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect((i * 97) % 560, (i * 53) % 280, 40, 36), QColor::fromHsv((i * 37) % 360, 160, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A folder served by the loopback test server (a process of its own): the
// catalog at the endpoint's path and the covers, links to one picture.
class ServedLibrary
{
public:
    explicit ServedLibrary(int covers)
    {
        const QDir root(m_folder.path());
        root.mkpath(QStringLiteral("root/media/covers"));
        root.mkpath(QStringLiteral("root/wp-json/kestrava-youth/v1"));
        QFile picture(root.filePath(QStringLiteral("root/media/picture.png")));
        if (picture.open(QIODevice::WriteOnly))
            picture.write(coverPicture());
        picture.close();
        for (int i = 1; i <= covers; ++i)
            QFile::link(QStringLiteral("../picture.png"),
                        root.filePath(QStringLiteral("root/media/covers/%1.png").arg(i)));

        m_server.setProgram(QStringLiteral(KESTRAVA_TEST_SERVER));
        m_server.setArguments({QStringLiteral("--root"), root.filePath(QStringLiteral("root"))});
        m_server.setStandardErrorFile(logFile());
        m_server.start();
        if (m_server.waitForReadyRead(10'000)) {
            const QByteArray line = m_server.readLine().trimmed();
            if (line.startsWith("port "))
                m_port = line.mid(5).toInt();
        }
    }

    ~ServedLibrary()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    bool ready() const { return m_port > 0; }
    QByteArray origin() const { return "https://localhost:" + QByteArray::number(m_port); }
    QString logFile() const { return m_folder.filePath(QStringLiteral("server.log")); }
    QString dataFolder() const { return m_folder.filePath(QStringLiteral("data")); }

    void serveCatalog(const QByteArray &catalog) const
    {
        QFile file(QDir(m_folder.path()).filePath(QStringLiteral("root/wp-json/kestrava-youth/v1/catalog")));
        if (file.open(QIODevice::WriteOnly))
            file.write(catalog);
    }

    // Covers asked for since the server started.
    int coverRequests() const
    {
        QFile log(logFile());
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("GET /media/covers/")) : -1;
    }

    // The settings with which the application takes its catalog and
    // covers from this server, with a data folder of its own.
    std::vector<std::pair<QByteArray, QByteArray>> settings() const
    {
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"LOCALAPPDATA", QFile::encodeName(dataFolder())},
                {"KESTRAVA_SITE_DOMAIN", "localhost"},
                {"KESTRAVA_DOWNLOAD_HOST", "localhost"},
                {"KESTRAVA_CATALOG_HOST", "127.0.0.1:" + QByteArray::number(m_port)},
                {"KESTRAVA_CA_FILE", KESTRAVA_TEST_CA_DIR "/ca.pem"}};
    }

    // A fresh data folder: no kept catalog, no kept covers.
    void forgetData() const { QDir(dataFolder()).removeRecursively(); }

private:
    QTemporaryDir m_folder;
    QProcess m_server;
    int m_port = 0;
};

struct Run
{
    bool ok = false;
    double readyMs = 0;
    long peakKiB = 0;
    std::string failure;
};

// Spawns the host program with `arguments` and the library's settings and
// waits until it reports "bereit" and ends; its peak memory comes from the
// kernel's account of the ended child.
Run launch(const ServedLibrary &library, const std::vector<std::string> &arguments)
{
    Run run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        run.failure = std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    if (!verbose)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    const std::string program = KESTRAVA_APPLICATION;
    std::vector<std::string> texts{program, "--report-start"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables;
    const auto settings = library.settings();
    for (char **variable = environ; *variable != nullptr; ++variable) {
        const std::string text(*variable);
        const std::string name = text.substr(0, text.find('='));
        if (std::none_of(settings.begin(), settings.end(),
                         [&name](const auto &setting) { return setting.first.toStdString() == name; }))
            variables.push_back(text);
    }
    for (const auto &[name, value] : settings)
        variables.push_back(name.toStdString() + '=' + value.toStdString());
    std::vector<char *> argv, envp;
    for (std::string &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        run.failure = program + ": " + std::strerror(spawned);
        return run;
    }
    std::string output;
    char buffer[1024];
    bool ready = false;
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        output.append(buffer, std::size_t(got));
        if (!ready && output.find("bereit\n") != std::string::npos) {
            run.readyMs = msSince(start);
            ready = true;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.failure = "the application ended with status " + std::to_string(status);
    else if (!ready)
        run.failure = "the application did not report that it was ready";
    run.ok = run.failure.empty();
    return run;
}

struct Figures
{
    double readyMs = 0;
    double peakMiB = 0;
    double covers = 0;
};

// `runs` starts with a fresh data folder each; the medians.
bool measure(ServedLibrary &library, const std::vector<std::string> &arguments, int runs, Figures *figures)
{
    std::vector<double> ready, peak;
    for (int i = 0; i < runs; ++i) {
        library.forgetData();
        const Run run = launch(library, arguments);
        if (!run.ok) {
            std::fprintf(stderr, "%s\n", run.failure.c_str());
            return false;
        }
        ready.push_back(run.readyMs);
        peak.push_back(double(run.peakKiB) / 1024.0);
    }
    *figures = {median(ready), median(peak), 0};
    return true;
}

struct Scroll
{
    bool ok = false;
    int steps = 0;
    int visibleCards = 0; // on screen at the top of the folder
    int cardsAtMost = 0;
    double residentStartMiB = 0;
    double residentMostMiB = 0;
    double slowestStepMs = 0;
    double medianStepMs = 0;
    std::string failure;
};

int cardsIn(QQuickItem *tiles)
{
    int count = 0;
    for (QQuickItem *child : tiles->childItems())
        count += child->property("cardColor").isValid() ? 1 : 0;
    return count;
}

// The cards of which some part is inside the scrolling page's visible area.
int cardsOnScreen(QQuickItem *tiles, QQuickItem *list)
{
    int count = 0;
    const QRectF visible(0, 0, list->width(), list->height());
    for (QQuickItem *child : tiles->childItems()) {
        if (child->property("cardColor").isValid()
            && child->mapRectToItem(list, QRectF(0, 0, child->width(), child->height())).intersects(visible))
            ++count;
    }
    return count;
}

// The application in this process, at the big folder, scrolled from top to
// bottom in steps of half a screen; each step waits until its frame is
// swapped and the covers it asked for are there.
Scroll scrollThrough(const ServedLibrary &library)
{
    Scroll scroll;
    for (const auto &[name, value] : library.settings())
        qputenv(name.constData(), value);
    library.forgetData();
    ::testing::registerApplicationModules();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import Kestrava.Jugend\nApplicationEntry {}", QUrl());
    std::unique_ptr<kestrava::ApplicationEntry> entry(qobject_cast<kestrava::ApplicationEntry *>(
        component.createWithInitialProperties({{"assetFolder", QStringLiteral(KESTRAVA_DATA_DIR "/assets")},
                                               {"arguments", QStringList{"--section", "musik", "--folder", "11"}}})));
    if (!entry || !entry->root()) {
        scroll.failure = "the application did not start: " + component.errorString().toStdString();
        return scroll;
    }
    QQuickWindow window;
    window.resize(windowSize);
    entry->root()->setParentItem(window.contentItem());
    entry->root()->setSize(windowSize);
    window.show();
    if (!QTest::qWaitFor([&] { return entry->isSettled(); }, 60'000)) {
        scroll.failure = "the application did not settle";
        return scroll;
    }
    QQuickItem *list = testing::findByName(entry->root(), QStringLiteral("homeList"));
    QQuickItem *tiles = testing::findByName(entry->root(), QStringLiteral("shelfTiles"));
    if (!list || !tiles) {
        scroll.failure = "no shelf";
        return scroll;
    }
    QTest::qWait(200);
    scroll.visibleCards = cardsOnScreen(tiles, list);
    scroll.residentStartMiB = residentMiB();
    scroll.residentMostMiB = scroll.residentStartMiB;

    std::vector<double> steps;
    const qreal step = list->height() / 2;
    const qreal bottom = list->property("contentHeight").toReal() - list->height();
    NextFrame nextFrame(window);
    for (qreal y = step; y <= bottom + step; y += step) {
        nextFrame.expect();
        const Clock::time_point start = Clock::now();
        list->setProperty("contentY", std::min(y, bottom));
        if (!nextFrame.wait()) {
            scroll.failure = "no frame after a step";
            return scroll;
        }
        steps.push_back(msSince(start));
        scroll.cardsAtMost = std::max(scroll.cardsAtMost, cardsIn(tiles));
        // The covers of the new cards arrive before the next step, as they
        // would for a reader who looks at them (a step goes on after 2 s).
        [[maybe_unused]] const bool shown = QTest::qWaitFor([] { return !kestrava::PendingWork::instance().busy(); },
                                                            2000);
        scroll.residentMostMiB = std::max(scroll.residentMostMiB, residentMiB());
    }
    entry->root()->setParentItem(nullptr);
    entry.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scroll.steps = int(steps.size());
    scroll.slowestStepMs = *std::max_element(steps.begin(), steps.end());
    scroll.medianStepMs = median(steps);
    scroll.ok = true;
    return scroll;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--verbose]\n", argv[0]);
            return 2;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    constexpr int sizes[] = {30, 3000, 6000};
    ServedLibrary library(sizes[2]);
    if (!library.ready()) {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    std::printf("platform offscreen; window %dx%d; %d runs of each, a fresh data folder each\n", windowSize.width(),
                windowSize.height(), runs);

    std::vector<Figures> shelves;
    for (const int size : sizes) {
        library.serveCatalog(kestrava::bench::generateShelfCatalog(size, library.origin(), "https://localhost"));
        Figures figures;
        const int before = library.coverRequests();
        if (!measure(library, {"--section", "musik", "--folder", "11"}, runs, &figures))
            return 1;
        figures.covers = double(library.coverRequests() - before) / runs;
        shelves.push_back(figures);
        std::printf("folder of %5d entries: until settled %7.1f ms, peak memory %6.1f MiB, covers asked for per run %.1f\n",
                    size, figures.readyMs, figures.peakMiB, figures.covers);
    }

    std::vector<Figures> albums;
    for (const int tracks : {4, 400}) {
        library.serveCatalog(kestrava::bench::generateStoryCatalog(tracks, library.origin(), "https://localhost"));
        Figures figures;
        if (!measure(library, {"--section", "hoergeschichten", "--entry", "jugend-1"}, runs, &figures))
            return 1;
        albums.push_back(figures);
        std::printf("story of %3d tracks: until its album screen settled %7.1f ms, peak memory %6.1f MiB\n", tracks,
                    figures.readyMs, figures.peakMiB);
    }

    library.serveCatalog(kestrava::bench::generateShelfCatalog(sizes[2], library.origin(), "https://localhost"));
    const Scroll scroll = scrollThrough(library);
    if (!scroll.ok) {
        std::fprintf(stderr, "scrolling: %s\n", scroll.failure.c_str());
        return 1;
    }
    std::printf("scrolling the folder of %d entries in %d steps of half a screen: resident %.1f MiB at the start, "
                "%.1f MiB at most; cards on screen at the top %d, cards made at most %d; a step until its frame: "
                "median %.1f ms, slowest %.1f ms\n",
                sizes[2], scroll.steps, scroll.residentStartMiB, scroll.residentMostMiB, scroll.visibleCards,
                scroll.cardsAtMost, scroll.medianStepMs, scroll.slowestStepMs);

    const double timeRatio = shelves[2].readyMs / shelves[0].readyMs;
    // Two screens more than the visible cards: the cards of three screens.
    const int coverTarget = 3 * scroll.visibleCards;
    std::printf("covers asked for on opening the folder of 6000: %.1f (target at most %d, the %d visible cards and two "
                "screens more): %s\n",
                shelves[2].covers, coverTarget, scroll.visibleCards, verdict(shelves[2].covers <= coverTarget));
    const double memoryAbove = shelves[2].peakMiB - shelves[0].peakMiB;
    std::printf("time 6000 / 30: %.2f (target at most 1.5): %s\n", timeRatio, verdict(timeRatio <= 1.5));
    std::printf("peak memory at 6000: %.1f MiB above 30 (target at most 40): %s\n", memoryAbove,
                verdict(memoryAbove <= 40));
    std::printf("scrolling: memory %.1f MiB above its start (target at most 60): %s; slowest step %.1f ms "
                "(target at most 50): %s\n",
                scroll.residentMostMiB - scroll.residentStartMiB,
                verdict(scroll.residentMostMiB - scroll.residentStartMiB <= 60), scroll.slowestStepMs,
                verdict(scroll.slowestStepMs <= 50));
    const double trackTime = albums[1].readyMs / albums[0].readyMs;
    const double trackMemory = albums[1].peakMiB - albums[0].peakMiB;
    std::printf("400 tracks against 4: time %.2f (target at most 1.3): %s; peak memory %.1f MiB above (target at most "
                "20): %s\n",
                trackTime, verdict(trackTime <= 1.3), trackMemory, verdict(trackMemory <= 20));
    return 0;
}
