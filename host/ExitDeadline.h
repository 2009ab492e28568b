#pragma once

#include <chrono>

// The end of the program within a bounded time. Once the program has begun to
// end (the window closed, a termination signal, an exit of the host's own),
// the process ends at the latest `deadline` later, whatever the application's
// workers still do then: a read that blocks, a download, a decode. Until then
// the application finishes what it finishes at its end (the saves under way,
// the listening position); each file it writes is replaced whole, so that an
// end by the deadline leaves every one of them old or new. On every system.
namespace exitDeadline {

// How long the end may take: the window is gone well within two seconds.
constexpr std::chrono::milliseconds defaultDeadline{1500};

// Starts the thread that will end the program, waiting for the countdown:
// at the program's start, so that no thread starts while the process exits
// (GCC 14's AddressSanitizer aborts then). start() does it too if need be.
void arm();

// Starts the countdown; later calls change nothing.
void start(std::chrono::milliseconds deadline = defaultDeadline);

// The code that an end by the deadline exits with (0 until told otherwise).
void setExitCode(int code);

} // namespace exitDeadline
