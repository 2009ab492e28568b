#include "AudioLog.h"
#include "TaskOutcome.h"

#include "album/KeptPlace.h"
#include "album/NowPlayingBarState.h"
#include "album/PlaybackControlsState.h"
#include "audio/ListeningKeeper.h"
#include "audio/ListeningProgress.h"
#include "audio/MediaTls.h"
#include "audio/MultimediaPlayer.h"
#include "audio/Playback.h"
#include "core/ApplicationLibrary.h"

#include "LoopbackServer.h"
#include "TestCertificates.h"

#include "support/FakeAudioSink.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdlib>

using namespace kestrava;
using kestrava::testing::AudioLog;
using kestrava::testing::failureOf;
using namespace std::chrono_literals;

namespace kestrava {
char *toString(EngineState state)
{
    return qstrdup(qPrintable(stateName(state)));
}
} // namespace kestrava

namespace {

NowPlaying itemFor(const QUrl &url)
{
    AudioSource source;
    source.url = url;
    return NowPlaying{"Testalbum", source, std::nullopt, {source}, AlbumOpener()};
}

// The story of about 90 seconds with four chapters as its track list.
AudioSource storyFile(const QUrl &url)
{
    AudioSource story;
    story.url = url;
    story.title = QStringLiteral("Die Geschichte");
    story.tracks = {{0, QStringLiteral("Der Fund")},
                    {22'000, QStringLiteral("Der Weg über den Bach")},
                    {44'000, QStringLiteral("Die Eule Olga")},
                    {66'000, QStringLiteral("Das Licht im Fenster")}};
    return story;
}

} // namespace

// Streams a three-second MP3 over HTTPS from the loopback server through Qt
// Multimedia, without sound card or sound server.
class MediaPlaybackTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void privateCaNeedsTheDeploymentsCaFile();
    void startsAtThePositionAndReportsOnTheUiThread();
    void playsSeeksPausesResumesAndEnds();
    void unreachableAddressFailsWithOneLogLine();
    void aFreshFileStartsInTheChosenTrack_data();
    void aFreshFileStartsInTheChosenTrack();
    void aStoryCarriesOnAtItsKeptPlace();
    void refusesUnusableCaFiles_data();
    void refusesUnusableCaFiles();

private:
    void trustTestCa();

    ::testing::TestCertificates m_certificates = ::testing::TestCertificates::fromBuild();
    ::testing::LoopbackServer m_server;
    QUrl m_tone;
    QUrl m_story;
    QUrl m_longStory;
};

void MediaPlaybackTest::initTestCase()
{
    // The application's engine plays through the player library of the build.
    ApplicationLibrary::setFolder(QStringLiteral(KESTRAVA_BINARY_DIR "/data"));
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_server.serveFolder("/", QStringLiteral(KESTRAVA_AUDIO_TEST_MEDIA));
    QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
    m_tone = m_server.url("/ton.mp3");
    m_story = m_server.url("/geschichte.mp3");
    m_longStory = m_server.url("/hoerbuch.mp3");
}

void MediaPlaybackTest::trustTestCa()
{
    Deployment deployment;
    deployment.trustedCaFile = m_certificates.caFile();
    QCOMPARE(trustDeploymentCertificatesForMedia(deployment), QString());
}

// Runs first: afterwards the process trusts the test CA.
void MediaPlaybackTest::privateCaNeedsTheDeploymentsCaFile()
{
    {
        MultimediaPlayer untrusting;
        QVERIFY2(!failureOf(untrusting.play(m_tone.toString(), 0us)).isEmpty(),
                 "A stream from a private CA played without the CA file.");
    }

    trustTestCa();
    MultimediaPlayer player;
    QCOMPARE(failureOf(player.play(m_tone.toString(), 0us)), QString());
    QCOMPARE(player.state(), EngineState::playing);
    QCOMPARE(failureOf(player.pause()), QString());
    QCOMPARE(player.state(), EngineState::paused);
}

void MediaPlaybackTest::startsAtThePositionAndReportsOnTheUiThread()
{
    trustTestCa();
    MultimediaPlayer player;
    QList<EngineState> states;
    QList<qint64> positionsMs;
    bool elsewhere = false;
    connect(&player, &PlatformPlayer::stateChanged, this, [&](EngineState state) {
        elsewhere |= QThread::currentThread() != thread();
        states.append(state);
    });
    connect(&player, &PlatformPlayer::positionChanged, this, [&](std::chrono::microseconds position) {
        elsewhere |= QThread::currentThread() != thread();
        positionsMs.append(position.count() / 1000);
    });

    QCOMPARE(failureOf(player.play(m_tone.toString(), 1500ms)), QString());
    QCOMPARE(player.state(), EngineState::playing);
    const qsizetype startedAt = positionsMs.size();
    QTRY_VERIFY(positionsMs.size() > startedAt + 1);
    for (qsizetype i = startedAt; i < positionsMs.size(); ++i)
        QVERIFY2(positionsMs[i] >= 1500, qPrintable(QString::number(positionsMs[i])));

    QTRY_COMPARE_WITH_TIMEOUT(player.state(), EngineState::completed, 5000);
    QCOMPARE(states.last(), EngineState::completed);
    QVERIFY(!elsewhere);
}

void MediaPlaybackTest::playsSeeksPausesResumesAndEnds()
{
    trustTestCa();
    Playback &engine = _playback();
    const NowPlaying item = itemFor(m_tone);

    QCOMPARE(failureOf(engine.play(item)), QString());
    QCOMPARE(engine.failedUrl(), QUrl());
    QCOMPARE(engine.state(), EngineState::playing);
    QCOMPARE(engine.current(), item);
    QCOMPARE(engine.activeUrl(), m_tone);
    QTRY_VERIFY(engine.positionMs() >= 300);
    QTRY_VERIFY(engine.durationMs().has_value());
    QVERIFY2(*engine.durationMs() >= 2900 && *engine.durationMs() <= 3200,
             qPrintable(QString::number(*engine.durationMs())));

    QCOMPARE(failureOf(engine.seek(2000)), QString());
    QCOMPARE(engine.failedUrl(), QUrl());
    QCOMPARE(engine.positionMs(), 2000);
    QTRY_VERIFY(engine.positionMs() > 2000);

    QCOMPARE(failureOf(engine.play(item, {.toggle = true})), QString());
    QCOMPARE(engine.state(), EngineState::paused);
    const qint64 pausedAt = engine.positionMs();
    QTest::qWait(300);
    QVERIFY2(engine.positionMs() - pausedAt < 100, qPrintable(QString::number(engine.positionMs() - pausedAt)));

    QCOMPARE(failureOf(engine.play(item, {.toggle = true})), QString());
    QCOMPARE(engine.state(), EngineState::playing);
    QTRY_VERIFY(engine.positionMs() > pausedAt);
    QTRY_COMPARE_WITH_TIMEOUT(engine.state(), EngineState::completed, 5000);
    QCOMPARE(engine.current(), item);
    QCOMPARE(engine.failedUrl(), QUrl());

    // After the end the play button starts the file again from the start.
    QCOMPARE(failureOf(engine.play(item, {.toggle = true})), QString());
    QCOMPARE(engine.state(), EngineState::playing);
    QVERIFY(engine.positionMs() < 1000);
    QCOMPARE(failureOf(engine.play(item, {.toggle = true})), QString());
    QCOMPARE(engine.state(), EngineState::paused);
}

void MediaPlaybackTest::unreachableAddressFailsWithOneLogLine()
{
    trustTestCa();
    ::testing::LoopbackServer closed;
    QVERIFY2(closed.listen(m_certificates), qPrintable(closed.errorString()));
    const QUrl unreachable = closed.url("/ton.mp3");
    closed.close();

    AudioLog log;
    Playback engine([] { return std::make_unique<MultimediaPlayer>(); });
    QCOMPARE(failureOf(engine.play(itemFor(m_tone))), QString());
    QCOMPARE(engine.state(), EngineState::playing);

    QCOMPARE(failureOf(engine.play(itemFor(unreachable))), QString());
    QCOMPARE(engine.failedUrl(), unreachable);
    QVERIFY(!engine.hasCurrent());
    QCOMPARE(engine.activeUrl(), m_tone);
    // The errors that follow the first one of a broken stream add no lines.
    QTest::qWait(200);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().startsWith("KESTRAVA-Audioplayer: "), qPrintable(log.lines().first()));
    QCOMPARE(engine.failedUrl(), unreachable);
}

void MediaPlaybackTest::aFreshFileStartsInTheChosenTrack_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("trackIndex");
    // The track list's third entry, in a file that nothing has loaded yet.
    QTest::newRow("track list") << "track list" << 2;
    // "Vorheriger Titel" from another file of the album enters this file at its last track.
    QTest::newRow("skip into another file") << "bar" << 3;
    // The file has only just started when the third entry is chosen: a jump within it.
    QTest::newRow("jump right after the start") << "jump" << 2;
}

// A start inside a file that is not loaded yet lands in the chosen track,
// and the bar names that track: the backend takes no seek before it can.
void MediaPlaybackTest::aFreshFileStartsInTheChosenTrack()
{
    QFETCH(QString, how);
    QFETCH(int, trackIndex);
    trustTestCa();
    AudioLog log;
    Playback engine([] { return std::make_unique<MultimediaPlayer>(); });
    NowPlayingBarState bar;
    bar.setPlayback(&engine);

    // Every row its own address, so that the file is fresh to the backend as well.
    QUrl storyUrl = m_story;
    storyUrl.setQuery(QStringLiteral("row=%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    const AudioSource story = storyFile(storyUrl);
    const Track &chosen = story.tracks.at(trackIndex);
    const qint64 trackEndMs = trackIndex + 1 < story.tracks.size() ? story.tracks.at(trackIndex + 1).startMs : 95'000;

    if (how == "bar") {
        AudioSource other;
        other.url = m_tone;
        const NowPlaying album{"Testalbum", other, std::nullopt, {story, other}, AlbumOpener()};
        QCOMPARE(failureOf(engine.play(album)), QString());
        QVERIFY(bar.previousEnabled());
        bar.previous();
        QVERIFY(engine.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!engine.busy(), 20'000);
    } else {
        const NowPlaying album{"Testalbum", story, std::nullopt, {story}, AlbumOpener()};
        if (how == "jump")
            QCOMPARE(failureOf(engine.play(album)), QString());
        QCOMPARE(failureOf(engine.play(album, {.startMs = chosen.startMs})), QString());
    }
    QCOMPARE(engine.failedUrl(), QUrl());
    QCOMPARE(engine.activeUrl(), storyUrl);
    QCOMPARE(engine.state(), EngineState::playing);

    // Where the player reports the position once it plays on, not what the engine assumed at the start.
    const qint64 startedAt = engine.positionMs();
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(engine.positionMs() - startedAt) >= 500, 10'000);
    QVERIFY2(engine.positionMs() >= chosen.startMs && engine.positionMs() < trackEndMs,
             qPrintable(QString::number(engine.positionMs())));
    QCOMPARE(bar.trackTitle(), chosen.title);
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
}

// "Weiterhören" far into a long spoken story at a low bit rate, which nothing
// has loaded yet: the kept place is read from its file, and the file starts
// there through the same start as a track of the track list.
void MediaPlaybackTest::aStoryCarriesOnAtItsKeptPlace()
{
    trustTestCa();
    AudioLog log;
    QTemporaryDir data;
    Playback engine([] { return std::make_unique<MultimediaPlayer>(); });
    ListeningKeeper keeper(engine, {15s, [&data](const QString &slug) {
                                        return ListeningProgress::onFile(data.filePath(slug + ".json"));
                                    }});

    CatalogEntry entry;
    entry.slug = QStringLiteral("fridolin");
    entry.title = QStringLiteral("Fridolin und die Laterne");
    AudioSource part;
    part.url = m_longStory;
    part.durationMs = 511'000;
    entry.audio = {part};
    constexpr qint64 keptMs = 7 * 60'000 + 30'000;
    ListeningProgress::onFile(data.filePath("fridolin.json"))->saveNow({m_longStory, keptMs});

    KeptPlace kept;
    kept.setEntry(CatalogEntryValue(entry));
    kept.setSection(int(sectionPosition(YouthSection::stories)));
    kept.setKeeper(&keeper);
    QTRY_VERIFY(kept.available());
    QCOMPARE(kept.label(), QStringLiteral("Weiterhören (7:30)"));

    PlaybackControlsState controls;
    controls.setPlayback(&engine);
    controls.setEntry(CatalogEntryValue(entry));
    controls.setSection(int(sectionPosition(YouthSection::stories)));
    controls.startAt(kept.positionMs());
    QVERIFY(engine.busy());
    QTRY_VERIFY_WITH_TIMEOUT(!engine.busy(), 30'000);
    QCOMPARE(engine.failedUrl(), QUrl());
    QCOMPARE(engine.state(), EngineState::playing);

    // Where the player reports the position once it plays on.
    const qint64 startedAt = engine.positionMs();
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(engine.positionMs() - startedAt) >= 500, 10'000);
    QVERIFY2(engine.positionMs() >= keptMs && engine.positionMs() < keptMs + 6'000,
             qPrintable(QString::number(engine.positionMs())));
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));

    // Paused: the place is kept where playing stopped.
    auto pausing = engine.play(*engine.current(), {.toggle = true});
    QTRY_VERIFY_WITH_TIMEOUT(!engine.busy(), 10'000);
    const qint64 pausedAt = engine.positionMs();
    QTRY_COMPARE(ListeningProgress::decode(::testing::readFile(data.filePath("fridolin.json"))),
                 (std::optional<ListeningPosition>{{m_longStory, pausedAt}}));
}

void MediaPlaybackTest::refusesUnusableCaFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expectedStart");

    QTest::newRow("missing file") << QByteArray() << "CA-Datei ";
    QTest::newRow("no certificate in it") << QByteArray("kein Zertifikat\n") << "CA-Datei ";
}

void MediaPlaybackTest::refusesUnusableCaFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedStart);

    QTemporaryDir folder;
    Deployment deployment;
    deployment.trustedCaFile = folder.filePath("ca.pem");
    if (!content.isEmpty()) {
        QFile file(deployment.trustedCaFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString problem = trustDeploymentCertificatesForMedia(deployment);
    QVERIFY2(problem.startsWith(expectedStart), qPrintable(problem));

    // Without a CA file there is nothing to do.
    QCOMPARE(trustDeploymentCertificatesForMedia(Deployment()), QString());
}

int main(int argc, char **argv)
{
    ::testing::playIntoFakeAudioSink();
    QCoreApplication application(argc, argv);
    MediaPlaybackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediaplayback.moc"
