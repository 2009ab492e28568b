// Soak: 200 book openings and 2,000 play, skip and seek calls in one process,
// interleaved (one opening, then ten calls, 200 times). Books open as the
// reader opens them: BookOpening's chapter loader through the book cache from
// local EPUB copies, a BookReaderState that shows the book, saves a position
// through its reading progress store (real atomic saves) and closes. The
// calls go to the playback engine on a fake platform player that completes
// every operation on the next turn of the event loop, as a quick real player
// would; skips go through the now-playing bar's previous and next.
//
// The heap in use (mallinfo2: allocated chunks plus mapped blocks) and the
// resident set are taken after a warm-up of 20 rounds, halfway and at the
// end. Target: the heap in use at the end at most 1 MiB above the warm-up
// figure (flat; a leak of 5 KiB per opening would already miss it).
//
//   bench_soak [--rounds N]    (default 200: N openings and 10 N calls)

#include "album/NowPlayingBarState.h"
#include "audio/Playback.h"
#include "catalog/CatalogEntryValue.h"
#include "core/AtomicSave.h"
#include "ebook/BookCache.h"
#include "ebook/ParseEpub.h"
#include "reader/BookOpening.h"
#include "reader/BookReaderState.h"
#include "reading/ReadingProgress.h"

#include "EpubFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <QCoroFuture>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

using namespace kestrava;
using namespace std::chrono_literals;

namespace {

// A platform player that does at once what it is asked, one turn of the event
// loop later, and reports state, length and position like a real one.
class PromptPlayer final : public PlatformPlayer
{
public:
    EngineState state() const override { return m_state; }

    QCoro::Task<void> play(QString, std::chrono::microseconds start) override
    {
        QFuture<void> turn = nextTurn();
        co_await turn;
        m_state = EngineState::playing;
        emit durationChanged(40min);
        emit positionChanged(start);
        emit stateChanged(m_state);
    }
    QCoro::Task<void> pause() override
    {
        QFuture<void> turn = nextTurn();
        co_await turn;
        m_state = EngineState::paused;
        emit stateChanged(m_state);
    }
    QCoro::Task<void> resume() override
    {
        QFuture<void> turn = nextTurn();
        co_await turn;
        m_state = EngineState::playing;
        emit stateChanged(m_state);
    }
    QCoro::Task<void> seek(std::chrono::microseconds position) override
    {
        QFuture<void> turn = nextTurn();
        co_await turn;
        emit positionChanged(position);
    }
    void setVolume(float) override {}

private:
    QFuture<void> nextTurn()
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QTimer::singleShot(0, this, [promise] { promise->finish(); });
        return promise->future();
    }

    EngineState m_state = EngineState::stopped;
};

// Runs the event loop until `done` holds, at most `timeoutMs` (QTest::qWaitFor
// would sleep 10 ms between looks, which would dominate the run).
template<typename Condition>
bool spinUntil(Condition done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::yieldCurrentThread();
    }
    return true;
}

struct Memory
{
    double heapKiB = 0;
    double residentKiB = 0;
};

Memory memoryNow()
{
    const struct mallinfo2 info = mallinfo2();
    Memory memory;
    memory.heapKiB = double(info.uordblks + info.hblkhd) / 1024;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                memory.residentKiB = line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
    }
    return memory;
}

// A book of 12 chapters of 40 paragraphs.
QByteArray book(int number)
{
    QList<QPair<QString, QString>> chapters;
    for (int c = 0; c < 12; ++c) {
        QString body = QStringLiteral("<h1>Kapitel %1</h1>").arg(c + 1);
        for (int p = 0; p < 40; ++p)
            body += QStringLiteral("<p>Buch %1, Absatz %2: Mia und Ole bauen ein <em>Baumhaus</em> in der alten Eiche, "
                                   "und jeden Tag wächst es ein Stück weiter in die Krone hinein.</p>")
                        .arg(number)
                        .arg(p);
        chapters.append({QStringLiteral("k%1").arg(c), body});
    }
    return testing::bookOf(chapters);
}

CatalogEntry bookEntry(int number)
{
    CatalogEntry entry;
    entry.slug = QStringLiteral("buch-%1").arg(number);
    entry.title = QStringLiteral("Buch %1").arg(number);
    entry.epub = QUrl(QStringLiteral("https://download.kestrava.example/epub/buch-%1.epub").arg(number));
    return entry;
}

// An album of three files of 40 minutes with eight tracks each.
QList<AudioSource> albumFiles()
{
    QList<AudioSource> files;
    for (int f = 0; f < 3; ++f) {
        AudioSource source;
        source.url = QUrl(QStringLiteral("https://download.kestrava.example/audio/album-%1.mp3").arg(f));
        source.title = QStringLiteral("Teil %1").arg(f + 1);
        source.durationMs = 40 * 60 * 1000;
        for (int t = 0; t < 8; ++t)
            source.tracks.append({qint64(t) * 5 * 60 * 1000, QStringLiteral("Titel %1.%2").arg(f + 1).arg(t + 1)});
        files.append(source);
    }
    return files;
}

class Soak
{
public:
    Soak()
        : m_books(m_folder.filePath(QStringLiteral("EPUB")), &parseEpub)
        , m_engine([] { return std::unique_ptr<PlatformPlayer>(std::make_unique<PromptPlayer>()); })
    {
        QDir().mkpath(m_books.directory());
        for (int i = 0; i < bookCount; ++i) {
            QFile copy(m_books.localCopy(bookEntry(i).slug));
            const QByteArray bytes = book(i);
            m_ok = m_ok && copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size();
        }
        m_bar.setPlayback(&m_engine);
    }

    bool ok() const { return m_ok; }

    // Opens book `number % bookCount` in a reader, scrolls, saves and closes it.
    bool openBook(int number)
    {
        const CatalogEntry entry = bookEntry(number % bookCount);
        const ChapterLoaderValue loader = BookOpening::chapterLoader(&m_books, CatalogEntryValue(entry));
        auto reader = std::make_unique<BookReaderState>();
        reader->setLoader(loader.load());
        reader->setProgressStore(
            ReadingProgress::onFile(m_folder.filePath(QStringLiteral("Lesestand/%1.json").arg(entry.slug))));
        reader->start();
        if (!spinUntil([&reader] { return reader->loaded() || reader->failed(); }) || reader->failed())
            return false;
        const int chapter = (number / bookCount) % reader->chapterCount();
        reader->selectChapter(chapter);
        reader->setPositions({{number % 30, -0.1, 0.1}, {number % 30 + 1, 0.1, 0.3}});
        reader->savePosition();
        reader->close();
        reader.reset();
        // The saves issued go on without the reader; let them end.
        return spinUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
    }

    // One of play, skip (previous or next) and seek, then until the engine is idle again.
    bool call(int number)
    {
        switch (number % 5) {
        case 0: {
            const int file = (number / 5) % m_files.size();
            m_engine.play(NowPlaying{QStringLiteral("Das Album"), m_files[file], std::nullopt, m_files, AlbumOpener()},
                          {.startMs = qint64(number % 7) * 60 * 1000});
            break;
        }
        case 1: m_bar.next(); break;
        case 2: m_engine.seekInBackground(qint64(number * 7919) % (40 * 60 * 1000)); break;
        case 3: m_bar.previous(); break;
        default: m_engine.togglePlayback();
        }
        return spinUntil([this] { return !m_engine.busy(); });
    }

    int calls() const { return m_calls; }

    static constexpr int bookCount = 4;

private:
    QTemporaryDir m_folder;
    BookCache m_books;
    Playback m_engine;
    NowPlayingBarState m_bar;
    QList<AudioSource> m_files = albumFiles();
    bool m_ok = true;
    int m_calls = 0;
};

void print(const char *when, const Memory &memory)
{
    std::printf("%-22s heap in use %9.1f KiB; resident %9.1f KiB\n", when, memory.heapKiB, memory.residentKiB);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int rounds = 200;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(40, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--rounds N]\n", argv[0]);
            return 2;
        }
    }
    constexpr int warmUp = 20;
    constexpr int callsPerRound = 10;
    Soak soak;
    if (!soak.ok()) {
        std::fprintf(stderr, "the local EPUB copies could not be written\n");
        return 1;
    }
    std::printf("%d book openings and %d play, skip and seek calls, interleaved; figures after %d rounds of warm-up\n",
                rounds, rounds * callsPerRound, warmUp);
    Memory warm, middle;
    int call = 0;
    for (int round = 0; round < rounds; ++round) {
        if (!soak.openBook(round)) {
            std::fprintf(stderr, "opening %d failed\n", round + 1);
            return 1;
        }
        for (int i = 0; i < callsPerRound; ++i, ++call) {
            if (!soak.call(call)) {
                std::fprintf(stderr, "the engine stayed busy after call %d\n", call + 1);
                return 1;
            }
        }
        if (round + 1 == warmUp) {
            warm = memoryNow();
            print("after the warm-up:", warm);
        } else if (round + 1 == (warmUp + rounds) / 2) {
            middle = memoryNow();
            print("halfway:", middle);
        }
    }
    const Memory end = memoryNow();
    print("at the end:", end);
    const double growth = end.heapKiB - warm.heapKiB;
    const int measured = rounds - warmUp;
    std::printf("heap growth over the last %d openings and %d calls: %+.1f KiB (%+.2f KiB per round; resident %+.1f KiB)\n",
                measured, measured * callsPerRound, growth, growth / measured, end.residentKiB - warm.residentKiB);
    std::printf("memory flat (heap growth at most 1024 KiB): %s\n", growth <= 1024 ? "met" : "missed");
    return 0;
}
