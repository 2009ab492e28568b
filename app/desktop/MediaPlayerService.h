#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kestrava {

class Playback;

// The playback engine as a media player of the desktop (MPRIS 2 on D-Bus), so
// that media keys and the desktop's media controls play, pause and skip it.
// Play, pause and the skip buttons follow the now-playing bar: nothing while
// the engine is busy or has nothing current, and the previous and next track
// by the track arithmetic from the engine's position. The metadata name the
// playing track, the album and its cover.
class MediaPlayerService : public QObject
{
    Q_OBJECT

public:
    // The bus name's common prefix, followed by the player's own part.
    static const QString serviceName;
    static const QString objectPath;

    // Publishes `engine` on `connection` under serviceName (or, when another
    // instance holds that name, under one with ".instance" and the process id).
    MediaPlayerService(Playback &engine, QDBusConnection connection, QObject *parent = nullptr);
    ~MediaPlayerService() override;

    // The bus name under which the player is reachable; empty when publishing failed.
    const QString &registeredName() const { return m_registeredName; }

    // org.mpris.MediaPlayer2.Player, read by the adaptor.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong position() const;
    bool canPlay() const;
    bool canPause() const;
    bool canGoNext() const;
    bool canGoPrevious() const;

    void play();
    void pause();
    void playPause();
    void next();
    void previous();

private:
    bool busy() const;
    void skip(bool forward);
    QVariantMap playerProperties() const;
    void announceChanges();

    Playback &m_engine;
    QDBusConnection m_connection;
    QString m_registeredName;
    QVariantMap m_announced;
};

// Publishes the application's one playback engine on the session bus when
// there is one; without a session bus the desktop simply has no controls.
void publishMediaControls(QObject *owner);

} // namespace kestrava
