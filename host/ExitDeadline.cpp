#include "ExitDeadline.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace exitDeadline {

namespace {

std::atomic<int> exitCode{0};

// The thread that ends the process, waiting for the countdown. Its state is
// never destroyed: the thread may still wait on it while the process exits.
struct Watch
{
    std::mutex mutex;
    std::condition_variable started;
    std::optional<std::chrono::steady_clock::time_point> until;
};

Watch &watch()
{
    static Watch *const shared = [] {
        auto *created = new Watch;
        // Detached: a program that ends in time ends with it waiting or asleep.
        std::thread([created] {
            std::unique_lock lock(created->mutex);
            created->started.wait(lock, [created] { return created->until.has_value(); });
            const auto until = *created->until;
            lock.unlock();
            std::this_thread::sleep_until(until);
            std::fputs("kestrava_jugend: Das Programm wird beendet; noch laufende Arbeit wird abgebrochen.\n", stderr);
            std::fflush(nullptr);
            std::_Exit(exitCode.load());
        }).detach();
        return created;
    }();
    return *shared;
}

} // namespace

void arm()
{
    watch();
}

void start(std::chrono::milliseconds deadline)
{
    Watch &shared = watch();
    const std::lock_guard lock(shared.mutex);
    if (shared.until)
        return;
    shared.until = std::chrono::steady_clock::now() + deadline;
    shared.started.notify_one();
}

void setExitCode(int code)
{
    exitCode = code;
}

} // namespace exitDeadline
