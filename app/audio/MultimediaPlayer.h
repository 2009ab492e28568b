#pragma once

#include "audio/NetworkMediaStream.h"
#include "audio/PlatformPlayer.h"

#include <QAudioOutput>
#include <QIODevice>
#include <QMediaPlayer>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrava {

// The platform player on Qt Multimedia: a QMediaPlayer with the default audio
// output. GStreamer (Linux) fetches the stream itself, trusting the CAs of
// GIO's default TLS database and following no redirect, see MediaTls.h; any
// other backend (Media Foundation on Windows, FFmpeg) gets it through
// NetworkMediaStream, under the same rules.
//
// An error that arrives while an operation waits fails that operation and is
// not reported as an event; the further errors that a broken stream raises
// after its first one are dropped, so one failure is reported once. The
// player must outlive the operations that it runs.
//
// A start or a jump inside a file is checked: GStreamer drops a seek that
// arrives before it knows the file's length (a long stream at a low bit rate
// may not tell it for a while), and then plays on from where it was. So the
// player first lets the backend learn the length, muted, then seeks, watches
// where playing goes on, and seeks again or loads the file anew when it did
// not land there.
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
    void setVolume(float volume) override { m_output.setVolume(volume); }

private:
    class Watch;
    class Operation;
    class Placing;

    // Waits until `condition` holds; fails with the player's error, or with
    // `timeoutMessage` once the time for the operation has run out.
    QCoro::Task<void> waitUntil(std::function<bool()> condition, QString timeoutMessage);
    // Waits at most `within` until `condition` holds and says whether it
    // does; fails only with the player's error.
    QCoro::Task<bool> waitAtMost(std::chrono::milliseconds within, std::function<bool()> condition);
    QCoro::Task<void> load(const QString &url);
    // Moves a loaded file to `target`, once the backend can take the seek.
    QCoro::Task<void> moveTo(std::chrono::milliseconds target);
    // Lets the backend find the file's length, without which it drops a seek.
    QCoro::Task<void> learnLength();
    // Whether playing has gone on from `target` rather than from somewhere else.
    QCoro::Task<bool> playsFrom(std::chrono::milliseconds target);
    bool knowsLengthPast(std::chrono::milliseconds target) const;
    bool isLoaded() const;
    bool hasStarted() const;
    void throwIfFailed() const;
    void recordFailure(const QString &message);
    void reportStateIfChanged();

    Options m_options;
    QAudioOutput m_output; // outlives the player that uses it
    // The stream the backend reads, when it does not fetch the file itself;
    // outlives the player too.
    std::unique_ptr<NetworkMediaStream> m_stream;
    // A file saved on this computer, for the same backends: opened by us, as
    // Media Foundation under Wine cannot open a file by its URL.
    std::unique_ptr<QIODevice> m_file;
    bool m_ownNetwork = false;
    QMediaPlayer m_player;
    std::unique_ptr<Watch> m_watch;
    int m_operations = 0;
    // Counts the position reports of the backend, so that a wait can tell
    // a fresh report from the one that a seek makes up at once.
    quint64 m_positionReports = 0;
    // Placing objects alive; see Placing.
    int m_placing = 0;
    // The current source has been reported loaded since it was set.
    bool m_sourceLoaded = false;
    bool m_failed = false;
    QString m_failure;
    EngineState m_reportedState = EngineState::stopped;
};

} // namespace kestrava
