// The now-playing bar's view model without a window: what it shows for the
// engine's state, when its buttons and slider take input, the drag that
// seeks only when it ends, and the arrangement by the space it gets.

#include "EngineRig.h"

#include "album/NowPlayingBarState.h"

#include <QTest>

using namespace kestrava;
using namespace kestrava::testing;
using Call = ScriptedPlayer::Call;
using Arrangement = NowPlayingBarState::Arrangement;

// Lets the test table carry the enum in a column and QFETCH read it back. The macro has to stand
// outside all namespaces.
Q_DECLARE_METATYPE(kestrava::NowPlayingBarState::Arrangement)

namespace {

const QString base = QStringLiteral("https://kestrava.example/hoeren/");

// Two files with track lists: the first of known length, the last of a
// length that neither the catalog nor the player has told.
CatalogEntry tracksAlbum()
{
    // The first track starts at 10 s rather than 0. That leaves a stretch before it in which the
    // file plays but no track does.
    return album(QStringLiteral("Sternenklang"),
                 {audioFile(base + "sterne-1.mp3", std::nullopt, 900'000,
                            {{10'000, "Morgenstern"}, {200'000, "Mittagslicht"}, {400'000, "Abendrot"}}),
                  audioFile(base + "sterne-2.mp3", std::nullopt, std::nullopt, {{0, "Nachtwind"}, {300'000, "Mondlied"}})},
                 QUrl("https://kestrava.example/cover/sterne.webp"));
}

// Three files without track lists.
CatalogEntry filesAlbum()
{
    // One file for each step of the title fallback: a title with blanks around it, a bare file
    // name with an encoded space and a capital extension, and a URL without a file name.
    return album(QStringLiteral("Lieder vom Meer"),
                 {audioFile(base + "welle.mp3", QStringLiteral(" Die Welle ")),
                  audioFile(base + "Sand%20und%20Salz.MP3"), audioFile(base + "lieder/")});
}

// A bar state wired to the rig's engine. Declare it after the rig, so that it goes before the
// engine it follows.
struct Bar
{
    explicit Bar(EngineRig &rig) { state.setPlayback(&rig.engine); }
    NowPlayingBarState state;
};

} // namespace

class NowPlayingBarTest : public QObject
{
    Q_OBJECT

private slots:
    void showsNothingWithoutCurrent()
    {
        EngineRig rig;
        Bar bar(rig);
        QVERIFY(!bar.state.shown());
        QVERIFY(!bar.state.playPauseEnabled());
        QVERIFY(!bar.state.sliderEnabled());

        const CatalogEntry entry = filesAlbum();
        rig.startPlaying(nowPlaying(entry, 0));
        QVERIFY(bar.state.shown());
        QCOMPARE(bar.state.albumTitle(), entry.title);
        QCOMPARE(bar.state.playPauseLabel(), QStringLiteral("Pausieren"));

        // Paused, it stays with its play button.
        bar.state.togglePlayback();
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("pause"));
        // The engine is busy until the player answers, and the bar takes no input meanwhile;
        // without this step the next toggle would do nothing.
        rig.player->finish();
        QVERIFY(bar.state.shown());
        QCOMPARE(bar.state.playPauseLabel(), QStringLiteral("Abspielen"));
        bar.state.togglePlayback();
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("resume"));
        rig.player->finish();

        // A failed switch to another file leaves nothing current.
        auto switching = rig.engine.play(nowPlaying(tracksAlbum(), 0));
        rig.player->fail("Not found");
        QVERIFY(!bar.state.shown());
        QCOMPARE(bar.state.trackTitle(), QString());
    }

    void showsThePlayingTrack()
    {
        EngineRig rig;
        Bar bar(rig);
        const CatalogEntry entry = tracksAlbum();
        rig.startPlaying(nowPlaying(entry, 0));
        rig.reportPosition(425'500);

        QCOMPARE(bar.state.trackTitle(), QStringLiteral("Abendrot"));
        // The bar counts from the track's start: 425.5 s less 400 s is 25.5 s, and the text drops
        // the half second.
        QCOMPARE(bar.state.elapsedText(), QStringLiteral("0:25"));
        // The last track ends where the file ends: 900 s less 400 s is 500 s, or 8:20.
        QCOMPARE(bar.state.lengthText(), QStringLiteral("8:20")); // to the catalog's 900 s
        QCOMPARE(bar.state.fraction(), 25'500.0 / 500'000.0);
        // Back leads to the start of the track before, at 200 s, not to the start of the playing
        // one, although 25 s of it have passed.
        QCOMPARE(bar.state.skipTarget(false), (TrackTarget{entry.audio[0], 200'000}));
        QCOMPARE(bar.state.cover(), QUrl("https://kestrava.example/cover/sterne.webp"));

        // Once the player reports the file's length, that length counts.
        rig.player->reportDuration(std::chrono::seconds(800));
        // The same track now ends at 800 s, which leaves 400 s, or 6:40.
        QCOMPARE(bar.state.lengthText(), QStringLiteral("6:40"));

        // Before the first track the file's window runs to the first track's start.
        rig.reportPosition(4'000);
        // No track covers 4 s and the file has no title, so the name comes from the URL without
        // its extension.
        QCOMPARE(bar.state.trackTitle(), QStringLiteral("sterne-1"));
        QCOMPARE(bar.state.lengthText(), QStringLiteral("0:10"));
        // This is the first file, and nothing lies before its first track. Forward leads to that
        // track's start at 10 s.
        QVERIFY(!bar.state.previousEnabled());
        QCOMPARE(bar.state.skipTarget(true), (TrackTarget{entry.audio[0], 10'000}));
    }

    void lastTrackWithoutLength()
    {
        EngineRig rig;
        Bar bar(rig);
        const CatalogEntry entry = tracksAlbum();
        // Playback starts right at the second track. Its end would be the end of the file, which
        // is unknown.
        rig.startPlaying(nowPlaying(entry, 1), 300'000);
        rig.reportPosition(372'000);

        QCOMPARE(bar.state.trackTitle(), QStringLiteral("Mondlied"));
        QCOMPARE(bar.state.lengthText(), QStringLiteral("\u2013:\u2013\u2013"));
        // The elapsed time needs just the track's start: 372 s less 300 s is 72 s, or 1:12.
        QCOMPARE(bar.state.elapsedText(), QStringLiteral("1:12"));
        // With no length to divide by, the fraction stays at 0 and the slider is off.
        QCOMPARE(bar.state.fraction(), 0.0);
        QVERIFY(!bar.state.sliderEnabled());
        // The slider's position means nothing without a length, so the drag does not even begin.
        bar.state.dragTo(0.5);
        QVERIFY(!bar.state.dragging());

        // The last track of the last file: nothing follows.
        QVERIFY(!bar.state.nextEnabled());
        QVERIFY(bar.state.previousEnabled());
    }

    void skipButtonsStepThroughTracksAndFiles_data()
    {
        QTest::addColumn<CatalogEntry>("entry");
        QTest::addColumn<int>("file");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("targetUrl"); // empty: the button is off
        QTest::addColumn<qint64>("targetStartMs");

        const CatalogEntry tracks = tracksAlbum();
        const CatalogEntry files = filesAlbum();
        // 250 s lies in the second track, which starts at 200 s, so forward leads to the third at
        // 400 s in the same file.
        QTest::newRow("next track") << tracks << 0 << qint64(250'000) << true << base + "sterne-1.mp3" << qint64(400'000);
        // 450 s lies in the last track, so forward crosses into the next file, whose first track
        // starts at 0.
        QTest::newRow("into the next file")
            << tracks << 0 << qint64(450'000) << true << base + "sterne-2.mp3" << qint64(0);
        // Going back over a file border lands on the last track of the previous file, at 400 s,
        // not on that file's start.
        QTest::newRow("back into the last track of the previous file")
            << tracks << 1 << qint64(20'000) << false << base + "sterne-1.mp3" << qint64(400'000);
        // 15 s lies in the track that starts at 10 s. The stretch before it is no target, so the
        // button is off.
        QTest::newRow("first track of the first file")
            << tracks << 0 << qint64(15'000) << false << QString() << qint64(0);
        QTest::newRow("last track of the last file") << tracks << 1 << qint64(310'000) << true << QString() << qint64(0);
        // toString() turns %20 into a space, the same form in which the expected and recorded
        // calls hold the URL.
        QTest::newRow("files without tracks: next")
            << files << 0 << qint64(5'000) << true << QUrl(base + "Sand%20und%20Salz.MP3").toString() << qint64(0);
        // A file without tracks counts as one step, so going back leads to the start of the
        // previous file.
        QTest::newRow("files without tracks: previous")
            << files << 1 << qint64(5'000) << false << base + "welle.mp3" << qint64(0);
        QTest::newRow("files without tracks: the last") << files << 2 << qint64(5'000) << true << QString() << qint64(0);
    }

    void skipButtonsStepThroughTracksAndFiles()
    {
        QFETCH(CatalogEntry, entry);
        QFETCH(int, file);
        QFETCH(qint64, positionMs);
        QFETCH(bool, forward);
        QFETCH(QString, targetUrl);
        QFETCH(qint64, targetStartMs);

        EngineRig rig;
        Bar bar(rig);
        rig.startPlaying(nowPlaying(entry, file), positionMs);
        QCOMPARE(forward ? bar.state.nextEnabled() : bar.state.previousEnabled(), !targetUrl.isEmpty());

        const int callsBefore = int(rig.player->calls().size());
        // The step is called even where the button is off, to show that the method itself refuses
        // and not just the button.
        forward ? bar.state.next() : bar.state.previous();
        if (targetUrl.isEmpty()) {
            QCOMPARE(rig.player->calls().size(), callsBefore);
            return;
        }
        // A target in the playing file is a seek with an empty URL; a target in another file is a
        // play that carries the start position.
        const Call expected = targetUrl == entry.audio[file].url.toString() ? Call{"seek", QString(), targetStartMs}
                                                                            : Call{"play", targetUrl, targetStartMs};
        QCOMPARE(rig.player->calls().last(), expected);
        // One step can take several player calls, since the engine may ask for the next one after
        // an answer. The loop answers until none waits.
        while (rig.player->waiting() > 0)
            rig.player->finish();
        // The album stays; only the file changes.
        QCOMPARE(rig.engine.current()->albumTitle, entry.title);
        QCOMPARE(rig.engine.current()->source.url, QUrl(targetUrl));
    }

    void trackTitleFallsBackToTheFile_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("the file's title, trimmed") << 0 << QStringLiteral("Die Welle");
        // The extension is dropped whatever its case, here .MP3, and %20 becomes a space.
        QTest::newRow("the file name without .mp3") << 1 << QStringLiteral("Sand und Salz");
        // A path that ends in a slash gives no file name, so the album's title is the last resort.
        QTest::newRow("the album's title") << 2 << QStringLiteral("Lieder vom Meer");
    }

    void trackTitleFallsBackToTheFile()
    {
        QFETCH(int, file);
        QFETCH(QString, title);
        EngineRig rig;
        Bar bar(rig);
        rig.startPlaying(nowPlaying(filesAlbum(), file));
        QCOMPARE(bar.state.trackTitle(), title);
    }

    void nothingTakesInputWhileTheEngineIsBusy()
    {
        EngineRig rig;
        Bar bar(rig);
        const CatalogEntry entry = tracksAlbum();
        rig.startPlaying(nowPlaying(entry, 0), 250'000);
        QVERIFY(bar.state.playPauseEnabled() && bar.state.nextEnabled() && bar.state.previousEnabled());
        QVERIFY(bar.state.sliderEnabled());

        // The seek stays unanswered until finish() below, which keeps the engine busy through all
        // the checks between.
        auto seeking = rig.engine.seek(260'000);
        QVERIFY(!bar.state.playPauseEnabled());
        QVERIFY(!bar.state.nextEnabled());
        QVERIFY(!bar.state.previousEnabled());
        QVERIFY(!bar.state.sliderEnabled());
        // The methods are called in spite of the disabled buttons; the count of calls shows that
        // they send nothing.
        bar.state.next();
        bar.state.togglePlayback();
        QCOMPARE(rig.player->calls().size(), 2); // the start and the seek
        rig.player->finish();
        QVERIFY(bar.state.playPauseEnabled());
    }

    void dragMovesOnlyTheShownPositionUntilItEnds()
    {
        EngineRig rig;
        Bar bar(rig);
        // A four-minute track from 60 s to 300 s.
        const CatalogEntry entry = album("Album", {audioFile(base + "a.mp3", std::nullopt, 400'000,
                                                             {{0, "Eins"}, {60'000, "Zwei"}, {300'000, "Drei"}})});
        rig.startPlaying(nowPlaying(entry, 0), 70'000);

        bar.state.dragTo(0.5);
        QVERIFY(bar.state.dragging());
        // The slider covers the track up to its last millisecond: 299 999 less 60 000 is 239 999
        // ms. Half of that, rounded, is 120 000 ms, so the position is 180 000 ms, or 2:00 into
        // the track.
        QCOMPARE(bar.state.shownPositionMs(), 60'000 + 119'999 + 1); // 0.5 × 239 999 rounds up
        QCOMPARE(bar.state.elapsedText(), QStringLiteral("2:00"));
        QCOMPARE(bar.state.trackTitle(), QStringLiteral("Zwei"));
        QCOMPARE(bar.state.spokenValue(0.5), QStringLiteral("2:00"));
        // The engine plays on where it is.
        rig.reportPosition(71'000);
        QCOMPARE(rig.engine.positionMs(), 71'000);
        QCOMPARE(bar.state.elapsedText(), QStringLiteral("2:00"));
        QCOMPARE(rig.player->calls().size(), 1);

        // The right end stays inside the track.
        bar.state.dragTo(1.0);
        // 300 000 ms would already belong to the next track, and the title would change under the
        // user's finger.
        QCOMPARE(bar.state.shownPositionMs(), 299'999);
        QCOMPARE(bar.state.trackTitle(), QStringLiteral("Zwei"));

        bar.state.endDrag();
        QCOMPARE(rig.player->calls().last(), (Call{"seek", QString(), 299'999}));
        // If the drag were over at once, the bar would jump back to the old position until the
        // player had answered.
        QVERIFY(bar.state.dragging()); // until the seek is done
        rig.player->finish();
        QVERIFY(!bar.state.dragging());
        QCOMPARE(bar.state.shownPositionMs(), 299'999);

        // A drag that ends while a start is under way: the engine drops the
        // seek, and the bar shows the engine's position again.
        bar.state.dragTo(0.25);
        auto moving = rig.engine.play(nowPlaying(entry, 0), {.startMs = 300'000});
        // Counted after the play, so its first call is included and any further one would have to
        // come from endDrag().
        const qsizetype callsBefore = rig.player->calls().size();
        bar.state.endDrag();
        QVERIFY(!bar.state.dragging());
        QCOMPARE(rig.player->calls().size(), callsBefore);

        // Ending without a drag does nothing.
        while (rig.player->waiting() > 0)
            rig.player->finish();
        bar.state.endDrag();
        QCOMPARE(rig.player->calls().size(), callsBefore + 1); // only the resume of the play above
    }

    // The slider's keys seek at once within the playing track (60 s to 300 s,
    // at 100 s): the seconds the slider reads in and a screen reader with it.
    void sliderKeysSeekWithinTheTrack_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<qint64>("seekMs");
        QTest::newRow("Home: the track's start") << int(Qt::Key_Home) << 0 << qint64(60'000);
        // The end is the same as for a drag to 1.0: one millisecond before the next track.
        QTest::newRow("End: the track's last millisecond") << int(Qt::Key_End) << 0 << qint64(299'999);
        QTest::newRow("Right: 5 s on") << int(Qt::Key_Right) << 0 << qint64(105'000);
        QTest::newRow("Up: 5 s on") << int(Qt::Key_Up) << 0 << qint64(105'000);
        QTest::newRow("Left: 5 s back") << int(Qt::Key_Left) << 0 << qint64(95'000);
        // The track lasts 240 s, so a tenth is 24 s: from 100 s forward to 124 s, or back to 76 s
        // in the next row.
        QTest::newRow("Page Up: a tenth of the track on") << int(Qt::Key_PageUp) << 0 << qint64(124'000);
        QTest::newRow("Page Down: a tenth back") << int(Qt::Key_PageDown) << 0 << qint64(76'000);
        // The keypad modifier tells where the key sits and does not make a combination, so it is
        // let through.
        QTest::newRow("keypad Home") << int(Qt::Key_Home) << int(Qt::KeypadModifier) << qint64(60'000);
    }

    void sliderKeysSeekWithinTheTrack()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(qint64, seekMs);
        EngineRig rig;
        Bar bar(rig);
        const CatalogEntry entry = album("Album", {audioFile(base + "a.mp3", std::nullopt, 400'000,
                                                             {{0, "Eins"}, {60'000, "Zwei"}, {300'000, "Drei"}})});
        rig.startPlaying(nowPlaying(entry, 0), 100'000);
        // Both values count within the track: 300 s less 60 s is 240 s, and 100 s less 60 s is 40
        // s.
        QCOMPARE(bar.state.lengthSeconds(), 240.0);
        QCOMPARE(bar.state.elapsedSeconds(), 40.0);

        QVERIFY(bar.state.moveByKey(key, modifiers));
        // A key needs no endDrag(): the seek goes out within moveByKey() itself.
        QCOMPARE(rig.player->calls().last(), (Call{"seek", QString(), seekMs}));
        // The bar shows the target before the player has answered. For End that is 299 999 less 60
        // 000 ms, or 239.999 s.
        QCOMPARE(bar.state.elapsedSeconds(), qreal(seekMs - 60'000) / 1000);
        rig.player->finish();
        // The key holds the shown position like a drag does, and the answered seek releases it.
        QVERIFY(!bar.state.dragging());
    }

    // Other keys and combinations stay the screen's; while the engine is busy the keys do nothing.
    void sliderKeysLeaveTheRest()
    {
        EngineRig rig;
        Bar bar(rig);
        rig.startPlaying(nowPlaying(tracksAlbum(), 0), 250'000);
        // False tells the caller that the key was not used, so it can go on to the screen.
        QVERIFY(!bar.state.moveByKey(Qt::Key_Space, Qt::NoModifier));
        QVERIFY(!bar.state.moveByKey(Qt::Key_Home, Qt::ControlModifier));
        QVERIFY(!bar.state.moveByKey(Qt::Key_Right, Qt::ShiftModifier));
        auto seeking = rig.engine.seek(260'000);
        const qsizetype calls = rig.player->calls().size();
        // The key is still reported as used while the engine is busy, so it does not fall through
        // to the screen, but no call is sent.
        QVERIFY(bar.state.moveByKey(Qt::Key_End, Qt::NoModifier));
        QCOMPARE(rig.player->calls().size(), calls);
        QVERIFY(!bar.state.dragging());
        rig.player->finish();
    }

    // The rows stand on both sides of each limit. One row needs a height below 460 and a width of
    // at least 700; otherwise two rows need a width of at least 360, and anything narrower gets
    // three.
    void arrangementByTheSpaceTheBarGets_data()
    {
        QTest::addColumn<qreal>("windowHeight");
        QTest::addColumn<qreal>("barWidth");
        QTest::addColumn<Arrangement>("arrangement");
        QTest::newRow("low and wide") << 459.0 << 700.0 << Arrangement::OneRow;
        QTest::newRow("400 high, 900 wide") << 400.0 << 900.0 << Arrangement::OneRow;
        QTest::newRow("460 high") << 460.0 << 700.0 << Arrangement::TwoRows;
        QTest::newRow("low, 699 wide") << 459.0 << 699.0 << Arrangement::TwoRows;
        QTest::newRow("800 high, 360 wide") << 800.0 << 360.0 << Arrangement::TwoRows;
        QTest::newRow("800 high, 359 wide") << 800.0 << 359.0 << Arrangement::ThreeRows;
        // Width decides before height: a low window does not save a narrow bar from three rows.
        QTest::newRow("low and narrow") << 300.0 << 359.0 << Arrangement::ThreeRows;
    }

    void arrangementByTheSpaceTheBarGets()
    {
        QFETCH(qreal, windowHeight);
        QFETCH(qreal, barWidth);
        QFETCH(Arrangement, arrangement);
        // The arrangement follows from the two sizes alone, so this state gets no engine.
        NowPlayingBarState state;
        state.setWindowHeight(windowHeight);
        state.setBarWidth(barWidth);
        QCOMPARE(state.arrangement(), arrangement);
    }
};

QTEST_GUILESS_MAIN(NowPlayingBarTest)
#include "tst_nowplayingbar.moc"
