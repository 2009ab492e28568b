/*
 * Declares the D-Bus face of the player: Qt reads the properties, slots and signal from the
 * meta-object and exports them under the interface named in Q_CLASSINFO. Calls and property reads
 * go to the service where it has something to say; the rest are constants or empty slots for
 * abilities the player lacks.
 */
#pragma once

// The two MPRIS interfaces of MediaPlayerService on D-Bus. They only forward;
// what they do is decided by the service.

#include "desktop/MediaPlayerService.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace kestrava {

// Property names and types are the wire format that clients see. None has a WRITE function, so
// clients can read but not set them.
class MediaPlayerRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MediaPlayerRootAdaptor(MediaPlayerService *service);

    // These answers must agree with the slots: Raise and Quit do nothing, so both abilities are
    // reported as false.
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    void Raise() {}
    void Quit() {}
};

// Rate, MinimumRate and MaximumRate share one getter, so the permitted range is exactly 1.0 and
// clients have no other speed to offer.
class MediaPlayerPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit MediaPlayerPlayerAdaptor(MediaPlayerService *service);

    QString playbackStatus() const { return m_service->playbackStatus(); }
    double rate() const { return 1.0; }
    QVariantMap metadata() const { return m_service->metadata(); }
    double volume() const { return 1.0; }
    // In microseconds, as MPRIS requires; the service converts from the engine's milliseconds.
    qlonglong position() const { return m_service->position(); }
    bool canGoNext() const { return m_service->canGoNext(); }
    bool canGoPrevious() const { return m_service->canGoPrevious(); }
    bool canPlay() const { return m_service->canPlay(); }
    bool canPause() const { return m_service->canPause(); }
    // Goes with the empty Seek and SetPosition: turning it to true needs both implemented.
    bool canSeek() const { return false; }
    bool canControl() const { return true; }

public slots:
    // Clients may call these regardless of the Can properties, so the service checks again whether
    // the action is possible.
    void Next() { m_service->next(); }
    void Previous() { m_service->previous(); }
    void Pause() { m_service->pause(); }
    void PlayPause() { m_service->playPause(); }
    // There is no stop in the engine: the file pauses where it is.
    void Stop() { m_service->pause(); }
    void Play() { m_service->play(); }
    // The parameter types set the D-Bus signature, so they must stay although the values are
    // ignored.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

signals:
    void Seeked(qlonglong position);

private:
    // Not owned: the service is the parent of this adaptor and deletes it.
    MediaPlayerService *m_service;
};

} // namespace kestrava
