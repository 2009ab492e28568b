// Searching the library at scale. The real application (ApplicationEntry in
// an offscreen window of 1280x720, as the host runs it) with the generated
// catalog of 12 MiB as its kept catalog; its catalog host and the addresses
// in the catalog name a closed port on the loopback interface, so the refresh
// fails at once and every cover falls back to its section's picture. Queries
// are typed into the search field key by key, at a child's pace (a pause
// after each key, so that what a key started has ended before the next). Per
// keystroke: the time the window takes to deliver its press and release (the
// field's text, the query looked up in the index, the results' models and
// grids updated, the cards near the screen made), and the time until the
// frame that shows it is on screen (with what the event loop does before:
// the cards that went are deleted, the frame is drawn; the heights of the
// cards far below wait for that frame).
// Also: how long the index takes to build on the catalog's worker, against
// parsing the document.
//
// Target: median and 99th percentile of a keystroke at most 16 ms, handled and
// until its frame is on screen (waited for in an event loop of its own, which
// ends at the frame, rather than by polling).
//
//   bench_search [--rounds N] [--verbose]     (default 3 rounds of all queries; --verbose: each keystroke)

#include "BenchFigures.h"
#include "NextFrame.h"
#include "catalog/TitleSearch.h"
#include "catalog/YouthShelf.h"
#include "core/PendingWork.h"
#include "shell/ApplicationEntry.h"
#include "support/ItemSearch.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

void qml_register_types_Kestrava_Jugend();

namespace {

using namespace kestrava::bench;

const QSize windowSize(1280, 720);
constexpr qsizetype catalogLimit = 12 * 1024 * 1024;
constexpr double targetMs = 16;
// Typed one after the other; each replaces the one before (Ctrl+A, then its first key).
const char *const queries[] = {
    "drache", "maerchen im wald", "grosse ritter", "zauberer und katze", "schatz der insel", "ueber",
    "robo",   "xylophon"};

} // namespace

int main(int argc, char **argv)
{
    int rounds = 3;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--verbose]\n", argv[0]);
            return 2;
        }
    }

    int port = 0;
    const int refusing = closedPort(&port);
    if (refusing < 0) {
        std::fprintf(stderr, "no loopback port: %s\n", std::strerror(errno));
        return 1;
    }
    const QByteArray origin = "https://localhost:" + QByteArray::number(port);
    const QByteArray catalog = catalogAt(origin, catalogLimit);

    QTemporaryDir dataParent;
    QDir().mkpath(dataParent.filePath("kestrava-jugend/Katalog"));
    QFile cache(dataParent.filePath("kestrava-jugend/Katalog/jugend.json"));
    if (!cache.open(QIODevice::WriteOnly) || cache.write(catalog) != catalog.size()) {
        std::fprintf(stderr, "the cached catalog could not be written\n");
        return 1;
    }
    cache.close();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LOCALAPPDATA", dataParent.path().toLocal8Bit());
    qputenv("KESTRAVA_SITE_DOMAIN", "localhost");
    qputenv("KESTRAVA_DOWNLOAD_HOST", "localhost");
    qputenv("KESTRAVA_CATALOG_HOST", "127.0.0.1:" + QByteArray::number(port));
    qunsetenv("KESTRAVA_CA_FILE");
    QGuiApplication application(argc, argv);

    // The index against the parse, as the catalog's worker runs them.
    std::vector<double> parses, indexes;
    kestrava::Shelves shelves;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        shelves = kestrava::parseYouthShelfBytes(catalog);
        parses.push_back(msSince(start));
    }
    qsizetype items = 0;
    for (kestrava::YouthSection section : kestrava::allYouthSections)
        items += shelves[section].size();
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point start = Clock::now();
        const kestrava::SearchIndex index(shelves);
        indexes.push_back(msSince(start));
    }
    std::printf("platform offscreen; window %dx%d; catalog document %lld bytes, %lld shelf items\n", windowSize.width(),
                windowSize.height(), static_cast<long long>(catalog.size()), static_cast<long long>(items));
    std::printf("on the worker: parsing the document %.1f ms, building the search index %.1f ms (medians)\n",
                median(parses), median(indexes));
    std::fflush(stdout);

    qml_register_types_Kestrava_Jugend();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import Kestrava.Jugend\nApplicationEntry {}", QUrl());
    std::unique_ptr<kestrava::ApplicationEntry> entry(qobject_cast<kestrava::ApplicationEntry *>(
        component.createWithInitialProperties({{"assetFolder", QStringLiteral(KESTRAVA_DATA_DIR "/assets")}})));
    if (!entry || !entry->root()) {
        std::fprintf(stderr, "the application did not start: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(windowSize);
    entry->root()->setParentItem(window.contentItem());
    entry->root()->setSize(windowSize);
    window.show();
    entry->root()->forceActiveFocus();
    if (!QTest::qWaitFor([&] { return entry->isSettled(); }, 60'000)) {
        std::fprintf(stderr, "the application did not settle\n");
        return 1;
    }
    QQuickItem *field = testing::findByName(entry->root(), QStringLiteral("searchField"));
    QQuickItem *home = testing::findByName(entry->root(), QStringLiteral("home"));
    QObject *search = home ? home->property("homeState").value<QObject *>()->property("search").value<QObject *>()
                           : nullptr;
    if (!field || !search) {
        std::fprintf(stderr, "no search field\n");
        return 1;
    }
    QTest::qWait(200);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    if (window.activeFocusItem() != field) {
        std::fprintf(stderr, "Ctrl+F did not reach the search field\n");
        return 1;
    }

    // Not QTest::qWaitFor, which sleeps up to 10 ms between its looks.
    NextFrame nextFrame(window);
    std::vector<double> handled, shown;
    std::vector<std::pair<std::string, int>> found;
    for (int round = 0; round < rounds; ++round) {
        for (const char *query : queries) {
            QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
            for (const char *key = query; *key; ++key) {
                // What the key before started (covers falling back) has ended.
                [[maybe_unused]] const bool idle =
                    QTest::qWaitFor([] { return !kestrava::PendingWork::instance().busy(); }, 2000);
                QTest::qWait(30);
                nextFrame.expect();
                // Delivered as the window delivers a key of the keyboard, press and release.
                const QString text = QString(QLatin1Char(*key));
                const int code = *key == ' '                    ? Qt::Key_Space
                                 : QKeySequence(text).isEmpty() ? 0
                                                                : QKeySequence(text)[0].key();
                QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
                QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
                const Clock::time_point start = Clock::now();
                QCoreApplication::sendEvent(&window, &press);
                QCoreApplication::sendEvent(&window, &release);
                handled.push_back(msSince(start));
                const std::optional<Clock::time_point> swapped = nextFrame.wait();
                if (!swapped) {
                    std::fprintf(stderr, "no frame after a key\n");
                    return 1;
                }
                shown.push_back(std::chrono::duration<double, std::milli>(*swapped - start).count());
                if (verbose)
                    std::fprintf(stderr, "%-20s %8.2f ms handled, %8.2f ms until its frame, %6d found\n",
                                 qPrintable(field->property("text").toString()), handled.back(), shown.back(),
                                 search->property("count").toInt());
            }
            if (field->property("text").toString() != QString::fromLatin1(query)) {
                std::fprintf(stderr, "the field holds \"%s\", not \"%s\"\n",
                             qPrintable(field->property("text").toString()), query);
                return 1;
            }
            if (round == 0)
                found.emplace_back(query, search->property("count").toInt());
        }
    }
    entry->root()->setParentItem(nullptr);
    entry.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ::close(refusing);

    std::printf("found:");
    for (const auto &[query, count] : found)
        std::printf(" \"%s\" %d;", query.c_str(), count);
    std::printf("\n");
    const double handledMedian = percentile(handled, 0.5), handled99 = percentile(handled, 0.99);
    const double shownMedian = percentile(shown, 0.5), shown99 = percentile(shown, 0.99);
    std::printf("%zu keystrokes: handled median %.2f ms (quartiles %.2f-%.2f), 99th percentile %.2f ms, slowest %.2f "
                "ms; until the frame median %.2f ms (quartiles %.2f-%.2f), 99th percentile %.2f ms, slowest %.2f ms\n",
                handled.size(), handledMedian, percentile(handled, 0.25), percentile(handled, 0.75), handled99,
                *std::max_element(handled.begin(), handled.end()), shownMedian, percentile(shown, 0.25),
                percentile(shown, 0.75), shown99, *std::max_element(shown.begin(), shown.end()));
    std::printf("a keystroke handled within %.0f ms: median %s, 99th percentile %s; until its frame: median %s, 99th "
                "percentile %s\n",
                targetMs, verdict(handledMedian <= targetMs), verdict(handled99 <= targetMs),
                verdict(shownMedian <= targetMs), verdict(shown99 <= targetMs));
    return 0;
}
