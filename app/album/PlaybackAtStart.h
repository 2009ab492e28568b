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

public:
    using QObject::QObject;
    ~PlaybackAtStart() override;

    PlaybackControlsState *controls() const { return m_controls; }
    void setControls(PlaybackControlsState *controls);

    Q_INVOKABLE void begin();

signals:
    void controlsChanged();
    // The start has ended: the file plays, or it failed.
    void ended();

private:
    void check();
    void finish();

    QPointer<PlaybackControlsState> m_controls;
    bool m_waiting = false;
};

} // namespace kestrava
