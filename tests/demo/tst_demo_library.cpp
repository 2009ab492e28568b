// The demo library that scripts/demo/build-content.sh builds, read by the
// application's own catalog parser and EPUB reader: the shape that the demo
// and the README promise, and no link into a file that is not there.

#include "support/TestFolder.h"

#include "catalog/YouthShelf.h"
#include "ebook/ParseEpub.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace kestrava;

namespace {

const QString demoDir = QStringLiteral(KESTRAVA_DEMO_DIR);
constexpr YouthSection sections[] = {YouthSection::music, YouthSection::stories, YouthSection::books};

// The file below the served folder that a demo URL names.
QString servedFile(const QUrl &url)
{
    // Only the URL's path counts; host, port and query are dropped. The path /media/a.mp3 becomes
    // root/media/a.mp3 below the demo folder.
    return demoDir + QStringLiteral("/root") + url.path();
}

} // namespace

class DemoLibraryTest : public QObject
{
    Q_OBJECT

    QByteArray m_document;
    // Filled once in initTestCase and only read by the tests after that.
    Shelves m_shelves;

    QList<CatalogEntry> entries() const
    {
        // Joins the shelves in the order of `sections`. An entry that stands on two shelves
        // appears twice, so callers that count or compare collect slugs in a set.
        QList<CatalogEntry> all;
        for (YouthSection section : sections) {
            for (const ShelfItem &item : m_shelves[section])
                all.append(item.post);
        }
        return all;
    }

private slots:
    void initTestCase()
    {
        // The demo's deployment: every host is localhost.
        qputenv("KESTRAVA_SITE_DOMAIN", "localhost");
        qputenv("KESTRAVA_DOWNLOAD_HOST", "localhost");
        const QByteArray placeholder = testing::readFile(demoDir + QStringLiteral("/catalog.json"));
        QVERIFY2(!placeholder.isNull(), "the demo catalog has not been built");
        // Without the marker the replacement below would silently do nothing.
        QVERIFY(placeholder.contains("@PORT@"));
        // No server runs here: the port only has to be one that everyLinkIsServed can recognise,
        // and the files are looked up on disk.
        m_document = QByteArray(placeholder).replace("@PORT@", "4443");
        m_shelves = parseYouthShelfBytes(m_document);
    }

    void everySectionHasFoldersTwoLevelsDeep()
    {
        for (YouthSection section : sections) {
            const QList<ShelfItem> &items = m_shelves[section];
            QVERIFY2(!items.isEmpty(), qPrintable(QString::number(int(section))));
            // One item with one path of two or more folders is enough for the section.
            bool deep = false;
            for (const ShelfItem &item : items) {
                for (const CategoryPath &path : item.paths)
                    deep = deep || path.size() >= 2;
            }
            QVERIFY2(deep, qPrintable(QString::number(int(section))));
        }
    }

    void albumsAndStories()
    {
        const QList<ShelfItem> &music = m_shelves[YouthSection::music];
        const auto severalFiles = [](const ShelfItem &item) { return item.post.audio.size() >= 2; };
        QVERIFY(std::count_if(music.begin(), music.end(), severalFiles) >= 2);

        const QList<ShelfItem> &stories = m_shelves[YouthSection::stories];
        QCOMPARE(stories.size(), 2);
        // The size test comes first, so audio[0] is read only when there is exactly one file.
        const auto chapters = std::find_if(stories.begin(), stories.end(), [](const ShelfItem &item) {
            return item.post.audio.size() == 1 && item.post.audio[0].tracks.size() >= 4;
        });
        QVERIFY2(chapters != stories.end(), "no single-file story with four chapters");
        const AudioSource &file = chapters->post.audio[0];
        // Checked before the duration is dereferenced at the end of the test.
        QVERIFY(file.durationMs.has_value());
        QCOMPARE(file.tracks[0].startMs, qint64(0));
        // The chapter marks fall inside the file, in order.
        for (qsizetype i = 1; i < file.tracks.size(); ++i)
            QVERIFY(file.tracks[i].startMs > file.tracks[i - 1].startMs);
        // With the first mark at 0 and the marks rising, a last one before the end places them all
        // inside the file.
        QVERIFY(file.tracks.last().startMs < *file.durationMs);
    }

    void oneEntryWithoutCover()
    {
        // A set, so that an entry on several shelves counts once.
        QSet<QString> withoutCover;
        for (const CatalogEntry &entry : entries()) {
            if (!entry.image)
                withoutCover.insert(entry.slug);
        }
        QCOMPARE(withoutCover.size(), 1);
    }

    void theSkippedItemIsInTheDocumentButOnNoShelf()
    {
        // Read from the raw JSON, past the catalog parser, to see what the parser left out.
        const QJsonArray items = QJsonDocument::fromJson(m_document).object().value("items").toArray();
        QSet<QString> inDocument;
        // Builds the form that the shelves use as slug: id 399 becomes "jugend-399".
        for (const QJsonValue &item : items)
            inDocument.insert(QStringLiteral("jugend-%1").arg(item.toObject().value("id").toInteger()));
        QSet<QString> onShelves;
        for (const CatalogEntry &entry : entries())
            onShelves.insert(entry.slug);
        // If the document lacked the item, its absence from the shelves would prove nothing.
        QVERIFY(inDocument.contains("jugend-399"));
        QVERIFY(!onShelves.contains("jugend-399"));
        // The difference also shows that no other item was lost on the way to the shelves.
        QCOMPARE(inDocument - onShelves, QSet<QString>{"jugend-399"});
    }

    // Every cover, audio file and book that the shelves name is served.
    void everyLinkIsServed()
    {
        for (const CatalogEntry &entry : entries()) {
            QList<QUrl> urls;
            if (entry.image)
                urls.append(*entry.image);
            if (entry.epub)
                urls.append(*entry.epub);
            for (const AudioSource &source : entry.audio)
                urls.append(source.url);
            for (const QUrl &url : urls) {
                // Shows that the port filled in by initTestCase arrived in the parsed URL.
                QCOMPARE(url.port(), 4443);
                // size() is 0 for a missing file too, so one check covers missing and empty files.
                QVERIFY2(QFileInfo(servedFile(url)).size() > 0, qPrintable(url.toString()));
            }
        }
    }

    void threeBooksWithChaptersAndPictures()
    {
        const QList<ShelfItem> &books = m_shelves[YouthSection::books];
        QCOMPARE(books.size(), 3);
        for (const ShelfItem &book : books) {
            // Guards the dereference in the next step, since a failed check leaves the test.
            QVERIFY(book.post.epub.has_value());
            const QList<Chapter> chapters = parseEpub(testing::readFile(servedFile(*book.post.epub)));
            QVERIFY2(chapters.size() >= 3, qPrintable(book.post.slug));
            for (const Chapter &chapter : chapters) {
                // A title that begins with "Abschnitt" is refused just like an empty one.
                QVERIFY2(!chapter.title.isEmpty() && !chapter.title.startsWith("Abschnitt"), qPrintable(chapter.title));
                // Looks for a PNG embedded in the paragraph itself, so the picture has been
                // resolved from the book and is not just a reference to a file.
                const auto picture = [](const QString &paragraph) {
                    return paragraph.contains("src=\"data:image/png;base64,");
                };
                // Kept in a local, so that both iterators below belong to the same list.
                const QStringList shown = chapter.inlineParagraphs();
                QVERIFY2(std::any_of(shown.begin(), shown.end(), picture), qPrintable(chapter.title));
                QVERIFY2(chapter.paragraphs.size() >= 3, qPrintable(chapter.title));
            }
        }
    }
};

QTEST_GUILESS_MAIN(DemoLibraryTest)
#include "tst_demo_library.moc"
