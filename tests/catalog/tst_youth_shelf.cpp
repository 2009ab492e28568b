/*
 * Builds small youth catalogues as JSON, has the parser turn them into shelves and compares the
 * outcome with a compact text form or with the FormatError message. The free helpers make the
 * input (sections, folders, items), run the parser with a fixed host list and flatten each shelf
 * to strings. The early tests hand over decoded JSON, while the later ones hand over raw bytes,
 * where UTF-8 checks, number spelling and item-by-item decoding come in. For the byte path, the
 * whole document decoded at once serves as the yardstick, on one thread and on several. Two tests
 * using the public entry points with the deployment's own hosts are skipped when the environment
 * sets another site domain.
 */
#include "catalog/YouthShelf.h"

#include "CatalogGenerator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTest>
#include <QtConcurrent>

using namespace kestrava;

namespace {

// Handed to the detail functions explicitly, so tests that go through them do not depend on the
// deployment settings. Links, covers and item addresses in the test data use these hosts, except
// where a row wants a foreign host turned down.
const QStringList hosts{"kestrava.example", "www.kestrava.example", "download.kestrava.example"};

// The ids double as category ids in the tests: an item with category 1 sits directly in music, 2
// in stories and 3 in books. All three labels must be present exactly once, so the tests for
// broken sections start from this list and change one thing.
QJsonArray threeSections()
{
    return QJsonArray{
        QJsonObject{{"id", 1}, {"label", "Musik"}},
        QJsonObject{{"id", 2}, {"label", "Hörgeschichten"}},
        QJsonObject{{"id", 3}, {"label", "E-Books"}},
    };
}

// The parent may be a section id or another folder's id. Both share one number space, which is why
// the tests give folders ids of their own, away from 1 to 3.
QJsonObject folder(qint64 id, qint64 parent, const QString &label)
{
    return QJsonObject{{"id", id}, {"parent", parent}, {"label", label}};
}

const QString audioHtml = QStringLiteral("<a href=\"/hoer.mp3\">Hören</a>");
// An absolute link to another allowed host. An EPUB qualifies an item for books, but not for music
// or stories.
const QString epubHtml = QStringLiteral("<a href=\"https://download.kestrava.example/buch.epub\">Lesen</a>");

// Yields an item that passes the checks on id, name and url as long as the id is positive. The
// expected slug "jugend-7" comes from the id and not from the url: the number tests use the
// address ".../x/" and still expect "jugend-7".
QJsonObject item(qint64 id, const QJsonArray &cats, const QString &html = audioHtml)
{
    return QJsonObject{{"id", id},
                       {"name", QStringLiteral("Titel %1").arg(id)},
                       {"html", html},
                       {"url", QStringLiteral("https://kestrava.example/jugend/%1/").arg(id)},
                       {"cats", cats}};
}

// The "folders" member is written even when it is empty, so a test for a catalogue without it has
// to remove it again.
QJsonObject catalog(const QJsonArray &items, const QJsonObject &folders = {})
{
    return QJsonObject{{"sections", threeSections()}, {"items", items}, {"folders", folders}};
}

Shelves parse(const QJsonValue &document)
{
    return detail::parseYouthShelf(document, hosts);
}

// "slug:path|path" per item of a section; a path as its node ids joined by "/".
QStringList describe(const Shelves &shelves, YouthSection section)
{
    QStringList list;
    for (const ShelfItem &shelfItem : shelves[section]) {
        QStringList paths;
        for (const CategoryPath &path : shelfItem.paths) {
            QStringList ids;
            for (const CategoryNode &node : path)
                ids << QString::number(node.id);
            paths << ids.join(u'/');
        }
        list << shelfItem.post.slug + u':' + paths.join(u'|');
    }
    return list;
}

// Turns the outcome of a call into text, so that one column can hold either an expected message or
// "no error". Only FormatError is caught: an exception of another type leaves the helper and fails
// the test instead of passing for a rejected document.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const FormatError &error) {
        return error.message();
    }
    return QStringLiteral("no error");
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row and fetches the columns by
// name and type.
class YouthShelfTest : public QObject
{
    Q_OBJECT

private slots:
    void rejectedDocuments_data()
    {
        QTest::addColumn<QJsonValue>("document");
        QTest::addColumn<QString>("message");
        const QString catalogMessage = QStringLiteral("Ungültiger Jugendkatalog");
        const QString sectionsMessage = QStringLiteral("Ungültige Jugendrubriken");
        QTest::newRow("array") << QJsonValue(QJsonArray{}) << catalogMessage;
        QTest::newRow("number") << QJsonValue(3) << catalogMessage;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << catalogMessage;
        QTest::newRow("no sections") << QJsonValue(QJsonObject{{"items", QJsonArray{}}}) << catalogMessage;
        QTest::newRow("null sections") << QJsonValue(QJsonObject{{"sections", QJsonValue::Null}, {"items", QJsonArray{}}})
                                       << catalogMessage;
        QTest::newRow("object sections") << QJsonValue(QJsonObject{{"sections", QJsonObject{}}, {"items", QJsonArray{}}})
                                         << catalogMessage;
        QTest::newRow("no items") << QJsonValue(QJsonObject{{"sections", threeSections()}}) << catalogMessage;
        QTest::newRow("items not a list")
            << QJsonValue(QJsonObject{{"sections", threeSections()}, {"items", "x"}}) << catalogMessage;
        // Pins the order of the checks: the shape of both members is tested before the content of
        // the sections. The empty section list would give the sections message, but the missing
        // "items" is reported first.
        QTest::newRow("both missing, sections bad too")
            << QJsonValue(QJsonObject{{"sections", QJsonArray{}}}) << catalogMessage;

        // Supplies a valid, empty item list, so that a row built with it can fail over its
        // sections alone.
        auto withSections = [](const QJsonArray &sections) {
            return QJsonValue(QJsonObject{{"sections", sections}, {"items", QJsonArray{}}});
        };
        QTest::newRow("no sections listed") << withSections({}) << sectionsMessage;
        // Musik and Hörgeschichten only. The rows below add a faulty third entry to this pair, so
        // E-Books stays unfilled unless that entry is accepted.
        QJsonArray two = threeSections();
        two.removeLast();
        QTest::newRow("a section missing") << withSections(two) << sectionsMessage;
        QJsonArray extra = threeSections();
        // Id 4 is new, so it does not replace the entry with id 1. Musik then has two ids, which
        // is an error and not a choice of the first or last.
        extra.append(QJsonObject{{"id", 4}, {"label", "Musik"}});
        QTest::newRow("two ids for one section") << withSections(extra) << sectionsMessage;
        QJsonArray sameId = two;
        // The later entry replaces the earlier one with id 1, so E-Books is now found but Musik
        // has gone missing.
        sameId.append(QJsonObject{{"id", 1}, {"label", "E-Books"}});
        QTest::newRow("one id for two sections") << withSections(sameId) << sectionsMessage;
        QJsonArray lowerCase = two;
        lowerCase.append(QJsonObject{{"id", 3}, {"label", "e-books"}});
        QTest::newRow("label in other letter case") << withSections(lowerCase) << sectionsMessage;
        QJsonArray musikLower = threeSections();
        musikLower[0] = QJsonObject{{"id", 1}, {"label", "musik"}};
        QTest::newRow("musik lower case") << withSections(musikLower) << sectionsMessage;
        QJsonArray stringId = two;
        // An entry whose id is no integer is passed over like an unknown one. The error comes from
        // E-Books being absent afterwards, hence the same message as for a missing section.
        stringId.append(QJsonObject{{"id", "3"}, {"label", "E-Books"}});
        QTest::newRow("id as text") << withSections(stringId) << sectionsMessage;
        QJsonArray fractionId = two;
        fractionId.append(QJsonObject{{"id", 3.5}, {"label", "E-Books"}});
        QTest::newRow("fractional id") << withSections(fractionId) << sectionsMessage;
    }

    void rejectedDocuments()
    {
        QFETCH(QJsonValue, document);
        QFETCH(QString, message);
        // The shelves are dropped, since a rejected document is judged by its message alone.
        QCOMPARE(errorOf([&] { parse(document); }), message);
    }

    void formatErrorTextForm()
    {
        // QFAIL returns from the slot, so a parser that accepts the array cannot reach the end of
        // the test unnoticed. The text form puts a fixed prefix before the message, and what()
        // holds the same text in UTF-8.
        try {
            parse(QJsonArray{});
            QFAIL("no error");
        } catch (const FormatError &error) {
            QCOMPARE(error.toString(), QStringLiteral("FormatException: Ungültiger Jugendkatalog"));
            QCOMPARE(QString::fromUtf8(error.what()), error.toString());
        }
    }

    void sectionDetails()
    {
        // Ignored: objects that are not objects, bad labels; a later object with the same id replaces.
        QJsonArray sections{"x", 7, QJsonObject{{"id", 9}, {"label", "Sonstiges"}},
                            QJsonObject{{"id", 1}, {"label", "E-Books"}}};
        // Replaces the label E-Books under id 1. Had both entries stayed, E-Books would have had
        // the ids 1 and 3 and the document would have been rejected as in "two ids for one
        // section".
        sections.append(QJsonObject{{"id", 1}, {"label", "Musik"}});
        sections.append(QJsonObject{{"id", 2}, {"label", "Hörgeschichten"}});
        sections.append(QJsonObject{{"id", 3}, {"label", "E-Books"}});
        const QJsonObject document{{"sections", sections}, {"items", QJsonArray{item(5, {1})}}};
        QCOMPARE(describe(parse(document), YouthSection::music), QStringList{"jugend-5:"});
    }

    void emptyCatalog()
    {
        const Shelves shelves = parse(catalog({}));
        for (YouthSection section : allYouthSections)
            QVERIFY(shelves[section].isEmpty());
        QCOMPARE(shelves, Shelves());
    }

    void folderWalk()
    {
        // Each folder is followed through its parents until a section is reached. 11 goes to 10
        // and then to section 1, so it is kept with the path 10/11. 13 goes to 12 and then to 99,
        // which is unknown, so both fall away. 14, 15 and 16 never reach a section, and 17 falls
        // with the ring it hangs on.
        QJsonObject folders{
            {"a", folder(10, 1, "Lieder")},
            {"b", folder(11, 10, "Tiere &amp; <b>mehr</b>")},
            {"c", folder(12, 99, "Waise")},       // parent is neither folder nor section
            {"d", folder(13, 12, "Unter Waise")}, // walk passes through a dropped folder
            {"e", folder(14, 15, "Zyklus A")},    // 14 <-> 15
            {"f", folder(15, 14, "Zyklus B")},
            {"g", folder(16, 16, "Selbst")}, // its own parent
            {"h", folder(17, 14, "Unter Zyklus")},
            {"i", QJsonObject{{"id", 18}, {"parent", 2}}}, // no label: ignored
            {"j", QJsonObject{{"id", "19"}, {"parent", 2}, {"label", "x"}}},
            {"k", "not an object"},
            {"l", folder(20, 2, "Geschichten")},
        };
        // An item loses only the categories that lead nowhere: item 8 keeps 20 although 12 is
        // dropped. Items 2 to 7 have no usable category left and appear on no shelf, without an
        // error.
        const QJsonArray items{
            item(1, {11}), item(2, {12}),     item(3, {13}),     item(4, {14, 15}), item(5, {16}),
            item(6, {17}), item(7, {18, 19}), item(8, {20, 12}), item(9, {10, 11}),
        };
        const Shelves shelves = parse(catalog(items, folders));
        // The section id is not part of a path, and the outermost folder comes first. Item 9 names
        // both 10 and 11 and gets a path for each, although one is the start of the other.
        QCOMPARE(describe(shelves, YouthSection::music), (QStringList{"jugend-1:10/11", "jugend-9:10|10/11"}));
        QCOMPARE(describe(shelves, YouthSection::stories), (QStringList{"jugend-8:20"}));
        QVERIFY(shelves[YouthSection::books].isEmpty());
        const CategoryPath path = shelves[YouthSection::music].first().paths.first();
        // Folder labels are turned into plain text: the tags around "mehr" vanish and "&amp;"
        // becomes "&".
        QCOMPARE(path, (CategoryPath{{10, "Lieder"}, {11, "Tiere & mehr"}}));
        QCOMPARE(shelves[YouthSection::music].first().post.youthPaths, (QList<CategoryPath>{path}));
    }

    void laterFolderWithTheSameIdWins()
    {
        // Members are taken in QJsonObject order (by name).
        const QJsonObject folders{{"1", folder(10, 1, "Erster")}, {"2", folder(10, 2, "Zweiter")}};
        const Shelves shelves = parse(catalog({item(1, {10})}, folders));
        QCOMPARE(describe(shelves, YouthSection::stories), QStringList{"jugend-1:10"});
        QCOMPARE(shelves[YouthSection::stories].first().paths.first().first().name, QStringLiteral("Zweiter"));
    }

    void foldersOptional()
    {
        // Category 2 is the stories section itself, so the item can be placed without any folder.
        QJsonObject document = catalog({item(1, {2})});
        document.remove("folders");
        QCOMPARE(describe(parse(document), YouthSection::stories), QStringList{"jugend-1:"});
        // A list in place of the folder object is not an error either. The document still parses
        // and the item keeps its place at the root of the section.
        document["folders"] = QJsonArray{folder(10, 2, "x")};
        QCOMPARE(describe(parse(document), YouthSection::stories), QStringList{"jugend-1:"});
    }

    void shelfRules()
    {
        const QJsonObject folders{{"a", folder(30, 3, "Romane")}, {"b", folder(20, 2, "Märchen")}};
        // Unusable items are left out one by one and do not reject the catalogue. Besides the
        // cases noted at the rows, item 8 fails on a host outside the list, 9 on a name that is
        // blank once its tags are gone, 10 on a name that is no text, "11" on an id written as
        // text, and 12 on categories that are not a list.
        const QJsonArray items{
            item(1, {3}),                                 // audio only, in books: nothing
            item(2, {3, 30}, epubHtml),                   // books, root and folder: only the folder
            item(3, {1, 2, 20, 3}, audioHtml + epubHtml), // three sections
            item(4, {1}, epubHtml),                       // epub only, in music: nothing
            item(0, {1}),                                 // id 0
            item(-4, {1}),                                // negative id
            item(6, {99}),                                // no known category
            item(7, {"1", 1.5}),                          // categories that are not integers
            QJsonObject{{"id", 8},
                        {"name", "x"},
                        {"html", audioHtml},
                        {"url", "https://evil.example/"},
                        {"cats", QJsonArray{1}}},
            QJsonObject{{"id", 9},
                        {"name", "<p> </p>"},
                        {"html", audioHtml},
                        {"url", "https://kestrava.example/"},
                        {"cats", QJsonArray{1}}},
            QJsonObject{{"id", 10},
                        {"name", 5},
                        {"html", audioHtml},
                        {"url", "https://kestrava.example/"},
                        {"cats", QJsonArray{1}}},
            QJsonObject{{"id", "11"},
                        {"name", "x"},
                        {"html", audioHtml},
                        {"url", "https://kestrava.example/"},
                        {"cats", QJsonArray{1}}},
            QJsonObject{{"id", 12}, {"name", "x"}, {"html", audioHtml}, {"url", "https://kestrava.example/"}, {"cats", 1}},
            "not an object",
            item(13, {2, 2}), // a category twice: two equal paths
        };
        const Shelves shelves = parse(catalog(items, folders));
        QCOMPARE(describe(shelves, YouthSection::music), (QStringList{"jugend-3:"}));
        // Item 3 lists both 2 and 20. Within a section a folder path displaces the bare root, so
        // only 20 remains. Item 13 has no folder to displace its roots, so both equal empty paths
        // stay.
        QCOMPARE(describe(shelves, YouthSection::stories), (QStringList{"jugend-3:20", "jugend-13:|"}));
        QCOMPARE(describe(shelves, YouthSection::books), (QStringList{"jugend-2:30", "jugend-3:"}));
        const CatalogEntry &entry = shelves[YouthSection::music].first().post;
        QCOMPARE(entry.title, QStringLiteral("Titel 3"));
        QCOMPARE(entry.slug, QStringLiteral("jugend-3"));
        // The entry collects its paths over all sections but leaves out the empty ones. Item 3
        // sits at the root of music and books, so only the folder from stories remains.
        QCOMPARE(entry.youthPaths, (QList<CategoryPath>{{{20, "Märchen"}}}));
        QCOMPARE(entry.summary, QString());
        QCOMPARE(entry.audio.size(), 1);
        QCOMPARE(entry.audio.first().url, QUrl("https://kestrava.example/hoer.mp3"));
        QCOMPARE(entry.epub, std::optional<QUrl>(QUrl("https://download.kestrava.example/buch.epub")));
        QVERIFY(entry.musicPaths.isEmpty());
        // The same entry in every section.
        QCOMPARE(shelves[YouthSection::books][1].post, entry);
    }

    void coverOfItems()
    {
        // All three items get an audio link, without which they would not reach the music shelf
        // where their images are looked up.
        QJsonObject withCover = item(1, {1}, audioHtml + "<img src=\"https://kestrava.example/img.jpg\" alt=\"Alt\">");
        withCover["cover"] = "https://download.kestrava.example/cover.jpg";
        QJsonObject badCover = item(2, {1}, audioHtml + "<img src=\"https://kestrava.example/img.jpg\" alt=\"Alt\">");
        badCover["cover"] = "https://evil.example/cover.jpg";
        QJsonObject nullCover = item(3, {1}, audioHtml);
        nullCover["cover"] = QJsonValue::Null;
        const Shelves shelves = parse(catalog({withCover, badCover, nullCover}));
        const QList<ShelfItem> &music = shelves[YouthSection::music];
        QCOMPARE(music.size(), 3);
        QCOMPARE(music[0].post.image, std::optional<QUrl>(QUrl("https://download.kestrava.example/cover.jpg")));
        QCOMPARE(music[0].post.imageDescription, QStringLiteral("Alt")); // no alt_text: the image's alt
        // A cover on a host outside the list is passed over and the first image in the html takes
        // its place. The third item has neither a cover nor an image and ends up with none.
        QCOMPARE(music[1].post.image, std::optional<QUrl>(QUrl("https://kestrava.example/img.jpg")));
        QCOMPARE(music[2].post.image, std::nullopt);
    }

    void duplicateItemIds()
    {
        // The later entry wins; both item objects place it.
        QJsonObject first = item(5, {1});
        first["name"] = "Erster";
        QJsonObject second = item(5, {2});
        second["name"] = "Zweiter";
        const Shelves shelves = parse(catalog({first, second}));
        QCOMPARE(describe(shelves, YouthSection::music), QStringList{"jugend-5:"});
        QCOMPARE(describe(shelves, YouthSection::stories), QStringList{"jugend-5:"});
        QCOMPARE(shelves[YouthSection::music].first().post.title, QStringLiteral("Zweiter"));
    }

    void deepAndCyclicFolderTablesStayLinear()
    {
        // A chain of 50,000 folders and a ring of 50,000: the walk is done once per folder.
        // (The table is written as text: QJsonObject::insert is linear in the size.)
        QByteArray text = "{";
        // The chain has the ids 1000 to 50999 and starts below section 2; the ring has 100000 to
        // 149999, and its last folder points back to the first. Walking up anew from each chain
        // folder would cost about 1.25 billion steps (50,000 times 50,001, halved), and in the
        // ring a walk without a memory would not end.
        for (int i = 0; i < 50000; ++i) {
            text += QStringLiteral("\"c%1\":{\"id\":%2,\"parent\":%3,\"label\":\"C\"},")
                        .arg(i)
                        .arg(1000 + i)
                        .arg(i == 0 ? 2 : 1000 + i - 1)
                        .toUtf8();
            text += QStringLiteral("\"r%1\":{\"id\":%2,\"parent\":%3,\"label\":\"R\"},")
                        .arg(i)
                        .arg(100000 + i)
                        .arg(100000 + (i + 1) % 50000)
                        .toUtf8();
        }
        // Takes off the comma after the last member, which JSON does not allow before the closing
        // brace.
        text.chop(1);
        text += "}";
        const QJsonObject folders = QJsonDocument::fromJson(text).object();
        // A failed decode would give an empty object, and the checks below would then fail for the
        // wrong reason. The count also confirms that no two members share a name.
        QCOMPARE(folders.size(), 100000);
        QElapsedTimer timer;
        timer.start();
        // Item 1 names the deepest folder of the chain, id 50999, and item 2 a folder inside the
        // ring. The first gets a path of 50,000 nodes beginning with id 1000, while the second is
        // placed nowhere.
        const Shelves shelves = parse(catalog({item(1, {1000 + 49999}), item(2, {100000 + 7})}, folders));
        QCOMPARE(shelves[YouthSection::stories].size(), 1);
        QCOMPARE(shelves[YouthSection::stories].first().paths.first().size(), 50000);
        QCOMPARE(shelves[YouthSection::stories].first().paths.first().first().id, 1000);
        QVERIFY(shelves[YouthSection::music].isEmpty());
        // The time is only reported. No limit is checked, so a slow machine does not fail the
        // test.
        qInfo() << "parsed in" << timer.elapsed() << "ms";
    }

    void publicEntryUsesTheDeployment()
    {
        // The default deployment allows kestrava.example (unless the environment says otherwise).
        if (qEnvironmentVariableIsSet("KESTRAVA_SITE_DOMAIN"))
            QSKIP("deployment overridden");
        // The only argument is the catalogue: the allowed hosts come from the deployment, unlike
        // in the tests that pass the list above.
        const Shelves shelves = parseYouthShelf(catalog({item(1, {1})}));
        QCOMPARE(describe(shelves, YouthSection::music), QStringList{"jugend-1:"});
    }

    void bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << QJsonDocument(catalog({item(1, {1})})).toJson() << "no error";
        // Offsets count bytes from 0 and name the first byte of the faulty sequence. Here the
        // opening brace, the quoted member name, the colon and the next quote take up 0 to 12, so
        // the bad byte is at 13.
        QTest::newRow("bad utf-8") << QByteArray("{\"sections\":\"\xff\"}") << "Invalid UTF-8 byte at offset 13";
        QTest::newRow("truncated utf-8") << QByteArray("[\"\xc3") << "Invalid UTF-8 byte at offset 2";
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << "Invalid UTF-8 byte at offset 0";
        // These three bytes would encode U+D800. They have the form of a three-byte character, but
        // surrogates are not allowed in UTF-8, so the lead byte at offset 1 is reported.
        QTest::newRow("surrogate") << QByteArray("\"\xed\xa0\x80\"") << "Invalid UTF-8 byte at offset 1";
        // The bytes would encode U+110000, the first value beyond the Unicode range.
        QTest::newRow("above U+10FFFF") << QByteArray("\"\xf4\x90\x80\x80\"") << "Invalid UTF-8 byte at offset 1";
        // Long runs of ASCII are checked a word at a time: a byte right after one, a
        // character across a word's end and a last byte of its own.
        QTest::newRow("bad after a long run") << QByteArray(" ").repeated(37) + "\"\xff\""
                                              << "Invalid UTF-8 byte at offset 38";
        // The three-byte character takes up offsets 7 to 9 and so crosses the boundary at 8;
        // eleven letters follow, and the lone lead byte is at 21. The literal is split after \xac
        // because the next letter, "f", is a hex digit and would otherwise be read as part of the
        // escape.
        QTest::newRow("a character across a word, then a bad byte") << QByteArray("[\"abcde\xe2\x82\xac"
                                                                                  "fghijklmnop\xc3")
                                                                    << "Invalid UTF-8 byte at offset 21";
        QTest::newRow("truncated at the end of a long run")
            << QByteArray("[\"abcdefghijklmno\xe2\x82") << "Invalid UTF-8 byte at offset 17";
        // Once the bytes are valid UTF-8, errors in the JSON itself carry the text of
        // QJsonParseError. The catalogue's own messages appear only for input that is valid JSON.
        QTest::newRow("bad json") << QByteArray("{\"sections\":") << "unterminated object";
        QTest::newRow("empty") << QByteArray() << "illegal value";
        QTest::newRow("garbage after") << QByteArray("{} x") << "garbage at the end of the document";
        // A bare number is accepted as JSON and rejected later, because it is no object. The
        // message is therefore the catalogue's and not the JSON parser's.
        QTest::newRow("number") << QByteArray(" 3 ") << "Ungültiger Jugendkatalog";
        QTest::newRow("text") << QByteArray("\"Jugend\"") << "Ungültiger Jugendkatalog";
        QTest::newRow("two values") << QByteArray("1,2") << "illegal value";
        QTest::newRow("array") << QByteArray("[]") << "Ungültiger Jugendkatalog";
        QTest::newRow("no sections") << QByteArray("{\"sections\":[],\"items\":[]}") << "Ungültige Jugendrubriken";
        QTest::newRow("valid with umlauts")
            << QByteArray("{\"sections\":[{\"id\":1,\"label\":\"Musik\"},{\"id\":2,"
                          "\"label\":\"H\xc3\xb6rgeschichten\"},{\"id\":3,\"label\":\"E-Books\"}],"
                          "\"items\":[]}")
            << "no error";
    }

    void bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // The call below takes the allowed hosts from the deployment, so the rows hold only for
        // the default one.
        if (qEnvironmentVariableIsSet("KESTRAVA_SITE_DOMAIN"))
            QSKIP("deployment overridden");
        QString actual = errorOf([&] { parseYouthShelfBytes(bytes); });
        QCOMPARE(actual, message);
    }

    // In the document's bytes, ids, parents, section ids and category ids
    // count only when written as integers: 6.0, 1e1 and -0.0 are none,
    // although QJsonDocument reads them as 6, 10 and 0. So it is in the
    // document decoded item by item and in the whole document decoded at once.
    void integersAsWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shelves"); // music, then books; or the error
        // Lets QJsonDocument do the quoting: the text is written as the only element of an array,
        // then the two brackets are cut off. What remains is a JSON string with its quotes
        // escaped, ready to be pasted into the document.
        const QByteArray html =
            QJsonDocument(QJsonArray{audioHtml + epubHtml}).toJson(QJsonDocument::Compact).sliced(1).chopped(1);
        // Puts each number into the text exactly as spelled, which building a QJsonObject could
        // not do. Folder "a" lies in music and folder 20 lies below the given parent. The item has
        // both audio and an EPUB, so it may enter any section. Its fixed category 1 keeps it in
        // music when the second category is ignored: "jugend-7:" then stands where "jugend-7:6/20"
        // would have been.
        const auto document = [&](const QByteArray &section, const QByteArray &folder, const QByteArray &parent,
                                  const QByteArray &id, const QByteArray &category) {
            return "{\"sections\":[{\"id\":1,\"label\":\"Musik\"},{\"id\":2,\"label\":\"H\xc3\xb6rgeschichten\"},"
                   "{\"id\":"
                   + section
                   + ",\"label\":\"E-Books\"}],"
                     "\"folders\":{\"a\":{\"id\":"
                   + folder
                   + ",\"parent\":1,\"label\":\"A\"},"
                     "\"b\":{\"id\":20,\"parent\":"
                   + parent
                   + ",\"label\":\"B\"}},"
                     "\"items\":[{\"id\":"
                   + id + ",\"name\":\"T\",\"html\":" + html + ",\"url\":\"https://kestrava.example/x/\",\"cats\":[1,"
                   + category + "]}]}";
        };
        // Each pair is a spelling and the integer it equals, for example "60E-1" and 6. "6." is
        // not strict JSON, but the rows expect it to be read as a number and then ignored as an
        // id, not reported as an error.
        for (const auto &[written, value] : {std::pair{"6.0", 6}, {"1e1", 10}, {"-0.0", 0}, {"60E-1", 6}, {"6.", 6}}) {
            const QByteArray x = QByteArray::number(value);
            const QByteArray w = written;
            const QString name = QString::fromLatin1(written);
            const QString path = QString::number(value);
            // Each place written as an integer, then with the fraction or exponent.
            QTest::newRow(qPrintable("section id " + path)) << document(x, "30", "30", "7", x) << "jugend-7: | jugend-7:";
            // An ignored section is fatal, unlike an ignored folder or category: without an id for
            // E-Books the three sections are incomplete.
            QTest::newRow(qPrintable("section id " + name))
                << document(w, "30", "30", "7", x) << "Ungültige Jugendrubriken";
            QTest::newRow(qPrintable("folder id " + path))
                << document("3", x, x, "7", "20") << "jugend-7:" + path + "/20 | ";
            // Folder "a" drops out, so folder 20 has an unknown parent and drops out too. Only
            // category 1 is left, and the item falls back to the root of music.
            QTest::newRow(qPrintable("folder id " + name)) << document("3", w, x, "7", "20") << "jugend-7: | ";
            QTest::newRow(qPrintable("parent " + path))
                << document("3", x, x, "7", "20") << "jugend-7:" + path + "/20 | ";
            QTest::newRow(qPrintable("parent " + name)) << document("3", x, w, "7", "20") << "jugend-7: | ";
            // Zero is a valid id for sections, folders and categories, but an item needs a
            // positive one. That is why this row expects empty shelves for the value 0 even when
            // it is written as an integer.
            QTest::newRow(qPrintable("item id " + path))
                << document("3", "30", "30", x, "3")
                << (value > 0 ? "jugend-" + path + ": | jugend-" + path + ":" : " | ");
            QTest::newRow(qPrintable("item id " + name)) << document("3", "30", "30", w, "3") << " | ";
            QTest::newRow(qPrintable("category " + path)) << document("3", x, "30", "7", x) << "jugend-7:" + path + " | ";
            QTest::newRow(qPrintable("category " + name)) << document("3", x, "30", "7", w) << "jugend-7: | ";
        }
        QByteArray elsewhere = document("3", "30", "30", "7", "3");
        // The name is now a number, so the item is left out. Had 2.0 been turned into something
        // else, or the large number or -0.0 been refused, the result would differ from two empty
        // shelves without an error.
        elsewhere.replace("\"name\":\"T\"", "\"name\":2.0,\"n\":[1.5e300,-0.0]");
        QTest::newRow("fractions elsewhere stay numbers") << elsewhere << " | ";
    }

    void integersAsWritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shelves);
        // A member name twice keeps the document from being decoded item by item.
        const QByteArray whole = QByteArray(bytes).insert(1, "\"x\":0.0,\"x\":1e1,");
        for (const QByteArray &document : {bytes, whole}) {
            QString described;
            const QString error = errorOf([&] {
                const Shelves parsed = detail::parseYouthShelfBytes(document, hosts);
                described = describe(parsed, YouthSection::music).join(u' ') + " | "
                            + describe(parsed, YouthSection::books).join(u' ');
            });
            // The row holds either shelves or a message. After an error the shelves were not
            // described, so the message is compared in their place.
            QCOMPARE(error == "no error" ? described : error, shelves);
            // Decoding and parsing as two separate steps must end in the same error as the single
            // call above.
            QCOMPARE(errorOf([&] { parse(detail::decodeYouthCatalog(document)); }), error);
        }
    }

    void generatedCatalog()
    {
        // The benchmark's generator: deterministic, and every item lands somewhere.
        bench::CatalogShape shape;
        const QByteArray bytes = bench::generateYouthCatalog(256 * 1024, 1, &shape);
        // The call with default arguments must give the same bytes as the one with seed 1 that
        // also reports the shape, so asking for the shape does not alter the output.
        QCOMPARE(bench::generateYouthCatalog(256 * 1024), bytes);
        QVERIFY(bytes.size() >= 256 * 1024);
        QCOMPARE(shape.folders, 300);
        const Shelves shelves = detail::parseYouthShelf(QJsonDocument::fromJson(bytes).object(), hosts);
        qsizetype placed = 0;
        for (YouthSection section : allYouthSections) {
            QVERIFY(!shelves[section].isEmpty());
            placed += shelves[section].size();
            for (const ShelfItem &shelfItem : shelves[section]) {
                // The section's own medium must be present: an EPUB in books, audio in music and
                // stories. An item with only the other medium has no place there.
                QVERIFY(section == YouthSection::books ? shelfItem.post.epub.has_value()
                                                       : !shelfItem.post.audio.isEmpty());
                QVERIFY(!shelfItem.paths.isEmpty());
            }
        }
        // At least, not exactly: an item standing in several sections is counted once for each.
        QVERIFY(placed >= shape.items);
        const ShelfItem &first = shelves[YouthSection::music].first();
        QVERIFY(first.post.audio.first().tracks.size() >= 6);
        QVERIFY(first.post.audio.first().durationMs.has_value());
    }

    // The bytes are decoded one item at a time where the document allows it,
    // and the items are decoded and parsed on several threads at once; shelves
    // and errors are always those of the whole document decoded and parsed on
    // one thread.
    void piecewiseDecodingMatchesTheWholeDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray sections = QJsonDocument(threeSections()).toJson(QJsonDocument::Compact);
        // The second argument goes between the sections and the items, so a row can add members
        // ahead of the real item list. The rows state no expected result, since the test works out
        // the reference itself; even malformed input only has to give the same outcome by each
        // route.
        const auto document = [&sections](const QByteArray &items, const QByteArray &more = QByteArray()) {
            return "{\"sections\":" + sections + more + ",\"items\":" + items + "}";
        };
        const QByteArray good = QJsonDocument(item(1, {1})).toJson(QJsonDocument::Compact);
        const QJsonObject folders{{"10", folder(10, 1, "Lieder")}, {"11", folder(11, 10, "Tanzen")}};
        QTest::newRow("generated") << bench::generateYouthCatalog(256 * 1024, 1);
        QTest::newRow("generated, other seed") << bench::generateYouthCatalog(64 * 1024, 7);
        QTest::newRow("indented") << QJsonDocument(
                                         catalog({item(1, {1, 11}), item(2, {3}, epubHtml), item(3, {2})}, folders))
                                         .toJson(QJsonDocument::Indented);
        QTest::newRow("no items") << document("[]");
        QTest::newRow("odd elements") << document("[1, \"x\", null, true, [1, [2]], {}, " + good + " ]");
        QTest::newRow("duplicate ids") << document(
            "[" + good
            + ",{\"id\":1,\"name\":\"Zweiter\",\"html\":\"<a href=\\\"/b.mp3\\\">b</a>\","
              "\"url\":\"https://kestrava.example/b/\",\"cats\":[2]}]");
        QTest::newRow("brackets in strings")
            << document("[{\"id\":4,\"name\":\"a]}\\\"[{\",\"html\":\"<a href=\\\"/x]}.mp3\\\">]</a>\","
                        "\"url\":\"https://kestrava.example/x/\",\"cats\":[1]}]");
        // The empty list comes first and the filled one second. A decoder that settles on one of
        // them by itself could differ from QJsonDocument, so the duplicate name must lead to the
        // same result in both ways.
        QTest::newRow("items twice") << document("[" + good + "]", ",\"items\":[]");
        QTest::newRow("escaped member name")
            << QByteArray("{\"sections\":" + sections + ",\"\\u0069tems\":[" + good + "]}");
        // The closing brace is cut off to append one more member. Folders decide where items go,
        // yet here they arrive only after the items have been passed.
        QTest::newRow("folders after items") << QByteArray(
            document("[" + good + "]").chopped(1) + ",\"folders\":{\"10\":{\"id\":10,\"parent\":1,\"label\":\"L\"}}}");
        QTest::newRow("deep item") << document("[" + QByteArray(300, '[') + QByteArray(300, ']') + "," + good + "]");
        QTest::newRow("broken item") << document("[{\"id\":1,}]");
        QTest::newRow("broken sections") << QByteArray("{\"sections\":[1,],\"items\":[]}");
        // The bracket and the brace belong to the open string, so they must not be taken for the
        // end of the list and of the document.
        QTest::newRow("unterminated string") << QByteArray("{\"sections\":[],\"items\":[\"abc]}");
        QTest::newRow("items not a list") << document("{}");
        QTest::newRow("no items member") << QByteArray("{\"sections\":" + sections + "}");
        QTest::newRow("garbage after") << document("[]") + " x";
        QTest::newRow("missing comma") << document("[" + good + " " + good + "]");
        QTest::newRow("bad sections") << QByteArray("{\"sections\":[],\"items\":[" + good + "]}");
        // The string contains a raw tab byte, not the two-character escape. Whether it is accepted
        // or refused, all routes have to agree.
        QTest::newRow("control character") << document("[\"a\tb\"]");
        QTest::newRow("fractions") << document("[{\"id\":1.0,\"cats\":[1]}," + good + ",[6.0,1e1,\"2.0\",-0.0,1.5]]");
        // Combines a number that needs special treatment with a syntax error behind it. Handling
        // the fraction must not hide the trailing comma or change the error reported for it.
        QTest::newRow("fraction in a broken item") << document("[" + good + ",{\"id\":2.0,}]");
    }

    void piecewiseDecodingMatchesTheWholeDocument()
    {
        QFETCH(QByteArray, bytes);
        Shelves reference;
        // The simplest route gives the reference: everything decoded at once and parsed on one
        // thread. If it throws, the reference shelves stay empty, and so must those of the other
        // routes, which makes the comparisons below hold for errors too.
        const QString referenceError = errorOf([&] {
            reference = detail::parseYouthShelf(detail::decodeYouthCatalog(bytes), hosts, detail::sequentially);
        });
        // However the items are spread over threads: on one, in blocks of
        // 256 from 32 items on, or every block of three on several.
        for (const detail::ItemSharing sharing :
             {detail::sequentially, detail::ItemSharing{}, detail::ItemSharing{3, 1}}) {
            // Fresh in each round, so that shelves from an earlier sharing cannot stand in for a
            // result that was not produced.
            Shelves whole, piecewise;
            const QString wholeError = errorOf(
                [&] { whole = detail::parseYouthShelf(detail::decodeYouthCatalog(bytes), hosts, sharing); });
            const QString piecewiseError = errorOf(
                [&] { piecewise = detail::parseYouthShelfBytes(bytes, hosts, sharing); });
            QCOMPARE(piecewiseError, referenceError);
            QVERIFY(piecewise == reference);
            QCOMPARE(wholeError, referenceError);
            QVERIFY(whole == reference);
        }
    }

    // An error raised on a worker thread has to arrive in the waiting thread with its own type.
    // QtConcurrent does this only for exceptions that derive from QException and implement raise()
    // and clone(); others arrive as QUnhandledException, which the handler here would not catch.
    void crossesQtConcurrent()
    {
        QFuture<Shelves> future = QtConcurrent::run([] { return parseYouthShelfBytes("[]"); });
        try {
            future.waitForFinished();
            QFAIL("no error");
        } catch (const FormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("Ungültiger Jugendkatalog"));
        }
    }
};

// Sets up a QCoreApplication without a GUI, so the test runs without a display. The .moc include
// has to follow because the Q_OBJECT class is defined in this source file and its generated code
// needs the full definition.
QTEST_GUILESS_MAIN(YouthShelfTest)
#include "tst_youth_shelf.moc"
