// The album screen's view models without a window: the card and track-list
// rules of the controls and the file chooser, on an engine whose player the
// test scripts.

#include "EngineRig.h"

#include "album/CatalogAudioPlayerState.h"
#include "album/PlaybackControlsState.h"
#include "audio/TrackArithmetic.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace kestrava;
using namespace kestrava::testing;
using Call = ScriptedPlayer::Call;

namespace {

const QString base = QStringLiteral("https://kestrava.example/hoeren/");

// A story in three files: the first with a track list and a catalog length,
// the second with a title only, the third with neither.
CatalogEntry story()
{
    // The three files cover the three label cases: two titles and one bare URL. The %20 in the
    // last name lets the chooser test see that labels are decoded.
    return album(QStringLiteral("Die Reise zum Mond"),
                 {audioFile(base + "mond-1.mp3", QStringLiteral("Teil 1"), 600'000,
                            {{0, "Abflug"}, {90'000, "Im All"}, {250'000, "Landung"}, {420'000, "Heimweg"}}),
                  audioFile(base + "mond-2.mp3", QStringLiteral("Teil 2")), audioFile(base + "Folge%203.mp3")},
                 QUrl("https://kestrava.example/cover/mond.webp"));
}

CatalogEntry otherAlbum()
{
    return album(QStringLiteral("Lieder vom Meer"), {audioFile(base + "meer.mp3")});
}

// A controls state wired to the rig's engine for one file of an entry. Declare it after the rig,
// so that it is destroyed before the engine it follows.
struct Controls
{
    explicit Controls(EngineRig &rig, const CatalogEntry &entry, int file)
    {
        state.setPlayback(&rig.engine);
        state.setEntry(CatalogEntryValue(entry));
        state.setFileIndex(file);
    }
    PlaybackControlsState state;
};

} // namespace

// Slots ending in _data fill a table, and Qt Test runs the slot of the same name once for each
// row. Every run builds its own rig, so no playback state carries over from one row to the next.
class AlbumControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void cardFollowsTheEngine_data()
    {
        // Each row brings the engine into a state and names what the controls of file 0 then show:
        // the card, its start row, progress and the failure text.
        QTest::addColumn<std::function<void(EngineRig &)>>("arrange");
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("startRow");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("failed");

        const CatalogEntry entry = story();
        using Arrange = std::function<void(EngineRig &)>;
        QTest::newRow("nothing played yet") << Arrange([](EngineRig &) {}) << true << true << false << false;
        QTest::newRow("this file plays") << Arrange([entry](EngineRig &rig) { rig.startPlaying(nowPlaying(entry, 0)); })
                                         << false << false << false << false;
        QTest::newRow("this file is paused") << Arrange([entry](EngineRig &rig) {
            rig.startPlaying(nowPlaying(entry, 0));
            // With toggle, playing the file that is already current pauses it. finish() answers
            // that pause, so the engine is at rest when the checks run.
            auto pausing = rig.engine.play(nowPlaying(entry, 0), {.toggle = true});
            rig.player->finish();
        }) << false << false << false << false;
        // The controls belong to one file, not to the album: with file 1 playing, file 0 still
        // offers its start.
        QTest::newRow("another file of the album plays")
            << Arrange([entry](EngineRig &rig) { rig.startPlaying(nowPlaying(entry, 1)); }) << true << true << false
            << false;
        QTest::newRow("this file is starting") << Arrange([entry](EngineRig &rig) {
            // The player's answer is left out on purpose, so the engine is still busy when the
            // checks run.
            auto starting = rig.engine.play(nowPlaying(entry, 0), {.toggle = true});
        }) << true << true << true << false;
        QTest::newRow("this file seeks") << Arrange([entry](EngineRig &rig) {
            rig.startPlaying(nowPlaying(entry, 0));
            // The unanswered seek brings the card back to show progress, but without a start row,
            // because the file is already the current one.
            auto seeking = rig.engine.seek(30'000);
        }) << true << false << true << false;
        QTest::newRow("this file failed to start") << Arrange([entry](EngineRig &rig) {
            auto starting = rig.engine.play(nowPlaying(entry, 0), {.toggle = true});
            // A failed start leaves the start row in place beside the message, so the user can try
            // again.
            rig.player->fail("Not found");
        }) << true << true << false << true;
        QTest::newRow("this file broke off while playing") << Arrange([entry](EngineRig &rig) {
            rig.startPlaying(nowPlaying(entry, 0));
            // Here the file had already started, so the failure shows on the card without a start
            // row, unlike a start that failed.
            rig.player->reportError("Internal data stream error.");
        }) << true << false << false << true;
        // A failure is shown by the file it belongs to. File 1 fails here, so file 0 keeps its
        // plain card.
        QTest::newRow("another file failed") << Arrange([entry](EngineRig &rig) {
            auto starting = rig.engine.play(nowPlaying(entry, 1), {.toggle = true});
            rig.player->fail("Not found");
        }) << true << true << false << false;
    }

    void cardFollowsTheEngine()
    {
        QFETCH(std::function<void(EngineRig &)>, arrange);
        QFETCH(bool, card);
        QFETCH(bool, startRow);
        QFETCH(bool, busy);
        QFETCH(bool, failed);

        EngineRig rig;
        // The state exists before the engine is arranged, so what it shows must come from
        // following the changes, not from a first reading.
        Controls controls(rig, story(), 0);
        QSignalSpy changes(&controls.state, &PlaybackFollower::changed);
        arrange(rig);

        QCOMPARE(controls.state.showsCard(), card);
        QCOMPARE(controls.state.showsStart(), startRow);
        QCOMPARE(controls.state.busy(), busy);
        // Both kinds of failure give the same sentence for the user; the player's own text, such
        // as "Not found", is not shown.
        QCOMPARE(controls.state.failureText(),
                 failed ? QStringLiteral("Die Wiedergabe konnte nicht gestartet oder fortgesetzt werden.") : QString());
        // The rig has no player until something is played. The row that plays nothing therefore
        // need not have signalled a change.
        if (rig.player)
            QVERIFY(!changes.isEmpty());
    }

    void timeTextShowsTheCatalogLength_data()
    {
        QTest::addColumn<std::optional<qint64>>("durationMs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("sliderTo");
        // 187 000 ms are 187 s, or 3 min 7 s: the text reads 3:07 and the slider ends at 187.
        QTest::newRow("known") << std::optional<qint64>(187'000) << QStringLiteral("0:00 / 3:07") << qreal(187);
        // Without a length the text shows dashes and the slider still ends at 1, so its range is
        // not empty.
        QTest::newRow("missing") << std::optional<qint64>() << QStringLiteral("0:00 / \u2013:\u2013\u2013") << qreal(1);
    }

    void timeTextShowsTheCatalogLength()
    {
        QFETCH(std::optional<qint64>, durationMs);
        QFETCH(QString, text);
        QFETCH(qreal, sliderTo);

        EngineRig rig;
        // Nothing is played here, so the length can come from the catalog alone.
        Controls controls(rig, album("Album", {audioFile(base + "a.mp3", std::nullopt, durationMs)}), 0);
        QCOMPARE(controls.state.timeText(), text);
        QCOMPARE(controls.state.sliderTo(), sliderTo);
        // The length itself is 0 when unknown, although the slider's end is then 1.
        QCOMPARE(controls.state.lengthSeconds(), durationMs ? sliderTo : 0);
        QCOMPARE(PlaybackControlsState::spokenValue(0), QStringLiteral("0:00"));
    }

    void startPlaysTheFileAsPartOfItsAlbum()
    {
        EngineRig rig;
        const CatalogEntry entry = story();
        Controls controls(rig, entry, 2);
        controls.state.start();
        QCOMPARE(rig.player->calls(), (QList<Call>{{"play", entry.audio[2].url.toString(), 0}}));
        // Until the player answers, the file is not yet current; the checks below dereference
        // current() and so need this step first.
        rig.player->finish();

        const NowPlaying &current = *rig.engine.current();
        QCOMPARE(current.albumTitle, entry.title);
        QCOMPARE(current.source, entry.audio[2]);
        QCOMPARE(current.cover, entry.image);
        // The whole file list travels with the playing file, which is what lets playback move on
        // within the album.
        QCOMPARE(current.sources, entry.audio);
        QVERIFY(!controls.state.showsCard());

        // The controls toggle like the bar: once more pauses the file.
        controls.state.start();
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("pause"));
    }

    void trackListNumbersItsEntriesAndPlaysFromThem()
    {
        EngineRig rig;
        const CatalogEntry entry = story();
        Controls first(rig, entry, 0);
        const QVariantList tracks = first.state.tracks();
        QCOMPARE(tracks.size(), 4);
        QCOMPARE(tracks[0].toMap(), (QVariantMap{{"number", 1}, {"title", "Abflug"}, {"time", "0:00"}}));
        // Numbers count from 1, while playTrack() takes an index from 0. The time is the track's
        // start: 420 000 ms are 7:00.
        QCOMPARE(tracks[3].toMap(), (QVariantMap{{"number", 4}, {"title", "Heimweg"}, {"time", "7:00"}}));
        // File 1 has a title but no track list, so there are no entries.
        QVERIFY(Controls(rig, entry, 1).state.tracks().isEmpty());
        // -1 stands for no playing track in this file; nothing has been played yet.
        QCOMPARE(first.state.playingTrack(), -1);

        // Another file plays: entry 3 loads this file at the track's start.
        rig.startPlaying(nowPlaying(entry, 1));
        first.state.playTrack(2);
        // Loading and positioning are one call: play carries the start of 250 000 ms, and no
        // separate seek follows.
        QCOMPARE(rig.player->calls().last(), (Call{"play", base + "mond-1.mp3", 250'000}));
        rig.player->finish();
        QVERIFY(first.state.isCurrent());
        QCOMPARE(first.state.playingTrack(), 2);

        // This file plays: entry 4 seeks within it and plays on.
        first.state.playTrack(3);
        // Within the current file the call is a seek with an empty URL, so the file is not loaded
        // again.
        QCOMPARE(rig.player->calls().last(), (Call{"seek", QString(), 420'000}));
        // Meanwhile the entries and the card's button are off and the card shows progress.
        QVERIFY(first.state.busy());
        QVERIFY(first.state.showsCard());
        // This finish() answers the seek, after which the engine asks for the resume. The second
        // finish() below answers that one.
        rig.player->finish();
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("resume"));
        rig.player->finish();
        QCOMPARE(rig.engine.positionMs(), 420'000);
        QVERIFY(!first.state.showsCard());
        QCOMPARE(first.state.playingTrack(), 3);

        // Out of range: nothing.
        first.state.playTrack(4);
        // Index 4 is one past the last entry. Earlier calls have all been answered, so any waiting
        // call would come from this one.
        QCOMPARE(rig.player->waiting(), 0);
    }

    void chooserLabelsAndChoice()
    {
        EngineRig rig;
        CatalogAudioPlayerState chooser;
        chooser.setPlayback(&rig.engine);
        chooser.setEntry(CatalogEntryValue(story()));
        QVERIFY(chooser.hasChoice());
        QCOMPARE(chooser.selected(), 0);
        // The third label comes from the URL: the last part of the path, with %20 decoded and the
        // extension kept.
        QCOMPARE(chooser.fileLabels(), (QStringList{"Teil 1", "Teil 2", "Folge 3.mp3"}));

        chooser.choose(2);
        QCOMPARE(chooser.selected(), 2);
        // 3 is one past the last file and -1 lies before the first; both leave the earlier choice
        // of 2 as it was.
        chooser.choose(3);
        chooser.choose(-1);
        QCOMPARE(chooser.selected(), 2);
        QVERIFY(!rig.player); // choosing starts nothing

        CatalogAudioPlayerState single;
        single.setEntry(CatalogEntryValue(otherAlbum()));
        QVERIFY(!single.hasChoice());
        // A URL that ends in a slash has no file name to fall back on, so the label is empty.
        QCOMPARE(CatalogAudioPlayerState::fileLabel(audioFile("https://kestrava.example/")), QString());
        // A title of blanks counts as none, and the file name takes its place.
        QCOMPARE(CatalogAudioPlayerState::fileLabel(audioFile(base + "x.mp3", QStringLiteral("  "))),
                 QStringLiteral("x.mp3"));
    }

    void chooserFollowsPlaybackWithinItsAlbumOnly()
    {
        EngineRig rig;
        const CatalogEntry entry = story();
        // Playback starts before the chooser exists, so no later signal announces file 2; the
        // chooser has to read the engine's state when it is set up.
        rig.startPlaying(nowPlaying(entry, 1));

        // Opened while file 2 plays: the chooser shows file 2.
        CatalogAudioPlayerState chooser;
        chooser.setPlayback(&rig.engine);
        chooser.setEntry(CatalogEntryValue(entry));
        QCOMPARE(chooser.selected(), 1);

        // The bar's skip button moves playback to file 3.
        rig.startPlaying(nowPlaying(entry, 1).withSource(entry.audio[2]));
        QCOMPARE(chooser.selected(), 2);

        // The user looks at file 1; then another album plays.
        chooser.choose(0);
        rig.startPlaying(nowPlaying(otherAlbum(), 0));
        QCOMPARE(chooser.selected(), 0);
    }
};

// This main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(AlbumControlsTest)
#include "tst_albumcontrols.moc"
