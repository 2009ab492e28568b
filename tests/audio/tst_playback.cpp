/*
 * Checks the playback engine against a scripted player, so that a test decides when a player
 * operation completes, fails or reports an event. A call such as play() or seek() runs up to its
 * wait on the player and returns a task; the test looks at the engine in between, lets the player
 * finish and looks again. Rig ties together the engine, the player it creates on demand and a
 * record of its change signals. Tests that need a playing file go through startPlaying() first.
 * The player pointer is null until the engine has asked for a player, so script calls must come
 * after that.
 */
#include "AudioLog.h"
#include "ScriptedPlayer.h"
#include "TaskOutcome.h"

#include "audio/Playback.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace kestrava;
using kestrava::testing::AudioLog;
using kestrava::testing::failureOf;
using kestrava::testing::ScriptedPlayer;
using std::chrono::microseconds;

// Both types are columns of the data-driven tests below, which Qt Test stores and fetches through
// the metatype system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(kestrava::EngineState)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace kestrava {
// QCOMPARE finds this overload by argument-dependent lookup, so it has to live in the namespace of
// EngineState. It then prints the state's name when a comparison fails.
char *toString(EngineState state)
{
    // QCOMPARE releases the text with delete[], which is why it is a qstrdup() copy and not a
    // pointer into the temporary string.
    return qstrdup(qPrintable(stateName(state)));
}
} // namespace kestrava

namespace QTest {
// Makes a failed comparison of player calls readable: a seek to 60000 prints as "seek( 60000)",
// with nothing before the space because a seek carries no URL.
template<>
char *toString(const ScriptedPlayer::Call &call)
{
    return qstrdup(qPrintable(QStringLiteral("%1(%2 %3)").arg(call.operation, call.url).arg(call.ms)));
}
} // namespace QTest

namespace {

const QUrl urlA("https://kestrava.example/hoeren/teil-1.mp3");
const QUrl urlB("https://kestrava.example/hoeren/teil-2.mp3");

// File A carries a track list and a catalog length, file B neither.
AudioSource fileA()
{
    AudioSource source;
    source.url = urlA;
    source.durationMs = 180'000;
    source.tracks = {{0, "Anfang"}, {60'000, "Mitte"}, {120'000, "Ende"}};
    return source;
}

AudioSource fileB()
{
    AudioSource source;
    source.url = urlB;
    source.title = "Teil 2";
    return source;
}

NowPlaying item(const AudioSource &source)
{
    // The opener does nothing, since no test here opens the album. The file list holds both files
    // whichever one is the source, so withSource() can move from A to B within the same album.
    return NowPlaying{"Das Album", source, QUrl("https://kestrava.example/cover.webp"), {fileA(), fileB()}, AlbumOpener([] {
                      })};
}

using Call = ScriptedPlayer::Call;

// The call the player is expected to record for a fresh start. The start position is part of it,
// so starting at a track needs no separate seek.
Call playCall(const QUrl &url, qint64 startMs)
{
    return {"play", url.toString(), startMs};
}
Call seekCall(qint64 ms)
{
    return {"seek", QString(), ms};
}
// Pause and resume carry no arguments, so url and ms stay at their defaults and take part in the
// comparison that way.
const Call pauseCall{"pause"};
const Call resumeCall{"resume"};

// One engine on a scripted player, with what it reports.
struct Rig
{
    Rig()
    {
        // Stores busy() as it was at the moment of the signal, not as it is when the test looks.
        // The length of the list doubles as the number of notifications so far.
        QObject::connect(&engine, &Playback::changed, [this] { busyAtNotifications.append(engine.busy()); });
    }

    int playersCreated = 0;
    ScriptedPlayer *player = nullptr;
    // The factory hands ownership to the engine and keeps a plain pointer for scripting, valid as
    // long as the engine holds that player. It writes to the two members above, which therefore
    // have to be initialised before the engine.
    Playback engine{[this] {
        ++playersCreated;
        auto created = std::make_unique<ScriptedPlayer>();
        player = created.get();
        return std::unique_ptr<PlatformPlayer>(std::move(created));
    }};
    QList<bool> busyAtNotifications;
    // Takes the engine's address, so it is declared after it and destroyed before it.
    QSignalSpy activeUrlChanges{&engine, &Playback::activeUrlChanged};
    AudioLog log;

    // Brings the rig to a playing file in one step. The player is dereferenced after play(),
    // because the first play() is what creates it. A failed check in here leaves this helper but
    // not the calling test, which runs on with the failure recorded.
    void startPlaying(const NowPlaying &what, std::optional<qint64> startMs = std::nullopt)
    {
        auto starting = engine.play(what, {.startMs = startMs});
        player->finish();
        QVERIFY(starting.isReady());
        QCOMPARE(engine.state(), EngineState::playing);
    }
};

} // namespace

class PlaybackTest : public QObject
{
    Q_OBJECT

private slots:
    void nothingHappensBeforeTheFirstPlay();
    void freshStartWaitsUntilPlaying_data();
    void freshStartWaitsUntilPlaying();
    void toggleWhilePlayingPausesAndThenResumes();
    void endedOrStoppedFileStartsAnew_data();
    void endedOrStoppedFileStartsAnew();
    void trackOfThePlayingFileSeeksAndResumes();
    void trackOfAnotherFileLoadsThatFile();
    void callsWhileAPlayWaitsAreDropped();
    void seekIgnoresStalePositionsAndLandsOnItsTarget();
    void durationEventsReplaceOnlyWithPositiveLengths_data();
    void durationEventsReplaceOnlyWithPositiveLengths();
    void failedSwitchClearsCurrent();
    void failedFirstStartLeavesNothingCurrent();
    void failureOfTheCurrentFileKeepsItAndNextPlayStartsAnew_data();
    void failureOfTheCurrentFileKeepsItAndNextPlayStartsAnew();
    void errorEventRecordsTheCurrentFile();
};

// The engine creates its player lazily: reading its properties or seeking with nothing loaded must
// neither create one nor send a notification. The seek's task is ready at once, as there is
// nothing to wait for.
void PlaybackTest::nothingHappensBeforeTheFirstPlay()
{
    Rig rig;
    QCOMPARE(rig.engine.current(), std::nullopt);
    QCOMPARE(rig.engine.activeUrl(), QUrl());
    QCOMPARE(rig.engine.state(), EngineState::stopped);
    QCOMPARE(rig.engine.positionMs(), 0);
    QCOMPARE(rig.engine.durationMs(), std::nullopt);
    QVERIFY(!rig.engine.busy());
    QCOMPARE(rig.engine.failedUrl(), QUrl());

    auto seeking = rig.engine.seek(5'000);
    QVERIFY(seeking.isReady());
    QCOMPARE(rig.playersCreated, 0);
    QVERIFY(rig.busyAtNotifications.isEmpty());
}

void PlaybackTest::freshStartWaitsUntilPlaying_data()
{
    QTest::addColumn<std::optional<qint64>>("startMs");
    QTest::addColumn<qint64>("expectedStart");

    QTest::newRow("from the start") << std::optional<qint64>() << qint64(0);
    QTest::newRow("at a track") << std::optional<qint64>(60'000) << qint64(60'000);
}

void PlaybackTest::freshStartWaitsUntilPlaying()
{
    QFETCH(std::optional<qint64>, startMs);
    QFETCH(qint64, expectedStart);

    Rig rig;
    const NowPlaying album = item(fileA());
    // The task is kept in a variable while the player has not answered. All checks up to finish()
    // see the engine in the middle of its start.
    auto starting = rig.engine.play(album, {.startMs = startMs});

    QCOMPARE(rig.playersCreated, 1);
    QCOMPARE(rig.player->calls(), QList<Call>{playCall(urlA, expectedStart)});
    QVERIFY(rig.engine.busy());
    QCOMPARE(rig.busyAtNotifications, QList<bool>{true});
    QCOMPARE(rig.engine.durationMs(), 180'000);
    // The catalog's length shows during the start already, but the item becomes current only once
    // the player has started it.
    QCOMPARE(rig.engine.current(), std::nullopt);

    rig.player->finish();
    QVERIFY(starting.isReady());
    QCOMPARE(rig.engine.current(), album);
    QCOMPARE(rig.engine.activeUrl(), urlA);
    QCOMPARE(rig.activeUrlChanges.count(), 1);
    QCOMPARE(rig.engine.positionMs(), expectedStart);
    QCOMPARE(rig.engine.state(), EngineState::playing);
    QVERIFY(!rig.engine.busy());
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    QCOMPARE(rig.busyAtNotifications, (QList<bool>{true, false}));
}

void PlaybackTest::toggleWhilePlayingPausesAndThenResumes()
{
    Rig rig;
    const NowPlaying album = item(fileA());
    rig.startPlaying(album);
    // The player reports microseconds and the engine keeps whole milliseconds: 42,500,700 becomes
    // 42,500, with the remainder cut off.
    rig.player->reportPosition(microseconds(42'500'700));
    QCOMPARE(rig.engine.positionMs(), 42'500);

    auto pausing = rig.engine.play(album, {.toggle = true});
    QCOMPARE(rig.player->calls().last(), pauseCall);
    rig.player->finish();
    QVERIFY(pausing.isReady());
    QCOMPARE(rig.engine.state(), EngineState::paused);
    QCOMPARE(rig.engine.current(), album);

    auto resuming = rig.engine.play(album, {.toggle = true});
    QCOMPARE(rig.player->calls().last(), resumeCall);
    rig.player->finish();
    QVERIFY(resuming.isReady());
    QCOMPARE(rig.engine.state(), EngineState::playing);
    QCOMPARE(rig.engine.positionMs(), 42'500);

    // The complete list shows that toggling twice never loaded the file again, and the single URL
    // change that pausing did not count as leaving it.
    QCOMPARE(rig.player->calls(), (QList<Call>{playCall(urlA, 0), pauseCall, resumeCall}));
    QCOMPARE(rig.activeUrlChanges.count(), 1);
    QCOMPARE(rig.playersCreated, 1);
}

void PlaybackTest::endedOrStoppedFileStartsAnew_data()
{
    QTest::addColumn<EngineState>("reported");

    QTest::newRow("completed") << EngineState::completed;
    QTest::newRow("stopped") << EngineState::stopped;
}

void PlaybackTest::endedOrStoppedFileStartsAnew()
{
    QFETCH(EngineState, reported);

    Rig rig;
    const NowPlaying album = item(fileA());
    // Starting at 60,000 makes the difference visible: the later toggle names no start, so it has
    // to begin at 0 and not at the position of the earlier start.
    rig.startPlaying(album, 60'000);
    rig.player->reportState(reported);
    QCOMPARE(rig.engine.state(), reported);
    QCOMPARE(rig.engine.current(), album);

    auto starting = rig.engine.play(album, {.toggle = true});
    QCOMPARE(rig.player->calls().last(), playCall(urlA, 0));
    rig.player->finish();
    QVERIFY(starting.isReady());
    QCOMPARE(rig.engine.positionMs(), 0);
    QCOMPARE(rig.engine.state(), EngineState::playing);
}

void PlaybackTest::trackOfThePlayingFileSeeksAndResumes()
{
    Rig rig;
    const NowPlaying album = item(fileA());
    rig.startPlaying(album);
    rig.player->reportDuration(microseconds(181'000'000));

    // A jump within the loaded file takes two player operations in a row, seek and then resume.
    // Each needs its own finish(), and the new position is in place after the first, before the
    // resume has completed.
    auto jumping = rig.engine.play(album, {.startMs = 120'000});
    QCOMPARE(rig.player->calls().last(), seekCall(120'000));
    rig.player->finish();
    QCOMPARE(rig.engine.positionMs(), 120'000);
    QCOMPARE(rig.player->calls().last(), resumeCall);
    rig.player->finish();
    QVERIFY(jumping.isReady());

    QCOMPARE(rig.player->calls(), (QList<Call>{playCall(urlA, 0), seekCall(120'000), resumeCall}));
    // The loaded file keeps the length that the player reported.
    QCOMPARE(rig.engine.durationMs(), 181'000);
    QCOMPARE(rig.engine.state(), EngineState::playing);
}

void PlaybackTest::trackOfAnotherFileLoadsThatFile()
{
    Rig rig;
    rig.startPlaying(item(fileA()));
    rig.player->reportPosition(microseconds(90'000'000));

    const NowPlaying next = item(fileA()).withSource(fileB());
    auto switching = rig.engine.play(next, {.startMs = 30'000});
    QCOMPARE(rig.player->calls().last(), playCall(urlB, 30'000));
    // File B's catalog entry has no length.
    QCOMPARE(rig.engine.durationMs(), std::nullopt);
    // The length already belongs to file B while the active URL still names A. The URL follows
    // when the player has started B, which makes the second change after the one for A.
    QCOMPARE(rig.engine.activeUrl(), urlA);

    rig.player->finish();
    QVERIFY(switching.isReady());
    QCOMPARE(rig.engine.current(), next);
    QCOMPARE(rig.engine.activeUrl(), urlB);
    QCOMPARE(rig.activeUrlChanges.count(), 2);
    QCOMPARE(rig.engine.positionMs(), 30'000);
}

void PlaybackTest::callsWhileAPlayWaitsAreDropped()
{
    Rig rig;
    const NowPlaying album = item(fileA());
    auto starting = rig.engine.play(album);
    const int notifications = rig.busyAtNotifications.size();

    auto second = rig.engine.play(item(fileB()));
    auto toggle = rig.engine.play(album, {.toggle = true});
    auto seeking = rig.engine.seek(10'000);
    // A dropped call returns a finished task instead of queueing. Nothing may be left to run once
    // the start completes, which the call list and waiting() confirm at the end.
    QVERIFY(second.isReady() && toggle.isReady() && seeking.isReady());
    QCOMPARE(rig.busyAtNotifications.size(), notifications);

    // Position events are dropped while busy; state events are taken.
    rig.player->reportPosition(microseconds(3'000'000));
    QCOMPARE(rig.engine.positionMs(), 0);
    QCOMPARE(rig.busyAtNotifications.size(), notifications);
    rig.player->reportState(EngineState::paused);
    QCOMPARE(rig.engine.state(), EngineState::paused);
    QCOMPARE(rig.busyAtNotifications.size(), notifications + 1);

    rig.player->finish();
    QVERIFY(starting.isReady());
    QCOMPARE(rig.player->calls(), QList<Call>{playCall(urlA, 0)});
    QCOMPARE(rig.player->waiting(), 0);
    QCOMPARE(rig.engine.current(), album);
    // The state is read from the player when the start completes.
    QCOMPARE(rig.engine.state(), EngineState::playing);
}

void PlaybackTest::seekIgnoresStalePositionsAndLandsOnItsTarget()
{
    Rig rig;
    const NowPlaying album = item(fileA());
    rig.startPlaying(album);
    rig.player->reportPosition(microseconds(20'000'000));
    rig.busyAtNotifications.clear();

    // An odd target shows that the engine takes over exactly what was asked for, without rounding.
    auto seeking = rig.engine.seek(89'999);
    QCOMPARE(rig.player->calls().last(), seekCall(89'999));
    QCOMPARE(rig.busyAtNotifications, QList<bool>{true});

    rig.player->reportPosition(microseconds(20'100'000));
    auto dropped = rig.engine.play(item(fileB()));
    QVERIFY(dropped.isReady());
    // The 20,100 reported during the seek belongs to the old place and is dropped, so the position
    // holds at 20,000 until it jumps to 89,999. Later reports count again.
    QCOMPARE(rig.engine.positionMs(), 20'000);

    rig.player->finish();
    QVERIFY(seeking.isReady());
    QCOMPARE(rig.engine.positionMs(), 89'999);
    QCOMPARE(rig.busyAtNotifications, (QList<bool>{true, false}));
    QCOMPARE(rig.player->calls(), (QList<Call>{playCall(urlA, 0), seekCall(89'999)}));

    rig.player->reportPosition(microseconds(90'250'000));
    QCOMPARE(rig.engine.positionMs(), 90'250);
}

void PlaybackTest::durationEventsReplaceOnlyWithPositiveLengths_data()
{
    QTest::addColumn<std::optional<qint64>>("catalogLength");
    QTest::addColumn<qint64>("reportedMicroseconds");
    QTest::addColumn<std::optional<qint64>>("expected");

    QTest::newRow("zero keeps the catalog's length")
        << std::optional<qint64>(180'000) << qint64(0) << std::optional<qint64>(180'000);
    QTest::newRow("negative keeps it too")
        << std::optional<qint64>(180'000) << qint64(-1) << std::optional<qint64>(180'000);
    QTest::newRow("zero without a catalog length") << std::optional<qint64>() << qint64(0) << std::optional<qint64>();
    // 183,999,999 microseconds are cut to 183,999 ms; rounding would give 184,000.
    QTest::newRow("positive, truncated to whole milliseconds")
        << std::optional<qint64>(180'000) << qint64(183'999'999) << std::optional<qint64>(183'999);
}

void PlaybackTest::durationEventsReplaceOnlyWithPositiveLengths()
{
    QFETCH(std::optional<qint64>, catalogLength);
    QFETCH(qint64, reportedMicroseconds);
    QFETCH(std::optional<qint64>, expected);

    Rig rig;
    AudioSource source = fileA();
    source.durationMs = catalogLength;
    rig.startPlaying(item(source));
    const int notifications = rig.busyAtNotifications.size();

    rig.player->reportDuration(microseconds(reportedMicroseconds));
    QCOMPARE(rig.engine.durationMs(), expected);
    // Holds for all rows: a notification goes out even when the reported length is ignored.
    QCOMPARE(rig.busyAtNotifications.size(), notifications + 1);
}

void PlaybackTest::failedSwitchClearsCurrent()
{
    Rig rig;
    rig.startPlaying(item(fileA()), 60'000);
    rig.player->reportDuration(microseconds(181'000'000));

    auto switching = rig.engine.play(item(fileB()));
    rig.player->fail("Could not establish connection to server.");
    QCOMPARE(failureOf(std::move(switching)), QString());

    QCOMPARE(rig.engine.failedUrl(), urlB);
    QCOMPARE(rig.engine.current(), std::nullopt);
    // The player's message ends up in the log, while the engine's own properties tell no more than
    // which URL failed.
    QCOMPARE(rig.log.lines(), QStringList{"KESTRAVA-Audioplayer: Could not establish connection to server."});
    QVERIFY(!rig.engine.busy());
    QCOMPARE(rig.busyAtNotifications.last(), false);
    // Left as they were before the switch.
    QCOMPARE(rig.engine.state(), EngineState::playing);
    QCOMPARE(rig.engine.positionMs(), 60'000);
    QCOMPARE(rig.engine.activeUrl(), urlA);
    QCOMPARE(rig.activeUrlChanges.count(), 1);
    // The length was set from B's catalog entry (none) when its start began.
    QCOMPARE(rig.engine.durationMs(), std::nullopt);

    // The next attempt clears the failure at once and starts the file anew.
    auto retry = rig.engine.play(item(fileB()), {.toggle = true});
    QCOMPARE(rig.engine.failedUrl(), QUrl());
    QCOMPARE(rig.player->calls().last(), playCall(urlB, 0));
    rig.player->finish();
    QVERIFY(retry.isReady());
}

void PlaybackTest::failedFirstStartLeavesNothingCurrent()
{
    Rig rig;
    auto starting = rig.engine.play(item(fileA()));
    rig.player->fail("Internal data stream error.");
    QCOMPARE(failureOf(std::move(starting)), QString());

    QCOMPARE(rig.engine.current(), std::nullopt);
    QCOMPARE(rig.engine.failedUrl(), urlA);
    // Both stay untouched because the active URL is set when a start succeeds, not when it is
    // tried.
    QCOMPARE(rig.engine.activeUrl(), QUrl());
    QCOMPARE(rig.activeUrlChanges.count(), 0);
    QCOMPARE(rig.log.lines(), QStringList{"KESTRAVA-Audioplayer: Internal data stream error."});
}

void PlaybackTest::failureOfTheCurrentFileKeepsItAndNextPlayStartsAnew_data()
{
    QTest::addColumn<QString>("failing");

    QTest::newRow("resume") << "resume";
    QTest::newRow("pause") << "pause";
    QTest::newRow("seek") << "seek";
    QTest::newRow("jump to a track") << "track";
}

void PlaybackTest::failureOfTheCurrentFileKeepsItAndNextPlayStartsAnew()
{
    QFETCH(QString, failing);

    Rig rig;
    const NowPlaying album = item(fileA());
    rig.startPlaying(album);
    // Resume and pause both use the toggle call below; the state reported here decides which of
    // them the engine sends to the player.
    if (failing == "resume")
        rig.player->reportState(EngineState::paused);
    rig.player->reportPosition(microseconds(30'000'000));

    // For "track" the failure hits the seek, the first of its two operations. The position checked
    // below stays at 30,000, so a target is not taken over before the player has reached it.
    QCoro::Task<void> attempt = failing == "seek"    ? rig.engine.seek(100'000)
                                : failing == "track" ? rig.engine.play(album, {.startMs = 120'000})
                                                     : rig.engine.play(album, {.toggle = true});
    rig.player->fail("Stream broke off.");
    QCOMPARE(failureOf(std::move(attempt)), QString());

    QCOMPARE(rig.engine.failedUrl(), urlA);
    QCOMPARE(rig.engine.current(), album);
    QCOMPARE(rig.engine.positionMs(), 30'000);
    QVERIFY(!rig.engine.busy());
    QCOMPARE(rig.log.lines(), QStringList{"KESTRAVA-Audioplayer: Stream broke off."});

    // A track of the failed file loads it again instead of seeking in it.
    auto again = rig.engine.play(album, {.startMs = 60'000});
    QCOMPARE(rig.player->calls().last(), playCall(urlA, 60'000));
    rig.player->finish();
    QVERIFY(again.isReady());
    QCOMPARE(rig.engine.failedUrl(), QUrl());
    // The failed player is used again; recovering does not create a second one.
    QCOMPARE(rig.playersCreated, 1);
}

void PlaybackTest::errorEventRecordsTheCurrentFile()
{
    Rig rig;
    // Asking for the engine's player creates it without a play, so an error can arrive while no
    // file is current. It is then logged but has no URL to record.
    rig.engine.engine();
    rig.player->reportError("Early error.");
    QCOMPARE(rig.engine.failedUrl(), QUrl());
    QCOMPARE(rig.log.lines(), QStringList{"KESTRAVA-Audioplayer: Early error."});

    const NowPlaying album = item(fileA());
    rig.startPlaying(album);
    // Empties the log of the early error, so that the comparison below sees the second message
    // alone.
    rig.log.clear();
    const int notifications = rig.busyAtNotifications.size();
    rig.player->reportError("Stream broke off.");
    QCOMPARE(rig.engine.failedUrl(), urlA);
    QCOMPARE(rig.engine.current(), album);
    QCOMPARE(rig.log.lines(), QStringList{"KESTRAVA-Audioplayer: Stream broke off."});
    QCOMPARE(rig.busyAtNotifications.size(), notifications + 1);
}

// No window is involved, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(PlaybackTest)

#include "tst_playback.moc"
