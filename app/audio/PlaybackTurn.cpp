/*
 * Ties playback to the shared turn: a play that is taken on claims it, and each change reports
 * whether playback sounds and pauses it while reading holds the turn.
 */
#include "audio/PlaybackTurn.h"

namespace kestrava {

PlaybackTurn::PlaybackTurn(Playback &playback, SoundTurn &turn, QObject *parent)
    : QObject(parent)
    , m_playback(playback)
    , m_turn(turn)
{
    connect(&m_playback, &Playback::playRequested, this, [this] { m_turn.take(SoundTurn::Sound::playback); });
    connect(&m_playback, &Playback::changed, this, &PlaybackTurn::follow);
    connect(&m_turn, &SoundTurn::endRequested, this, [this](SoundTurn::Sound sound) {
        if (sound == SoundTurn::Sound::playback)
            follow();
    });
}

void PlaybackTurn::follow()
{
    m_turn.setSounding(SoundTurn::Sound::playback, m_playback.isPlaying());
    // A pause asked for while busy would be dropped; the changed() that ends the operation leads
    // here again.
    if (m_turn.holder() != SoundTurn::Sound::reading || !m_playback.isPlaying() || m_playback.busy()
        || !m_playback.hasCurrent())
        return;
    m_playback.play(*m_playback.current(), {.toggle = true, .givingWay = true});
}

} // namespace kestrava
