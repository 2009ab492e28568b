#pragma once

#include <QObject>

namespace kestrava {

// One sound at a time: the playback engine and the reader's reading aloud
// take turns. Whoever begins takes the turn, and the one that had it is asked
// to end (the playback pauses, the reading stops). The sleep timer's time
// silences both. What sounds right now is reported too, so that the spoken
// titles wait for silence.
class SoundTurn : public QObject
{
    Q_OBJECT

public:
    enum class Sound { none, playback, reading };

    using QObject::QObject;

    // The application's one turn, made on first access (on the user-interface thread).
    static SoundTurn &shared();

    Sound holder() const { return m_holder; }
    // `sound` begins: the holder before, if another, hears endRequested().
    void take(Sound sound);
    // `sound` has ended for good; it keeps no turn.
    void release(Sound sound);
    // The sleep timer's time: every sound ends.
    void silence();

    // Whether `sound` is to be heard now.
    bool sounding(Sound sound) const;
    bool anySounding() const { return m_playbackSounds || m_readingSounds; }
    void setSounding(Sound sound, bool sounding);

signals:
    // The owner of `sound` ends it.
    void endRequested(kestrava::SoundTurn::Sound sound);
    void silenced();
    void soundingChanged();

private:
    Sound m_holder = Sound::none;
    bool m_playbackSounds = false;
    bool m_readingSounds = false;
};

} // namespace kestrava
