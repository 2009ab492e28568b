/*
 * Keeps which sound has the turn and, separately, which sounds are audible, and tells the owners
 * by signals; it stops nothing itself.
 */
#include "core/SoundTurn.h"

namespace kestrava {

SoundTurn &SoundTurn::shared()
{
    static SoundTurn *const turn = new SoundTurn;
    return *turn;
}

void SoundTurn::take(Sound sound)
{
    const Sound before = m_holder;
    // Set before the signal, so a former holder that calls release() in response cannot clear the
    // new turn.
    m_holder = sound;
    if (before != Sound::none && before != sound)
        emit endRequested(before);
}

void SoundTurn::release(Sound sound)
{
    if (m_holder == sound)
        m_holder = Sound::none;
}

void SoundTurn::silence()
{
    emit silenced();
}

bool SoundTurn::sounding(Sound sound) const
{
    switch (sound) {
    case Sound::playback: return m_playbackSounds;
    case Sound::reading: return m_readingSounds;
    case Sound::none: break;
    }
    return false;
}

void SoundTurn::setSounding(Sound sound, bool sounding)
{
    // Sound::none also lands on the reading flag here, but the check below returns before anything
    // is written.
    bool &flag = sound == Sound::playback ? m_playbackSounds : m_readingSounds;
    if (sound == Sound::none || flag == sounding)
        return;
    flag = sounding;
    emit soundingChanged();
}

} // namespace kestrava
