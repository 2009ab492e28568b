#pragma once

#include "audio/PlatformPlayer.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace kestrava::testing {

// The platform player as a test scripts it. Every operation is recorded and
// then waits until the test finishes or fails it; events are sent by the test.
class ScriptedPlayer final : public PlatformPlayer
{
    Q_OBJECT

public:
    struct Call
    {
        QString operation; // "play", "pause", "resume" or "seek"
        QString url;       // for "play"
        qint64 ms = 0;     // the start of "play", the position of "seek"

        bool operator==(const Call &) const = default;
    };

    EngineState state() const override { return m_state; }

    QCoro::Task<void> play(QString url, std::chrono::microseconds start) override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> resume() override;
    QCoro::Task<void> seek(std::chrono::microseconds position) override;
    void setVolume(float volume) override { m_volume = volume; }

    // Every operation asked for so far, in order.
    const QList<Call> &calls() const { return m_calls; }
    // The volume last set; 1 until then.
    float volume() const { return m_volume; }
    // Operations that wait for the script.
    int waiting() const;

    // Completes the oldest waiting operation and lets its caller go on. Like
    // a real player, the state that state() reads afterwards is playing after
    // play and resume, paused after pause; no state event is sent.
    void finish();
    void fail(const QString &message);

    // What state() reads, without an event.
    void setState(EngineState state) { m_state = state; }
    void reportState(EngineState state);
    void reportDuration(std::chrono::microseconds duration) { emit durationChanged(duration); }
    void reportPosition(std::chrono::microseconds position) { emit positionChanged(position); }
    void reportError(const QString &message) { emit errorOccurred(message); }

signals:
    void stepped();

private:
    struct Pending
    {
        Call call;
        bool done = false;
        std::optional<QString> failure;
    };

    QCoro::Task<void> waitForScript(Call call);
    std::shared_ptr<Pending> oldestWaiting() const;
    void step();

    EngineState m_state = EngineState::stopped;
    float m_volume = 1;
    QList<Call> m_calls;
    QList<std::shared_ptr<Pending>> m_pending;
};

} // namespace kestrava::testing
