// An album played end to end in the application: the catalog, covers and
// audio files come from the loopback HTTPS server, the engine plays through
// Qt Multimedia into a fake sink. From the shelf to the album screen, the
// card's "Abspielen", the track list, the bar's skip buttons across files,
// the bar on the home screen, "Album öffnen" and a file that cannot be played.

#include "audio/Playback.h"
#include "support/DualStackLocalhost.h"
#include "support/FakeAudioSink.h"
#include "support/LoopbackDeployment.h"
#include "support/RunningApp.h"
#include "support/TestFolder.h"

#include "LoopbackServer.h"
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace kestrava;
using ::testing::findAccessible;
using ::testing::findByName;
using ::testing::isShown;
using ::testing::RunningApp;

namespace {

const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");
// Starting a stream takes a moment, seeking on a fresh connection too.
constexpr int playbackTimeoutMs = 20'000;

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("(missing)");
}

} // namespace

class AlbumPlaybackTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_localAppData;
    QTemporaryDir m_audio;

    QUrl audioUrl(const QString &name) const { return m_server.url("/media/audio/" + name, "localhost"); }

    // Clicks `item` once the screen has placed it.
    static void click(RunningApp &app, QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY(QQuickTest::qWaitForPolish(&app.window()));
        app.click(item);
    }

    // Presses Enter on `item`, which the screen scrolls into view when it takes the focus.
    static void press(RunningApp &app, QQuickItem *item)
    {
        QVERIFY(item);
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window(), Qt::Key_Return);
    }

    static QQuickItem *currentPage(RunningApp &app)
    {
        return app.navigation()->property("currentItem").value<QQuickItem *>();
    }

    static void waitForNavigation(RunningApp &app, int depth)
    {
        QTRY_COMPARE(app.navigation()->property("depth").toInt(), depth);
        QTRY_VERIFY(!app.navigation()->property("busy").toBool());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        // Every file of the catalog but "nacht.mp3", which stays missing.
        for (const char *name : {"mond-1.mp3", "mond-2.mp3", "mond-3.mp3", "meer.mp3"})
            QVERIFY(QFile::copy(KESTRAVA_AUDIO_TEST_MEDIA "/lang.mp3", m_audio.filePath(name)));
        m_server.serveFolder("/media/audio", m_audio.path());
        m_server.serveFolder("/media/covers", KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/media/covers");
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        const QByteArray catalog = testing::readFile(KESTRAVA_SOURCE_DIR "/tests/audio/fixtures/album-catalog.json")
                                       .replace("PORT", QByteArray::number(m_server.port()));
        QVERIFY(!catalog.isEmpty());
        m_server.script(catalogPath, {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = catalog});

        // The deployment is read once per process.
        // "localhost" resolves to ::1 and 127.0.0.1, as on a fresh Debian system.
        ::testing::resolveLocalhostDualStack();
        ::testing::useLoopbackDeployment({.dataParent = m_localAppData.path(),
                                          .downloadHost = "127.0.0.1",
                                          .catalogHost = m_server.hostAndPort().toUtf8(),
                                          .caFile = m_certificates.caFile()});
        ::testing::registerApplicationModules();
    }

    void anAlbumPlaysFromTheShelfToTheBar()
    {
        RunningApp app(QSize(1000, 800), {"--section", "hoergeschichten", "--folder", "21"});
        QVERIFY(app.started());
        QTRY_VERIFY_WITH_TIMEOUT(app.entry()->isSettled(), 20'000);
        Playback &engine = _playback();

        // The shelf opens the album screen.
        click(app, app.accessible("Die Reise zum Mond"));
        waitForNavigation(app, 2);
        QQuickItem *album = currentPage(app);
        QCOMPARE(album->objectName(), QStringLiteral("albumPlayer"));
        QCOMPARE(findByName(album, "fileChooser")->property("displayText").toString(),
                 QStringLiteral("Teil 1: Der Start"));
        QCOMPARE(textOf(findByName(album, "timeText")), QStringLiteral("0:00 / 6:00"));
        QVERIFY(findAccessible(album, "3. Schwerelos, 2:40"));

        // "Abspielen" streams the first file; the bar takes over.
        click(app, findByName(album, "startButton"));
        QTRY_VERIFY_WITH_TIMEOUT(engine.isPlaying() && !engine.busy(), playbackTimeoutMs);
        QCOMPARE(engine.activeUrl(), audioUrl("mond-1.mp3"));
        QQuickItem *bar = findByName(album, "nowPlayingBar");
        QTRY_VERIFY(isShown(bar));
        QVERIFY(!isShown(findByName(album, "playbackCard")));
        QTRY_VERIFY_WITH_TIMEOUT(engine.positionMs() > 0, playbackTimeoutMs);
        QCOMPARE(textOf(findByName(bar, "trackTitle")), QStringLiteral("Der Countdown"));

        // A track-list entry seeks within the file.
        press(app, findAccessible(album, "3. Schwerelos, 2:40"));
        QTRY_VERIFY_WITH_TIMEOUT(!engine.busy() && engine.positionMs() >= 160'000, playbackTimeoutMs);
        QTRY_COMPARE(textOf(findByName(bar, "trackTitle")), QStringLiteral("Schwerelos"));
        QCOMPARE(textOf(findByName(bar, "lengthText")), QStringLiteral("1:25"));

        // Next: the last track, then the second file, which the chooser follows.
        click(app, findByName(bar, "nextButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!engine.busy() && engine.positionMs() >= 245'000, playbackTimeoutMs);
        click(app, findByName(bar, "nextButton"));
        QTRY_COMPARE_WITH_TIMEOUT(engine.activeUrl(), audioUrl("mond-2.mp3"), playbackTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(engine.isPlaying() && !engine.busy(), playbackTimeoutMs);
        QTRY_COMPARE(findByName(album, "fileChooser")->property("displayText").toString(),
                     QStringLiteral("Teil 2: Auf dem Mond"));
        QCOMPARE(textOf(findByName(bar, "trackTitle")), QStringLiteral("Teil 2: Auf dem Mond"));

        // Back on the home screen the bar goes on showing it.
        click(app, findAccessible(album, "Zurück"));
        waitForNavigation(app, 1);
        QQuickItem *homeBar = findByName(app.home(), "nowPlayingBar");
        QTRY_VERIFY(isShown(homeBar));
        QCOMPARE(textOf(findByName(homeBar, "barAlbumTitle")), QStringLiteral("Die Reise zum Mond"));

        // "Album öffnen" brings a new album screen, on the playing file.
        click(app, findByName(homeBar, "albumPart"));
        waitForNavigation(app, 2);
        album = currentPage(app);
        QCOMPARE(findByName(album, "fileChooser")->property("displayText").toString(),
                 QStringLiteral("Teil 2: Auf dem Mond"));

        // Pause in the bar.
        bar = findByName(album, "nowPlayingBar");
        QTRY_VERIFY(isShown(bar));
        click(app, findByName(bar, "playPauseButton"));
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), EngineState::paused, playbackTimeoutMs);
        QCOMPARE(findByName(bar, "playPauseButton")->property("label").toString(), QStringLiteral("Abspielen"));

        // The navigator owns the screen it was given: closed, it goes away.
        QPointer<QQuickItem> fresh = album;
        click(app, findAccessible(album, "Zurück"));
        waitForNavigation(app, 1);
        QTRY_VERIFY(!fresh);
    }

    void aMissingFileShowsTheFailureAndHidesTheBar()
    {
        RunningApp app(QSize(1000, 900), {"--section", "hoergeschichten", "--folder", "21"});
        QVERIFY(app.started());
        QTRY_VERIFY_WITH_TIMEOUT(app.entry()->isSettled(), 20'000);
        Playback &engine = _playback();
        QVERIFY(engine.hasCurrent()); // from the test before

        click(app, app.accessible("Gute-Nacht-Geschichten"));
        waitForNavigation(app, 2);
        QQuickItem *album = currentPage(app);
        QVERIFY(isShown(findByName(album, "nowPlayingBar")));
        QVERIFY(isShown(findByName(findByName(album, "albumCover"), "albumIconArea"))); // no cover in the catalog

        click(app, findByName(album, "startButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!engine.busy() && !engine.failedUrl().isEmpty(), playbackTimeoutMs);
        QCOMPARE(engine.failedUrl(), audioUrl("nacht.mp3"));
        QTRY_COMPARE(textOf(findByName(album, "failureText")),
                     QStringLiteral("Die Wiedergabe konnte nicht gestartet oder fortgesetzt werden."));
        // Read out: the message takes the focus, and the page scrolls it into view above its foot.
        QQuickItem *failure = findByName(album, "failureText");
        QTRY_COMPARE(app.window().activeFocusItem(), failure);
        QQuickItem *page = findByName(album, "albumList");
        const auto sceneRect = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QTRY_VERIFY2(
            sceneRect(page).contains(sceneRect(failure)),
            qPrintable(QStringLiteral("%1 outside %2").arg(sceneRect(failure).bottom()).arg(sceneRect(page).bottom())));
        QVERIFY(isShown(findByName(album, "startButton")));
        QVERIFY(!isShown(findByName(album, "nowPlayingBar")));
        // Closed before the end, so that the window goes with nothing left to let go.
        QPointer<QQuickItem> closing = album;
        click(app, findAccessible(album, "Zurück"));
        waitForNavigation(app, 1);
        QTRY_VERIFY(!closing);
    }

    // As a screenshot starts it: the album plays, the home screen shows again,
    // and the application counts as settled only then, with the bar's cover there.
    void aStartWithPlayShowsTheHomeScreenOnceItPlays()
    {
        RunningApp app(QSize(900, 420),
                       {"--section", "hoergeschichten", "--folder", "21", "--entry", "jugend-202", "--play", "--back"});
        QVERIFY(app.started());
        QTRY_VERIFY_WITH_TIMEOUT(app.entry()->isSettled(), playbackTimeoutMs);
        const Playback &engine = _playback();
        QVERIFY(engine.isPlaying());
        QVERIFY(engine.positionMs() >= 1000);
        // The album screen's chooser starts on the file of the album that was active last.
        QCOMPARE(engine.activeUrl(), audioUrl("mond-2.mp3"));
        QCOMPARE(app.navigation()->property("depth").toInt(), 1);
        QQuickItem *bar = findByName(app.home(), "nowPlayingBar");
        QVERIFY(isShown(bar));
        QCOMPARE(findByName(bar, "barCover")->property("status").toInt(), 2);                       // ready
        QCOMPARE(bar->property("barState").value<QObject *>()->property("arrangement").toInt(), 0); // one row
    }
};

int main(int argc, char **argv)
{
    ::testing::playIntoFakeAudioSink();
    QGuiApplication application(argc, argv);
    AlbumPlaybackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_albumplayback.moc"
