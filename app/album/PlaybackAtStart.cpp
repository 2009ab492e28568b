/*
 * Starts the controls' file and counts as pending work until playback has got going, has failed or
 * has left nothing loaded. begin() sets m_waiting and takes the work; finish(), reached through
 * check() on changes of the controls, gives it back, and otherwise the destructor does.
 */
#include "album/PlaybackAtStart.h"

#include "core/PendingWork.h"

namespace kestrava {

namespace {

// How long the file plays before the start counts as done: the bar then shows time passing.
constexpr qint64 playedEnoughMs = 1000;

} // namespace

PlaybackAtStart::~PlaybackAtStart()
{
    if (m_waiting)
        PendingWork::instance().end();
}

void PlaybackAtStart::setControls(PlaybackControlsState *controls)
{
    if (controls == m_controls)
        return;
    m_controls = controls;
    emit controlsChanged();
}

void PlaybackAtStart::begin()
{
    if (m_waiting || !m_controls || !m_controls->playback())
        return;
    m_waiting = true;
    PendingWork::instance().begin();
    connect(m_controls, &PlaybackFollower::changed, this, &PlaybackAtStart::check);
    const AudioSource *file = m_controls->audio();
    // Track 2 plays index 1; if that starts at 60000 ms, the wait ends at 61000 ms.
    if (m_track > 0 && file && m_track <= file->tracks.size()) {
        m_fromMs = file->tracks[m_track - 1].startMs;
        m_controls->playTrack(m_track - 1);
    } else {
        m_controls->start();
    }
    check();
}

void PlaybackAtStart::check()
{
    const Playback *engine = m_controls ? m_controls->playback() : nullptr;
    if (!engine) {
        finish();
        return;
    }
    if (engine->busy())
        return;
    if (!engine->failedUrl().isEmpty() || (engine->isPlaying() && engine->positionMs() >= m_fromMs + playedEnoughMs)
        || (!engine->isPlaying() && !engine->hasCurrent()))
        finish();
}

void PlaybackAtStart::finish()
{
    // A change during the play call in begin() can end the wait before begin() itself checks; the
    // work is still given back once.
    if (!m_waiting)
        return;
    m_waiting = false;
    if (m_controls)
        disconnect(m_controls, nullptr, this, nullptr);
    emit ended();
    PendingWork::instance().end();
}

} // namespace kestrava
