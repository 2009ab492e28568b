/*
 * Ties a view model to one engine at a time and passes that engine's changes on.
 */
#include "album/PlaybackFollower.h"

namespace kestrava {

PlaybackFollower::PlaybackFollower(QObject *parent)
    : QObject(parent)
{
    // During construction followActiveUrl() runs as this class's empty version; a subclass's
    // override is not reached yet.
    setPlayback(&_playback());
}

void PlaybackFollower::setPlayback(Playback *playback)
{
    if (playback == m_playback)
        return;
    if (m_playback)
        disconnect(m_playback, nullptr, this, nullptr);
    m_playback = playback;
    if (m_playback) {
        connect(m_playback, &Playback::changed, this, &PlaybackFollower::changed);
        connect(m_playback, &Playback::activeUrlChanged, this, &PlaybackFollower::followActiveUrl);
    }
    emit playbackChanged();
    followActiveUrl();
    emit changed();
}

} // namespace kestrava
