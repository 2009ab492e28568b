#pragma once

#include "album/PlaybackControlsState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// An album that starts playing with the application ("--play"): starts the
// file of the album screen's controls and counts as loading until it plays a
// moment or has failed, so that a screenshot shows it playing.
class PlaybackAtStart : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrava::PlaybackControlsState *controls READ controls WRITE setControls NOTIFY controlsChanged)
    // The track to start at, from 1, as the track list picks it; 0: the album's start.
    Q_PROPERTY(int track MEMBER m_track NOTIFY trackChanged)

public:
    using QObject::QObject;
    ~PlaybackAtStart() override;

    PlaybackControlsState *controls() const { return m_controls; }
    void setControls(PlaybackControlsState *controls);

    Q_INVOKABLE void begin();

signals:
    void controlsChanged();
    void trackChanged();
    // The start has ended: the file plays, or it failed.
    void ended();

private:
    void check();
    void finish();

    QPointer<PlaybackControlsState> m_controls;
    bool m_waiting = false;
    int m_track = 0;
    qint64 m_fromMs = 0; // where playing starts in the file
};

} // namespace kestrava
