/*
 * Each operation records its call, queues a shared Pending and suspends until the test settles it.
 * finish() and fail() settle the oldest open one, then step() emits a signal and runs the event
 * loop so that the waiting coroutine can go on.
 */
#include "ScriptedPlayer.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTest>

namespace kestrava::testing {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

QCoro::Task<void> ScriptedPlayer::play(QString url, microseconds start)
{
    // The cast truncates: a start of 1'999 microseconds is recorded as 1 ms.
    auto waiting = waitForScript({QStringLiteral("play"), url, duration_cast<milliseconds>(start).count()});
    co_await waiting;
}

QCoro::Task<void> ScriptedPlayer::pause()
{
    auto waiting = waitForScript({QStringLiteral("pause")});
    co_await waiting;
}

QCoro::Task<void> ScriptedPlayer::resume()
{
    auto waiting = waitForScript({QStringLiteral("resume")});
    co_await waiting;
}

QCoro::Task<void> ScriptedPlayer::seek(microseconds position)
{
    auto waiting = waitForScript({QStringLiteral("seek"), QString(), duration_cast<milliseconds>(position).count()});
    co_await waiting;
}

QCoro::Task<void> ScriptedPlayer::waitForScript(Call call)
{
    m_calls.append(call);
    // Shared, because both the list and the suspended coroutine hold it.
    auto pending = std::make_shared<Pending>(Pending{std::move(call)});
    m_pending.append(pending);
    // One signal wakes every waiting operation. With two open, finishing the first also wakes the
    // second, which finds its own flag unset and waits again.
    while (!pending->done) {
        auto step = qCoro(this, &ScriptedPlayer::stepped);
        co_await step;
    }
    if (pending->failure)
        throw PlayerError(*pending->failure);
}

int ScriptedPlayer::waiting() const
{
    // Settled operations stay in the list, so they have to be filtered out.
    return int(std::count_if(m_pending.begin(), m_pending.end(), [](const auto &p) { return !p->done; }));
}

std::shared_ptr<ScriptedPlayer::Pending> ScriptedPlayer::oldestWaiting() const
{
    for (const auto &pending : m_pending) {
        if (!pending->done)
            return pending;
    }
    return nullptr;
}

void ScriptedPlayer::finish()
{
    const auto pending = oldestWaiting();
    // QFAIL also returns, so a null pointer is not dereferenced below.
    if (!pending)
        QFAIL("No operation waits to be finished.");
    // The state is set before the caller wakes, so the caller already reads the new one. A seek
    // leaves it as it was.
    const QString &operation = pending->call.operation;
    if (operation == QLatin1String("play") || operation == QLatin1String("resume"))
        m_state = EngineState::playing;
    else if (operation == QLatin1String("pause"))
        m_state = EngineState::paused;
    pending->done = true;
    step();
}

void ScriptedPlayer::fail(const QString &message)
{
    const auto pending = oldestWaiting();
    if (!pending)
        QFAIL("No operation waits to be failed.");
    pending->failure = message;
    pending->done = true;
    step();
}

void ScriptedPlayer::step()
{
    emit stepped();
    // Signal awaiters resume through the event loop.
    QCoreApplication::processEvents();
}

void ScriptedPlayer::reportState(EngineState state)
{
    m_state = state;
    emit stateChanged(state);
}

} // namespace kestrava::testing
