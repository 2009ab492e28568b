/*
 * Pins down the catalog's plain value types: the order and spelling of both section enums, the
 * empty state of a fresh Shelves, and equality by content. The section tests loop over the lists
 * of sections and collect the texts, so one comparison covers order, count and spelling. The
 * records are filled by hand; no parser takes part.
 */
#include "catalog/CatalogRecords.h"

#include <QTest>

using namespace kestrava;

class RecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void youthSectionsInOrder()
    {
        QStringList labels, slugs, names;
        for (YouthSection section : allYouthSections) {
            labels << label(section);
            slugs << sectionSlug(section);
            names << toString(section);
        }
        QCOMPARE(labels, (QStringList{"Musik", "Hörgeschichten", "E-Books"}));
        QCOMPARE(slugs, (QStringList{"musik", "hoergeschichten", "ebooks"}));
        QCOMPARE(names, (QStringList{"YouthSection.music", "YouthSection.stories", "YouthSection.books"}));
    }

    void catalogSectionsInOrder()
    {
        QStringList slugs, names;
        for (CatalogSection section : allCatalogSections) {
            slugs << sectionSlug(section);
            names << toString(section);
        }
        // hoergeschichten is also the slug of a youth section, so a slug alone does not tell which
        // enum it came from.
        QCOMPARE(slugs, (QStringList{"gratismusik", "hoergeschichten", "buecheramazon", "kinder-jungendliche"}));
        QCOMPARE(names, (QStringList{"CatalogSection.music", "CatalogSection.audio", "CatalogSection.literature",
                                     "CatalogSection.youth"}));
    }

    void emptyShelvesHoldEverySection()
    {
        const Shelves shelves;
        for (YouthSection section : allYouthSections)
            QVERIFY(shelves[section].isEmpty());
    }

    void recordsCompareByValue()
    {
        const AudioSource link{std::nullopt, QStringLiteral("Folge 1"), {}, QUrl("https://kestrava.example/a.mp3")};
        CatalogEntry entry;
        entry.article = QUrl("https://kestrava.example/post");
        entry.slug = "jugend-7";
        entry.title = "Titel";
        entry.audio = {link};
        entry.youthPaths = {CategoryPath{CategoryNode{3, "Lieder"}}};

        CatalogEntry same = entry;
        QCOMPARE(same, entry);
        // Built anew rather than copied, because Qt lists that share their data compare equal
        // without a look at the elements.
        same.audio = {AudioSource{std::nullopt, QStringLiteral("Folge 1"), {}, QUrl("https://kestrava.example/a.mp3")}};
        QCOMPARE(same, entry);

        CatalogEntry other = entry;
        // Both paths begin with node 3; only the added node 4 differs, so equality must take in
        // the whole path.
        other.youthPaths = {CategoryPath{CategoryNode{3, "Lieder"}, CategoryNode{4, "Neu"}}};
        QVERIFY(other != entry);
        // A plain link has neither a length nor tracks.
        QVERIFY(!link.durationMs);
        QVERIFY(link.tracks.isEmpty());

        ShelfItem item{{CategoryPath{}}, entry};
        QCOMPARE(item, (ShelfItem{{CategoryPath{}}, same = entry}));
        // The posts are equal here, so the path alone must make the items unequal.
        QVERIFY(item != (ShelfItem{{CategoryPath{CategoryNode{3, "Lieder"}}}, entry}));
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
