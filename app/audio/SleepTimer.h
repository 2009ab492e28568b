#pragma once

#include "audio/Playback.h"
#include "audio/SleepClock.h"
#include "audio/TrackArithmetic.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kestrava {

// "Schlafmodus": pauses playback after a number of minutes or at the end of
// the track that plays (of the file, when it has no track list). The last
// ten seconds fade the volume out; then playback pauses, and the volume is
// what it was before, for the next play. At the end of a file the file ends
// by itself instead, as it would without the timer.
//
// The timer ends when someone starts, skips, resumes or pauses playback (any
// play() that the engine takes on), when the file ends, and with "Aus". A
// jump within the file keeps it; "Ende des Titels" then follows the track
// that plays, until the fade has begun. A pause that gives way to the reading
// aloud (PlaybackTurn.h) keeps the minutes running, also during the fade;
// when they are up, the timer says so (timeUp()), and the reading ends too.
class SleepTimer : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SleepTimer)
    QML_SINGLETON
    // The minutes on offer, in the menu's order.
    Q_PROPERTY(QList<int> minuteChoices READ minuteChoices CONSTANT)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    // The minutes chosen while such a timer runs; 0 otherwise.
    Q_PROPERTY(int minutes READ minutes NOTIFY changed)
    Q_PROPERTY(bool untilTrackEnd READ untilTrackEnd NOTIFY changed)
    // "noch 14 min" while a timer runs; "bis Titelende" while the track's end is not known.
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(bool fading READ fading NOTIFY changed)
    // Whether a timer can be chosen: while something plays, or to turn a running one off.
    Q_PROPERTY(bool available READ available NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds fadeDuration{10'000};
    // The volume changes this often while it fades.
    static constexpr std::chrono::milliseconds fadeStep{100};
    // How long a fade to the end of the file waits at silence for the file to end.
    static constexpr std::chrono::milliseconds fileEndGrace{2'000};

    // Both must outlive the timer.
    SleepTimer(Playback &playback, SleepClock &clock, QObject *parent = nullptr);
    ~SleepTimer() override;

    static QList<int> minuteChoices() { return {5, 15, 30, 45}; }
    bool active() const { return m_mode != Mode::off; }
    int minutes() const { return m_mode == Mode::minutes ? m_minutes : 0; }
    bool untilTrackEnd() const { return m_mode == Mode::trackEnd; }
    QString remainingText() const;
    bool fading() const { return m_fade.has_value(); }
    bool available() const;
    // The time until playback pauses; none while no timer runs or the track's end is not known.
    std::optional<std::chrono::milliseconds> remaining() const { return m_remaining; }

    // Pauses playback `minutes` from now.
    Q_INVOKABLE void runFor(int minutes);
    // "Ende des Titels".
    Q_INVOKABLE void runToTrackEnd();
    // "Aus".
    Q_INVOKABLE void turnOff();

    // The QML singleton is the application's one timer.
    static SleepTimer *create(QQmlEngine *, QJSEngine *);

signals:
    void changed();
    // The time has come: playback pauses, and every other sound ends.
    void timeUp();

private:
    enum class Mode { off, minutes, trackEnd };

    struct Fade
    {
        std::chrono::milliseconds start;
        std::chrono::milliseconds end;
        float volume; // the volume before the fade, to return to
        // For "Ende des Titels": the position of the track's end, and whether that is the file's end.
        std::optional<qint64> endPositionMs;
        bool atFileEnd = false;
    };

    void start(Mode mode, int minutes);
    // Brings the timer up to date with the engine and the clock.
    void follow();
    void followFade(std::chrono::milliseconds now);
    std::optional<std::chrono::milliseconds> timeLeft(std::chrono::milliseconds now) const;
    // The window of the track that plays; only while something is current.
    TrackWindow playingTrack() const;
    Fade fadeFrom(std::chrono::milliseconds now, std::chrono::milliseconds left) const;
    void setAlarmFor(std::chrono::milliseconds now, std::chrono::milliseconds left);
    QCoro::Task<void> fallAsleep();
    // Ends the timer; a fade under way gives the volume back.
    void end();
    void announce();

    Playback &m_playback;
    SleepClock &m_clock;
    Mode m_mode = Mode::off;
    int m_minutes = 0;
    std::chrono::milliseconds m_deadline{0};
    std::optional<Fade> m_fade;
    std::optional<std::chrono::milliseconds> m_remaining;

    struct Shown
    {
        Mode mode;
        int minutes;
        QString text;
        bool fading;
        bool available;
        bool operator==(const Shown &) const = default;
    };
    Shown shown() const;
    std::optional<Shown> m_shown;
};

// The application's one sleep timer, on the application's engine and the
// steady clock, made on first access (on the user-interface thread).
SleepTimer &_sleepTimer();

} // namespace kestrava
