// How threads end in the Windows build, run under Wine by
// scripts/check-windows.sh.
//
// --toolchain: MinGW's emulated TLS frees a thread's storage before the
//    destructors of its thread_locals run (both are winpthreads key
//    destructors), so such a destructor reads freed memory. Printed, not
//    failed: it is why the code has no thread_locals and Qt's own are
//    patched (scripts/check-thread-locals.sh, scripts/windows/qtbase-thread-storage.patch).
//    It damages the heap itself, so it runs in a process of its own.
// Without arguments, the program's own per-thread state: round after round,
//    many pool threads that match regular expressions (QtCore's JIT stacks)
//    and parse and query HTML (the spare chunks, the selector cache) end at
//    once. A destructor on freed memory corrupts the heap; the program must
//    end normally, with exit code 0.

#include "html/Html.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr unsigned long long intact = 0x4b45535452415641ULL;
std::atomic<int> damaged{0};

struct Probe
{
    volatile unsigned long long mark = intact;
    ~Probe()
    {
        if (mark != intact)
            ++damaged;
    }
};

int threadLocalsOnFreedStorage(int threads)
{
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([] {
            thread_local Probe probe;
            probe.mark = intact;
        });
    for (std::thread &thread : running)
        thread.join();
    return damaged.load();
}

void work(int round, int task)
{
    const QString text = QStringLiteral("Runde %1, Aufgabe %2: ").arg(round).arg(task).repeated(4);
    static const QRegularExpression words(QStringLiteral("(\\w+)\\s*,?"));
    qsizetype found = 0;
    for (auto it = words.globalMatch(text); it.hasNext(); it.next())
        ++found;
    const QString page = QStringLiteral("<div class=\"a\"><p>%1</p><p class=\"b\">%2</p></div>").arg(text).arg(found);
    const auto document = kestrava::html::Document::parse(page);
    if (document->select(u"div.a p.b").size() != 1)
        std::fprintf(stderr, "Auswahl falsch\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--toolchain") == 0) {
        const int probes = 16;
        std::printf("Werkzeugkette: %d von %d thread_local-Destruktoren auf freigegebenem Speicher\n",
                    threadLocalsOnFreedStorage(probes), probes);
        std::fflush(stdout);
        std::_Exit(0);
    }
    QCoreApplication application(argc, argv);

    const int rounds = 30, threads = 32;
    for (int round = 0; round < rounds; ++round) {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        for (int task = 0; task < threads * 2; ++task)
            pool.start([round, task] { work(round, task); });
        pool.waitForDone();
        // The pool's threads all end here, at once.
    }
    std::printf("%d Runden mit je %d Threads beendet\n", rounds, threads);
    std::fflush(stdout);
    return 0;
}
