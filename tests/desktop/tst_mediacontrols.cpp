// The playback engine as the desktop's media player, seen from another client
// on a session bus of the test's own.

#include "EngineRig.h"

#include "desktop/MediaPlayerService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace kestrava;
using namespace kestrava::testing;

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

// Both ends run on one thread of this process: the service on the server connection and the test
// on the client connection, with a private dbus-daemon between them. Replies and signals therefore
// arrive only while events are processed, which is why the checks use QTRY macros or go through
// ask().
class MediaControlsTest : public QObject
{
    Q_OBJECT

public slots:
    // Being public keeps this slot from running as a test, since Qt Test runs the private ones.
    // The parameter types must match the SLOT() string given to connect().
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        // The signal is shared by the object's interfaces, so changes of the others are dropped
        // here.
        if (interface == playerInterface)
            m_announced.append(changed);
    }

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        // A skip in initTestCase() skips the whole class, as no test can work without a bus.
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed (package dbus)");
        // The daemon stays a child process because of --nofork, so terminate() reaches it, and it
        // prints its address on standard output, which QProcess reads.
        m_bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        QVERIFY(m_bus.waitForStarted());
        // Started does not yet mean listening: the complete address line shows that there is
        // something to connect to.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        const QString &address = m_address;
        // Two connection names give two separate peers, so requests pass through the daemon as
        // they would from another program.
        m_server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "server"));
        m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "client"));
        QVERIFY(m_server->isConnected());
        QVERIFY(m_client->isConnected());
    }

    void cleanupTestCase()
    {
        // Qt keeps a connection under its name until it is disconnected, so each one opened here
        // is closed by name before the daemon stops.
        QDBusConnection::disconnectFromBus("server");
        QDBusConnection::disconnectFromBus("client");
        QDBusConnection::disconnectFromBus("second");
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    // Runs before each test, so that announced() cannot find a value from an earlier one.
    void init() { m_announced.clear(); }

    void publishesAnIdlePlayer()
    {
        // The rig is declared before the service and so outlives it, which matters because the
        // service is built on the rig's engine.
        EngineRig rig;
        MediaPlayerService service(rig.engine, *m_server);
        // The helpers property() and call() address exactly this name, so the first service has to
        // obtain it.
        QCOMPARE(service.registeredName(), QString("org.mpris.MediaPlayer2.kestrava_jugend"));

        QCOMPARE(property("org.mpris.MediaPlayer2", "Identity").toString(),
                 QString("KESTRAVA Dadoro- und Rozidizazeririz"));
        QCOMPARE(property("org.mpris.MediaPlayer2", "DesktopEntry").toString(), QString("kestrava-jugend"));
        QCOMPARE(property(playerInterface, "PlaybackStatus").toString(), QString("Stopped"));
        QCOMPARE(property(playerInterface, "CanPlay").toBool(), false);
        QCOMPARE(property(playerInterface, "CanGoNext").toBool(), false);
        // NoTrack is the path MPRIS reserves for having no current track.
        QCOMPARE(metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QString("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

        // With nothing current the keys do nothing; the player is not even made.
        call("Play");
        call("PlayPause");
        call("Next");
        // Each call() has waited for its reply, so all three requests have been handled by now.
        QCOMPARE(rig.player, nullptr);

        // A second instance (another process, so another connection) takes a name of its own.
        EngineRig other;
        // The first service is still alive and holds the plain name, which forces the longer one.
        MediaPlayerService second(other.engine, QDBusConnection::connectToBus(m_address, "second"));
        QVERIFY2(second.registeredName().startsWith("org.mpris.MediaPlayer2.kestrava_jugend.instance"),
                 qPrintable(second.registeredName()));
    }

    void playsPausesAndSkipsTheEngine()
    {
        EngineRig rig;
        MediaPlayerService service(rig.engine, *m_server);
        // Subscribed before playback starts, so that no later announcement is missed.
        QVERIFY(m_client->connect(service.registeredName(), MediaPlayerService::objectPath,
                                  "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                                  SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        // The first file lasts 120000 ms and has tracks at 0 and 60000. The second has neither
        // tracks nor a length, so its own title is expected later.
        const CatalogEntry entry =
            album("Sommerlieder",
                  {audioFile("https://media.example/a.mp3", "Seite A", 120000, {{0, "Intro"}, {60000, "Lied"}}),
                   audioFile("https://media.example/b.mp3", "Zugabe")},
                  QUrl("https://media.example/cover.jpg"));
        rig.startPlaying(nowPlaying(entry, 0));

        QVariantMap data = metadata();
        QCOMPARE(data.value("xesam:title").toString(), QString("Intro"));
        QCOMPARE(data.value("xesam:album").toString(), QString("Sommerlieder"));
        QCOMPARE(data.value("mpris:artUrl").toString(), QString("https://media.example/cover.jpg"));
        // MPRIS counts in microseconds: the first track runs from 0 to 60000 ms, which makes 60000
        // * 1000 = 60000000.
        QCOMPARE(data.value("mpris:length").toLongLong(), 60'000'000LL);
        QCOMPARE(property(playerInterface, "PlaybackStatus").toString(), QString("Playing"));
        QCOMPARE(property(playerInterface, "CanGoPrevious").toBool(), false);
        QCOMPARE(property(playerInterface, "CanGoNext").toBool(), true);

        // Play while playing does nothing; Pause pauses, Play resumes.
        call("Play");
        QCOMPARE(rig.player->waiting(), 0);
        call("Pause");
        // The scripted operation stays open until finish(), so the test decides when the engine
        // learns that the pause is done.
        QTRY_COMPARE(rig.player->waiting(), 1);
        QCOMPARE(rig.player->calls().last().operation, QString("pause"));
        rig.player->finish();
        // This looks at the signal that was sent, not at the property, and the signal may arrive
        // after finish() returns.
        QTRY_VERIFY(announced("PlaybackStatus") == QVariant("Paused"));
        call("Play");
        QTRY_COMPARE(rig.player->waiting(), 1);
        QCOMPARE(rig.player->calls().last().operation, QString("resume"));
        // While the engine waits, the controls are off and a skip is dropped.
        QCOMPARE(property(playerInterface, "CanGoNext").toBool(), false);
        // A dropped skip still gets a normal reply, so only the unchanged number of player calls
        // shows that nothing was done.
        const qsizetype callsSoFar = rig.player->calls().size();
        call("Next");
        QCOMPARE(rig.player->calls().size(), callsSoFar);
        rig.player->finish();
        // The newest status so far is Paused, so only a fresh announcement can satisfy this.
        QTRY_VERIFY(announced("PlaybackStatus") == QVariant("Playing"));

        // Next: the second track of the same file, then the next file.
        rig.reportPosition(5000);
        call("Next");
        QTRY_COMPARE(rig.player->waiting(), 1);
        // The next track lies in the same file, so the engine seeks to 60000 and needs no URL.
        QCOMPARE(rig.player->calls().last(), (ScriptedPlayer::Call{"seek", QString(), 60000}));
        rig.player->finish();
        // One more operation follows the seek, and it too must finish before the new title is
        // expected.
        QTRY_COMPARE(rig.player->waiting(), 1);
        rig.player->finish();
        QTRY_COMPARE(metadata().value("xesam:title").toString(), QString("Lied"));
        QTRY_VERIFY(announced("Metadata").isValid());
        // Qt leaves a map nested in a variant undecoded as a QDBusArgument, whose type shows that
        // a map was really sent.
        QCOMPARE(announced("Metadata").value<QDBusArgument>().currentType(), QDBusArgument::MapType);

        call("Next");
        QTRY_COMPARE(rig.player->waiting(), 1);
        QCOMPARE(rig.player->calls().last(), (ScriptedPlayer::Call{"play", "https://media.example/b.mp3", 0}));
        rig.player->finish();
        QTRY_COMPARE(metadata().value("xesam:title").toString(), QString("Zugabe"));
        // With an unknown length the key is left out altogether.
        QVERIFY(!metadata().contains("mpris:length"));
        QCOMPARE(property(playerInterface, "CanGoNext").toBool(), false);

        // Previous from the start of the second file: the first file's last track.
        call("Previous");
        QTRY_COMPARE(rig.player->waiting(), 1);
        // Going back lands on the track at 60000, not at the beginning of the file.
        QCOMPARE(rig.player->calls().last(), (ScriptedPlayer::Call{"play", "https://media.example/a.mp3", 60000}));
        rig.player->finish();
        QTRY_COMPARE(metadata().value("xesam:title").toString(), QString("Lied"));

        // PlayPause toggles; Stop pauses where it is.
        call("PlayPause");
        QTRY_COMPARE(rig.player->waiting(), 1);
        QCOMPARE(rig.player->calls().last().operation, QString("pause"));
        rig.player->finish();
        QTRY_COMPARE(property(playerInterface, "PlaybackStatus").toString(), QString("Paused"));
    }

private:
    // Gives up after 5 seconds with an error message made here, so callers can check the type of
    // the result in either case.
    QDBusMessage ask(const QDBusMessage &message)
    {
        QDBusPendingCall pending = m_client->asyncCall(message);
        // The service answers on this thread, so the answer is awaited with events.
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 5000))
            return QDBusMessage::createError("timeout", "no answer");
        return pending.reply();
    }

    QVariant property(const QString &interface, const QString &name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.kestrava_jugend",
                                                          MediaPlayerService::objectPath,
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << interface << name;
        const QDBusMessage reply = ask(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QVariant();
        // Get wraps its result in a D-Bus variant, which is taken off here.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QVariantMap metadata()
    {
        QVariantMap map;
        // The map arrives still marshalled, so it is streamed out of the QDBusArgument.
        property(playerInterface, "Metadata").value<QDBusArgument>() >> map;
        return map;
    }

    void call(const QString &method)
    {
        const QDBusMessage reply = ask(QDBusMessage::createMethodCall(
            "org.mpris.MediaPlayer2.kestrava_jugend", MediaPlayerService::objectPath, playerInterface, method));
        // Even a method without a result is answered by an empty reply, so another type means an
        // error or a timeout.
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

    // The last announced value of a player property.
    QVariant announced(const QString &name) const
    {
        // A signal carries only some properties, so the search goes from the newest map back to
        // the first that has the name. With Playing, then Paused, then a map holding only
        // Metadata, the status found is Paused.
        for (auto it = m_announced.crbegin(); it != m_announced.crend(); ++it)
            if (it->contains(name))
                return it->value(name);
        return QVariant();
    }

    QProcess m_bus;
    // Kept so that a test can open a further connection to the same bus.
    QString m_address;
    std::unique_ptr<QDBusConnection> m_server;
    std::unique_ptr<QDBusConnection> m_client;
    QList<QVariantMap> m_announced;
};

QTEST_MAIN(MediaControlsTest)
#include "tst_mediacontrols.moc"
