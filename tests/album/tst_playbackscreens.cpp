// The playback screens in an offscreen window, on an engine whose player the
// test scripts: the album screen's card and track list, its cover, the way
// back from "Album öffnen", and the now-playing bar's arrangement, keys and
// slider.

#include "EngineRig.h"
#include "support/PlaybackScreen.h"

#include "album/NowPlayingBarState.h"
#include "catalog/CatalogEntryValue.h"
#include "support/ChooserList.h"
#include "support/RunningApp.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kestrava;
using namespace kestrava::testing;
using ::testing::findAccessible;
using ::testing::findByName;
using ::testing::isShown;
using Call = ScriptedPlayer::Call;

namespace {

// File names are appended to this prefix, so the scripted player's recorded calls can be compared
// with full URLs.
const QString base = QStringLiteral("https://kestrava.example/hoeren/");

// One file without a title and without tracks. Its length of 95'000 ms is what the card shows as
// 1:35, and the missing title makes the bar fall back to the file name.
CatalogEntry singleFile()
{
    return album(QStringLiteral("Kleiner Chor"), {audioFile(base + "chor.mp3", std::nullopt, 95'000)});
}

// The first file's tracks start at 0, 200, 400 and 600 seconds of 900, so the first three last
// 3:20 and the fourth 5:00. The tests count on these numbers: position 250'000 lies 50 seconds
// into "Mittagslicht". The second file has neither tracks nor a length.
CatalogEntry withTracks()
{
    return album(QStringLiteral("Sternenklang"),
                 {audioFile(base + "sterne.mp3", QStringLiteral("Ganze Nacht"), 900'000,
                            {{0, "Morgenstern"}, {200'000, "Mittagslicht"}, {400'000, "Abendrot"}, {600'000, "Nachtwind"}}),
                  audioFile(base + "zugabe.mp3", QStringLiteral("Zugabe"))});
}

} // namespace

using Screen = PlaybackScreen;

// The test functions share no state; each sets up its own rig and screen. A command to the
// scripted player is recorded at once in calls() but stays pending until finish(), which lets a
// test look at the screen in between.
class PlaybackScreensTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, before the first test function, so the modules are registered
    // before a screen is built.
    void initTestCase() { ::testing::registerApplicationModules(); }

    void albumWithOneFile()
    {
        // The rig has to be declared before the screen: locals are destroyed in reverse order, so
        // the engine outlives the screen that uses it. The same order holds in the other tests.
        EngineRig rig;
        Screen screen(rig, QSize(900, 800));
        QVERIFY(screen.ready());
        QQuickItem *page = screen.openAlbum(singleFile());
        QVERIFY(page);

        // No chooser; the card with "Abspielen" and the catalog's length.
        QVERIFY(!isShown(findByName(page, "fileChooser")));
        QVERIFY(isShown(findByName(page, "playbackCard")));
        // 95'000 ms are 1 minute and 35 seconds; the length comes from the entry, as no player has
        // loaded the file yet.
        QCOMPARE(findByName(page, "timeText")->property("text").toString(), QStringLiteral("0:00 / 1:35"));
        QVERIFY(!isShown(findByName(page, "trackList")));
        // Nothing plays: the footer holds the credits line only; the bar is not even loaded.
        QVERIFY(!findByName(page, "nowPlayingBar"));

        // The button works by keyboard.
        QQuickItem *start = findAccessible(page, "Abspielen");
        QVERIFY(start);
        start->forceActiveFocus(Qt::TabFocusReason);
        // The key goes to the window, not to the button, so this also proves that the button
        // really holds the focus.
        QTest::keyClick(&screen.window(), Qt::Key_Return);
        QCOMPARE(rig.player->calls(), (QList<Call>{{"play", base + "chor.mp3", 0}}));
        // While the start waits: progress, and the button is off but keeps the keyboard focus.
        QVERIFY(isShown(findByName(page, "busyIndicator")));
        // Qt Quick takes the active focus from an item whose enabled property becomes false. The
        // button therefore has to show its off state in another way, and the test reads it from
        // the accessible description.
        QVERIFY(start->hasActiveFocus());
        QCOMPARE(QAccessible::queryAccessibleInterface(start)->text(QAccessible::Description),
                 QStringLiteral("nicht verfügbar"));
        // A second press during the start must not reach the player: the count stays at 1.
        QTest::keyClick(&screen.window(), Qt::Key_Return);
        QCOMPARE(rig.player->calls().size(), 1);
        // Ends the pending "play", which moves the engine from starting to playing.
        rig.player->finish();

        // Playing: no card, no track list; the bar below controls playback.
        QVERIFY(!isShown(findByName(page, "playbackCard")));
        QVERIFY(!isShown(findByName(page, "trackList")));
        QQuickItem *bar = nullptr;
        // The bar is created only once something plays, so the search is repeated inside the
        // polled condition and leaves its result in the pointer. The height is checked too,
        // because a bar that was just loaded may not have been laid out yet.
        QTRY_VERIFY((bar = findByName(page, "nowPlayingBar")) && isShown(bar) && bar->height() > 0);
        // The file has no title, so the bar shows its name without the extension: "chor.mp3"
        // becomes "chor".
        QCOMPARE(findByName(bar, "trackTitle")->property("text").toString(), QStringLiteral("chor"));
        QCOMPARE(findByName(bar, "barAlbumTitle")->property("text").toString(), QStringLiteral("Kleiner Chor"));
    }

    void trackListOfThePlayingFile()
    {
        EngineRig rig;
        Screen screen(rig, QSize(900, 1000));
        QVERIFY(screen.ready());
        const CatalogEntry entry = withTracks();
        QQuickItem *page = screen.openAlbum(entry);
        QQuickItem *chooser = findByName(page, "fileChooser");
        QVERIFY(isShown(chooser));
        QCOMPARE(chooser->property("displayText").toString(), QStringLiteral("Ganze Nacht"));

        QQuickItem *trackList = findByName(page, "trackList");
        QVERIFY(isShown(trackList));
        // The accessible name is made of number, title and start within the file; 600'000 ms give
        // 10:00.
        QQuickItem *fourth = findAccessible(page, "4. Nachtwind, 10:00");
        QVERIFY(fourth);
        QVERIFY(findAccessible(page, "1. Morgenstern, 0:00"));

        // Not playing yet: an entry starts the file at its track.
        screen.click(fourth);
        // The third value is the start position in milliseconds: the file is started at the
        // track's beginning, without a separate seek.
        QCOMPARE(rig.player->calls().last(), (Call{"play", base + "sterne.mp3", 600'000}));
        // While it starts the entries take no input.
        QCOMPARE(QAccessible::queryAccessibleInterface(fourth)->text(QAccessible::Description),
                 QStringLiteral("nicht verfügbar"));
        // This click falls into the pending start and must be dropped, not queued: one call
        // before, one call after.
        screen.click(findAccessible(page, "1. Morgenstern, 0:00"));
        QCOMPARE(rig.player->calls().size(), 1);
        rig.player->finish();
        QVERIFY(!isShown(findByName(page, "playbackCard")));
        QVERIFY(isShown(trackList));

        // Playing: another entry seeks within the loaded file and plays on.
        QQuickItem *second = findAccessible(page, "2. Mittagslicht, 3:20");
        screen.click(second);
        // A seek acts on the file that is already loaded, so the recorded call has no URL. The
        // target is the track's start, 3:20 or 200'000 ms.
        QCOMPARE(rig.player->calls().last(), (Call{"seek", QString(), 200'000}));
        // While it seeks, the card comes back with its progress bar only.
        QVERIFY(isShown(findByName(page, "playbackCard")));
        QVERIFY(isShown(findByName(page, "busyIndicator")));
        // Either outcome is fine here: the button may be gone from the accessible tree or merely
        // hidden.
        QVERIFY(!findAccessible(page, "Abspielen") || !isShown(findAccessible(page, "Abspielen")));
        // Going to another track while playing takes two player operations, a seek and then a
        // resume. The first finish() ends the seek, the second the resume; with only one of them
        // the engine would still be waiting.
        rig.player->finish();
        rig.player->finish();
        QVERIFY(!isShown(findByName(page, "playbackCard")));

        // Screen readers press an entry through its action; it says that it plays.
        QAccessibleInterface *third = QAccessible::queryAccessibleInterface(findAccessible(page, "3. Abendrot, 6:40"));
        QVERIFY(third && third->actionInterface());
        QVERIFY(third->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Runs the press action directly, with no pointer or key event, as assistive technology
        // does.
        third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(rig.player->calls().last(), (Call{"seek", QString(), 400'000}));
        rig.player->finish();
        rig.player->finish();
        // 401'000 ms is one second past the start of "Abendrot" at 400'000. That entry now counts
        // as playing, and the slider reads 0:01 of the track's 3:20, not the position in the whole
        // file.
        rig.reportPosition(401'000);
        QCOMPARE(third->text(QAccessible::Description), QStringLiteral("läuft"));
        // The bar's slider tells where the track stands, and how long it is.
        QCOMPARE(QAccessible::queryAccessibleInterface(findByName(findByName(page, "nowPlayingBar"), "progressSlider"))
                     ->text(QAccessible::Description),
                 QStringLiteral("0:01 von 3:20"));

        // The second file has no track list.
        QMetaObject::invokeMethod(chooser, "activated", Q_ARG(int, 1));
        // Index 1 is "Zugabe", which has no tracks, so the list disappears. The card returns
        // although the first file is still loaded, because it now stands for the chosen file,
        // which is not the one playing.
        QTRY_VERIFY(!isShown(trackList));
        QVERIFY(isShown(findByName(page, "playbackCard")));
    }

    // The rows differ in two ways: whether a picture can be shown, and whether the entry describes
    // its image. A description becomes the accessible name; without one the name is built from the
    // album title.
    void coverOrAlbumIcon_data()
    {
        QTest::addColumn<QUrl>("image");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("label");
        const QUrl picture = QUrl::fromLocalFile(KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/media/covers/meer.png");
        QTest::newRow("no image") << QUrl() << QString() << false << QStringLiteral("Cover von Kleiner Chor");
        // The file exists but holds no picture, so this row covers a load that fails after it was
        // begun. Its description must still serve as the name.
        QTest::newRow("an image that fails") << QUrl::fromLocalFile(KESTRAVA_SOURCE_DIR "/README.md")
                                             << QStringLiteral("Ein Chor") << false << QStringLiteral("Ein Chor");
        QTest::newRow("a picture") << picture << QString() << true << QStringLiteral("Cover von Kleiner Chor");
    }

    void coverOrAlbumIcon()
    {
        QFETCH(QUrl, image);
        QFETCH(QString, description);
        QFETCH(bool, picture);
        QFETCH(QString, label);

        EngineRig rig;
        Screen screen(rig, QSize(800, 900));
        QVERIFY(screen.ready());
        CatalogEntry entry = singleFile();
        // The table cannot leave a cell out, so an empty URL stands for an entry without an image.
        entry.image = image.isEmpty() ? std::nullopt : std::optional<QUrl>(image);
        entry.imageDescription = description;
        QQuickItem *cover = findByName(screen.openAlbum(entry), "albumCover");
        QVERIFY(cover);
        // The window is 800 wide and the cover 700; the expected heights below are worked out from
        // this width.
        QCOMPARE(cover->width(), 700.0);

        QCOMPARE(QAccessible::queryAccessibleInterface(cover)->text(QAccessible::Name), label);
        QQuickItem *iconArea = findByName(cover, "albumIconArea");
        if (picture) {
            // The expected height follows from the real proportions of the file, so the picture
            // can be replaced without touching the test.
            const QImage file(image.toLocalFile());
            // The icon stays visible until the picture has loaded. The height is compared only
            // afterwards, since before that the cover does not yet have the picture's proportions.
            QTRY_VERIFY(!iconArea->isVisible());
            QCOMPARE(cover->height(), qRound(700.0 * file.height() / file.width()));
        } else {
            QTRY_VERIFY(cover->childItems().last()->property("status").toInt() != 1); // not loading
            QVERIFY(iconArea->isVisible());
            // Without a picture the cover keeps the shape 16 to 9: 700 * 9 / 16 is 393.75, rounded
            // to 394.
            QCOMPARE(cover->height(), qRound(700.0 * 9 / 16));
        }
    }

    void albumOpenerReturnsToTheAlbumScreenOrOpensANewOne()
    {
        EngineRig rig;
        Screen screen(rig, QSize(900, 700));
        QVERIFY(screen.ready());
        const CatalogEntry entry = singleFile();
        QQuickItem *album = screen.openAlbum(entry);
        screen.click(findAccessible(album, "Abspielen"));
        rig.player->finish();

        // Two screens on top: "Album öffnen" closes them.
        screen.openOther();
        screen.openOther();
        // The start screen, the album and the two others make four. Going back to depth 2
        // therefore means that exactly the two upper ones were closed.
        QCOMPARE(screen.depth(), 4);
        rig.engine.current()->openAlbum();
        QTRY_COMPARE(screen.depth(), 2);
        // The comparison is by identity: the album screen must be the same item as before, not a
        // new one for the same entry.
        QCOMPARE(screen.top(), album);
        // The stack reaches its new depth before its transition has ended; the next step waits
        // until it is no longer busy.
        QTRY_VERIFY(!screen.stack()->property("busy").toBool());

        // Closed: a new album screen for the same entry.
        QMetaObject::invokeMethod(screen.stack(), "back");
        QTRY_COMPARE(screen.depth(), 1);
        QTRY_VERIFY(!QPointer<QQuickItem>(album) || !album->isVisible());
        QQuickItem *bar = findByName(screen.top(), "nowPlayingBar");
        QVERIFY(isShown(bar));
        // The click below is aimed at a place in the window, so the bar first has to lie wholly
        // within the window's height of 700.
        QTRY_VERIFY(Screen::sceneRect(bar).bottom() <= 700);
        QQuickItem *albumPart = findByName(bar, "albumPart");
        QCOMPARE(QAccessible::queryAccessibleInterface(albumPart)->text(QAccessible::Name),
                 QStringLiteral("Album öffnen"));
        screen.click(albumPart);
        QTRY_COMPARE(screen.depth(), 2);
        QTRY_VERIFY(!screen.stack()->property("busy").toBool());
        // A QPointer becomes null when its item is deleted. The last comparison thus cannot
        // succeed by chance with another screen created at the same address.
        QPointer<QQuickItem> fresh = screen.top();
        QCOMPARE(fresh->objectName(), QStringLiteral("albumPlayer"));
        // The new screen gets the entry by way of the playing item, so its content is compared,
        // not only the kind of screen.
        QCOMPARE(fresh->property("entry").value<CatalogEntryValue>().entry(), entry);

        // That one is remembered: the next time leads back to it.
        screen.openOther();
        // With the other screen on top the depth is 3. The remembered album screen is uncovered
        // again, which brings it back to 2 instead of adding a fourth.
        rig.engine.current()->openAlbum();
        QTRY_COMPARE(screen.depth(), 2);
        QCOMPARE(screen.top(), fresh.data());
    }

    // The rows sit on both sides of each bound. One row needs a height below 460 and a width of at
    // least 700; three rows come with a width below 360; what remains gets two. QSize takes the
    // width first, while the row names begin with the height.
    void barArrangementAtItsBounds_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("rows");
        QTest::newRow("459 high, 700 wide") << QSize(700, 459) << 1;
        QTest::newRow("400 high, 900 wide") << QSize(900, 400) << 1;
        QTest::newRow("460 high, 700 wide") << QSize(700, 460) << 2;
        QTest::newRow("459 high, 699 wide") << QSize(699, 459) << 2;
        QTest::newRow("800 high, 360 wide") << QSize(360, 800) << 2;
        QTest::newRow("800 high, 359 wide") << QSize(359, 800) << 3;
    }

    void barArrangementAtItsBounds()
    {
        QFETCH(QSize, window);
        QFETCH(int, rows);

        EngineRig rig;
        Screen screen(rig, window);
        QVERIFY(screen.ready());
        // Playback is started through the engine, without opening an album, so the bar is measured
        // on the start screen.
        rig.startPlaying(nowPlaying(withTracks(), 0), 250'000);
        QQuickItem *bar = findByName(screen.top(), "nowPlayingBar");
        QTRY_VERIFY(isShown(bar) && bar->height() > 0);
        QCOMPARE(bar->width(), qreal(window.width()));

        // The three parts may have different parents, so they are compared in scene coordinates.
        const QRectF album = Screen::sceneRect(findByName(bar, "albumPart"));
        const QRectF buttons = Screen::sceneRect(findByName(bar, "barButtons"));
        const QRectF progress = Screen::sceneRect(findByName(bar, "progressRow"));
        // Layouts place on whole pixels.
        const auto near = [](qreal a, qreal b) { return qAbs(a - b) <= 1; };
        // The space left inside the bar's margins, 16 at the sides and 10 above and below. A bar
        // 700 wide leaves 668.
        const QRectF area = Screen::sceneRect(bar).adjusted(16, 10, -16, -10);
        // The bar keeps 16 to the sides; its parts stay inside.
        for (const QRectF &part : {album, buttons, progress})
            QVERIFY(area.adjusted(-1, -1, 1, 1).contains(part));
        QCOMPARE(album.left(), area.left());

        switch (rows) {
        // Album, buttons and progress stand side by side with a gap of 12 before the progress. The
        // buttons keep their own width; the rest is divided between the other two, so 350 free
        // pixels would give 200 to the album and 150 to the progress.
        case 1:
            QCOMPARE(album.center().y(), buttons.center().y());
            QCOMPARE(progress.center().y(), album.center().y());
            QVERIFY(near(progress.left(), buttons.right() + 12));
            QVERIFY(near(progress.right(), area.right()));
            // The free width in shares of 4 to 3.
            QVERIFY(qAbs(album.width() / progress.width() - 4.0 / 3.0) < 0.01);
            break;
        // Album and buttons share the first row, and the progress takes the full width below. It
        // has to clear the taller of the two, hence the maximum of both lower edges.
        case 2:
            QCOMPARE(album.center().y(), buttons.center().y());
            QVERIFY(near(buttons.right(), area.right()));
            QVERIFY(progress.top() >= std::max(album.bottom(), buttons.bottom()));
            QCOMPARE(progress.width(), area.width());
            break;
        // The window is too narrow for album and buttons together, so the three parts are stacked,
        // with album and progress over the full width.
        case 3:
            QVERIFY(buttons.top() >= album.bottom());
            QCOMPARE(album.width(), area.width());
            QVERIFY(progress.top() >= buttons.bottom());
            QCOMPARE(progress.width(), area.width());
            break;
        }
    }

    void barButtonsAndSpaceKey()
    {
        EngineRig rig;
        Screen screen(rig, QSize(900, 700));
        QVERIFY(screen.ready());
        const CatalogEntry entry = withTracks();
        rig.startPlaying(nowPlaying(entry, 0), 250'000);
        QQuickItem *bar = findByName(screen.top(), "nowPlayingBar");
        QTRY_VERIFY(isShown(bar));

        QQuickItem *playPause = findByName(bar, "playPauseButton");
        QCOMPARE(playPause->property("label").toString(), QStringLiteral("Pausieren"));
        QCOMPARE(findByName(bar, "previousButton")->property("label").toString(), QStringLiteral("Vorheriger Titel"));
        QCOMPARE(findByName(bar, "nextButton")->property("label").toString(), QStringLiteral("Nächster Titel"));
        // 250'000 ms is past the start of the second track at 200'000 and before the third at
        // 400'000.
        QCOMPARE(findByName(bar, "trackTitle")->property("text").toString(), QStringLiteral("Mittagslicht"));

        // Space pauses …
        screen.top()->forceActiveFocus();
        QTest::keyClick(&screen.window(), Qt::Key_Space);
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("pause"));
        // The button stays disabled until the player reports the pause as done; only then does its
        // label change.
        QVERIFY(!playPause->isEnabled()); // while the pause runs
        rig.player->finish();
        QCOMPARE(playPause->property("label").toString(), QStringLiteral("Abspielen"));

        // … but not while a text field has the focus: there it types.
        QQuickItem *search = findByName(screen.top(), "search");
        search->forceActiveFocus();
        QTest::keyClick(&screen.window(), Qt::Key_Space);
        // The two calls are the start and the pause from above; the key in the text field added
        // none.
        QCOMPARE(rig.player->calls().size(), 2);
        QCOMPARE(search->property("text").toString(), QStringLiteral(" "));

        // Tab walks through the bar's controls.
        findByName(bar, "albumPart")->forceActiveFocus(Qt::TabFocusReason);
        QStringList reached;
        // The name is read before Tab is pressed, so the first one recorded is the album part that
        // was focused by hand.
        for (int i = 0; i < 5; ++i) {
            reached.append(
                QAccessible::queryAccessibleInterface(screen.window().activeFocusItem())->text(QAccessible::Name));
            QTest::keyClick(&screen.window(), Qt::Key_Tab);
        }
        // The sleep timer button lies between the next button and the slider but is missing here:
        // playback is paused, which disables it, and Tab skips disabled items.
        QCOMPARE(reached,
                 (QStringList{"Album öffnen", "Vorheriger Titel", "Abspielen", "Nächster Titel", "Position im Titel"}));

        // Enter on the next button moves on to the next track of the loaded file.
        findByName(bar, "nextButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&screen.window(), Qt::Key_Return);
        // From 250'000 ms, in the second track, the next track is the third, which starts at
        // 400'000.
        QCOMPARE(rig.player->calls().last(), (Call{"seek", QString(), 400'000}));
    }

    // "Schlafmodus" in the bar: a menu that the keyboard opens and walks,
    // starting on the choice in force, every entry named; the bar shows the
    // time left.
    void theSleepTimerMenuByKeyboard()
    {
        EngineRig rig;
        Screen screen(rig, QSize(900, 700));
        QVERIFY(screen.ready());
        QQuickWindow &window = screen.window();
        rig.startPlaying(nowPlaying(withTracks(), 0), 250'000);
        QQuickItem *bar = findByName(screen.top(), "nowPlayingBar");
        QTRY_VERIFY(isShown(bar));
        QQuickItem *button = findByName(bar, "sleepTimerButton");
        const auto accessible = [](QQuickItem *item, QAccessible::Text text) {
            return QAccessible::queryAccessibleInterface(item)->text(text);
        };
        QCOMPARE(accessible(button, QAccessible::Name), QStringLiteral("Schlafmodus"));
        QCOMPARE(accessible(button, QAccessible::Description), QStringLiteral("aus"));

        // Tab reaches it after the next button.
        findByName(bar, "nextButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Tab);
        QCOMPARE(window.activeFocusItem(), button);

        // The menu is a popup and not an item in the bar, so it is reached through the button's
        // property instead of a search by name.
        auto *menu = button->property("menu").value<QObject *>();
        // The menu is known here only as a QObject, so its itemAt is called by name through the
        // meta-object system.
        const auto entry = [menu](int index) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
            return item;
        };
        QTest::keyClick(&window, Qt::Key_Return);
        // "opened" turns true only when the opening transition is over, while "visible" is already
        // true during it. Waiting for it keeps the following keys from arriving too early.
        QTRY_VERIFY(menu->property("opened").toBool());
        QStringList names;
        for (int i = 0; i < menu->property("count").toInt(); ++i)
            names.append(accessible(entry(i), QAccessible::Name));
        QCOMPARE(names, (QStringList{"5 Minuten", "15 Minuten", "30 Minuten", "45 Minuten", "Ende des Titels", "Aus"}));
        // No timer runs yet, so the choice in force is "Aus", the last entry at index 5.
        QTRY_COMPARE(window.activeFocusItem(), entry(5));
        QVERIFY(QAccessible::queryAccessibleInterface(entry(5))->state().checked);

        QTest::keyClick(&window, Qt::Key_Up);
        QCOMPARE(window.activeFocusItem(), entry(4));
        // Taken before the choice is made, to compare with the position once the remaining time is
        // shown.
        const QRectF nextButton = Screen::sceneRect(findByName(bar, "nextButton"));
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QVERIFY(rig.sleepTimer.untilTrackEnd());
        // The track ends at 400'000 ms and playback stands at 250'000, which leaves 150 seconds.
        // These two and a half minutes are shown as 3.
        QCOMPARE(findByName(bar, "sleepTimerRemaining")->property("text").toString(), QStringLiteral("noch 3 min"));
        QVERIFY(isShown(findByName(bar, "sleepTimerRemaining")));
        // The time left comes in without moving the buttons from under the pointer (the layout may round).
        QVERIFY(qAbs(Screen::sceneRect(findByName(bar, "nextButton")).x() - nextButton.x()) < 1);
        // Closing the menu must hand the focus back to the button, since the next key is sent to
        // whatever holds it.
        QTRY_COMPARE(window.activeFocusItem(), button);

        // Space opens it too, on "Ende des Titels" now; Escape leaves the choice as it is.
        QTest::keyClick(&window, Qt::Key_Space);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTRY_COMPARE(window.activeFocusItem(), entry(4));
        // Two steps up from index 4 highlight "30 Minuten" at index 2. Escape must discard that,
        // so the timer still runs to the end of the track.
        QTest::keyClick(&window, Qt::Key_Up);
        QTest::keyClick(&window, Qt::Key_Up);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QVERIFY(rig.sleepTimer.untilTrackEnd());
        // The same two steps again, this time confirmed with Return: the menu starts at index 4
        // once more, and 30 minutes are taken.
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::keyClick(&window, Qt::Key_Up);
        QTest::keyClick(&window, Qt::Key_Up);
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(rig.sleepTimer.minutes(), 30);
        QCOMPARE(findByName(bar, "sleepTimerRemaining")->property("text").toString(), QStringLiteral("noch 30 min"));
        QCOMPARE(accessible(button, QAccessible::Description), QStringLiteral("noch 30 min"));
        // Opened a last time just to see that it now starts on index 2, the choice made before.
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(window.activeFocusItem(), entry(2));
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());

        // Pausing by hand ends the timer; paused, there is nothing to put to sleep.
        findByName(bar, "playPauseButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Return);
        // The timer is checked after the pause has been completed by the player, not when the key
        // was pressed.
        rig.player->finish();
        QVERIFY(!rig.sleepTimer.active());
        QVERIFY(!findByName(bar, "sleepTimerRemaining")->isVisible());
        QVERIFY(!button->isEnabled());
        QCOMPARE(accessible(button, QAccessible::Description), QStringLiteral("nicht verfügbar"));
    }

    // The file chooser opens a list in the dark theme: readable entries, the
    // chosen file marked, the highlighted one set apart, a long name
    // shortened in the middle. Opening it and moving in it starts nothing.
    void theFileListIsReadable()
    {
        EngineRig rig;
        // At 520 wide the second file's name does not fit in the list, which the check for the
        // shortened text relies on.
        Screen screen(rig, QSize(520, 900));
        QVERIFY(screen.ready());
        const CatalogEntry entry = album(
            QStringLiteral("Drei Teile"),
            {audioFile(base + "eins.mp3", QStringLiteral("Teil 1: Der Aufbruch")),
             audioFile(base + "zwei.mp3",
                       QStringLiteral("Teil 2: Die sehr lange Reise über die Berge, durch die Wälder und an das Meer")),
             audioFile(base + "drei.mp3", QStringLiteral("Teil 3: Die Heimkehr"))});
        QQuickItem *page = screen.openAlbum(entry);
        QQuickItem *chooser = findByName(page, "fileChooser");
        QVERIFY(isShown(chooser));
        QCOMPARE(QAccessible::queryAccessibleInterface(chooser)->text(QAccessible::Name),
                 QStringLiteral("Datei: Teil 1: Der Aufbruch"));

        QTest::keyClick(&screen.window(), Qt::Key_Shift); // the keyboard is in use
        chooser->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&screen.window(), Qt::Key_Space);
        auto *popup = chooser->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        // The rows are created as the popup appears, so their number is awaited before they are
        // examined.
        QTRY_COMPARE(::testing::chooserRows(screen.window()).size(), 3);
        QStringList problems;
        // Once the list has settled.
        QVERIFY2(QTest::qWaitFor(
                     [&] { return (problems = ::testing::chooserListProblems(screen.window(), 0, 0)).isEmpty(); }),
                 qPrintable(problems.join("; ")));

        QTest::keyClick(&screen.window(), Qt::Key_Down);
        // Down moves the highlight to row 1 while row 0 stays the chosen one. The two numbers
        // given to the list check are the chosen and the highlighted row, so it goes from 0, 0 to
        // 0, 1.
        QTRY_COMPARE(chooser->property("highlightedIndex").toInt(), 1);
        QVERIFY2(QTest::qWaitFor(
                     [&] { return (problems = ::testing::chooserListProblems(screen.window(), 0, 1)).isEmpty(); }),
                 qPrintable(problems.join("; ")));
        QQuickItem *longName = ::testing::chooserRows(screen.window()).at(1).text;
        QVERIFY(longName->property("truncated").toBool());
        QCOMPARE(longName->property("elide").toInt(), int(Qt::ElideMiddle));

        // Leaves the list without taking the highlighted entry; the focus has to return to the
        // chooser.
        QTest::keyClick(&screen.window(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(screen.window().activeFocusItem(), chooser);
        QCOMPARE(screen.depth(), 2); // Escape closed the list, not the screen
        // The rig's pointer is set when the engine asks for its player, which need not have
        // happened if nothing was started. A null pointer therefore also means that no call was
        // made.
        QVERIFY(rig.player == nullptr || rig.player->calls().isEmpty());
    }

    // Space presses the control that has the keyboard focus; only where no
    // control takes it does it play and pause. Ctrl+Space does so wherever
    // the focus is.
    void spacePressesTheFocusedControl()
    {
        EngineRig rig;
        Screen screen(rig, QSize(900, 700));
        QVERIFY(screen.ready());
        const CatalogEntry entry = withTracks();
        QQuickItem *page = screen.openAlbum(entry);
        // The entry's own screen is open while its first file plays, so chooser, title and bar are
        // on one page and can take the focus in turn.
        rig.startPlaying(nowPlaying(entry, 0), 250'000);
        QQuickItem *bar = findByName(page, "nowPlayingBar");
        QTRY_VERIFY(isShown(bar));

        // On "Nächster Titel" Space goes to the next track, and nothing pauses.
        QQuickItem *next = findByName(bar, "nextButton");
        next->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&screen.window(), Qt::Key_Space);
        QCOMPARE(rig.player->calls().size(), 2);
        QCOMPARE(rig.player->calls().last(), (Call{"seek", QString(), 400'000}));
        // The first finish() ends the seek and makes the engine issue the resume; the second ends
        // that. Now three calls are recorded: play, seek and resume.
        rig.player->finish();
        rig.player->finish();
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("resume"));
        QVERIFY(next->hasActiveFocus());

        // On the file chooser Space opens the list.
        QQuickItem *chooser = findByName(page, "fileChooser");
        chooser->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&screen.window(), Qt::Key_Space);
        auto *popup = chooser->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("visible").toBool());
        // Still the three calls from before: Space on the chooser opened its list and did not
        // pause as well.
        QCOMPARE(rig.player->calls().size(), 3);
        QTest::keyClick(&screen.window(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());

        // Ctrl+Space pauses and resumes from there, and on a button too.
        QTest::keyClick(&screen.window(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("pause"));
        rig.player->finish();
        next->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&screen.window(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("resume"));
        rig.player->finish();
        QVERIFY(rig.engine.isPlaying());
        // Pause and resume by Ctrl+Space make five. On the next button the key would have led to a
        // seek if the button had taken it.
        QCOMPARE(rig.player->calls().size(), 5);

        // Where no control takes it, on the album's title, Space pauses.
        findByName(page, "albumTitle")->forceActiveFocus();
        QTest::keyClick(&screen.window(), Qt::Key_Space);
        QCOMPARE(rig.player->calls().last().operation, QStringLiteral("pause"));
        rig.player->finish();
    }

    void draggingTheSliderSeeksWhenReleased()
    {
        EngineRig rig;
        Screen screen(rig, QSize(900, 700));
        QVERIFY(screen.ready());
        rig.startPlaying(nowPlaying(withTracks(), 0), 250'000);
        QQuickItem *bar = findByName(screen.top(), "nowPlayingBar");
        QTRY_VERIFY(isShown(bar));
        QQuickItem *slider = findByName(bar, "progressSlider");
        QQuickItem *elapsed = findByName(bar, "elapsedText");
        // 250'000 less the track's start at 200'000 leaves 50 seconds; the text counts within the
        // track.
        QCOMPARE(elapsed->property("text").toString(), QStringLiteral("0:50"));

        const QRectF groove = Screen::sceneRect(slider);
        const int y = int(groove.center().y());
        // The track stands at 50 of its 200 seconds, so a quarter of the width is where the handle
        // is, and the press barely moves it.
        const QPoint from(int(groove.left() + 0.25 * groove.width()), y);
        QTest::mousePress(&screen.window(), Qt::LeftButton, {}, from);
        // Ten steps of a fortieth of the width drag the handle from a quarter to about half, in
        // several small moves like those of a hand.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&screen.window(), QPoint(from.x() + step * int(groove.width() / 40), y));
        // The state is read from the bar's view model: the drag must be recognised before it makes
        // sense to check that no seek has been sent.
        QTRY_VERIFY(bar->property("barState").value<NowPlayingBarState *>()->dragging());
        QVERIFY(elapsed->property("text").toString() != QStringLiteral("0:50"));
        QCOMPARE(rig.player->calls().size(), 1); // nothing but the start
        // Released at the point of the last move, so the release itself adds no further distance.
        QTest::mouseRelease(&screen.window(), Qt::LeftButton, {}, QPoint(from.x() + 10 * int(groove.width() / 40), y));

        QCOMPARE(rig.player->calls().size(), 2);
        const Call seek = rig.player->calls().last();
        QCOMPARE(seek.operation, QStringLiteral("seek"));
        // Half of the track would be about 300'000 ms in the file. The exact value depends on
        // rounding to pixels, so it only has to lie after the old position and before the track's
        // end.
        QVERIFY(seek.ms > 250'000 && seek.ms < 400'000);
        rig.player->finish();
        // Once the seek has ended, the engine reports its target as the position, without a report
        // from the player. An operation still waiting after that is ended by the rig's destructor.
        QCOMPARE(rig.engine.positionMs(), seek.ms);
    }
};

// The test class is declared in this source file, so the moc output has to be included after it;
// without it the class's meta-object would be undefined when linking.
QTEST_MAIN(PlaybackScreensTest)
#include "tst_playbackscreens.moc"
