#pragma once

#include "audio/Playback.h"
#include "core/SoundTurn.h"

#include <QObject>

namespace kestrava {

// The playback engine's part in one sound at a time (core/SoundTurn.h):
// every play that the engine takes on takes the turn, which ends the reading
// aloud. When the reading takes the turn, what plays pauses, as a pause that
// gives way (PlayOptions::givingWay): the sleep timer runs on and the place
// of a story is kept as at any pause. A file that was only starting then
// pauses as soon as it plays.
class PlaybackTurn : public QObject
{
    Q_OBJECT

public:
    // Both must outlive this.
    PlaybackTurn(Playback &playback, SoundTurn &turn, QObject *parent = nullptr);

private:
    void follow();

    Playback &m_playback;
    SoundTurn &m_turn;
};

} // namespace kestrava
