#include "ExitDeadline.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace exitDeadline {

namespace {

std::atomic<int> exitCode{0};
std::once_flag started;

} // namespace

void start(std::chrono::milliseconds deadline)
{
    std::call_once(started, [deadline] {
        // Detached: a program that ends in time ends with it asleep.
        std::thread([until = std::chrono::steady_clock::now() + deadline] {
            std::this_thread::sleep_until(until);
            std::fputs("kestrava_jugend: Das Programm wird beendet; noch laufende Arbeit wird abgebrochen.\n", stderr);
            std::fflush(nullptr);
            std::_Exit(exitCode.load());
        }).detach();
    });
}

void setExitCode(int code)
{
    exitCode = code;
}

} // namespace exitDeadline
