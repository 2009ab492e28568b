// The folder levels of a section's shelf, computed from the catalog's shelves.

#include "home/HomeState.h"
#include "home/ShelfEntries.h"
#include "home/ShelfLevel.h"
#include "home/ShelfNavigation.h"
#include "home/StartOptions.h"

#include <QColor>
#include <QTest>

using namespace kestrava;

namespace {

// Checks how a section's catalog entries become what the home screen shows, and how the start
// arguments lead there. Small shelves are built by hand; _shelf turns them and a folder path into
// one level with its title, folders, entries and back button. ShelfNavigation keeps the section
// and the path between calls and gives the level for them, while ShelfEntries offers entries as
// cards. The remaining tests cover the catalog notice and the parsing of arguments, mostly as data
// tables whose rows are read by column name.
CategoryNode node(qint64 id, const QString &name)
{
    return CategoryNode{id, name};
}

// The title is the slug in capitals. The level tests compare slugs, so the title only has to be
// there.
CatalogEntry entry(const QString &slug)
{
    CatalogEntry entry;
    entry.slug = slug;
    entry.title = slug.toUpper();
    return entry;
}

// An entry can lie in several folders, so it takes a list of paths. `{{}}` is one empty path, the
// top level, while `{{rock}, {rock, live}}` are two paths.
ShelfItem item(const QString &slug, QList<CategoryPath> paths)
{
    return ShelfItem{std::move(paths), entry(slug)};
}

// Fills only the music section; the other sections stay as a default Shelves has them.
Shelves musicShelf(QList<ShelfItem> items)
{
    Shelves shelves;
    shelves[YouthSection::music] = std::move(items);
    return shelves;
}

// Reduces the entries to their slugs in order, so a failed comparison prints something readable.
QStringList slugs(const QList<CatalogEntry> &entries)
{
    QStringList list;
    for (const CatalogEntry &e : entries)
        list.append(e.slug);
    return list;
}

// Gives "id:name", for example "10:Rock", so that a wrong id and a wrong name both show in the
// comparison.
QStringList names(const QList<CategoryNode> &nodes)
{
    QStringList list;
    for (const CategoryNode &n : nodes)
        list.append(QStringLiteral("%1:%2").arg(n.id).arg(n.name));
    return list;
}

// The ids matter beyond these names: aStartShelfOpensAsSoonAsTheCatalogHoldsIt asks for the same
// folders by the bare numbers 10, 11 and 20.
const CategoryNode rock = node(10, "Rock");
const CategoryNode live = node(11, "Live");
const CategoryNode jazz = node(20, "Jazz");

} // namespace

class ShelfTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the items, the open folder, and the folders and entries expected there. The
    // values must follow the order of the columns, and the column names must match the variables
    // fetched in folderLevel().
    void folderLevel_data()
    {
        QTest::addColumn<QList<ShelfItem>>("items");
        QTest::addColumn<CategoryPath>("folderPath");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("entries");

        // Item "a" lies two folders deep, so the top level offers Rock but neither Live nor the
        // entry itself. Only "b", whose path is empty, ends here.
        QTest::newRow("top level offers the topmost folders and the entries outside every folder")
            << QList<ShelfItem>{item("a", {{rock, live}}), item("b", {{}}), item("c", {{jazz}})} << CategoryPath{}
            << QStringList{"10:Rock", "20:Jazz"} << QStringList{"b"};
        // The path {rock} ends in the open folder and shows the entry; {rock, live} goes one step
        // further and gives the button for Live. One entry can thus count for both lists.
        QTest::newRow("an entry in A and in A/B shows in A and offers B")
            << QList<ShelfItem>{item("a", {{rock}, {rock, live}})} << CategoryPath{rock} << QStringList{"11:Live"}
            << QStringList{"a"};
        QTest::newRow("two paths that end here show the entry once")
            << QList<ShelfItem>{item("a", {{rock}, {rock}}), item("b", {{rock}})} << CategoryPath{rock} << QStringList{}
            << QStringList{"a", "b"};
        // Id 5 is met first with "a" as "Alt" and again with "c" as "Neu". The button keeps the
        // place before Jazz but takes the later name.
        QTest::newRow("one button per id, at its first place, with the last name met")
            << QList<ShelfItem>{item("a", {{node(5, "Alt")}}), item("b", {{jazz}}), item("c", {{node(5, "Neu")}})}
            << CategoryPath{} << QStringList{"5:Neu", "20:Jazz"} << QStringList{};
        QTest::newRow("a shorter path is not shown in a deeper folder")
            << QList<ShelfItem>{item("a", {{rock}}), item("b", {{rock, live}})} << CategoryPath{rock, live}
            << QStringList{} << QStringList{"b"};
        // Live also lies below Jazz here, yet Rock must not offer it: the whole path has to match,
        // not just its last folder.
        QTest::newRow("other folders' entries stay out")
            << QList<ShelfItem>{item("a", {{jazz}}), item("b", {{jazz, live}})} << CategoryPath{rock} << QStringList{}
            << QStringList{};
        // The item's path starts with id 10 under another name, and the open folder is id 10 as
        // "Rock". Comparing names would leave this level empty.
        QTest::newRow("folders match by id, whatever their names")
            << QList<ShelfItem>{item("a", {{node(10, "Rock & Pop"), live}})} << CategoryPath{rock}
            << QStringList{"11:Live"} << QStringList{};
    }

    void folderLevel()
    {
        QFETCH(QList<ShelfItem>, items);
        QFETCH(CategoryPath, folderPath);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, entries);

        const ShelfLevel level = _shelf(musicShelf(items), YouthSection::music, folderPath);
        QCOMPARE(names(level.folders), folders);
        QCOMPARE(slugs(level.entries), entries);
        // The flag may be set only when both lists are empty; a level that holds nothing but
        // folders still has something to offer.
        QCOMPARE(level.nothingAvailable, folders.isEmpty() && entries.isEmpty());
    }

    // The title is the last name of the path and the back label the one before it, with the
    // section's name standing in where the path runs out. The top level has no back label at all,
    // which an empty optional keeps apart from an empty text.
    void titleAndBackButton_data()
    {
        QTest::addColumn<CategoryPath>("folderPath");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("backLabel");

        QTest::newRow("top level") << CategoryPath{} << "Musik" << std::optional<QString>();
        QTest::newRow("depth 1 goes back to the section")
            << CategoryPath{rock} << "Rock" << std::optional<QString>("Musik");
        QTest::newRow("depth 2 goes back to the first folder")
            << CategoryPath{rock, live} << "Live" << std::optional<QString>("Rock");
    }

    void titleAndBackButton()
    {
        QFETCH(CategoryPath, folderPath);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, backLabel);

        const ShelfLevel level = _shelf(musicShelf({item("a", {{rock, live}})}), YouthSection::music, folderPath);
        QCOMPARE(level.title, title);
        QCOMPARE(level.backLabel, backLabel);
    }

    void anOpenFolderKeepsItsNamesAfterARename()
    {
        // Entered as "Rock"/"Live"; the new catalog calls the folders differently.
        const Shelves renamed = musicShelf({item("a", {{node(10, "Gitarren"), node(11, "Konzerte")}})});
        const ShelfLevel level = _shelf(renamed, YouthSection::music, {rock, live});
        // The entry is found because ids 10 and 11 still match, while title and back label come
        // from the path that was passed in, not from the new catalog.
        QCOMPARE(slugs(level.entries), QStringList{"a"});
        QCOMPARE(level.title, QStringLiteral("Live"));
        QCOMPARE(level.backLabel, std::optional<QString>("Rock"));
    }

    void emptyAndMissingShelves()
    {
        // A loaded catalog with nothing in the section says so.
        const ShelfLevel empty = _shelf(Shelves{}, YouthSection::stories, {});
        QCOMPARE(empty.title, QStringLiteral("Hörgeschichten"));
        // An empty Shelves is a loaded catalog without entries, unlike std::nullopt further down,
        // which stands for no catalog.
        QVERIFY(empty.nothingAvailable);

        // A folder that the new catalog no longer holds shows its title and the same text.
        const ShelfLevel gone = _shelf(musicShelf({item("b", {{jazz}})}), YouthSection::music, {rock});
        QCOMPARE(gone.title, QStringLiteral("Rock"));
        QVERIFY(gone.nothingAvailable);

        // Without a catalog the notices of the home screen explain; the shelf shows only its title.
        const ShelfLevel none = _shelf(std::nullopt, YouthSection::books, {});
        QCOMPARE(none.title, QStringLiteral("E-Books"));
        // Empty lists alone are not enough for the text that nothing is available; a catalog must
        // be there as well.
        QVERIFY(!none.nothingAvailable);
        QVERIFY(none.entries.isEmpty() && none.folders.isEmpty());
    }

    // There are three colours, so the fourth card, at row 3, starts again with the first.
    void cardColoursCycleByPosition()
    {
        ShelfEntries cards;
        cards.setEntries({entry("a"), entry("b"), entry("c"), entry("d")});
        QList<QColor> colours;
        for (int row = 0; row < cards.rowCount(); ++row)
            colours.append(cards.data(cards.index(row), ShelfEntries::ColorRole).value<QColor>());
        // The inner parentheses keep the commas within the braces from being read as further
        // arguments of the macro.
        QCOMPARE(colours, (QList<QColor>{QColor::fromRgba(0xFFFFDA84), QColor::fromRgba(0xFFE4D3FF),
                                         QColor::fromRgba(0xFFD3F0E2), QColor::fromRgba(0xFFFFDA84)}));
    }

    // A model reset makes a view rebuild its cards, so setting equal entries again must not cause
    // one. Counting starts after the first filling, whose reset is not of interest.
    void cardsStayWhenTheEntriesDoNotChange()
    {
        ShelfEntries cards;
        cards.setEntries({entry("a"), entry("b")});
        int resets = 0;
        connect(&cards, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });
        cards.setEntries({entry("a"), entry("b")});
        QCOMPARE(resets, 0);
        cards.setEntries({entry("a")});
        QCOMPARE(resets, 1);
    }

    void catalogNotice_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("hasShelves");
        QTest::addColumn<QString>("notice");
        QTest::newRow("loaded") << false << true << "";
        // Neither a failure nor a catalog yet: the notice stays empty until the outcome is known.
        QTest::newRow("first refresh still running") << false << false << "";
        QTest::newRow("failed without a catalog") << true << false << "Der Jugendkatalog konnte nicht geladen werden.";
        // The same failure reads differently once shelves are there, since the user can go on with
        // the cached catalog.
        QTest::newRow("failed with the cached catalog")
            << true << true << "Offline · Der zuletzt geladene Katalog ist verfügbar.";
    }

    void catalogNotice()
    {
        QFETCH(bool, offline);
        QFETCH(bool, hasShelves);
        QFETCH(QString, notice);
        QCOMPARE(HomeState::catalogNotice(offline, hasShelves), notice);
    }

    void selectingReturnsToTheTopLevel()
    {
        HomeState state;
        // -1 stands for no section chosen yet.
        QCOMPARE(state.sectionIndex(), -1);
        state._select(1);
        QCOMPARE(state.section(), std::optional(YouthSection::stories));
        QCOMPARE(state.shelfTitle(), QStringLiteral("Hörgeschichten"));
        // No section has position 7. Selecting it clears the choice instead of keeping the
        // stories.
        state._select(7);
        QCOMPARE(state.section(), std::nullopt);
    }

    void foldersOpenAndCloseWithinTheSection()
    {
        ShelfNavigation navigation;
        navigation.setShelves(musicShelf({item("a", {{rock, live}}), item("b", {{jazz}})}));
        navigation.select(YouthSection::music);
        navigation.openFolder(0);
        // The position counts within the level that is open now. The first call picks Rock out of
        // Rock and Jazz, the second picks Live, the only folder inside Rock.
        navigation.openFolder(0);
        QCOMPARE(navigation.folderPath(), (CategoryPath{rock, live}));
        QCOMPARE(slugs(navigation.level().entries), QStringList{"a"});

        // A new catalog keeps the open folder, even where it no longer holds anything.
        navigation.setShelves(musicShelf({item("b", {{jazz}})}));
        QCOMPARE(navigation.folderPath(), (CategoryPath{rock, live}));
        // The path outlives its content, so the user sees an empty folder and can still go back
        // from it.
        QVERIFY(navigation.level().nothingAvailable);

        navigation.goBack();
        // Going back takes off just the last folder, even though the current catalog holds neither
        // of the two.
        QCOMPARE(navigation.folderPath(), CategoryPath{rock});
        navigation.openFolder(5); // no such folder
        QCOMPARE(navigation.folderPath(), CategoryPath{rock});

        // Selecting the section that is shown returns to its top level.
        navigation.select(YouthSection::music);
        // The path was {rock} before this, so choosing the same section again is not ignored.
        QVERIFY(navigation.folderPath().isEmpty());
        QCOMPARE(navigation.level().title, QStringLiteral("Musik"));
    }

    // A shelf can be asked for by ids before any catalog is there. The section is set at once, and
    // each new catalog opens as many of the wanted folders as it holds.
    void aStartShelfOpensAsSoonAsTheCatalogHoldsIt()
    {
        ShelfNavigation navigation;
        // These are the ids of rock and live, outermost first.
        navigation.openShelf(YouthSection::music, {10, 11});
        QCOMPARE(navigation.section(), std::optional(YouthSection::music));
        QVERIFY(navigation.folderPath().isEmpty());

        // The cached catalog knows only the first folder, the fresh one both.
        navigation.setShelves(musicShelf({item("a", {{rock}})}));
        // Folder 10 is found and opened, 11 is not there yet. The rest of the wish has to be kept
        // for the next catalog.
        QCOMPARE(navigation.folderPath(), CategoryPath{rock});
        navigation.setShelves(musicShelf({item("a", {{rock, live}})}));
        QCOMPARE(navigation.folderPath(), (CategoryPath{rock, live}));
        // Only ids were given at the start, so the names for title and back button must come from
        // the catalog.
        QCOMPARE(navigation.level().backLabel, std::optional<QString>("Rock"));

        // A move of the user's ends the waiting.
        navigation.openShelf(YouthSection::music, {20});
        // The wish for folder 20 is still open here, because the catalog so far has no Jazz.
        navigation.select(YouthSection::stories);
        navigation.setShelves(musicShelf({item("b", {{jazz}})}));
        QCOMPARE(navigation.section(), std::optional(YouthSection::stories));
        // Jazz has now arrived, but the wish ended with the selection; otherwise the shelf would
        // jump away from what the user chose.
        QVERIFY(navigation.folderPath().isEmpty());
    }

    // A section of -1 means none was given. The error column holds a part of the expected message,
    // and an empty one means that parsing must succeed.
    void startOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("section");
        QTest::addColumn<QList<qint64>>("folders");
        QTest::addColumn<QString>("error");

        // An argument the parser does not know is passed over without an error.
        QTest::newRow("nothing") << QStringList{"--other"} << -1 << QList<qint64>{} << "";
        QTest::newRow("section") << QStringList{"--section", "hoergeschichten"} << 1 << QList<qint64>{} << "";
        // The folder may come before its section, and the ids keep their order: "12,7" gives 12,
        // then 7.
        QTest::newRow("folders") << QStringList{"--folder", "12,7", "--section", "ebooks"} << 2 << QList<qint64>{12, 7}
                                 << "";
        // The names are matched exactly; "musik" is accepted, "Musik" is not.
        QTest::newRow("unknown section") << QStringList{"--section", "Musik"} << -1 << QList<qint64>{}
                                         << "Unbekannter Bereich";
        QTest::newRow("bad folder") << QStringList{"--section", "musik", "--folder", "12,x"} << 0 << QList<qint64>{}
                                    << "--folder erwartet";
        QTest::newRow("folder without section")
            << QStringList{"--folder", "3"} << -1 << QList<qint64>{3} << "--folder braucht --section";
        QTest::newRow("missing value") << QStringList{"--section"} << -1 << QList<qint64>{} << "braucht einen Wert";
    }

    void startOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, section);
        QFETCH(QList<qint64>, folders);
        QFETCH(QString, error);

        const StartOptions options = StartOptions::parse(arguments);
        // Checks both directions: a row without an expected error must leave the error empty, and
        // any other row must contain the given part. The full message is printed on failure.
        QVERIFY2(error.isEmpty() ? options.error.isEmpty() : options.error.contains(error), qPrintable(options.error));
        // After an error the other fields are not compared, so their values in such rows have no
        // effect.
        if (!error.isEmpty())
            return;
        // The enum value is compared as a number, with music 0, stories 1 and books 2 in the
        // table.
        QCOMPARE(options.section ? static_cast<int>(*options.section) : -1, section);
        QCOMPARE(options.folderIds, folders);
    }

    // An entry needs a section, and the reader needs both the books section and an entry. The
    // order of the arguments is free, as the second row shows.
    void startEntryOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("reader");
        QTest::addColumn<QString>("error");

        QTest::newRow("an entry") << QStringList{"--section", "musik", "--entry", "jugend-7"} << "jugend-7" << false
                                  << "";
        QTest::newRow("a book and its reader")
            << QStringList{"--reader", "--entry", "jugend-3", "--section", "ebooks"} << "jugend-3" << true << "";
        QTest::newRow("entry without section")
            << QStringList{"--entry", "jugend-3"} << "" << false << "--entry braucht --section";
        QTest::newRow("reader of music") << QStringList{"--section", "musik", "--entry", "jugend-7", "--reader"} << ""
                                         << false << "--reader braucht --section ebooks und --entry";
        QTest::newRow("reader without entry")
            << QStringList{"--section", "ebooks", "--reader"} << "" << false << "--reader braucht";
        // Section and entry are valid together here, so the added search alone causes the error.
        QTest::newRow("a search with an entry")
            << QStringList{"--search", "igel", "--section", "musik", "--entry", "jugend-7"} << "" << false
            << "--search geht nicht zusammen mit --entry";
    }

    void startEntryOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, entry);
        QFETCH(bool, reader);
        QFETCH(QString, error);

        const StartOptions options = StartOptions::parse(arguments);
        QVERIFY2(error.isEmpty() ? options.error.isEmpty() : options.error.contains(error), qPrintable(options.error));
        if (!error.isEmpty())
            return;
        QCOMPARE(options.entrySlug, entry);
        QCOMPARE(options.openReader, reader);
    }

    // Playing needs a section with audio and an entry; going back and a track number in turn need
    // playing. A track of 0 in the table means that none was given.
    void startPlaybackOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("play");
        QTest::addColumn<bool>("back");
        QTest::addColumn<int>("track");
        QTest::addColumn<QString>("error");

        // A valid start that the rows extend, so each of them differs only in the options under
        // test.
        const QStringList album{"--section", "hoergeschichten", "--entry", "jugend-202"};
        QTest::newRow("play an album") << album + QStringList{"--play"} << true << false << 0 << "";
        QTest::newRow("and back home") << QStringList{"--back", "--play"} + album << true << true << 0 << "";
        QTest::newRow("at the third track") << album + QStringList{"--play", "--track", "3"} << true << false << 3 << "";
        QTest::newRow("play a book") << QStringList{"--section", "ebooks", "--entry", "jugend-3", "--play"} << false
                                     << false << 0 << "--play braucht --section musik oder hoergeschichten und --entry";
        QTest::newRow("play without entry")
            << QStringList{"--section", "musik", "--play"} << false << false << 0 << "--play braucht";
        QTest::newRow("back without play")
            << album + QStringList{"--back"} << false << false << 0 << "--back braucht --play";
        QTest::newRow("track without play")
            << album + QStringList{"--track", "2"} << false << false << 0 << "--track braucht --play";
        // Tracks count from 1, so a given 0 is refused instead of being taken for no track.
        QTest::newRow("track zero") << album + QStringList{"--play", "--track", "0"} << false << false << 0
                                    << "--track erwartet die Nummer eines Titels ab 1, nicht „0“";
        QTest::newRow("save a book") << QStringList{"--section", "ebooks", "--entry", "jugend-3", "--save"} << false
                                     << false << 0 << "--save braucht --section musik oder hoergeschichten und --entry";
        QTest::newRow("save without entry")
            << QStringList{"--section", "musik", "--save"} << false << false << 0 << "--save braucht";
    }

    void startPlaybackOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, play);
        QFETCH(bool, back);
        QFETCH(int, track);
        QFETCH(QString, error);

        const StartOptions options = StartOptions::parse(arguments);
        QVERIFY2(error.isEmpty() ? options.error.isEmpty() : options.error.contains(error), qPrintable(options.error));
        if (!error.isEmpty())
            return;
        QCOMPARE(options.startPlayback, play);
        QCOMPARE(options.backWhenPlaying, back);
        QCOMPARE(options.startTrack, track);
        QVERIFY(!options.saveOffline);
        // Only rows without an error get here, and they all name an album, so adding --save must
        // be accepted and must set the flag that was off before.
        QVERIFY(StartOptions::parse(arguments + QStringList{"--save"}).saveOffline);
        QVERIFY(!options.openSettings);
        // The settings option is likewise off unless given, and goes together with playback.
        QVERIFY(StartOptions::parse(arguments + QStringList{"--settings"}).openSettings);
    }
};

// QColor is a plain value and works without a GUI application. The moc output is included below
// because the test class is declared in this source file.
QTEST_GUILESS_MAIN(ShelfTest)
#include "tst_shelf.moc"
