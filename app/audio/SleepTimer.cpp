#include "audio/SleepTimer.h"

#include "core/SoundTurn.h"

#include <QJSEngine>

#include <algorithm>
#include <cmath>

namespace kestrava {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

namespace {

// Whole minutes, rounded up, so that the text says "noch 1 min" to the last second.
qint64 minutesShown(milliseconds left)
{
    return std::max<qint64>(1, (left.count() + 59'999) / 60'000);
}

// The volume at `fraction` of the fade that is still to come (1 at its start,
// 0 at its end), falling evenly to the ear rather than to the meter.
float fadedVolume(float volume, double fraction)
{
    // Qt Multimedia's logarithmic to linear scale (QAudio::convertVolume), here
    // so that the engine needs no Qt Multimedia until the player library opens.
    const double level = std::clamp(fraction, 0.0, 1.0);
    const double linear = level > 0.99 ? 1.0 : -std::log(1.0 - level) / std::log(100.0);
    return volume * float(linear);
}

} // namespace

SleepTimer::SleepTimer(Playback &playback, SleepClock &clock, QObject *parent)
    : QObject(parent)
    , m_playback(playback)
    , m_clock(clock)
{
    connect(&m_playback, &Playback::changed, this, &SleepTimer::follow);
    connect(&m_playback, &Playback::playRequested, this, &SleepTimer::end);
    connect(&m_clock, &SleepClock::rang, this, &SleepTimer::follow);
    m_shown = shown();
}

SleepTimer::~SleepTimer()
{
    if (m_fade)
        m_playback.setVolume(m_fade->volume);
    m_clock.clearAlarm();
}

QString SleepTimer::remainingText() const
{
    if (m_mode == Mode::off)
        return QString();
    if (!m_remaining)
        return QStringLiteral("bis Titelende");
    return QStringLiteral("noch %1 min").arg(minutesShown(*m_remaining));
}

bool SleepTimer::available() const
{
    return m_playback.hasCurrent() && (m_playback.isPlaying() || active());
}

void SleepTimer::runFor(int minutes)
{
    if (minutes > 0)
        start(Mode::minutes, minutes);
}

void SleepTimer::runToTrackEnd()
{
    start(Mode::trackEnd, 0);
}

void SleepTimer::turnOff()
{
    end();
}

void SleepTimer::start(Mode mode, int minutes)
{
    // A new choice during a fade starts from the volume before it.
    if (m_fade)
        m_playback.setVolume(m_fade->volume);
    m_fade.reset();
    m_mode = mode;
    m_minutes = minutes;
    m_deadline = m_clock.now() + std::chrono::minutes(minutes);
    follow();
}

void SleepTimer::follow()
{
    if (m_mode != Mode::off) {
        if (!m_playback.hasCurrent() || m_playback.state() == EngineState::completed) {
            // The file has ended by itself, or nothing is left to pause.
            end();
            return;
        }
        const milliseconds now = m_clock.now();
        if (!m_fade) {
            m_remaining = timeLeft(now);
            if (m_remaining && *m_remaining <= fadeDuration && m_playback.isPlaying())
                m_fade = fadeFrom(now, *m_remaining);
            else if (m_mode == Mode::minutes && *m_remaining <= 0ms) {
                // The time ran out while nothing played.
                end();
                emit timeUp();
                return;
            } else if (m_remaining)
                setAlarmFor(now, *m_remaining);
            else
                m_clock.clearAlarm();
        }
        if (m_fade)
            followFade(now);
    }
    announce();
}

std::optional<milliseconds> SleepTimer::timeLeft(milliseconds now) const
{
    if (m_mode == Mode::minutes)
        return m_deadline - now;
    const TrackWindow window = playingTrack();
    if (!window.endMs)
        return std::nullopt;
    return std::max(milliseconds(*window.endMs - m_playback.positionMs()), 0ms);
}

TrackWindow SleepTimer::playingTrack() const
{
    // The length as the bar takes it: the player's, else the catalog's.
    const AudioSource &source = m_playback.current()->source;
    const std::optional<qint64> total = m_playback.durationMs() ? m_playback.durationMs() : source.durationMs;
    return trackWindow(source, m_playback.positionMs(), total);
}

SleepTimer::Fade SleepTimer::fadeFrom(milliseconds now, milliseconds left) const
{
    Fade fade{now, now + std::max(left, 0ms), m_playback.volume()};
    if (m_mode == Mode::trackEnd) {
        // From here on the track is fixed: the fade ends where it ends.
        const TrackWindow window = playingTrack();
        fade.endPositionMs = window.endMs;
        fade.atFileEnd = window.index + 1 >= m_playback.current()->source.tracks.size();
    }
    return fade;
}

void SleepTimer::followFade(milliseconds now)
{
    if (!m_playback.isPlaying() && !m_playback.busy()) {
        // Paused or stopped otherwise, for example by a failure. A pause that gave way to the reading
        // aloud keeps the minutes running, at the volume before the fade.
        if (m_mode != Mode::minutes || !m_playback.gaveWay()) {
            end();
            return;
        }
        m_playback.setVolume(m_fade->volume);
        m_fade.reset();
        m_remaining = timeLeft(now);
        if (*m_remaining > 0ms) {
            setAlarmFor(now, *m_remaining);
            return;
        }
        end();
        emit timeUp();
        return;
    }
    milliseconds left = m_fade->end - now;
    // The position may be further than the clock says, after the stream has waited for the network.
    if (m_fade->endPositionMs && m_playback.positionMs() >= *m_fade->endPositionMs)
        left = std::min(left, 0ms);
    m_remaining = std::max(left, 0ms);
    if (left > 0ms) {
        const milliseconds length = m_fade->end - m_fade->start;
        m_playback.setVolume(fadedVolume(m_fade->volume, double(left.count()) / double(length.count())));
        m_clock.setAlarm(now + std::min(fadeStep, left));
        return;
    }
    m_playback.setVolume(0);
    // A start or seek under way would drop the pause; its end notifies again.
    if (m_playback.busy())
        return;
    // At the end of the file the file ends by itself; a pause just before it would leave it unfinished.
    if (m_fade->atFileEnd && now < m_fade->end + fileEndGrace) {
        m_clock.setAlarm(m_fade->end + fileEndGrace);
        return;
    }
    fallAsleep();
}

void SleepTimer::setAlarmFor(milliseconds now, milliseconds left)
{
    // The alarm rings when the fade is to begin, and before that whenever the minutes shown change.
    const milliseconds untilFade = left - fadeDuration;
    const milliseconds untilFewerMinutes = left - std::chrono::minutes(minutesShown(left) - 1);
    if (untilFade > 0ms) {
        m_clock.setAlarm(now + std::min(untilFade, untilFewerMinutes));
        return;
    }
    // Time for the fade, but nothing plays: the minutes run out all the same, while the end
    // of a track waits for playing to go on.
    if (m_mode == Mode::minutes)
        m_clock.setAlarm(now + left);
    else
        m_clock.clearAlarm();
}

QCoro::Task<void> SleepTimer::fallAsleep()
{
    const float volume = m_fade->volume;
    // The player goes on for a moment until it has paused: back to where the next track begins.
    const std::optional<qint64> nextTrackMs = m_fade->atFileEnd ? std::nullopt : m_fade->endPositionMs;
    m_fade.reset();
    m_mode = Mode::off;
    m_remaining.reset();
    m_clock.clearAlarm();
    announce();
    emit timeUp();

    // The timer is off already, so that its own pause does not count as a hand's.
    QPointer<Playback> engine(&m_playback);
    if (m_playback.hasCurrent() && m_playback.isPlaying()) {
        auto pausing = m_playback.play(*m_playback.current(), {.toggle = true});
        co_await pausing;
        if (engine && nextTrackMs && engine->state() == EngineState::paused) {
            auto seeking = engine->seek(*nextTrackMs);
            co_await seeking;
        }
    }
    // Silent until paused, then as loud as before for the next play.
    if (engine)
        engine->setVolume(volume);
}

void SleepTimer::end()
{
    if (m_mode == Mode::off)
        return;
    if (m_fade)
        m_playback.setVolume(m_fade->volume);
    m_fade.reset();
    m_mode = Mode::off;
    m_minutes = 0;
    m_remaining.reset();
    m_clock.clearAlarm();
    announce();
}

SleepTimer::Shown SleepTimer::shown() const
{
    return Shown{m_mode, minutes(), remainingText(), fading(), available()};
}

void SleepTimer::announce()
{
    const Shown now = shown();
    if (m_shown == now)
        return;
    m_shown = now;
    emit changed();
}

SleepTimer *SleepTimer::create(QQmlEngine *, QJSEngine *)
{
    SleepTimer *timer = &_sleepTimer();
    QJSEngine::setObjectOwnership(timer, QJSEngine::CppOwnership);
    return timer;
}

SleepTimer &_sleepTimer()
{
    static SteadySleepClock *const clock = new SteadySleepClock;
    static SleepTimer *const timer = [] {
        auto *made = new SleepTimer(_playback(), *clock);
        QObject::connect(made, &SleepTimer::timeUp, &SoundTurn::shared(), &SoundTurn::silence);
        return made;
    }();
    return *timer;
}

} // namespace kestrava
