// The overview's row "Zuletzt gehört und gelesen": which titles it shows and
// in which order, from the kept places in real files.

#include "audio/ListeningProgress.h"
#include "catalog/CatalogEntryValue.h"
#include "home/HomeState.h"
#include "home/RecentTitles.h"
#include "reading/ReadingProgress.h"

#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace kestrava;

// Writes kept places for audio and for books into a fresh temporary folder, gives each file a
// chosen modification time and checks what becomes of them. RecentTitles::scan reads the two
// folders, and titlesFrom joins its result with a small catalog into the ordered titles. The last
// test takes the same kept files through the item model, which tells by a signal that it has
// updated, so that test waits for the signal before it looks at the rows.
Q_DECLARE_METATYPE(::testing::Hostile)

namespace {

// A fixed instant that the file times are counted from, so the expected order depends neither on
// the clock nor on how fast the files are written.
const QDateTime morning(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc());

QUrl fileUrl(const QString &name)
{
    return QUrl(QStringLiteral("https://medien.example/hoeren/") + name + QStringLiteral(".mp3"));
}

// Each name in `files` becomes one audio source, in the given order. Without names the entry has
// no audio, which is how the books are made.
CatalogEntry entry(const QString &slug, const QString &title, QList<QString> files = {})
{
    CatalogEntry made;
    made.slug = slug;
    made.title = title;
    for (const QString &file : files) {
        AudioSource source;
        source.url = fileUrl(file);
        made.audio.append(source);
    }
    return made;
}

// "mond" is the one title with two files, so its description has to name the file as well as the
// time. Each entry has a single empty path, which puts it at the top level of its section.
Shelves shelves()
{
    Shelves made;
    const CategoryPath top;
    for (const CatalogEntry &story :
         {entry("igel", "Der mutige Igel", {"igel"}), entry("mond", "Die Reise zum Mond", {"mond-1", "mond-2"}),
          entry("eule", "Die Eule Olga", {"eule"}), entry("fuchs", "Fuchs Fridolin", {"fuchs"}),
          entry("wal", "Der kleine Wal", {"wal"})})
        made[YouthSection::stories].append({{top}, story});
    for (const CatalogEntry &book :
         {entry("baumhaus", "Das Baumhaus"), entry("hafen", "Detektive am Hafen"), entry("insel", "Die Insel")})
        made[YouthSection::books].append({{top}, book});
    // Music keeps no place, even when a file of its slug lies in the folder.
    made[YouthSection::music].append({{top}, entry("lieder", "Lieder vom Meer", {"lieder"})});
    return made;
}

} // namespace

class RecentTitlesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_data;

    // init() makes neither this folder nor the other one, and noFoldersNoTitles relies on that.
    QString listening() const { return m_data->filePath("Hörstand"); }
    QString reading() const { return m_data->filePath("Lesestand"); }

    // A file of the folder, kept `minutesAfter` the morning.
    void keep(const QString &folder, const QString &slug, const QByteArray &content, int minutesAfter)
    {
        const QString path = folder + "/" + slug + ".json";
        QVERIFY(::testing::writeFile(path, content));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The time is set after the content, because a later write would move it to the present
        // and upset the order.
        QVERIFY(file.setFileTime(morning.addSecs(60 * minutesAfter), QFileDevice::FileModificationTime));
    }
    void listened(const QString &slug, const QString &file, qint64 ms, int minutesAfter)
    {
        keep(listening(), slug, ListeningProgress::encode({fileUrl(file), ms}), minutesAfter);
    }
    void read(const QString &slug, int minutesAfter)
    {
        keep(reading(), slug, ReadingProgress::encode({"kapitel-2", 14}), minutesAfter);
    }

    // Joins title and description into one string, so a single comparison covers the order, the
    // choice of titles and their texts.
    QStringList titlesShown(const QList<RecentTitles::Title> &titles)
    {
        QStringList shown;
        for (const RecentTitles::Title &title : titles)
            shown.append(title.entry.title + " · " + title.description);
        return shown;
    }

private slots:
    // Runs before each test and each data row. Replacing the pointer also deletes the previous
    // folder with its files, so no kept place carries over.
    void init() { m_data = std::make_unique<QTemporaryDir>(); }

    // The places from minute 70 on are newer than the six expected ones but give no title, so they
    // must be dropped before the six are counted. What remains runs from minute 60 (fuchs) down to
    // minute 10 (igel), and minute 5 falls off the end.
    void theMostRecentSixOfStoriesAndBooks()
    {
        // 754'000 ms are 754 s, that is 12 * 60 + 34, shown as 12:34.
        listened("igel", "igel", 754'000, 10);
        read("baumhaus", 20);
        listened("mond", "mond-2", 0, 30); // the second file's start
        read("hafen", 40);
        listened("eule", "eule", 61'000, 50);
        listened("fuchs", "fuchs", 5'000, 60);
        read("insel", 5);                           // the seventh: not shown
        listened("wal", "wal", 0, 70);              // played to its end: from the start
        listened("lieder", "lieder", 9'000, 80);    // music
        listened("verschwunden", "weg", 9'000, 90); // no longer in the catalog
        read("wal", 95);                            // a story's slug among the books
        keep(reading(), "kaputt", "{\"chapter\":", 100);
        // The content is a valid place in igel's audio, but the file's name is no entry's slug.
        // Igel must stay last with 12:34 instead of moving up with 0:09.
        keep(listening(), "Kein-Slug", ListeningProgress::encode({fileUrl("igel"), 9'000}), 110);

        const QList<RecentTitles::Title> titles = RecentTitles::titlesFrom(RecentTitles::scan(listening(), reading()),
                                                                           shelves());
        QCOMPARE(titlesShown(titles),
                 QStringList(
                     {"Fuchs Fridolin · Hörgeschichte, weiterhören bei 0:05",
                      "Die Eule Olga · Hörgeschichte, weiterhören bei 1:01", "Detektive am Hafen · E-Book, weiterlesen",
                      "Die Reise zum Mond · Hörgeschichte, weiterhören: mond-2, 0:00",
                      "Das Baumhaus · E-Book, weiterlesen", "Der mutige Igel · Hörgeschichte, weiterhören bei 12:34"}));
        QVERIFY(titles.first().section == YouthSection::stories);
        QVERIFY(titles.at(2).section == YouthSection::books);
    }

    // What is no small regular file is read neither for ever nor whole, and
    // keeps nothing to show; the other places still show.
    void somethingElseAmongTheKeptPlacesIsLeftOut_data()
    {
        QTest::addColumn<::testing::Hostile>("hostile");
        QTest::newRow("a pipe without a writer") << ::testing::Hostile::Pipe;
        QTest::newRow("a link to /dev/zero") << ::testing::Hostile::EndlessDevice;
        QTest::newRow("800 MB") << ::testing::Hostile::Huge;
    }

    void somethingElseAmongTheKeptPlacesIsLeftOut()
    {
        QFETCH(::testing::Hostile, hostile);
        listened("igel", "igel", 754'000, 10);
        read("baumhaus", 20);
        const QString eule = listening() + "/eule.json";
        const QString hafen = reading() + "/hafen.json";
        // Both slugs are in the catalog, so it is what lies at the path, not a missing entry, that
        // keeps them out of the row.
        QVERIFY(::testing::placeHostile(eule, hostile));
        QVERIFY(::testing::placeHostile(hafen, hostile));
        // The guard also runs when the comparison below fails, since QCOMPARE then returns from
        // the test at once.
        const auto releasing = qScopeGuard([&] {
            ::testing::releasePipe(eule);
            ::testing::releasePipe(hafen);
        });
        const QList<RecentTitles::Title> titles = RecentTitles::titlesFrom(RecentTitles::scan(listening(), reading()),
                                                                           shelves());
        QCOMPARE(titlesShown(titles), QStringList({"Das Baumhaus · E-Book, weiterlesen",
                                                   "Der mutige Igel · Hörgeschichte, weiterhören bei 12:34"}));
    }

    void noFoldersNoTitles() { QVERIFY(RecentTitles::scan(listening(), reading()).isEmpty()); }

    // The model on the folders: hidden (no rows) until a place is kept, then
    // cards that open the album or the book; the same titles keep their rows.
    void theRowFollowsTheKeptPlaces()
    {
        RecentTitles row;
        row.setFolders(listening(), reading());
        QSignalSpy updated(&row, &RecentTitles::updated);
        QSignalSpy reset(&row, &QAbstractItemModel::modelReset);
        row.setShelves(shelves());
        // QTRY_COMPARE keeps the event loop running until the count is reached or the time is up.
        // Each later step adds one to the same count.
        QTRY_COMPARE(updated.count(), 1);
        QCOMPARE(row.count(), 0);

        listened("mond", "mond-1", 125'000, 1);
        read("insel", 2);
        row.refresh();
        QTRY_COMPARE(updated.count(), 2);
        QCOMPARE(row.count(), 2);
        // Insel was kept at minute 2 and mond at minute 1, so the book comes first although its
        // section comes later.
        const QModelIndex first = row.index(0);
        // The roles are looked up by name, as a view in QML would do, so the test also holds the
        // names in place.
        const QHash<int, QByteArray> roles = row.roleNames();
        QCOMPARE(row.data(first, roles.key("title")).toString(), "Die Insel");
        QCOMPARE(row.data(first, roles.key("section")).toInt(), int(sectionPosition(YouthSection::books)));
        QCOMPARE(row.data(first, roles.key("entry")).value<CatalogEntryValue>().entry().slug, "insel");
        QCOMPARE(row.data(row.index(1), roles.key("section")).toInt(), int(sectionPosition(YouthSection::stories)));
        QCOMPARE(row.data(row.index(1), roles.key("description")).toString(), "Hörgeschichte, weiterhören: mond-1, 2:05");

        // The resets so far are taken as the base, since only the refresh with unchanged files has
        // to do without one.
        const int resets = reset.count();
        row.refresh();
        QTRY_COMPARE(updated.count(), 3);
        QCOMPARE(reset.count(), resets);

        // Without a catalog there is nothing to open.
        row.setShelves(std::nullopt);
        // Both files still lie in their folders; the rows go because no catalog entry can be
        // matched to them.
        QTRY_COMPARE(updated.count(), 4);
        QCOMPARE(row.count(), 0);
    }
};

// These tests need no window system, so the main function sets up only a core application.
QTEST_GUILESS_MAIN(RecentTitlesTest)
#include "tst_recenttitles.moc"
