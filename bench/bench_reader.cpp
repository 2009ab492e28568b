// Opening a chapter in the reader: BookReader.qml with its BookReaderState in
// a real offscreen window, on a generated book whose chapter under test has
// 50 or 5,000 paragraphs. A sample is the time from creating the reader
// (which opens the book at that chapter) until the first frame that shows its
// text is on screen; a second one is the switch from a short chapter to the
// chapter under test in a reader that is already open. The list builds only
// the delegates that it shows, so both should barely depend on the length.
//
// Target: the median with 5,000 paragraphs at most 1.2 times the median with 50.
//
// Then books of 3, 10,000 and 100,000 chapters (a spine that names one small
// XHTML file again and again), opened as the application opens a kept copy:
// parseEpub on a worker, then the reader. A sample is the time from creating
// the reader until the first frame that shows the text, the time until the
// parse on the worker ended, and the longest that the event loop was kept
// from turning meanwhile (a timer due every 5 ms).
//
// Targets: opening 100,000 chapters at most twice the time of 3 chapters plus
// its parse; the event loop never held up for more than 100 ms.
//
//   bench_reader [--runs N] [--books 3,10000,100000]
//       (default 30 samples of each; a fifth of them, at least 3, for the books
//       of many chapters; --books names their chapter counts, the first is the base)

#include "ebook/ParseEpub.h"
#include "reader/BookReaderState.h"
#include "reader/ReaderInputs.h"
#include "reading/ReadingProgress.h"

#include "EpubFixture.h"
#include "support/ApplicationModules.h"

#include <QDir>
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
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace kestrava;

namespace {

using Clock = std::chrono::steady_clock;

// A chapter of `count` paragraphs of 30 to 70 words, some with emphasis.
Chapter chapter(const QString &id, int count)
{
    static const char *const words[] = {"Mia",    "und",    "Ole",   "bauen", "ein",  "Baumhaus",
                                        "in",     "der",    "alten", "Eiche", "mit",  "Brettern",
                                        "Seilen", "Nägeln", "jeden", "Tag",   "höher"};
    Chapter made{id, {}, QStringLiteral("Kapitel ") + id};
    quint32 noise = 2463534242u;
    for (int i = 0; i < count; ++i) {
        QString text = QStringLiteral("<p>");
        const int length = 30 + int(i * 7 % 41);
        for (int w = 0; w < length; ++w) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const QString word = QString::fromUtf8(words[noise % (sizeof words / sizeof words[0])]);
            text += (w ? QStringLiteral(" ") : QString()) + (w % 11 == 5 ? "<em>" + word + "</em>" : word);
        }
        made.paragraphs.append(text + QStringLiteral(".</p>"));
    }
    return made;
}

// An EPUB whose spine names one small XHTML file `count` times.
QByteArray bookOfRepeatedChapter(int count)
{
    QString spine;
    spine.reserve(count * 22);
    for (int i = 0; i < count; ++i)
        spine += QStringLiteral("<itemref idref=\"c\"/>");
    const QByteArray package = testing::packageXml(
        QStringLiteral("<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"), spine);
    return testing::epubOf(
        package, {{QStringLiteral("OEBPS/c.xhtml"),
                   testing::xhtml(QStringLiteral("<h1>Ein Kapitel</h1><p>Mia und Ole bauen ein Baumhaus.</p>"))}});
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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
        // The frame that shows the text is the first one synchronised after the list holds it.
        QObject::connect(
            &m_window, &QQuickWindow::beforeSynchronizing, &m_window,
            [this] {
                if (m_armed && m_readyCheck && m_readyCheck())
                    m_synchronisedReady = true;
            },
            Qt::DirectConnection);
        QObject::connect(
            &m_window, &QQuickWindow::frameSwapped, &m_window,
            [this] {
                if (m_synchronisedReady && !m_shown.load()) {
                    m_shownAt = Clock::now();
                    m_shown = true;
                }
            },
            Qt::DirectConnection);
    }

    bool ready() const { return m_component->isReady(); }
    QString errors() const { return m_component->errorString(); }

    // Opens a reader on `book` at chapter `startChapter` and times it until its
    // first frame with the text; then, when `switchTo` is set, times the
    // switch to that chapter as well. Returns false when the text never shows.
    bool sample(const QList<Chapter> &book, const QString &startChapter, int switchTo, double *openMs, double *switchMs,
                int *delegates)
    {
        const ChapterLoaderValue loader(ChapterLoader([book](DownloadProgress) {
            QPromise<QList<Chapter>> promise;
            promise.start();
            promise.addResult(book);
            promise.finish();
            return promise.future();
        }));
        return sample(loader, book, startChapter, switchTo, openMs, switchMs, delegates);
    }

    // Opens the EPUB `bytes` as a kept copy opens (parsed on a worker) until
    // the first frame with the text of its first chapter; *parseMs is the time
    // until the parse on the worker ended, *longestWaitMs the longest gap
    // between two turns of the event loop.
    bool sampleEpub(const QByteArray &bytes, double *openMs, double *parseMs, double *longestWaitMs)
    {
        auto parsed = std::make_shared<std::atomic<Clock::rep>>(0);
        const ChapterLoaderValue loader(ChapterLoader([bytes, parsed](DownloadProgress) {
            return QtConcurrent::run([bytes, parsed] {
                QList<Chapter> chapters = parseEpub(bytes);
                *parsed = Clock::now().time_since_epoch().count();
                return chapters;
            });
        }));
        const Clock::time_point start = Clock::now();
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        sinceTick.start();
        ticks.start();
        double ignored = 0;
        int delegates = 0;
        const bool shown = sample(loader, {}, QString(), -1, openMs, &ignored, &delegates);
        ticks.stop();
        *longestWaitMs = double(std::max(longest, sinceTick.nsecsElapsed())) / 1e6;
        *parseMs =
            std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(parsed->load())) - start).count();
        return shown;
    }

private:
    // `book`: the chapters that `loader` gives, to tell when the start
    // chapter shows; empty: the loaded ones, opened at the first.
    bool sample(const ChapterLoaderValue &loader, const QList<Chapter> &book, const QString &startChapter, int switchTo,
                double *openMs, double *switchMs, int *delegates)
    {
        // No saved position, and saves that go nowhere: every opening starts alike.
        const auto progress = ReadingProgress::onFile(m_folder.filePath(QStringLiteral("none/buch.json")),
                                                      [](QString, QByteArray) -> QCoro::Task<void> { co_return; });
        const int startIndex = int(
            std::find_if(book.begin(), book.end(), [&](const Chapter &c) { return c.id == startChapter; }) - book.begin());

        const Clock::time_point start = Clock::now();
        if (book.isEmpty())
            arm([this] { return showsChapter(0, -1); });
        else
            arm([this, &book, startIndex] { return showsChapter(startIndex, int(book[startIndex].paragraphs.size())); });
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(m_component->createWithInitialProperties(
            {{QStringLiteral("bookTitle"), QStringLiteral("Das Baumhaus")},
             {QStringLiteral("loadChapters"), QVariant::fromValue(loader)},
             {QStringLiteral("startChapter"), startChapter},
             {QStringLiteral("readingProgress"), QVariant::fromValue(ReadingProgressValue(progress))}})));
        if (!page)
            return false;
        m_page = page.get();
        page->setParentItem(m_window.contentItem());
        page->setSize(m_window.size());
        bool shown = waitForFrame();
        *openMs = std::chrono::duration<double, std::milli>(m_shownAt - start).count();
        *delegates = builtDelegates();

        if (shown && switchTo >= 0) {
            auto *state = page->property("readerState").value<BookReaderState *>();
            const Clock::time_point switching = Clock::now();
            arm([this, &book, switchTo] { return showsChapter(switchTo, int(book[switchTo].paragraphs.size())); });
            state->selectChapter(switchTo);
            shown = waitForFrame();
            *switchMs = std::chrono::duration<double, std::milli>(m_shownAt - switching).count();
        }
        m_readyCheck = nullptr;
        m_page = nullptr;
        page->setParentItem(nullptr);
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }

    void arm(std::function<bool()> check)
    {
        m_readyCheck = std::move(check);
        m_synchronisedReady = false;
        m_shown = false;
        m_armed = true;
    }

    bool waitForFrame()
    {
        const bool shown = QTest::qWaitFor([this] { return m_shown.load(); }, 10000);
        m_armed = false;
        return shown;
    }

    QQuickItem *list() const
    {
        return m_page ? m_page->findChild<QQuickItem *>(QStringLiteral("paragraphList")) : nullptr;
    }

    // The reader shows chapter `index` with its `count` paragraphs (any
    // number when -1), and the list has laid out the first of them.
    bool showsChapter(int index, int count) const
    {
        QQuickItem *paragraphs = list();
        if (paragraphs == nullptr || !paragraphs->isVisible())
            return false;
        auto *state = m_page->property("readerState").value<BookReaderState *>();
        return state && state->loaded() && state->chapterIndex() == index
               && (count < 0 || paragraphs->property("count").toInt() == count) && builtDelegates() > 0;
    }

    int builtDelegates() const
    {
        QQuickItem *paragraphs = list();
        auto *content = paragraphs ? paragraphs->property("contentItem").value<QQuickItem *>() : nullptr;
        if (content == nullptr)
            return 0;
        int built = 0;
        for (QQuickItem *item : content->childItems())
            built += item->property("paragraphIndex").isValid() ? 1 : 0;
        return built;
    }

    QTemporaryDir m_folder;
    QQmlEngine m_engine;
    std::unique_ptr<QQmlComponent> m_component;
    QQuickWindow m_window;
    QQuickItem *m_page = nullptr;
    std::function<bool()> m_readyCheck;
    std::atomic<bool> m_armed = false;
    std::atomic<bool> m_synchronisedReady = false;
    std::atomic<bool> m_shown = false;
    Clock::time_point m_shownAt;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int runs = 30;
    std::vector<int> counts{3, 10'000, 100'000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--books") == 0 && i + 1 < argc) {
            counts.clear();
            for (const QByteArray &count : QByteArray(argv[++i]).split(','))
                counts.push_back(std::max(1, count.toInt()));
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--books 3,10000,100000]\n", argv[0]);
            return 2;
        }
    }
    testing::registerApplicationModules();
    Bench bench;
    if (!bench.ready()) {
        std::fprintf(stderr, "BookReader: %s\n", qPrintable(bench.errors()));
        return 1;
    }

    // Chapter 0 is a short one to switch from; chapter 1 is the one under test.
    const QList<Chapter> shortBook{chapter(QStringLiteral("vorwort"), 50), chapter(QStringLiteral("plan"), 50)};
    const QList<Chapter> longBook{chapter(QStringLiteral("vorwort"), 50), chapter(QStringLiteral("plan"), 5000)};
    std::printf("platform %s; window 1280x720; %d samples of each, alternating\n",
                qPrintable(QGuiApplication::platformName()), runs);

    std::vector<double> openShort, openLong, switchShort, switchLong;
    int delegatesShort = 0, delegatesLong = 0;
    for (int round = -3; round < runs; ++round) {
        double open = 0, switched = 0;
        for (const bool isLong : {false, true}) {
            // Opening at the chapter under test, then a switch to it from the short one.
            if (!bench.sample(isLong ? longBook : shortBook, QStringLiteral("plan"), -1, &open, &switched,
                              isLong ? &delegatesLong : &delegatesShort)) {
                std::fprintf(stderr, "the chapter's text was never shown\n");
                return 1;
            }
            int ignored = 0;
            double ignoredOpen = 0;
            if (!bench.sample(isLong ? longBook : shortBook, QStringLiteral("vorwort"), 1, &ignoredOpen, &switched,
                              &ignored)) {
                std::fprintf(stderr, "the switched-to chapter's text was never shown\n");
                return 1;
            }
            if (round < 0)
                continue;
            (isLong ? openLong : openShort).push_back(open);
            (isLong ? switchLong : switchShort).push_back(switched);
        }
    }

    const double open50 = median(openShort), open5000 = median(openLong);
    const double switch50 = median(switchShort), switch5000 = median(switchLong);
    std::printf("delegates built at the first frame: %d of 50 paragraphs, %d of 5000 paragraphs\n", delegatesShort,
                delegatesLong);
    std::printf("opening the reader at the chapter until its text shows, median: 50 paragraphs %.2f ms; "
                "5000 paragraphs %.2f ms\n",
                open50, open5000);
    std::printf("switching to the chapter until its text shows, median: 50 paragraphs %.2f ms; 5000 paragraphs %.2f ms\n",
                switch50, switch5000);
    const double openRatio = open5000 / open50, switchRatio = switch5000 / switch50;
    std::printf("opening ratio 5000 / 50: %.2f (target at most 1.2): %s\n", openRatio,
                openRatio <= 1.2 ? "met" : "missed");
    std::printf("switching ratio 5000 / 50: %.2f (target at most 1.2): %s\n", switchRatio,
                switchRatio <= 1.2 ? "met" : "missed");

    // Books of many chapters, the whole opening of a kept copy.
    const int bookRuns = std::max(3, runs / 5);
    double openBase = 0;
    bool allMet = true;
    for (const int count : counts) {
        const QByteArray bytes = bookOfRepeatedChapter(count);
        std::vector<double> opens, waits, parses;
        for (int run = -1; run < bookRuns; ++run) {
            double open = 0, parse = 0, wait = 0;
            if (!bench.sampleEpub(bytes, &open, &parse, &wait)) {
                std::fprintf(stderr, "the book of %d chapters was never shown\n", count);
                return 1;
            }
            if (run < 0)
                continue;
            opens.push_back(open);
            parses.push_back(parse);
            waits.push_back(wait);
        }
        if (const qsizetype parsed = parseEpub(bytes).size(); parsed != count) {
            std::fprintf(stderr, "the book of %d chapters parsed into %lld\n", count, qlonglong(parsed));
            return 1;
        }
        const double open = median(opens), parse = median(parses);
        const double longestWait = *std::max_element(waits.begin(), waits.end());
        if (count == counts.front())
            openBase = open;
        std::printf("a book of %d chapters (%lld bytes), %d samples: opening until its text shows, median %.1f ms "
                    "(its parse on the worker ended after %.1f ms); the event loop held up at most %.1f ms\n",
                    count, qlonglong(bytes.size()), bookRuns, open, parse, longestWait);
        if (count != counts.front()) {
            const double bound = 2 * openBase + parse;
            const bool met = open <= bound && longestWait <= 100;
            allMet = allMet && met;
            std::printf("  target: at most 2 x %.1f ms + its parse = %.1f ms, no wait over 100 ms: %s\n", openBase,
                        bound, met ? "met" : "missed");
        }
    }
    std::printf("books of many chapters: %s\n", allMet ? "met" : "missed");
    return 0;
}
