// Reading aloud a chapter of 100,000 sentences: BookReader.qml with its
// BookReaderState in a real offscreen window, on a scripted speech engine
// that says every text at once. The chapters are 100,000 paragraphs of one
// sentence, 100 paragraphs of 1,000 sentences, and 50 paragraphs of a few
// sentences for comparison. A sample opens the reader in the middle of the
// chapter, starts reading and goes on for 40 sentences, each "said" 30 ms
// after it was asked for, so that the frame with its marking is drawn: it
// times the start (the button until the engine is asked to say the first
// sentence), each step (the end of a sentence until the next one is asked
// for, with its marking) and the longest time that the user-interface thread
// did not come back to its event loop meanwhile, which is the longest that a
// frame can have waited; and, for comparison, the longest while the reader
// opens there.
//
// Target: the start with 100,000 sentences at most 100 ms, and no stall over
// 100 ms.
//
//   bench_readaloud [--runs N]    (default 10 samples of each)

#include "core/SoundTurn.h"
#include "reader/BookReaderState.h"
#include "reader/ReaderInputs.h"
#include "reading/ReadingProgress.h"

#include "BenchFigures.h"
#include "support/ApplicationModules.h"
#include "support/ScriptedSpeech.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace kestrava;
using kestrava::bench::median;

namespace {

constexpr int steps = 40;

QString sentence(int i)
{
    static const char *const words[] = {"Mia", "und", "Ole", "bauen", "ein", "Baumhaus", "in", "der", "alten", "Eiche"};
    QString text = QStringLiteral("Satz %1:").arg(i);
    for (int w = 0; w < 6 + i % 9; ++w)
        text += QStringLiteral(" ") + QString::fromUtf8(words[(i + w * 7) % 10]);
    return text + QStringLiteral(".");
}

// A chapter of `paragraphs` paragraphs of `perParagraph` sentences each.
Chapter chapter(int paragraphs, int perParagraph)
{
    Chapter made{QStringLiteral("kapitel"), {}, QStringLiteral("Kapitel")};
    int count = 0;
    for (int p = 0; p < paragraphs; ++p) {
        QString text = QStringLiteral("<p>");
        for (int s = 0; s < perParagraph; ++s)
            text += (s ? QStringLiteral(" ") : QString()) + sentence(count++);
        made.paragraphs.append(text + QStringLiteral("</p>"));
    }
    return made;
}

// The longest time between two returns of the event loop, from start() on.
class StallWatch
{
public:
    StallWatch()
    {
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_tick.start();
    }
    double stop()
    {
        m_tick.stop();
        return std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
    }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// Runs the event loop until `condition` holds, at most 30 s; unlike QTest::qWaitFor it looks after every event,
// not every 10 ms.
template<typename Condition>
bool waitUntil(Condition condition)
{
    QElapsedTimer deadline;
    deadline.start();
    while (!condition()) {
        if (deadline.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Sample
{
    double startMs = 0;
    std::vector<double> stepMs;
    double startStallMs = 0;
    double stallMs = 0;
    // The longest stall while the reader opens at the chapter, before reading aloud.
    double openStallMs = 0;
};

class Bench
{
public:
    Bench()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        m_component = std::make_unique<QQmlComponent>(&m_engine);
        m_component->setData("import Kestrava.Jugend.Reader\nBookReader {}\n", QUrl());
        m_window.resize(1280, 720);
        m_window.show();
    }

    bool ready() const { return m_component->isReady(); }
    QString errors() const { return m_component->errorString(); }

    bool sample(const Chapter &chapter, Sample *sample)
    {
        const ChapterLoaderValue loader(ChapterLoader([chapter](DownloadProgress) {
            QPromise<QList<Chapter>> promise;
            promise.start();
            promise.addResult(QList<Chapter>{chapter});
            promise.finish();
            return promise.future();
        }));
        // Saved in the middle of the chapter; saves go nowhere.
        const QString file = m_folder.filePath(QStringLiteral("buch.json"));
        QFile saved(file);
        if (!saved.open(QIODevice::WriteOnly))
            return false;
        saved.write(
            QStringLiteral("{\"chapter\":\"kapitel\",\"paragraph\":%1}").arg(chapter.paragraphs.size() / 2).toUtf8());
        saved.close();
        const auto progress = ReadingProgress::onFile(file, [](QString, QByteArray) -> QCoro::Task<void> { co_return; });
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(m_component->createWithInitialProperties(
            {{QStringLiteral("bookTitle"), QStringLiteral("Das Baumhaus")},
             {QStringLiteral("loadChapters"), QVariant::fromValue(loader)},
             {QStringLiteral("readingProgress"), QVariant::fromValue(ReadingProgressValue(progress))}})));
        if (!page)
            return false;
        page->setParentItem(m_window.contentItem());
        page->setSize(m_window.size());
        auto *state = page->property("readerState").value<BookReaderState *>();
        ::testing::ScriptedSpeech speech;
        SoundTurn turn;
        state->readAloud()->setEngine(&speech);
        state->readAloud()->setTurn(&turn);
        StallWatch opening;
        opening.start();
        bool done = QTest::qWaitFor([state] { return state->loaded(); }, 30000);
        // Settled: the first frames are drawn.
        QTest::qWait(200);
        sample->openStallMs = opening.stop();

        StallWatch stalls;
        stalls.start();
        QElapsedTimer clock;
        clock.start();
        state->readAloud()->toggle();
        done = done && waitUntil([&speech] { return speech.speaking(); });
        sample->startMs = double(clock.nsecsElapsed()) / 1e6;
        // The first marking drawn.
        QTest::qWait(100);
        sample->startStallMs = stalls.stop();
        stalls.start();
        for (int i = 0; done && i < steps; ++i) {
            const qsizetype before = speech.said.size();
            clock.restart();
            speech.finish();
            done = waitUntil([&] { return speech.said.size() > before; });
            sample->stepMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            // A voice takes a while for a sentence: the frame with the new marking is drawn meanwhile.
            QTest::qWait(30);
        }
        // The last marking drawn.
        QTest::qWait(100);
        sample->stallMs = stalls.stop();
        state->readAloud()->stop();
        page->setParentItem(nullptr);
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done;
    }

private:
    QTemporaryDir m_folder;
    QQmlEngine m_engine;
    std::unique_ptr<QQmlComponent> m_component;
    QQuickWindow m_window;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int runs = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
            return 2;
        }
    }
    testing::registerApplicationModules();
    Bench bench;
    if (!bench.ready()) {
        std::fprintf(stderr, "BookReader: %s\n", qPrintable(bench.errors()));
        return 1;
    }

    struct Case
    {
        const char *name;
        Chapter chapter;
        std::vector<double> starts, steps, startStalls, stalls, openStalls;
    };
    Case cases[] = {{"50 paragraphs of 5 sentences", chapter(50, 5), {}, {}, {}, {}, {}},
                    {"100,000 paragraphs of one sentence", chapter(100'000, 1), {}, {}, {}, {}, {}},
                    {"100 paragraphs of 1,000 sentences", chapter(100, 1000), {}, {}, {}, {}, {}}};
    std::printf("platform %s; window 1280x720; %d samples of each, in turns; %d sentences read in each\n",
                qPrintable(QGuiApplication::platformName()), runs, steps);
    for (int round = -1; round < runs; ++round) {
        for (Case &c : cases) {
            Sample sample;
            if (!bench.sample(c.chapter, &sample)) {
                std::fprintf(stderr, "%s: reading aloud did not go on\n", c.name);
                return 1;
            }
            if (round < 0)
                continue;
            c.starts.push_back(sample.startMs);
            c.steps.insert(c.steps.end(), sample.stepMs.begin(), sample.stepMs.end());
            c.startStalls.push_back(sample.startStallMs);
            c.openStalls.push_back(sample.openStallMs);
            c.stalls.push_back(sample.stallMs);
        }
    }
    double worstStall = 0;
    for (const Case &c : cases) {
        const double startStall = *std::max_element(c.startStalls.begin(), c.startStalls.end());
        const double stall = *std::max_element(c.stalls.begin(), c.stalls.end());
        worstStall = std::max({worstStall, startStall, stall});
        std::printf("%s: start median %.2f ms, longest stall %.2f ms; a sentence to the next median %.2f ms, "
                    "slowest %.2f ms, longest stall %.2f ms (opening the reader there, before reading: longest "
                    "stall %.2f ms)\n",
                    c.name, median(c.starts), startStall, median(c.steps),
                    *std::max_element(c.steps.begin(), c.steps.end()), stall,
                    *std::max_element(c.openStalls.begin(), c.openStalls.end()));
    }
    const double slowestStart = std::max(median(cases[1].starts), median(cases[2].starts));
    std::printf("start with 100,000 sentences, median %.2f ms (target at most 100 ms): %s\n", slowestStart,
                slowestStart <= 100 ? "met" : "missed");
    std::printf("longest stall %.2f ms (target at most 100 ms): %s\n", worstStall, worstStall <= 100 ? "met" : "missed");
    return 0;
}
