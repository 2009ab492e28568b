// The kept listening position of the stories: the store on real files, the
// keeper that saves it as the engine plays (on a scripted player), and the
// place that the album screen offers to carry on from.

#include "EngineRig.h"

#include "album/KeptPlace.h"
#include "album/PlaybackControlsState.h"
#include "audio/ListeningKeeper.h"
#include "audio/ListeningProgress.h"
#include "core/FileSystemError.h"
#include "reading/ReadingProgress.h"

#include "support/Completion.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;
using namespace std::chrono_literals;
using kestrava::testing::audioFile;
using kestrava::testing::EngineRig;
using ::testing::finish;

// Checks how the place in a story goes from the playing engine to a JSON file and back to the
// album screen. The keeper tests start a story on an engine with a scripted player, move its
// position, cause one event such as a pause or a file change, and then read the story's file from
// disk. The tests of the offer go the other way: they write a file, let the album's state read it
// and look at what it offers. A player operation stays open until the test finishes it, so each
// test decides what happens while one is under way. The metatypes let the data tables carry these
// types through addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<kestrava::ListeningPosition>)
Q_DECLARE_METATYPE(kestrava::ListeningPosition)
Q_DECLARE_METATYPE(::testing::Hostile)

namespace {

// The order matters: story() lists this one as file 0 and partTwo as file 1, and the expected file
// indexes below rely on it.
const QUrl partOne(QStringLiteral("https://medien.example/hoeren/eule-1.mp3"));
const QUrl partTwo(QStringLiteral("https://medien.example/hoeren/eule-2.mp3"));

// Returns the optional, not the bare position, so that it compares directly with what decode() and
// read() yield.
std::optional<ListeningPosition> place(const QUrl &url, qint64 ms)
{
    return ListeningPosition{url, ms};
}

// A story in two files, as the album screen of the stories section plays it.
CatalogEntry story()
{
    CatalogEntry entry = kestrava::testing::album(QStringLiteral("Die Eule Olga"),
                                                  {audioFile(partOne.toString(), QStringLiteral("Teil 1"), 1'200'000),
                                                   audioFile(partTwo.toString(), QStringLiteral("Teil 2"), 900'000)});
    // The slug names the file on disk, so this story's place lies in "die-eule-olga.json".
    entry.slug = QStringLiteral("die-eule-olga");
    return entry;
}

NowPlaying storyPlaying(int file)
{
    NowPlaying item = kestrava::testing::nowPlaying(story(), file);
    // The slug of the entry alone does not make a playback a story; the keeper tests need this
    // member set to get a file written.
    item.storySlug = story().slug;
    return item;
}

// The entry has a slug as the story has, but storySlug is not set here. That lets a test show that
// nothing is written for music, even though a file name could be formed.
NowPlaying musicPlaying()
{
    CatalogEntry entry = kestrava::testing::album(QStringLiteral("Lieder vom Meer"),
                                                  {audioFile("https://medien.example/meer.mp3")});
    entry.slug = QStringLiteral("lieder-vom-meer");
    return kestrava::testing::nowPlaying(entry, 0);
}

} // namespace

// The data folder lives as long as the test object, while the folder for the stories' files is
// replaced before each test function and each data row.
class ListeningTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_localAppData;
    std::unique_ptr<QTemporaryDir> m_folder;

    QString fileOf(const QString &slug) const { return m_folder->filePath(slug + ".json"); }
    // Reads the file directly, without the store, so that QTRY_COMPARE can poll it while the
    // keeper still writes. Empty content decodes to no position and the polling simply goes on.
    std::optional<ListeningPosition> keptIn(const QString &slug) const
    {
        return ListeningProgress::decode(::testing::readFile(fileOf(slug)));
    }

    // A keeper of the rig's engine whose stories keep their places in the test's folder.
    std::unique_ptr<ListeningKeeper> keeperOf(EngineRig &rig, std::chrono::milliseconds interval = 1h)
    {
        // With the default interval of one hour the periodic save cannot fire during a test, so a
        // file that appears comes from the event under test. The keeper works on the rig's engine:
        // declare the rig first, so that the keeper is destroyed before it.
        return std::make_unique<ListeningKeeper>(
            rig.engine, ListeningKeeper::Options{interval, [this](const QString &slug) {
                                                     return ListeningProgress::onFile(fileOf(slug));
                                                 }});
    }

private slots:
    void initTestCase()
    {
        // The data folder is taken once per process.
        qputenv("LOCALAPPDATA", m_localAppData.path().toLocal8Bit());
    }

    // Runs before each data row too. Replacing the pointer deletes the previous folder with its
    // files, so no place leaks from one row into the next.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    void theStoriesFilesLieBesideTheReadingPositions()
    {
        const auto store = ListeningProgress::forTitle("die-eule-olga");
        QCOMPARE(store->file(), m_localAppData.path() + "/kestrava-jugend/Hörstand/die-eule-olga.json");
        QCOMPARE(QFileInfo(ListeningProgress::folder()).dir(), QFileInfo(ReadingProgress::folder()).dir());
        // Asking for a store, or for the folder's path, must not create anything on disk.
        QVERIFY(::testing::entriesOf(m_localAppData.path()).isEmpty());
        // The slug becomes a file name, so a name with a path separator, a dot, a capital letter
        // or no characters at all is refused with an exception instead of being altered to fit.
        for (const char *slug : {"../eule", "Eule", "", "a/b", "eule.json"})
            QVERIFY_THROWS_EXCEPTION(FileSystemError, ListeningProgress::forTitle(slug));
    }

    void savesCompactJsonAndReadsItBack()
    {
        // The subfolder does not exist yet; the save has to create it.
        const QString file = m_folder->filePath("Hörstand/die-eule-olga.json");
        const auto saved = finish(ListeningProgress::onFile(file)->save({partTwo, 754'000}));
        QVERIFY(saved->done && !saved->error);
        // Compares the exact bytes: the url comes first and there is no white space.
        QCOMPARE(::testing::readFile(file),
                 "{\"url\":\"https://medien.example/hoeren/eule-2.mp3\",\"positionMs\":754000}");
        const auto read = finish(ListeningProgress::onFile(file)->read());
        QCOMPARE(*read->value, place(partTwo, 754'000));
        // Saved again at once, on this thread: replaced whole.
        ListeningProgress::onFile(file)->saveNow({partOne, 5});
        QCOMPARE(ListeningProgress::decode(::testing::readFile(file)), place(partOne, 5));
    }

    void anythingButAPositionMeansFromTheStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<ListeningPosition>>("expected");
        const std::optional<ListeningPosition> none;
        const QByteArray url = "\"https://medien.example/hoeren/eule-1.mp3\"";

        // Members are found by name, so their order does not matter and unknown ones are ignored.
        QTest::newRow("other order, white space, further member")
            << "{ \"positionMs\": 61000,\n \"seit\": 1, \"url\": " + url + " }" << place(partOne, 61'000);
        // Zero is a valid position and must stay distinct from having none.
        QTest::newRow("at the very start") << "{\"url\":" + url + ",\"positionMs\":0}" << place(partOne, 0);
        QTest::newRow("empty file") << QByteArray() << none;
        QTest::newRow("cut off") << "{\"url\":" + url + ",\"posit" << none;
        // The byte 0xff cannot occur in UTF-8. The escape ends at the dot, which is no hexadecimal
        // digit.
        QTest::newRow("not UTF-8") << QByteArray("{\"url\":\"https://medien.example/\xff.mp3\",\"positionMs\":1}")
                                   << none;
        QTest::newRow("null") << QByteArray("null") << none;
        QTest::newRow("array") << "[" + url + ",1000]" << none;
        QTest::newRow("no url") << QByteArray("{\"positionMs\":1000}") << none;
        QTest::newRow("url a number") << QByteArray("{\"url\":7,\"positionMs\":1000}") << none;
        QTest::newRow("relative url") << QByteArray("{\"url\":\"eule-1.mp3\",\"positionMs\":1000}") << none;
        QTest::newRow("no position") << "{\"url\":" + url + "}" << none;
        QTest::newRow("position negative") << "{\"url\":" + url + ",\"positionMs\":-1}" << none;
        QTest::newRow("position a fraction") << "{\"url\":" + url + ",\"positionMs\":2.5}" << none;
        QTest::newRow("position a string") << "{\"url\":" + url + ",\"positionMs\":\"3\"}" << none;
        // The number is valid JSON but far above what a qint64 holds, about 9.2e18, so it has to
        // be refused and not converted.
        QTest::newRow("position beyond any file") << "{\"url\":" + url + ",\"positionMs\":1e300}" << none;
    }

    // A damaged or wrongly shaped file is no error: the story starts from the beginning.
    void anythingButAPositionMeansFromTheStart()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<ListeningPosition>, expected);
        QVERIFY(::testing::writeFile(fileOf("eule"), content));
        // Goes through the store instead of calling decode() directly, to show that bad content
        // ends in a completed read without an error.
        const auto read = finish(ListeningProgress::onFile(fileOf("eule"))->read());
        QVERIFY(read->done && !read->error);
        QCOMPARE(*read->value, expected);
    }

    void aMissingFileOrFolderMeansFromTheStartAndReadingCreatesNothing()
    {
        const auto read = finish(ListeningProgress::onFile(m_folder->filePath("Hörstand/eule.json"))->read());
        QVERIFY(read->done && !read->error);
        QCOMPARE(*read->value, std::nullopt);
        // Reading must leave the folder as it was, without the missing subfolder.
        QVERIFY(::testing::entriesOf(m_folder->path()).isEmpty());
    }

    // What is no small regular file is read neither for ever nor whole: from
    // the start, with one diagnostic line; the next save replaces it.
    void somethingElseInTheFilesPlaceMeansFromTheStart_data()
    {
        QTest::addColumn<::testing::Hostile>("hostile");
        QTest::newRow("a pipe without a writer") << ::testing::Hostile::Pipe;
        QTest::newRow("a link to /dev/zero") << ::testing::Hostile::EndlessDevice;
        QTest::newRow("800 MB") << ::testing::Hostile::Huge;
    }

    void somethingElseInTheFilesPlaceMeansFromTheStart()
    {
        QFETCH(::testing::Hostile, hostile);
        const QString file = fileOf("eule");
        QVERIFY(::testing::placeHostile(file, hostile));
        // A failed QVERIFY returns from the function at once; the guard releases the pipe on that
        // path as well.
        const auto releasing = qScopeGuard([&file] { ::testing::releasePipe(file); });
        // Has to be set before the read. Qt Test fails the function if the expected message never
        // comes.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Hörstand konnte nicht gelesen werden: .*eule\\.json"));
        const std::shared_ptr<ListeningProgress> store = ListeningProgress::onFile(file);
        const auto read = finish(store->read(), 30000);
        QVERIFY(read->done && !read->error);
        QCOMPARE(*read->value, std::nullopt);
        QVERIFY(finish(store->save({partTwo, 1000}))->done);
        QCOMPARE(*finish(store->read())->value, (ListeningPosition{partTwo, 1000}));
    }

    // Pausing by the bar's button, by the sleep timer's fade or at a stop all end in a pause.
    void savesWhenPlaybackPauses()
    {
        EngineRig rig;
        const auto keeper = keeperOf(rig);
        QSignalSpy kept(keeper.get(), &ListeningKeeper::kept);
        rig.startPlaying(storyPlaying(0));
        rig.reportPosition(12'340);
        QVERIFY(keeper->savesPeriodically());

        // Playing the current item again with toggle set asks for a pause. The engine's pause
        // completes only when finish() is called on the next line.
        auto pausing = rig.engine.play(storyPlaying(0), {.toggle = true});
        rig.player->finish();
        QTRY_COMPARE(kept.count(), 1);
        QCOMPARE(kept.first().first().toString(), "die-eule-olga");
        QCOMPARE(keptIn("die-eule-olga"), place(partOne, 12'340));
        // The periodic save stops with the playback, so a paused story is not written again and
        // again.
        QVERIFY(!keeper->savesPeriodically());
    }

    void savesWhenAnotherAlbumStartsButKeepsNothingForMusic()
    {
        EngineRig rig;
        const auto keeper = keeperOf(rig);
        QSignalSpy kept(keeper.get(), &ListeningKeeper::kept);
        rig.startPlaying(storyPlaying(0));
        rig.reportPosition(5'000);

        // The player has not finished this start yet, so the position 0 reported next falls
        // between the two albums. Saved for the story, it would replace 5'000 with 0.
        auto switching = rig.engine.play(musicPlaying());
        // Nothing is decided while the other album starts.
        rig.reportPosition(0);
        rig.player->finish();
        QTRY_COMPARE(kept.count(), 1);
        QCOMPARE(keptIn("die-eule-olga"), place(partOne, 5'000));
        rig.reportPosition(30'000);
        auto pausing = rig.engine.play(musicPlaying(), {.toggle = true});
        rig.player->finish();
        keeper->saveOnClose();
        // Music has by now been played, paused and closed, and still the story's file is the only
        // one.
        QCOMPARE(::testing::entriesOf(m_folder->path()), QStringList{"die-eule-olga.json"});
    }

    void savesWhenTheFileChanges()
    {
        EngineRig rig;
        const auto keeper = keeperOf(rig);
        QSignalSpy kept(keeper.get(), &ListeningKeeper::kept);
        rig.startPlaying(storyPlaying(0));
        rig.reportPosition(3'000);
        // "Nächster Titel" in the bar: the next file of the album.
        rig.startPlaying(storyPlaying(0).withSource(story().audio[1]), 0);
        QTRY_COMPARE(kept.count(), 1);
        // A story has one place, not one for each file: the start of the new file replaces the
        // 3'000 ms reached in the old one.
        QCOMPARE(keptIn("die-eule-olga"), place(partTwo, 0));
    }

    // The interval is the test's: no waiting for 15 seconds.
    void savesAtEveryIntervalWhilePlaying()
    {
        EngineRig rig;
        const auto keeper = keeperOf(rig, 10ms);
        rig.startPlaying(storyPlaying(1), 60'000);
        QVERIFY(keeper->savesPeriodically());
        QTRY_COMPARE(keptIn("die-eule-olga"), place(partTwo, 60'000));
        // Only the position changes here, with no pause or file change, so the second value can
        // reach the file only through the repeated save.
        rig.reportPosition(75'500);
        QTRY_COMPARE(keptIn("die-eule-olga"), place(partTwo, 75'500));
    }

    void aStoryPlayedToItsEndStartsFromTheBeginning_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<std::optional<ListeningPosition>>("kept");
        QTest::addColumn<int>("offeredFile");
        // After the last file the place goes back to file 0 at 0 ms. That is the album's
        // beginning, so nothing is offered and the index is -1. After file 0 the place is the
        // start of file 1, which is offered.
        QTest::newRow("its last file") << 1 << place(partOne, 0) << -1;
        QTest::newRow("a file before the last") << 0 << place(partTwo, 0) << 1;
    }

    void aStoryPlayedToItsEndStartsFromTheBeginning()
    {
        QFETCH(int, file);
        QFETCH(std::optional<ListeningPosition>, kept);
        QFETCH(int, offeredFile);
        EngineRig rig;
        const auto keeper = keeperOf(rig);
        rig.startPlaying(storyPlaying(file), 800'000);
        rig.reportPosition(899'900);
        // The last position was 899'900, yet the completed state must store the start of a file
        // and not that position.
        rig.player->reportState(EngineState::completed);
        QTRY_COMPARE(keptIn("die-eule-olga"), kept);

        KeptPlace offered;
        // The keeper is set first here and last in the test of the offer below; the result must
        // not depend on the order of the setters.
        offered.setKeeper(keeper.get());
        offered.setEntry(CatalogEntryValue(story()));
        offered.setSection(int(sectionPosition(YouthSection::stories)));
        QTRY_COMPARE(offered.fileIndex(), offeredFile);
        QCOMPARE(offered.available(), offeredFile >= 0);
        // The end is not overwritten by the last position when another album starts.
        rig.startPlaying(musicPlaying());
        keeper->saveOnClose();
        // Gives a late save time to reach the disk; without the wait the comparison could pass
        // before a wrong write arrives.
        QTest::qWait(50);
        QCOMPARE(keptIn("die-eule-olga"), kept);
    }

    void savesOnCloseAtOnce()
    {
        EngineRig rig;
        const auto keeper = keeperOf(rig);
        rig.startPlaying(storyPlaying(0), 90'000);
        rig.reportPosition(92'000);
        // The comparison that follows does not poll, so a save that needed the event loop would
        // fail here.
        keeper->saveOnClose();
        // Written before any event loop runs again.
        QCOMPARE(keptIn("die-eule-olga"), place(partOne, 92'000));
    }

    // The kept place as the album's button and the overview's card name it:
    // with the file or track in a story that has more than one, the time alone otherwise.
    void aKeptPlaceNamesItsFileOrTrack_data()
    {
        QTest::addColumn<QList<AudioSource>>("files");
        QTest::addColumn<ListeningPosition>("kept");
        QTest::addColumn<QString>("named");
        const QList<AudioSource> two = story().audio;
        // Without a title the name comes from the last part of the url without its extension, and
        // 61'000 ms reads as 1:01.
        const AudioSource untitled = audioFile("https://medien.example/hoeren/regenbogen.mp3");
        // The time is counted from the start of the track: 55'000 lies in the track that begins at
        // 43'000, which leaves 12'000 ms, or 0:12.
        const AudioSource chapters = audioFile("https://medien.example/hoeren/fuchs.mp3", std::nullopt, 300'000,
                                               {{0, "Der Wald"}, {43'000, "Die Eule Olga"}, {120'000, "Heimweg"}});
        QTest::newRow("the start of the second file") << two << ListeningPosition{partTwo, 0} << "Teil 2, 0:00";
        // 754'000 ms are 754 seconds, that is 12 minutes and 34 seconds.
        QTest::newRow("inside the first file") << two << ListeningPosition{partOne, 754'000} << "Teil 1, 12:34";
        QTest::newRow("a file without a title")
            << QList<AudioSource>{two[0], untitled} << ListeningPosition{untitled.url, 61'000} << "regenbogen, 1:01";
        QTest::newRow("one file with tracks: the track and the time in it")
            << QList<AudioSource>{chapters} << ListeningPosition{chapters.url, 55'000} << "Die Eule Olga, 0:12";
        QTest::newRow("one file without tracks: the time alone")
            << QList<AudioSource>{two[0]} << ListeningPosition{partOne, 754'000} << QString();
        // Position 0 has a name in the second file but not in the first, where it is the same as
        // starting the album anew.
        QTest::newRow("the album's beginning") << two << ListeningPosition{partOne, 0} << QString();
    }

    void aKeptPlaceNamesItsFileOrTrack()
    {
        QFETCH(QList<AudioSource>, files);
        QFETCH(ListeningPosition, kept);
        QFETCH(QString, named);
        // A missing name and an empty one count as equal here.
        QCOMPARE(namedPlace(kept, files).value_or(QString()), named);
    }

    void weiterhoerenStartsTheKeptFileAtItsPlace_data()
    {
        QTest::addColumn<bool>("isStory");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("fileIndex");
        const QByteArray two = ListeningProgress::encode({partTwo, 754'000});
        QTest::newRow("a story") << true << two << "Weiterhören: Teil 2, 12:34" << 1;
        QTest::newRow("music keeps no place") << false << two << "" << -1;
        // The url has to match a file of the entry; a place in a file that was taken out of the
        // album is dropped.
        QTest::newRow("a file the album no longer has")
            << true << ListeningProgress::encode({QUrl("https://medien.example/alt.mp3"), 754'000}) << "" << -1;
        // 999 ms into the first file still counts as the beginning, so there is nothing to carry
        // on from.
        QTest::newRow("the first second") << true << ListeningProgress::encode({partOne, 999}) << "" << -1;
        QTest::newRow("damaged") << true << QByteArray("{\"url\":") << "" << -1;
    }

    void weiterhoerenStartsTheKeptFileAtItsPlace()
    {
        QFETCH(bool, isStory);
        QFETCH(QByteArray, content);
        QFETCH(QString, label);
        QFETCH(int, fileIndex);
        QVERIFY(::testing::writeFile(fileOf(story().slug), content));
        EngineRig rig;
        const auto keeper = keeperOf(rig);

        KeptPlace offered;
        QSignalSpy changed(&offered, &KeptPlace::changed);
        offered.setEntry(CatalogEntryValue(story()));
        offered.setSection(int(sectionPosition(isStory ? YouthSection::stories : YouthSection::music)));
        offered.setKeeper(keeper.get());
        // An offer can be polled for. That none comes has no event to wait for, so those rows wait
        // a fixed time before they check.
        if (fileIndex >= 0)
            QTRY_VERIFY(offered.available());
        else
            QTest::qWait(50);
        QCOMPARE(offered.label(), label);
        QCOMPARE(offered.fileIndex(), fileIndex);
        if (fileIndex < 0)
            return;

        PlaybackControlsState controls;
        controls.setPlayback(&rig.engine);
        controls.setEntry(CatalogEntryValue(story()));
        // The offer only names a file and a position; the controls have to be given the index
        // first, because startAt() takes the position alone.
        controls.setFileIndex(offered.fileIndex());
        controls.setSection(int(sectionPosition(isStory ? YouthSection::stories : YouthSection::music)));
        controls.startAt(offered.positionMs());
        // The start position must be part of the play call itself, not a seek that follows it.
        QCOMPARE(rig.player->calls().last(),
                 (kestrava::testing::ScriptedPlayer::Call{"play", partTwo.toString(), 754'000}));
        rig.player->finish();
        // The controls have to pass the story's slug on to the engine; without it the keeper would
        // not save the continued playback.
        QCOMPARE(rig.engine.current()->storySlug, "die-eule-olga");
        QCOMPARE(rig.engine.positionMs(), 754'000);
    }
};

QTEST_MAIN(ListeningTest)
#include "tst_listening.moc"
