// Finding titles: the matching rule by a table, and the index over a large
// generated catalog giving exactly what the rule gives.

#include "catalog/TitleSearch.h"
#include "catalog/YouthShelf.h"

#include "CatalogGenerator.h"

#include <QTest>

using namespace kestrava;

// The table settles what matchesSearch() accepts; the index test then takes matchesSearch() as its
// measure for SearchIndex. A change of the rule therefore belongs in the table first, since the
// index test only shows that both agree.
class TitleSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("found");

        const QString fuchs = QStringLiteral("Fuchs Fridolin und die Laterne");
        // Rows with this empty list can match in the title alone.
        const QStringList none;
        // Letter case.
        QTest::newRow("lower case finds capitals") << "fuchs" << fuchs << none << true;
        QTest::newRow("capitals find lower case") << "LATERNE" << fuchs << none << true;
        QTest::newRow("capital umlaut") << "ÄRGER" << "Kein Ärger" << none << true;
        // Umlauts and their ASCII spellings.
        QTest::newRow("umlaut as umlaut") << "märchen" << "Märchen vom Meer" << none << true;
        QTest::newRow("umlaut as ae") << "maerchen" << "Märchen vom Meer" << none << true;
        QTest::newRow("umlaut as a") << "marchen" << "Märchen vom Meer" << none << true;
        QTest::newRow("umlaut as oe") << "hoerspiel" << "Das Hörspiel" << none << true;
        QTest::newRow("umlaut as o") << "horspiel" << "Das Hörspiel" << none << true;
        QTest::newRow("umlaut as ue") << "ruebe" << "Robo Rübe gießt den Garten" << none << true;
        QTest::newRow("umlaut as u") << "rube" << "Robo Rübe gießt den Garten" << none << true;
        // The query stops halfway through the spelling maerchen, which must count as a word start
        // just as whole letters do.
        QTest::newRow("a word start that ends inside ae") << "ma" << "Märchen" << none << true;
        QTest::newRow("a word start that ends on the e of ae") << "mae" << "Märchen" << none << true;
        // Here u stands for Ü, o for ö and ss for ß. The next row takes ue for Ü but still o for
        // ö, so each umlaut chooses its spelling on its own.
        QTest::newRow("two umlauts, two spellings") << "ubergrosse" << "Übergröße" << none << true;
        QTest::newRow("two umlauts, mixed spellings") << "uebergrosse" << "Übergröße" << none << true;
        QTest::newRow("an umlaut of the query finds its ASCII spelling") << "märchen" << "Maerchen" << none << true;
        // The bytes cc 88 are the combining diaeresis U+0308 after a plain a; the query must be
        // treated like one with a single ä.
        QTest::newRow("a decomposed umlaut") << QString::fromUtf8("ma\xcc\x88rchen") << "Märchen" << none << true;
        // mar would find Märchen, where a may stand for ä, but here the e is a letter of its own
        // and cannot be skipped.
        QTest::newRow("an e that is not the umlaut's") << "mar" << "Maerchen" << none << false;
        // The reverse case: a plain a in the title does not stand for ae.
        QTest::newRow("ae is no other letter") << "maerz" << "Marz" << none << false;
        // ß.
        QTest::newRow("ss finds ß") << "strasse" << "Die Straße der Kinder" << none << true;
        QTest::newRow("ß finds ß") << "straße" << "Die Straße der Kinder" << none << true;
        QTest::newRow("ß finds ss") << "straße" << "Die Strasse der Kinder" << none << true;
        QTest::newRow("a start up to ß") << "gie" << "Robo Rübe gießt den Garten" << none << true;
        QTest::newRow("capital sharp s") << "strasse" << "DIE STRAẞE" << none << true;
        // Accents and other letters.
        QTest::newRow("accent of the title") << "cafe" << "Café am Meer" << none << true;
        QTest::newRow("accent of the query") << "café" << "Cafe am Meer" << none << true;
        QTest::newRow("cedilla and tilde") << "garcon senor" << "Garçon und Señor" << none << true;
        QTest::newRow("a letter without a mark") << "oresund" << "Øresund" << none << true;
        QTest::newRow("a ligature") << "aesop" << "Æsop erzählt" << none << true;
        // Word starts.
        QTest::newRow("the start of a later word") << "lat" << fuchs << none << true;
        QTest::newRow("the middle of a word") << "terne" << fuchs << none << false;
        // The title's word may be longer than the query's, not shorter: Fuchs does not begin with
        // fuchsbau.
        QTest::newRow("a word longer than the title's") << "fuchsbau" << fuchs << none << false;
        QTest::newRow("words split at a hyphen") << "nacht" << "Gute-Nacht-Geschichten" << none << true;
        // The apostrophe leaves a word s of its own; no other word of this title begins with s.
        QTest::newRow("words split at an apostrophe") << "s" << "Omas's Garten" << none << true;
        QTest::newRow("digits are words") << "3" << "Die 3 Detektive" << none << true;
        QTest::newRow("a number starts") << "20" << "Im Jahr 2050" << none << true;
        // Several words.
        QTest::newRow("every word begins one") << "fuchs lat" << fuchs << none << true;
        QTest::newRow("in any order") << "lat fuchs" << fuchs << none << true;
        QTest::newRow("spaces and punctuation around") << "  fuchs,  lat! " << fuchs << none << true;
        QTest::newRow("one word begins none") << "fuchs igel" << fuchs << none << false;
        // fuchs begins a word of the title and einschl one of the folder. Each query word may find
        // its place in a different text.
        QTest::newRow("one word of the title, one of a folder")
            << "fuchs einschl" << fuchs << QStringList({"Zum Einschlafen"}) << true;
        QTest::newRow("a word of the second folder")
            << "abenteuer" << fuchs << QStringList({"Zum Einschlafen", "Abenteuer & Spaß"}) << true;
        QTest::newRow("a folder's word with ß as ss")
            << "spass" << fuchs << QStringList({"Abenteuer & Spaß"}) << true;
        // Nothing found, nothing asked.
        QTest::newRow("nothing matches") << "drache" << fuchs << none << false;
        // A query without words would match everything if the rule only asked that every word be
        // found; it must match nothing instead. The two rows below reach the same case through
        // separators.
        QTest::newRow("an empty query") << "" << fuchs << none << false;
        QTest::newRow("only spaces") << "   " << fuchs << none << false;
        QTest::newRow("only punctuation") << "&-!" << fuchs << none << false;
    }

    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(QStringList, folders);
        QFETCH(bool, found);
        QCOMPARE(matchesSearch(query, title, folders), found);
    }

    // The index finds, per section and in shelf order, exactly the items that
    // the rule accepts, for queries typed letter by letter.
    void theIndexFindsWhatTheRuleFinds()
    {
        const Shelves shelves = detail::parseYouthShelfBytes(bench::generateYouthCatalog(1 << 20),
                                                             {QStringLiteral("kestrava.example"),
                                                              QStringLiteral("download.kestrava.example")});
        const SearchIndex index(shelves);
        qsizetype hitsInAll = 0;
        for (const QString &typed : {QStringLiteral("mae chen"), QStringLiteral("grosse ritter"),
                                     QStringLiteral("Über Hörspiel"), QStringLiteral("drache zz")}) {
            // Each start of the text is a query of its own: m, ma, mae, then mae with a trailing
            // space, then mae c. This covers unfinished words and separators at the end.
            for (qsizetype length = 1; length <= typed.size(); ++length) {
                const QString query = typed.left(length);
                const SearchHits hits = index.find(query);
                for (YouthSection section : allYouthSections) {
                    // Positions within the section's list, ascending because i counts up; the
                    // index must return the same order.
                    QList<qsizetype> expected;
                    const QList<ShelfItem> &items = shelves[section];
                    for (qsizetype i = 0; i < items.size(); ++i) {
                        QStringList folders;
                        // The names of all nodes of all paths go into one list, so a folder at any
                        // depth can match.
                        for (const CategoryPath &path : items[i].paths) {
                            for (const CategoryNode &node : path)
                                folders.append(node.name);
                        }
                        if (matchesSearch(query, items[i].post.title, folders))
                            expected.append(i);
                    }
                    QCOMPARE(hits[std::size_t(section)], expected);
                    hitsInAll += expected.size();
                }
            }
        }
        // The queries find something, not only nothing.
        QVERIFY(hitsInAll > 1000);
        // Every word must begin something, so the section stays empty as soon as one of the two
        // words finds nothing there.
        QVERIFY(index.find(QStringLiteral("drache zz"))[0].isEmpty());
        // A default-made index holds no titles and must answer with empty lists.
        QVERIFY(SearchIndex().find(QStringLiteral("drache"))[0].isEmpty());
    }
};

// Runs without an application object, so the tests here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TitleSearchTest)
#include "tst_title_search.moc"
