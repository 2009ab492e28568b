/*
 * Publishes the playback engine on the session bus and translates between the two: client calls
 * become engine actions, and engine changes become PropertiesChanged signals. State is read from
 * the engine on demand; only the last announced properties are kept, to find out what differs. The
 * object is registered before its name, and an empty m_registeredName means that nothing is
 * published. Times are milliseconds in the engine and microseconds on the bus.
 */
#include "desktop/MediaPlayerService.h"

#include "audio/Playback.h"
#include "audio/TrackArithmetic.h"
#include "desktop/MediaPlayerAdaptors.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace kestrava {

const QString MediaPlayerService::serviceName = QStringLiteral("org.mpris.MediaPlayer2.kestrava_jugend");
const QString MediaPlayerService::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString windowTitle = QStringLiteral("KESTRAVA Dadoro- und Rozidizazeririz");

// The object path that names a track: the file's place in the album and the track's in the file.
QDBusObjectPath trackId(const NowPlaying &current, int trackIndex)
{
    // The file counts from 0 and the track from 1: the third source with track index 0 gives
    // ".../Datei2/Titel1". The current source must be in the list, since -1 would put a "-" into
    // the path, which D-Bus does not allow.
    const qsizetype file = current.sources.indexOf(current.source);
    return QDBusObjectPath(QStringLiteral("/de/kestrava/jugend/Datei%1/Titel%2").arg(file).arg(trackIndex + 1));
}

} // namespace

MediaPlayerRootAdaptor::MediaPlayerRootAdaptor(MediaPlayerService *service)
    : QDBusAbstractAdaptor(service)
{
}

QString MediaPlayerRootAdaptor::identity() const
{
    return windowTitle;
}

QString MediaPlayerRootAdaptor::desktopEntry() const
{
    // The base name of the desktop file, without the ".desktop" suffix.
    return QStringLiteral("kestrava-jugend");
}

MediaPlayerPlayerAdaptor::MediaPlayerPlayerAdaptor(MediaPlayerService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
{
}

MediaPlayerService::MediaPlayerService(Playback &engine, QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_connection(std::move(connection))
{
    // Both adaptors must exist as children before registerObject, which exports the adaptors it
    // finds on this object. The parent also deletes them.
    new MediaPlayerRootAdaptor(this);
    new MediaPlayerPlayerAdaptor(this);
    // The starting point for comparison, so that the first change announces only what differs from
    // now.
    m_announced = playerProperties();
    connect(&m_engine, &Playback::changed, this, &MediaPlayerService::announceChanges);

    // Registered before the name, so a client that reacts to the new name already finds the
    // object.
    if (!m_connection.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return;
    // A second instance takes a name of its own, as the desktop expects.
    for (const QString &name :
         {serviceName, serviceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        // If the plain name is taken, process 4711 asks for the same name with ".instance4711" at
        // the end.
        if (m_connection.registerService(name)) {
            m_registeredName = name;
            return;
        }
    }
    // With neither name available the object is withdrawn, and the empty m_registeredName keeps
    // announceChanges silent.
    m_connection.unregisterObject(objectPath);
}

MediaPlayerService::~MediaPlayerService()
{
    // The constructor left nothing registered in this case.
    if (m_registeredName.isEmpty())
        return;
    m_connection.unregisterService(m_registeredName);
    m_connection.unregisterObject(objectPath);
}

bool MediaPlayerService::busy() const
{
    return m_engine.busy();
}

QString MediaPlayerService::playbackStatus() const
{
    if (!m_engine.hasCurrent())
        return QStringLiteral("Stopped");
    // States other than playing and paused are reported as "Stopped", because MPRIS knows only
    // these three values.
    switch (m_engine.state()) {
    case EngineState::playing: return QStringLiteral("Playing");
    case EngineState::paused: return QStringLiteral("Paused");
    default: return QStringLiteral("Stopped");
    }
}

QVariantMap MediaPlayerService::metadata() const
{
    // MPRIS reserves this path for "no track", so clients still get a valid track id.
    if (!m_engine.hasCurrent())
        return {{QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    const NowPlaying &current = *m_engine.current();
    const qint64 position = m_engine.positionMs();
    // The engine's duration comes first; the one stored with the source fills in while the engine
    // has none.
    const std::optional<qint64> total = m_engine.durationMs() ? m_engine.durationMs() : current.source.durationMs;
    const TrackProgress progress = trackProgress(current.source, position, total);

    QVariantMap data{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(current, progress.window.index))},
        {QStringLiteral("xesam:title"), currentTrackTitle(current.source, position, current.albumTitle)},
        {QStringLiteral("xesam:album"), current.albumTitle},
        {QStringLiteral("xesam:url"), current.source.url.toString()},
    };
    if (current.cover)
        data.insert(QStringLiteral("mpris:artUrl"), current.cover->toString());
    // Left out unless it is positive, so clients don't show a length of zero. 90000 ms become
    // 90000000 microseconds.
    if (progress.lengthMs > 0)
        data.insert(QStringLiteral("mpris:length"), qlonglong(progress.lengthMs) * 1000);
    return data;
}

qlonglong MediaPlayerService::position() const
{
    if (!m_engine.hasCurrent())
        return 0;
    const NowPlaying &current = *m_engine.current();
    const std::optional<qint64> total = m_engine.durationMs() ? m_engine.durationMs() : current.source.durationMs;
    // Uses the same duration rule as metadata(), so position and length come from the same
    // calculation. An elapsedMs of 1500 is returned as 1500000.
    return qlonglong(trackProgress(current.source, m_engine.positionMs(), total).elapsedMs) * 1000;
}

bool MediaPlayerService::canPlay() const
{
    return m_engine.hasCurrent() && !busy();
}

bool MediaPlayerService::canPause() const
{
    // Does not depend on whether playback is running: it says that pausing is possible, not that
    // it would change anything now.
    return m_engine.hasCurrent() && !busy();
}

bool MediaPlayerService::canGoNext() const
{
    // hasCurrent() must be tested first, because current() is dereferenced afterwards. At the last
    // track adjacentTrack finds no target and the result is false.
    return m_engine.hasCurrent() && !busy()
           && adjacentTrack(m_engine.current()->sources, m_engine.current()->source.url, m_engine.positionMs(), true);
}

bool MediaPlayerService::canGoPrevious() const
{
    return m_engine.hasCurrent() && !busy()
           && adjacentTrack(m_engine.current()->sources, m_engine.current()->source.url, m_engine.positionMs(), false);
}

void MediaPlayerService::play()
{
    // The engine offers a toggle, so without the isPlaying() test a second Play would pause.
    if (canPlay() && !m_engine.isPlaying())
        m_engine.togglePlayback();
}

void MediaPlayerService::pause()
{
    // The reverse test: Pause on a paused file must not start it.
    if (canPause() && m_engine.isPlaying())
        m_engine.togglePlayback();
}

void MediaPlayerService::playPause()
{
    if (canPlay())
        m_engine.togglePlayback();
}

void MediaPlayerService::next()
{
    skip(true);
}

void MediaPlayerService::previous()
{
    skip(false);
}

void MediaPlayerService::skip(bool forward)
{
    // Repeats the checks of canGoNext and canGoPrevious, since a client can call without asking
    // them first.
    if (!m_engine.hasCurrent() || busy())
        return;
    const NowPlaying &current = *m_engine.current();
    const std::optional<TrackTarget> target = adjacentTrack(current.sources, current.source.url, m_engine.positionMs(),
                                                            forward);
    if (!target)
        return;
    // A target is a source plus a start time within it, so a skip can also land in the middle of a
    // file.
    m_engine.play(current.withSource(target->source), {.startMs = target->startMs});
}

// The keys must match the property names of MediaPlayerPlayerAdaptor, as clients relate the signal
// to them. Its constant properties are left out because they can't change.
QVariantMap MediaPlayerService::playerProperties() const
{
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
    };
}

void MediaPlayerService::announceChanges()
{
    // The position is read, not announced; everything else that changed is.
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    // Going through the new map is enough because both maps have the same keys. Metadata counts as
    // one value: a new title alone sends the whole map.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // Updated even when nothing is sent, so the next comparison starts from the latest state.
    m_announced = now;
    if (changed.isEmpty() || m_registeredName.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the new values and the names of properties to be read
    // again; the last list is empty because the values are included.
    signal << playerInterface << changed << QStringList();
    m_connection.send(signal);
}

void publishMediaControls(QObject *owner)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no service is created and playback goes on without these controls.
    // Otherwise the owner deletes the service, whose destructor gives the name back.
    if (bus.isConnected())
        new MediaPlayerService(_playback(), bus, owner);
}

} // namespace kestrava
