#pragma once

#include "audio/EngineState.h"
#include "core/Failure.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>

namespace kestrava {

// Why the platform player could not do what it was asked. Its text form is
// the message.
class PlayerError : public Failure
{
public:
    explicit PlayerError(QString message);

    void raise() const override { throw *this; }
    PlayerError *clone() const override { return new PlayerError(*this); }
};

// The one audio player of the platform as the playback engine uses it: it
// streams a URL and reports state, length and position. A player starts idle.
// Every operation completes when done or fails with a PlayerError; all events
// arrive on the thread that created the player (the user-interface thread).
class PlatformPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PlatformPlayer() override;

    virtual EngineState state() const = 0;

    // Loads the file at `url` and plays it from `start`; completes once playing has started.
    virtual QCoro::Task<void> play(QString url, std::chrono::microseconds start) = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> resume() = 0;
    // Moves the playing position.
    virtual QCoro::Task<void> seek(std::chrono::microseconds position) = 0;
    // How loud the player plays, from 0 (silent) to 1 (full), on a linear scale; 1 until set.
    virtual void setVolume(float volume) = 0;

signals:
    void stateChanged(kestrava::EngineState state);
    // The loaded file's length; zero or less while the player has not found it.
    void durationChanged(std::chrono::microseconds duration);
    void positionChanged(std::chrono::microseconds position);
    // A failure outside of an operation, for example a stream that breaks off.
    void errorOccurred(const QString &message);
};

} // namespace kestrava
