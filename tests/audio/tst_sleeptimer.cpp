// The sleep timer on an engine whose player the test scripts and a clock that
// the test moves: the fade and the pause after minutes or at the end of the
// track, the file that ends by itself, and every way that the timer ends.

#include "EngineRig.h"

#include "album/NowPlayingBarState.h"
#include "album/PlaybackControlsState.h"
#include "audio/SleepTimer.h"

#include <QTest>

#include <chrono>
#include <functional>

using namespace kestrava;
using namespace kestrava::testing;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Each test builds an EngineRig, starts a file in its engine, sets the sleep timer and lets time
// pass through playOn(), so minutes of playback need no real waiting. The scripted player records
// the calls it gets and leaves a pause or seek open until finish() answers it. That lets a test
// look at volume, timer and engine between a request and its answer, so the order of finish()
// calls and checks matters.
const QString base = QStringLiteral("https://kestrava.example/hoeren/");

// A story in two files, the first with a track list and a catalog length.
CatalogEntry story()
{
    // The tracks of the first file end at 200,000 and 400,000 ms, and the last one at the catalog
    // length of 900,000 ms. The second file has no tracks, so its end depends on a length alone:
    // the catalog's hour or what the player reports.
    return album(QStringLiteral("Die Reise zum Mond"),
                 {audioFile(base + "mond-1.mp3", QStringLiteral("Teil 1"), 900'000,
                            {{0, "Abflug"}, {200'000, "Im All"}, {400'000, "Landung"}}),
                  audioFile(base + "mond-2.mp3", QStringLiteral("Teil 2"), 3'600'000)});
}

// Counts the pause calls from the rig's start on, including one that finish() has not answered
// yet.
int pauses(const ScriptedPlayer &player)
{
    return int(std::count_if(player.calls().begin(), player.calls().end(),
                             [](const ScriptedPlayer::Call &call) { return call.operation == QLatin1String("pause"); }));
}

// Plays on for `span`: the clock moves, and the player reports its position every quarter of a second.
void playOn(EngineRig &rig, milliseconds span)
{
    // Time passes in whole steps, so a span between two steps is rounded up: 600 ms would play 750
    // ms. The position is read before the clock moves, which keeps the step independent of what
    // the clock sets off.
    for (milliseconds played = 0ms; played < span; played += 250ms) {
        const qint64 position = rig.engine.positionMs();
        rig.clock.advance(250ms);
        rig.reportPosition(position + 250);
    }
}

} // namespace

class SleepTimerTest : public QObject
{
    Q_OBJECT

private slots:
    void afterTheMinutesTheVolumeFadesAndPlaybackPauses()
    {
        EngineRig rig;
        // The hour-long file leaves room for the five minutes and the ten that follow, so its own
        // end plays no part.
        rig.startPlaying(nowPlaying(story(), 1));
        // Not full volume, so that giving back the earlier volume differs from setting it to 1.
        rig.engine.setVolume(0.8f);
        SleepTimer &timer = rig.sleepTimer;
        QVERIFY(timer.available());

        timer.runFor(5);
        QVERIFY(timer.active());
        QCOMPARE(timer.minutes(), 5);
        QCOMPARE(timer.remainingText(), QStringLiteral("noch 5 min"));
        playOn(rig, 1min);
        QCOMPARE(timer.remainingText(), QStringLiteral("noch 4 min"));
        // 4 min 49 s have passed, which leaves 11 s: the text rounds up to a whole minute, and the
        // fade is still one second away.
        playOn(rig, 3min + 49s);
        QCOMPARE(timer.remainingText(), QStringLiteral("noch 1 min"));
        QVERIFY(!timer.fading());
        QCOMPARE(rig.player->volume(), 0.8f);

        // The last ten seconds: ever quieter, still playing.
        playOn(rig, 1s);
        QVERIFY(timer.fading());
        float before = rig.player->volume();
        // Nine steps lead from 10 s left to 1 s left. Each must be quieter than the one before,
        // yet above zero.
        for (int second = 1; second < 10; ++second) {
            playOn(rig, 1s);
            const float volume = rig.player->volume();
            QVERIFY2(volume < before && volume > 0, qPrintable(QString::number(second)));
            before = volume;
        }
        QCOMPARE(pauses(*rig.player), 0);

        // Time is up: silent, paused, and the timer is done.
        playOn(rig, 1s);
        // The pause is requested but not answered yet. The timer is already done, while the volume
        // stays at zero until the answer, so the old loudness is not heard before playback stops.
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("pause"));
        QCOMPARE(rig.player->volume(), 0.0f);
        QVERIFY(!timer.active());
        QVERIFY(timer.remainingText().isEmpty());
        rig.player->finish();
        QCOMPARE(rig.engine.state(), EngineState::paused);
        // As loud as before, for the next play.
        QCOMPARE(rig.player->volume(), 0.8f);
        QCOMPARE(rig.engine.volume(), 0.8f);
        // A timer that was still running would ask for a second pause in this time.
        playOn(rig, 10min);
        QCOMPARE(pauses(*rig.player), 1);
    }

    void atTheEndOfTheTrack_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<qint64>("startMs");
        // The length that the player reports; -1 for none.
        QTest::addColumn<qint64>("reportedMs");
        QTest::addColumn<qint64>("endMs");
        // The end is the file's: the file ends by itself, unless the player plays past its length.
        QTest::addColumn<bool>("fileEnd");
        // Only read when fileEnd is true; a track that ends inside its file takes the other
        // branch.
        QTest::addColumn<bool>("fileEnds");

        // Every row starts 50 s before its end, here 200,000 - 150,000 ms, so the test can use the
        // same time steps for all of them.
        QTest::newRow("track of a track list") << 0 << qint64(150'000) << qint64(-1) << qint64(200'000) << false << false;
        QTest::newRow("last track of a track list")
            << 0 << qint64(850'000) << qint64(-1) << qint64(900'000) << true << true;
        // The reported 80,000 ms take precedence over the catalog's 3,600,000 ms: 50 s remain, not
        // almost an hour.
        QTest::newRow("file without tracks, its length from the player")
            << 1 << qint64(30'000) << qint64(80'000) << qint64(80'000) << true << true;
        QTest::newRow("file that plays past its length")
            << 1 << qint64(30'000) << qint64(80'000) << qint64(80'000) << true << false;
    }

    void atTheEndOfTheTrack()
    {
        QFETCH(int, file);
        QFETCH(qint64, startMs);
        QFETCH(qint64, reportedMs);
        QFETCH(qint64, endMs);
        QFETCH(bool, fileEnd);
        QFETCH(bool, fileEnds);

        EngineRig rig;
        rig.startPlaying(nowPlaying(story(), file), startMs);
        if (reportedMs >= 0)
            rig.player->reportDuration(milliseconds(reportedMs));
        SleepTimer &timer = rig.sleepTimer;
        timer.runToTrackEnd();
        QVERIFY(timer.untilTrackEnd());
        QCOMPARE(timer.remaining(), milliseconds(endMs - startMs));
        QCOMPARE(timer.remainingText(), QStringLiteral("noch 1 min"));

        // 50 s less 10 s and one step are 39,750 ms. That leaves 10,250 ms, the last step before
        // the fade.
        playOn(rig, milliseconds(endMs - startMs) - 10s - 250ms);
        QVERIFY(!timer.fading());
        QCOMPARE(rig.player->volume(), 1.0f);
        playOn(rig, 250ms);
        QVERIFY(timer.fading());
        // 250 ms remain after this: still audible and not paused. The next step reaches the end
        // exactly.
        playOn(rig, 9750ms);
        QVERIFY(rig.player->volume() > 0);
        QCOMPARE(pauses(*rig.player), 0);
        playOn(rig, 250ms);
        QCOMPARE(rig.player->volume(), 0.0f);

        if (!fileEnd) {
            // Paused, then put where the next track begins: the player has played on a moment, silent.
            QCOMPARE(rig.player->calls().last().operation, QStringLiteral("pause"));
            // The first finish() answers the pause, and only then does the seek go out. The second
            // answers the seek, and only then does the volume come back.
            rig.player->finish();
            QCOMPARE(rig.player->calls().last(), (ScriptedPlayer::Call{"seek", QString(), endMs}));
            QCOMPARE(rig.player->volume(), 0.0f);
            rig.player->finish();
            QCOMPARE(rig.engine.positionMs(), endMs);
            QCOMPARE(rig.engine.state(), EngineState::paused);
            QCOMPARE(rig.player->volume(), 1.0f);
            QVERIFY(!timer.active());
            return;
        }
        // The file ends by itself, at silence.
        playOn(rig, 1s);
        // One second past the expected end there is still no pause: at the end of a file the timer
        // stays active and silent, waiting for the player to report completion.
        QCOMPARE(pauses(*rig.player), 0);
        QVERIFY(timer.active());
        if (fileEnds) {
            rig.player->reportState(EngineState::completed);
            QVERIFY(!timer.active());
            QCOMPARE(rig.player->volume(), 1.0f);
            playOn(rig, 10s);
            QCOMPARE(pauses(*rig.player), 0);
        } else {
            // A length that was a little short: paused soon after all.
            playOn(rig, SleepTimer::fileEndGrace);
            QCOMPARE(pauses(*rig.player), 1);
            // One answer is enough to bring the volume back here, whereas a track end inside the
            // file needs a second one for its seek.
            rig.player->finish();
            QCOMPARE(rig.player->volume(), 1.0f);
            QVERIFY(!timer.active());
        }
    }

    void theTrackEndWaitsForTheLengthAndFollowsAJump()
    {
        EngineRig rig;
        CatalogEntry entry = story();
        // With neither a catalog length nor a reported one the end is unknown, so the timer runs
        // without a remaining time and shows a text without minutes.
        entry.audio[1].durationMs.reset();
        rig.startPlaying(nowPlaying(entry, 1), 100'000);
        SleepTimer &timer = rig.sleepTimer;
        timer.runToTrackEnd();
        QCOMPARE(timer.remainingText(), QStringLiteral("bis Titelende"));
        QCOMPARE(timer.remaining(), std::nullopt);
        playOn(rig, 5s);
        // The position is 105,000 ms by now, so 295,000 ms remain, which rounds up to 5 min.
        rig.player->reportDuration(400'000ms);
        QCOMPARE(timer.remainingText(), QStringLiteral("noch 5 min"));

        // A jump within the file keeps the timer; the end is the end of the track that plays then.
        rig.startPlaying(nowPlaying(story(), 0), 150'000);
        // Starting another file ends the timer, unlike the seek below.
        QVERIFY(!timer.active());
        timer.runToTrackEnd();
        QCOMPARE(timer.remaining(), 50s);
        // 250,000 ms lies in the second track, which ends at 400,000 ms: the remaining time goes
        // from 50 s to 150 s.
        auto seeking = rig.engine.seek(250'000);
        rig.player->finish();
        QVERIFY(seeking.isReady());
        QVERIFY(timer.active());
        QCOMPARE(timer.remaining(), 150s);
        QCOMPARE(timer.remainingText(), QStringLiteral("noch 3 min"));
    }

    void aHandOnPlaybackEndsTheTimer_data()
    {
        using Action = std::function<void(EngineRig &, NowPlayingBarState &, PlaybackControlsState &)>;
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("duringTheFade");

        const QList<std::pair<const char *, Action>> actions = {
            {"pause in the bar",
             [](EngineRig &, NowPlayingBarState &bar, PlaybackControlsState &) { bar.togglePlayback(); }},
            {"next track", [](EngineRig &, NowPlayingBarState &bar, PlaybackControlsState &) { bar.next(); }},
            {"previous track", [](EngineRig &, NowPlayingBarState &bar, PlaybackControlsState &) { bar.previous(); }},
            {"a track of the list",
             [](EngineRig &, NowPlayingBarState &, PlaybackControlsState &controls) { controls.playTrack(0); }},
            {"another album",
             [](EngineRig &rig, NowPlayingBarState &, PlaybackControlsState &) {
                 rig.engine.play(nowPlaying(album(QStringLiteral("Lieder vom Meer"), {audioFile(base + "meer.mp3")}), 0));
             }},
        };
        // Each action runs once with the volume untouched and once with it already lowered, as the
        // second case also has to give the volume back.
        for (const auto &[name, action] : actions) {
            QTest::addRow("%s, before the fade", name) << action << false;
            QTest::addRow("%s, during the fade", name) << action << true;
        }
    }

    void aHandOnPlaybackEndsTheTimer()
    {
        using Action = std::function<void(EngineRig &, NowPlayingBarState &, PlaybackControlsState &)>;
        // QFETCH needs the very type of the column, so this alias must stay the same as the one in
        // the data method.
        QFETCH(Action, action);
        QFETCH(bool, duringTheFade);

        EngineRig rig;
        NowPlayingBarState bar;
        bar.setPlayback(&rig.engine);
        PlaybackControlsState controls;
        controls.setPlayback(&rig.engine);
        controls.setEntry(CatalogEntryValue(story()));
        rig.startPlaying(nowPlaying(story(), 0), 250'000);
        SleepTimer &timer = rig.sleepTimer;
        timer.runFor(5);
        // Playback stands at 370,000 ms in the second track before the fade, or at 545,000 ms in
        // the last track with 5 s of the fade left.
        playOn(rig, duringTheFade ? 4min + 55s : 2min);
        QCOMPARE(timer.fading(), duringTheFade);
        QCOMPARE(rig.player->volume() < 1, duringTheFade);

        const int calls = int(rig.player->calls().size());
        action(rig, bar, controls);
        // Just the call of the action itself: the timer adds neither a pause nor a seek when it is
        // ended by hand. The volume is back before the player has answered.
        QCOMPARE(rig.player->calls().size(), calls + 1);
        QVERIFY(!timer.active());
        QCOMPARE(rig.player->volume(), 1.0f);
        rig.player->finish();
        // The row that pauses in the bar has a pause of its own, so later ones are counted against
        // this number rather than zero.
        const int pausesAfter = pauses(*rig.player);
        playOn(rig, 10min);
        QCOMPARE(pauses(*rig.player), pausesAfter);
        QCOMPARE(rig.player->volume(), 1.0f);
    }

    void offAndAnotherChoice()
    {
        EngineRig rig;
        rig.startPlaying(nowPlaying(story(), 1));
        SleepTimer &timer = rig.sleepTimer;

        // A new choice replaces the old one; during the fade it starts at the volume from before.
        timer.runFor(45);
        timer.runFor(5);
        QCOMPARE(timer.minutes(), 5);
        playOn(rig, 4min + 55s);
        QVERIFY(rig.player->volume() < 1);
        // Far from the end of the hour-long file, this choice needs no fade yet, so the volume
        // returns at once. minutes() is 0 while the timer runs to a track end.
        timer.runToTrackEnd();
        QCOMPARE(rig.player->volume(), 1.0f);
        QVERIFY(!timer.fading());
        QCOMPARE(timer.minutes(), 0);
        timer.runFor(15);
        QCOMPARE(timer.remainingText(), QStringLiteral("noch 15 min"));
        QVERIFY(!timer.untilTrackEnd());

        // "Aus", before and during the fade.
        timer.turnOff();
        QVERIFY(!timer.active());
        // Longer than the 15 minutes just chosen, so a timer that was still running would have
        // paused. All the spans of this test add up to 49 min 50 s, which stays within the file.
        playOn(rig, 20min);
        timer.runFor(5);
        playOn(rig, 4min + 55s);
        QVERIFY(timer.fading());
        timer.turnOff();
        QVERIFY(!timer.active());
        QCOMPARE(rig.player->volume(), 1.0f);
        playOn(rig, 20min);
        QCOMPARE(pauses(*rig.player), 0);
        QCOMPARE(rig.player->volume(), 1.0f);
    }

    void timeUpWhileTheEngineSeeksPausesAfterTheSeek()
    {
        EngineRig rig;
        rig.startPlaying(nowPlaying(story(), 1));
        SleepTimer &timer = rig.sleepTimer;
        timer.runFor(5);
        playOn(rig, 4min + 59s);
        // The seek stays open while the last second of the timer runs out.
        auto seeking = rig.engine.seek(20'000);
        playOn(rig, 5s);
        // A pause now would be dropped by the busy engine.
        QCOMPARE(pauses(*rig.player), 0);
        QCOMPARE(rig.player->volume(), 0.0f);
        // This answers the seek, and the pause that was held back goes out at once. The next
        // finish() answers that pause, and the volume returns.
        rig.player->finish();
        QVERIFY(seeking.isReady());
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("pause"));
        rig.player->finish();
        QCOMPARE(rig.player->volume(), 1.0f);
        QCOMPARE(rig.engine.state(), EngineState::paused);
    }

    void availableWhilePlaying()
    {
        EngineRig rig;
        SleepTimer &timer = rig.sleepTimer;
        QVERIFY(!timer.available());
        // Nothing current: nothing to put to sleep.
        timer.runFor(5);
        QVERIFY(!timer.active());

        rig.startPlaying(nowPlaying(story(), 1));
        QVERIFY(timer.available());
        // The same toggle pauses here and resumes further down; each needs its own finish() before
        // the engine's new state counts.
        auto pausing = rig.engine.play(*rig.engine.current(), {.toggle = true});
        rig.player->finish();
        QVERIFY(pausing.isReady());
        QVERIFY(!timer.available());

        // A failure that stops playback during the fade gives the volume back.
        auto resuming = rig.engine.play(*rig.engine.current(), {.toggle = true});
        rig.player->finish();
        timer.runFor(5);
        playOn(rig, 4min + 55s);
        QVERIFY(timer.fading());
        // The player reports the error first and the stop after it. No pause is answered here, so
        // the volume has to come back through the end of playback itself.
        rig.player->reportError(QStringLiteral("Internal data stream error."));
        rig.player->reportState(EngineState::stopped);
        QVERIFY(!timer.active());
        QCOMPARE(rig.player->volume(), 1.0f);
    }
};

QTEST_GUILESS_MAIN(SleepTimerTest)
#include "tst_sleeptimer.moc"
