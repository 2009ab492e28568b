#pragma once

#include "audio/Playback.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The common ground of the playback screens' view models: they follow one
// engine, the application's unless another is set, and announce changed()
// whenever that engine notifies.
class PlaybackFollower : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(kestrava::Playback *playback READ playback WRITE setPlayback NOTIFY playbackChanged)

public:
    explicit PlaybackFollower(QObject *parent = nullptr);

    Playback *playback() const { return m_playback; }
    void setPlayback(Playback *playback);

signals:
    void playbackChanged();
    // Something that the view shows may have changed.
    void changed();

protected:
    // Called when the engine's active file changes and when another engine is set.
    virtual void followActiveUrl() {}

private:
    QPointer<Playback> m_playback;
};

} // namespace kestrava
