#pragma once

#include "audio/EngineState.h"
#include "audio/NowPlaying.h"
#include "audio/PlatformPlayer.h"

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kestrava {

// How Playback::play() treats its item.
struct PlayOptions
{
    // Where to start in the file; from the start (or where it is) when none.
    std::optional<qint64> startMs;
    // Pause the file when it is the one that plays.
    bool toggle = false;
    // A pause for another sound (PlaybackTurn.h), not a hand's: nobody hears playRequested().
    bool givingWay = false;
};

// The application's one playback engine. It owns the platform player, starts,
// pauses, resumes and seeks the file that plays, remembers which album and
// file that is, mirrors the player's position, length and state, and ends
// every change with changed(). activeUrl has a signal of its own.
//
// While a play() or seek() waits on the player the engine is busy: further
// calls of either are dropped, not queued, and position events are ignored.
// Failures never reach the callers; they end in failedUrl and one line
// "KESTRAVA-Audioplayer: …" in the debug log.
class Playback : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Playback)
    QML_SINGLETON
    // An empty record while nothing is current; see hasCurrent.
    Q_PROPERTY(kestrava::NowPlaying current READ currentOrEmpty NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    // Empty until the first successful start.
    Q_PROPERTY(QUrl activeUrl READ activeUrl NOTIFY activeUrlChanged)
    // "stopped", "playing", "paused", "completed" or "disposed".
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY changed)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY changed)
    // A number of milliseconds, or undefined while the length is not known.
    Q_PROPERTY(QVariant durationMs READ durationMsOrUndefined NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Empty unless the last attempt failed.
    Q_PROPERTY(QUrl failedUrl READ failedUrl NOTIFY changed)

public:
    using PlayerFactory = std::function<std::unique_ptr<PlatformPlayer>()>;
    // The path of a copy of the audio at a catalog URL on this computer, or none.
    using LocalCopies = std::function<QCoro::Task<std::optional<QString>>(QUrl catalogUrl)>;

    // The player is made by `createPlayer` on first use, not here.
    explicit Playback(PlayerFactory createPlayer, QObject *parent = nullptr);
    ~Playback() override;

    const std::optional<NowPlaying> &current() const { return m_current; }
    bool hasCurrent() const { return m_current.has_value(); }
    // The url of the file last started or resumed successfully; never empty again once set.
    QUrl activeUrl() const { return m_activeUrl.value_or(QUrl()); }
    EngineState state() const { return m_state; }
    bool isPlaying() const { return m_state == EngineState::playing; }
    qint64 positionMs() const { return m_positionMs; }
    std::optional<qint64> durationMs() const { return m_durationMs; }
    bool busy() const { return m_busy; }
    // The url whose playback failed last; empty when the last attempt did not fail.
    QUrl failedUrl() const { return m_failedUrl.value_or(QUrl()); }
    // Paused to give way to another sound (PlayOptions::givingWay), until the next play.
    bool gaveWay() const { return m_gaveWay; }

    // The platform player, made on first use and kept for the whole run;
    // throws what the factory throws when it cannot make one.
    PlatformPlayer &engine();

    // Where saved copies of the audio lie: a file with one plays from there.
    // Everything that names what plays (current, activeUrl, failedUrl) keeps
    // the catalog URL.
    void setLocalCopies(LocalCopies localCopies) { m_localCopies = std::move(localCopies); }

    // How loud playback is, from 0 to 1 on a linear scale; a player made later starts with it.
    float volume() const { return m_volume; }
    void setVolume(float volume);

    // Starts, resumes, pauses (toggle) or repositions the file of `item`.
    QCoro::Task<void> play(NowPlaying item, PlayOptions options = {});
    // Moves the position within the current file.
    QCoro::Task<void> seek(qint64 milliseconds);

    // For the screens: the same without waiting.
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void seekInBackground(qint64 milliseconds);

    // The QML singleton is the application's one engine.
    static Playback *create(QQmlEngine *, QJSEngine *);

signals:
    void changed();
    void activeUrlChanged();
    // A play() is taken on (not dropped while busy): someone starts, skips, resumes or pauses;
    // not for a pause that gives way to another sound.
    void playRequested();

private:
    // What the player loads for the audio at `url`: its saved copy as a file
    // URL when there is one, else the URL itself.
    QCoro::Task<QString> playerSource(QUrl url);
    void onStateChanged(EngineState state);
    void onDurationChanged(std::chrono::microseconds duration);
    void onPositionChanged(std::chrono::microseconds position);
    void _error(const QString &message);
    void setActiveUrl(const QUrl &url);
    void notify();

    NowPlaying currentOrEmpty() const { return m_current.value_or(NowPlaying()); }
    QString stateName() const { return kestrava::stateName(m_state); }
    QVariant durationMsOrUndefined() const { return m_durationMs ? QVariant(*m_durationMs) : QVariant(); }

    PlayerFactory m_createPlayer;
    LocalCopies m_localCopies;
    std::unique_ptr<PlatformPlayer> m_player;
    std::optional<NowPlaying> m_current;
    std::optional<QUrl> m_activeUrl;
    EngineState m_state = EngineState::stopped;
    qint64 m_positionMs = 0;
    std::optional<qint64> m_durationMs;
    bool m_busy = false;
    std::optional<QUrl> m_failedUrl;
    bool m_gaveWay = false;
    float m_volume = 1;
};

// The application's one engine, made on first access (on the user-interface
// thread) and never released. Its player on Qt Multimedia comes from the
// player library on the first play (PlayerLibrary.h).
Playback &_playback();

} // namespace kestrava
