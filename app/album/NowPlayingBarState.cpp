/*
 * Turns the playback engine's state into what a now-playing bar shows, and its buttons, slider and
 * keys into engine calls. The getters compute their values afresh at each read, so little is
 * stored here beyond the key settings, the bar's space and a drag position. While that position is
 * set it replaces the engine's in everything derived from shownPositionMs(); finishDrag() seeks to
 * it and then clears it. Key presses arrive through one event filter that serves both the
 * application and the bar's page.
 */
#include "album/NowPlayingBarState.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickWindow>

#include <algorithm>

namespace kestrava {

namespace {

// Below this window height a wide bar takes one row, to leave room for the page.
constexpr qreal lowWindowHeight = 460;
constexpr qreal oneRowMinimumWidth = 700;
// Below this width the buttons go under the album part.
constexpr qreal albumBesideButtonsMinimumWidth = 360;

} // namespace

NowPlayingBarState::NowPlayingBarState(QObject *parent)
    : PlaybackFollower(parent)
{
}

NowPlayingBarState::~NowPlayingBarState()
{
    setKeyScope(nullptr);
    setKeysActive(false);
}

void NowPlayingBarState::setKeysActive(bool active)
{
    if (active == m_keysActive)
        return;
    m_keysActive = active;
    // Ahead of the window: a focused button would take Ctrl+Space as a press of its own.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        if (m_keysActive)
            application->installEventFilter(this);
        else
            application->removeEventFilter(this);
    }
    emit keysActiveChanged();
}

bool NowPlayingBarState::takePlaybackKey(const QKeyEvent &key)
{
    // Keys on the number pad carry this modifier, which must not count as one that the user holds.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    bool toggle = false;
    switch (key.key()) {
    case Qt::Key_Space: toggle = modifiers == Qt::ControlModifier; break;
    case Qt::Key_MediaTogglePlayPause: toggle = true; break;
    // Play while playing and Pause while paused leave toggle false; the key is still taken but
    // changes nothing.
    case Qt::Key_MediaPlay: toggle = !playing(); break;
    case Qt::Key_MediaPause: toggle = playing(); break;
    default: return false;
    }
    if (key.key() == Qt::Key_Space && !toggle)
        return false;
    // A held key repeats; without this check it would switch between playing and paused again and
    // again.
    if (toggle && !key.isAutoRepeat())
        togglePlayback();
    return true;
}

void NowPlayingBarState::setKeyScope(QQuickItem *scope)
{
    if (scope == m_keyScope)
        return;
    if (m_keyScope)
        m_keyScope->removeEventFilter(this);
    m_keyScope = scope;
    if (m_keyScope)
        m_keyScope->installEventFilter(this);
    emit keyScopeChanged();
}

// While keysActive, the application's filter sees a key press for the page before the page's own
// filter does. Returning true ends the delivery there, so one press toggles once.
bool NowPlayingBarState::eventFilter(QObject *watched, QEvent *event)
{
    // The application's events: the play and pause keys of the window that shows the bar.
    if (m_keysActive && event->type() == QEvent::KeyPress && shown() && m_keyScope && watched == m_keyScope->window()
        && takePlaybackKey(*static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == m_keyScope && event->type() == QEvent::KeyPress && shown()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!key->isAutoRepeat())
                togglePlayback();
            return true;
        }
    }
    return PlaybackFollower::eventFilter(watched, event);
}

// A window 400 high with a bar 800 wide gives OneRow, the same bar in a window 460 high TwoRows,
// and a bar 300 wide ThreeRows at any height.
NowPlayingBarState::Arrangement NowPlayingBarState::arrangementFor(qreal windowHeight, qreal barWidth)
{
    if (windowHeight < lowWindowHeight && barWidth >= oneRowMinimumWidth)
        return Arrangement::OneRow;
    return barWidth >= albumBesideButtonsMinimumWidth ? Arrangement::TwoRows : Arrangement::ThreeRows;
}

void NowPlayingBarState::setWindowHeight(qreal height)
{
    if (qFuzzyCompare(height, m_windowHeight))
        return;
    m_windowHeight = height;
    emit arrangementChanged();
}

void NowPlayingBarState::setBarWidth(qreal width)
{
    if (qFuzzyCompare(width, m_barWidth))
        return;
    m_barWidth = width;
    emit arrangementChanged();
}

bool NowPlayingBarState::shown() const
{
    // Methods that dereference current() rely on this check, skip() by way of skipTarget().
    return playback() && playback()->hasCurrent();
}

QString NowPlayingBarState::trackTitle() const
{
    if (!shown())
        return QString();
    const NowPlaying &current = *playback()->current();
    return currentTrackTitle(current.source, shownPositionMs(), current.albumTitle);
}

QString NowPlayingBarState::albumTitle() const
{
    return shown() ? playback()->current()->albumTitle : QString();
}

QUrl NowPlayingBarState::cover() const
{
    return shown() ? playback()->current()->coverOrEmpty() : QUrl();
}

bool NowPlayingBarState::playing() const
{
    return playback() && playback()->isPlaying();
}

QString NowPlayingBarState::playPauseLabel() const
{
    return playing() ? QStringLiteral("Pausieren") : QStringLiteral("Abspielen");
}

bool NowPlayingBarState::playPauseEnabled() const
{
    return shown() && !busy();
}

qint64 NowPlayingBarState::shownPositionMs() const
{
    // The drag position counts from the start of the file, like the engine's, not from the start
    // of the track.
    if (m_dragMs)
        return *m_dragMs;
    return playback() ? playback()->positionMs() : 0;
}

TrackProgress NowPlayingBarState::progress() const
{
    if (!shown())
        return TrackProgress();
    const NowPlaying &current = *playback()->current();
    // The engine's duration wins as soon as it is known; until then the one given with the source
    // is used.
    const std::optional<qint64> total = playback()->durationMs() ? playback()->durationMs() : current.source.durationMs;
    return trackProgress(current.source, shownPositionMs(), total);
}

std::optional<TrackTarget> NowPlayingBarState::skipTarget(bool forward) const
{
    if (!shown())
        return std::nullopt;
    const NowPlaying &current = *playback()->current();
    // The engine's position, not a dragged one: the buttons step from what plays.
    return adjacentTrack(current.sources, current.source.url, playback()->positionMs(), forward);
}

bool NowPlayingBarState::busy() const
{
    return playback() && playback()->busy();
}

void NowPlayingBarState::togglePlayback()
{
    if (shown() && !busy())
        playback()->play(*playback()->current(), {.toggle = true});
}

void NowPlayingBarState::skip(bool forward)
{
    if (busy())
        return;
    const std::optional<TrackTarget> target = skipTarget(forward);
    if (!target)
        return;
    playback()->play(playback()->current()->withSource(target->source), {.startMs = target->startMs});
}

void NowPlayingBarState::openAlbum()
{
    if (shown())
        playback()->current()->openAlbum();
}

void NowPlayingBarState::dragTo(qreal fraction)
{
    if (!sliderEnabled())
        return;
    m_dragMs = progress().positionAt(std::clamp<qreal>(fraction, 0, 1));
    emit changed();
}

void NowPlayingBarState::endDrag()
{
    finishDrag();
}

bool NowPlayingBarState::moveByKey(int key, int modifiers)
{
    if ((modifiers & ~Qt::KeypadModifier) != 0)
        return false;
    const TrackProgress now = progress();
    constexpr qint64 stepMs = 5'000;
    // A track of 200 seconds is paged by 20 seconds, one of 60 seconds by 10, since a tenth would
    // be only 6.
    const qint64 pageMs = std::max<qint64>(10'000, now.lengthMs / 10);
    qint64 target = 0;
    switch (key) {
    case Qt::Key_Home: target = 0; break;
    // With lengthMs 30000 and window.startMs 60000, End aims at 30000, the clamp below makes it
    // 29999, and m_dragMs becomes 89999.
    case Qt::Key_End: target = now.lengthMs; break;
    case Qt::Key_Left:
    case Qt::Key_Down: target = now.elapsedMs - stepMs; break;
    case Qt::Key_Right:
    case Qt::Key_Up: target = now.elapsedMs + stepMs; break;
    case Qt::Key_PageDown: target = now.elapsedMs - pageMs; break;
    case Qt::Key_PageUp: target = now.elapsedMs + pageMs; break;
    // Other keys are refused before the slider's state is looked at, so they pass on even while it
    // is disabled.
    default: return false;
    }
    // The key is the slider's also while it takes no input.
    if (!sliderEnabled())
        return true;
    // The end stays a millisecond inside the track, as a drag to the end does.
    m_dragMs = now.window.startMs + std::clamp<qint64>(target, 0, now.lengthMs - 1);
    emit changed();
    finishDrag();
    return true;
}

QCoro::Task<void> NowPlayingBarState::finishDrag()
{
    if (!m_dragMs)
        co_return;
    // The bar can be destroyed while the seek is awaited, so no member may be touched after it
    // before self is checked.
    const QPointer<NowPlayingBarState> self(this);
    QPointer<Playback> engine = playback();
    if (engine) {
        // A seek while the engine is busy is dropped; the drag ends all the same.
        auto seeking = engine->seek(*m_dragMs);
        co_await seeking;
    }
    if (!self)
        co_return;
    // Cleared only after the seek, since the bar would otherwise jump back to the old position
    // while the engine is still seeking.
    m_dragMs.reset();
    emit changed();
}

} // namespace kestrava
