#pragma once

#include "audio/PlatformPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrava {

// The platform player on Qt Multimedia: a QMediaPlayer with the default audio
// output. The media backend fetches the stream itself; on Linux (GStreamer) it
// trusts the CAs of GIO's default TLS database, see MediaTls.h.
//
// An error that arrives while an operation waits fails that operation and is
// not reported as an event; the further errors that a broken stream raises
// after its first one are dropped, so one failure is reported once. The
// player must outlive the operations that it runs.
class MultimediaPlayer final : public PlatformPlayer
{
    Q_OBJECT

public:
    struct Options
    {
        // How long one operation may wait for the backend, for example for a
        // stream to start playing; then it fails.
        std::chrono::milliseconds timeout{20'000};
    };

    explicit MultimediaPlayer(QObject *parent = nullptr);
    explicit MultimediaPlayer(Options options, QObject *parent = nullptr);
    ~MultimediaPlayer() override;

    EngineState state() const override;

    QCoro::Task<void> play(QString url, std::chrono::microseconds start) override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> resume() override;
    QCoro::Task<void> seek(std::chrono::microseconds position) override;

private:
    class Watch;
    class Operation;

    // Waits until `condition` holds; fails with the player's error, or with
    // `timeoutMessage` once the time for the operation has run out.
    QCoro::Task<void> waitUntil(std::function<bool()> condition, QString timeoutMessage);
    bool isLoaded() const;
    bool hasStarted() const;
    void throwIfFailed() const;
    void recordFailure(const QString &message);
    void reportStateIfChanged();

    Options m_options;
    QAudioOutput m_output; // outlives the player that uses it
    QMediaPlayer m_player;
    std::unique_ptr<Watch> m_watch;
    int m_operations = 0;
    // The current source has been reported loaded since it was set.
    bool m_sourceLoaded = false;
    bool m_failed = false;
    QString m_failure;
    EngineState m_reportedState = EngineState::stopped;
};

} // namespace kestrava
