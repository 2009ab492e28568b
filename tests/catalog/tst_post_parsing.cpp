/*
 * Checks how JSON posts with HTML content become catalog entries: which addresses are accepted,
 * how integers, texts and slugs are read, how cover, e-book, audio and tracklist are picked, and
 * how categories decide section and path. Single rules are tested first by calling their functions
 * directly. The later tests mostly take one route: post builds a valid post, the test changes a
 * field or the HTML, and youth or one runs parseCatalog and hands back the youth entries. Accepted
 * and refused addresses are compared as text through show, with "none" for a refusal.
 */
#include "catalog/PostParsing.h"
#include "catalog/SiteUrl.h"
#include "core/Slug.h"
#include "html/Html.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kestrava;
using namespace kestrava::detail;

namespace {

const QStringList hosts{"kestrava.example", "www.kestrava.example", "download.kestrava.example"};

// Everything a post needs to be accepted is present, so a test changes just the part it is about.
// The default category 1 puts the post in the youth section of youthIndex. The link ends in a
// slash, so a relative b.epub resolves to /beitrag/b.epub.
QJsonObject post(const QString &content, const QJsonArray &categories = {1})
{
    return QJsonObject{
        {"link", "https://kestrava.example/beitrag/"},
        {"slug", "beitrag"},
        {"title", QJsonObject{{"rendered", "Titel"}}},
        {"content", QJsonObject{{"rendered", content}}},
        {"categories", categories},
    };
}

// Category 1 is the youth section itself and has an empty path; category 2 is the folder Ordner
// below it. Section membership and paths are kept apart, so a category has to be entered in both.
CategoryIndex youthIndex()
{
    CategoryIndex index;
    index.section(CatalogSection::youth) = {1, 2};
    index.youthCategories.insert(1, {});
    index.youthCategories.insert(2, {CategoryNode{2, "Ordner"}});
    return index;
}

// The entries of the youth section for these posts.
QList<CatalogEntry> youth(const QJsonArray &posts, const CategoryIndex &index = youthIndex())
{
    return parseCatalog(index, posts, hosts)[CatalogSection::youth];
}

// QCOMPARE returns from the calling function without a value, so it cannot be used in a helper
// that returns an entry. qFatal ends the whole run instead, before first() is called on an empty
// list.
CatalogEntry one(const QJsonObject &p)
{
    const QList<CatalogEntry> entries = youth({p});
    if (entries.size() != 1)
        qFatal("expected one entry, got %d", int(entries.size()));
    return entries.first();
}

// The fully encoded form makes escapes visible in the comparison, such as %20 for a space. The
// word "none" lets one text column hold both results and refusals.
QString show(const std::optional<QUrl> &url)
{
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("none");
}

QStringList urls(const QList<AudioSource> &sources)
{
    QStringList list;
    for (const AudioSource &source : sources)
        list << source.url.toString(QUrl::FullyEncoded) + u'|' + source.title.value_or(QStringLiteral("<none>"));
    return list;
}

} // namespace

class PostParsingTest : public QObject
{
    Q_OBJECT

private slots:
    // clang-format off
    void siteUrl_data()
    {
        // The column holds a QJsonValue and not a text, so that rows can also pass a number, null
        // or undefined.
        QTest::addColumn<QJsonValue>("value");
        // An empty base means that no base is passed at all.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        // There is no slash after post, so relative addresses resolve inside /a/b/: c.mp3 becomes
        // /a/b/c.mp3 and ../c.mp3 becomes /a/c.mp3.
        const QString article = QStringLiteral("https://kestrava.example/a/b/post");
        QTest::newRow("site") << QJsonValue("https://kestrava.example/x.mp3") << "" << "https://kestrava.example/x.mp3";
        QTest::newRow("www") << QJsonValue("https://www.kestrava.example/x") << "" << "https://www.kestrava.example/x";
        QTest::newRow("download") << QJsonValue("https://download.kestrava.example/b.epub") << ""
                                  << "https://download.kestrava.example/b.epub";
        QTest::newRow("trimmed") << QJsonValue(" \n https://kestrava.example/x\t") << "" << "https://kestrava.example/x";
        QTest::newRow("nbsp trimmed") << QJsonValue(QString::fromUtf16(u"\u00A0https://kestrava.example/x")) << ""
                                      << "https://kestrava.example/x";
        // Scheme and host are lower-cased, but the path keeps its capital X, since paths are
        // case-sensitive.
        QTest::newRow("upper-case scheme and host") << QJsonValue("HTTPS://KESTRAVA.Example/X") << ""
                                                    << "https://kestrava.example/X";
        // The port plays no part in the host check, yet it stays in the resulting address.
        QTest::newRow("port ignored") << QJsonValue("https://kestrava.example:8443/x") << ""
                                      << "https://kestrava.example:8443/x";
        // Raw spaces and umlauts are encoded instead of refused; ä becomes its two UTF-8 bytes,
        // %C3%A4. A percent sign without hex digits, as in the next row, becomes %25.
        QTest::newRow("lenient encoding") << QJsonValue("https://kestrava.example/a b/ä.mp3?q=1 2") << ""
                                          << "https://kestrava.example/a%20b/%C3%A4.mp3?q=1%202";
        QTest::newRow("stray percent") << QJsonValue("https://kestrava.example/100%") << ""
                                       << "https://kestrava.example/100%25";
        // An @ with nothing before it passes, while a user name or even a lone colon before the @
        // is refused further down.
        QTest::newRow("empty user info") << QJsonValue("https://@kestrava.example/x") << ""
                                         << "https://@kestrava.example/x";
        QTest::newRow("relative") << QJsonValue("../c.mp3") << article << "https://kestrava.example/a/c.mp3";
        QTest::newRow("relative sibling") << QJsonValue("c.mp3") << article << "https://kestrava.example/a/b/c.mp3";
        QTest::newRow("path-absolute") << QJsonValue("/c.mp3") << article << "https://kestrava.example/c.mp3";
        // Surplus steps upwards stop at the root: four of them from /a/b/ still give /c.
        QTest::newRow("too many dot-dots") << QJsonValue("../../../../c") << article << "https://kestrava.example/c";
        QTest::newRow("query only") << QJsonValue("?q") << article << "https://kestrava.example/a/b/post?q";
        QTest::newRow("network-path to allowed host") << QJsonValue("//download.kestrava.example/d.epub") << article
                                                      << "https://download.kestrava.example/d.epub";
        // Dot segments are removed when an address is resolved against a base, even if it is
        // absolute. Without a base, as in the next row, they stay in the path.
        QTest::newRow("absolute with dots against base") << QJsonValue("https://kestrava.example/a/./b/../c") << article
                                                         << "https://kestrava.example/a/c";
        QTest::newRow("absolute with dots without base") << QJsonValue("https://kestrava.example/a/./c") << ""
                                                         << "https://kestrava.example/a/./c";

        QTest::newRow("refused: not a text") << QJsonValue(5) << "" << "none";
        QTest::newRow("refused: null") << QJsonValue(QJsonValue::Null) << "" << "none";
        QTest::newRow("refused: undefined") << QJsonValue(QJsonValue::Undefined) << "" << "none";
        QTest::newRow("refused: empty") << QJsonValue("") << "" << "none";
        QTest::newRow("refused: blank") << QJsonValue("  \n ") << "" << "none";
        QTest::newRow("refused: http") << QJsonValue("http://kestrava.example/x") << "" << "none";
        QTest::newRow("refused: ftp") << QJsonValue("ftp://kestrava.example/x") << "" << "none";
        QTest::newRow("refused: other host") << QJsonValue("https://evil.example/x") << "" << "none";
        // Starting with an allowed name is not enough, because the host goes on after it.
        QTest::newRow("refused: suffix host") << QJsonValue("https://kestrava.example.evil/x") << "" << "none";
        QTest::newRow("refused: sub-domain") << QJsonValue("https://cdn.kestrava.example/x") << "" << "none";
        QTest::newRow("refused: trailing dot") << QJsonValue("https://kestrava.example./x") << "" << "none";
        QTest::newRow("refused: user") << QJsonValue("https://user@kestrava.example/x") << "" << "none";
        QTest::newRow("refused: user and password") << QJsonValue("https://u:p@kestrava.example/x") << "" << "none";
        QTest::newRow("refused: empty password") << QJsonValue("https://:@kestrava.example/x") << "" << "none";
        // Without a base there is neither scheme nor host to check, so relative addresses are
        // refused, even when the next row names an allowed host.
        QTest::newRow("refused: relative without base") << QJsonValue("/x.mp3") << "" << "none";
        QTest::newRow("refused: scheme-relative without base") << QJsonValue("//kestrava.example/x") << "" << "none";
        QTest::newRow("refused: network-path to other host") << QJsonValue("//evil.example/x") << article << "none";
        // A base lends nothing to an absolute address, which has to pass the host and scheme
        // checks by itself.
        QTest::newRow("refused: absolute other host with base") << QJsonValue("https://evil.example/x") << article
                                                                << "none";
        QTest::newRow("refused: http with base") << QJsonValue("http://kestrava.example/x") << article << "none";
        QTest::newRow("refused: javascript") << QJsonValue("javascript:alert(1)") << article << "none";
        QTest::newRow("refused: data") << QJsonValue("data:audio/mp3;base64,AA==") << article << "none";
        // The scheme is right, but without slashes there is no host that could match.
        QTest::newRow("refused: https without authority") << QJsonValue("https:x.mp3") << "" << "none";
        QTest::newRow("refused: bad host") << QJsonValue("https://kestrava example/x") << "" << "none";
        QTest::newRow("refused: bad port") << QJsonValue("https://kestrava.example:port/x") << "" << "none";
    }
    // clang-format on

    void siteUrl()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        const QUrl baseUrl(base);
        // Inside the class the plain name siteUrl means this test slot, so the tested function
        // needs its namespace. baseUrl is a local because the function takes a pointer, with
        // nullptr for no base.
        const std::optional<QUrl> url = detail::siteUrl(value, base.isEmpty() ? nullptr : &baseUrl, hosts);
        QCOMPARE(show(url), expected);
        // The overload for optional texts must agree with the JSON one, so rows that hold a text
        // run through both.
        if (value.isString()) {
            QCOMPARE(show(detail::siteUrl(std::optional<QString>(value.toString()), base.isEmpty() ? nullptr : &baseUrl,
                                          hosts)),
                     expected);
        }
    }

    void siteUrlOfAbsentAttribute()
    {
        QCOMPARE(show(detail::siteUrl(std::optional<QString>(), nullptr, hosts)), QStringLiteral("none"));
    }

    // clang-format off
    void integers_data()
    {
        QTest::addColumn<QString>("text");
        // The result is a text so that "none" and the limits of qint64 fit in the same column.
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "125" << "125";
        QTest::newRow("zero") << "0" << "0";
        // A leading zero does not switch to octal; 007 is simply 7.
        QTest::newRow("leading zeros") << "007" << "7";
        QTest::newRow("plus") << "+5" << "5";
        QTest::newRow("minus") << "-5" << "-5";
        QTest::newRow("white space") << " \t12\n " << "12";
        QTest::newRow("no-break space") << QString::fromUtf16(u"\u00A012\u00A0") << "12";
        QTest::newRow("hex") << "0x1F" << "31";
        QTest::newRow("hex upper digits") << "0xff" << "255";
        QTest::newRow("hex upper X") << "0X10" << "16";
        QTest::newRow("negative hex") << "-0x10" << "-16";
        QTest::newRow("maximum") << "9223372036854775807" << "9223372036854775807";
        // The magnitude 9223372036854775808 is one more than the largest qint64, so it is valid
        // with a minus sign and refused without one.
        QTest::newRow("minimum") << "-9223372036854775808" << "-9223372036854775808";
        QTest::newRow("hex maximum") << "0x7FFFFFFFFFFFFFFF" << "9223372036854775807";
        QTest::newRow("hex minimum") << "-0x8000000000000000" << "-9223372036854775808";
        QTest::newRow("above maximum") << "9223372036854775808" << "none";
        QTest::newRow("below minimum") << "-9223372036854775809" << "none";
        // Hex is read as a number and not as a bit pattern: 0x8000000000000000 is out of range and
        // does not wrap to the minimum.
        QTest::newRow("hex above maximum") << "0x8000000000000000" << "none";
        QTest::newRow("hex far above") << "0xFFFFFFFFFFFFFFFFF" << "none";
        QTest::newRow("empty") << "" << "none";
        QTest::newRow("blank") << "  " << "none";
        QTest::newRow("sign only") << "-" << "none";
        QTest::newRow("two signs") << "--5" << "none";
        QTest::newRow("prefix only") << "0x" << "none";
        QTest::newRow("fraction") << "1.5" << "none";
        QTest::newRow("exponent") << "1e3" << "none";
        QTest::newRow("inner space") << "1 2" << "none";
        QTest::newRow("unit") << "12ms" << "none";
        QTest::newRow("hex digits without prefix") << "1F" << "none";
        // A sign is accepted once, before the 0x prefix and directly in front of what follows.
        QTest::newRow("sign after prefix") << "0x-5" << "none";
        QTest::newRow("space after sign") << "- 5" << "none";
        // Unicode counts these as decimal digits too, but they are not accepted.
        QTest::newRow("arabic-indic digits") << QString::fromUtf16(u"\u0661\u0662") << "none";
    }
    // clang-format on

    void integers()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<qint64> value = parseInteger(text);
        QCOMPARE(value ? QString::number(*value) : QStringLiteral("none"), expected);
    }

    void plainTextRule()
    {
        QCOMPARE(plainText(QStringLiteral("  <p>Hallo &amp; <b>Welt</b></p>\n")), QStringLiteral("Hallo & Welt"));
        QCOMPARE(plainText(QString::fromUtf16(u"\u00A0 Titel\u2003\u00A0")), QStringLiteral("Titel"));
        // Entities have to be decoded before trimming, or the no-break spaces they stand for would
        // stay around the title.
        QCOMPARE(plainText(QStringLiteral("&nbsp;Titel&nbsp;")), QStringLiteral("Titel"));
        QCOMPARE(plainText(QStringLiteral("<p></p>")), QString());
        QCOMPARE(plainText(QStringLiteral("<p> &#160; </p>")), QString());
        // A comment disappears without leaving a space, so the two letters join.
        QCOMPARE(plainText(QStringLiteral("a<!-- c -->b")), QStringLiteral("ab"));
        QCOMPARE(plainText(QStringLiteral("a\r\nb")), QStringLiteral("a\nb"));
        // An entity is decoded even when its semicolon is missing, as HTML parsers do. In the next
        // line a < followed by a space opens no tag and stays as text.
        QCOMPARE(plainText(QStringLiteral("Tom &amp Jerry")), QStringLiteral("Tom & Jerry"));
        QCOMPARE(plainText(QStringLiteral("x < y")), QStringLiteral("x < y"));
    }

    void slugRule_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "jugend-7" << true;
        QTest::newRow("digits") << "123" << true;
        // Lower-case ASCII letters, digits and dashes are allowed in any arrangement, so dashes
        // alone are a valid slug.
        QTest::newRow("dashes") << "--" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("upper case") << "Jugend-7" << false;
        QTest::newRow("underscore") << "jugend_7" << false;
        // The whole text has to match. In a regular expression a plain $ would also match before a
        // final line break and let this row through.
        QTest::newRow("trailing line break") << "jugend-7\n" << false;
        QTest::newRow("leading line break") << "\njugend-7" << false;
        QTest::newRow("space") << "jugend 7" << false;
        QTest::newRow("umlaut") << "märchen" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("dot") << "a.b" << false;
    }

    void slugRule()
    {
        QFETCH(QString, slug);
        QFETCH(bool, valid);
        QCOMPARE(isSlug(slug), valid);
        // The same rule decides in parseCatalog: a post with an invalid slug gives no entry.
        QJsonObject p = post("");
        p["slug"] = slug;
        QCOMPARE(youth({p}).size(), valid ? 1 : 0);
    }

    // Posts with one field removed or replaced stand next to list items that are not objects. As
    // the rest of each post is valid, an entry in the result points straight to the check that no
    // longer holds.
    void unusablePostsAreSkipped()
    {
        QJsonObject otherHost = post("");
        otherHost["link"] = "https://evil.example/beitrag/";
        QJsonObject http = post("");
        http["link"] = "http://kestrava.example/beitrag/";
        QJsonObject noSlug = post("");
        noSlug.remove("slug");
        QJsonObject numberSlug = post("");
        numberSlug["slug"] = 5;
        QJsonObject emptyTitle = post("");
        // The title is there, but nothing is left of it after tags and the no-break space are
        // removed, so it counts as empty.
        emptyTitle["title"] = QJsonObject{{"rendered", "<p>&nbsp;</p>"}};
        QJsonObject titleNoObject = post("");
        titleNoObject["title"] = "Titel";
        QJsonObject noCategories = post("");
        noCategories.remove("categories");
        QJsonObject categoriesNoList = post("");
        categoriesNoList["categories"] = 1;
        const QJsonArray posts{otherHost,  http,          noSlug,           numberSlug,
                               emptyTitle, titleNoObject, noCategories,     categoriesNoList,
                               5,          "text",        QJsonValue::Null, QJsonArray{}};
        const CatalogBySection result = parseCatalog(youthIndex(), posts, hosts);
        // All sections are searched, not just youth, so a post that ends up in the wrong place is
        // noticed as well.
        for (CatalogSection section : allCatalogSections)
            QVERIFY(result[section].isEmpty());
    }

    void entryFields()
    {
        // The categories 2 and 1 are known. The text "7", the fraction 1.5 and the unknown 99 are
        // passed over without making the post unusable.
        QJsonObject p = post("<p>Intro</p><img src=\"https://kestrava.example/bild.jpg\" alt=\"Bild\">"
                             "<a href=\"/buch.EPUB?x=1\">Buch</a><a href=\"/zweites.epub\">Zweites</a>",
                             QJsonArray{2, 1, "7", 1.5, 99});
        p["title"] = QJsonObject{{"rendered", " Die <em>Reise</em> &amp; mehr "}};
        p["excerpt"] = QJsonObject{{"rendered", "<p>Kurz&hellip;</p>\n"}};
        const CatalogEntry entry = one(p);
        QCOMPARE(entry.article, QUrl("https://kestrava.example/beitrag/"));
        QCOMPARE(entry.slug, QStringLiteral("beitrag"));
        QCOMPARE(entry.title, QStringLiteral("Die Reise & mehr"));
        QCOMPARE(entry.summary, QString::fromUtf16(u"Kurz\u2026"));
        QCOMPARE(show(entry.image), QStringLiteral("https://kestrava.example/bild.jpg"));
        QCOMPARE(entry.imageDescription, QStringLiteral("Bild"));
        // The first e-book link wins. Its ending is matched in spite of the capitals and against
        // the path alone, so the query does not get in the way and stays in the address.
        QCOMPARE(show(entry.epub), QStringLiteral("https://kestrava.example/buch.EPUB?x=1"));
        // The empty path of category 1 drops out because Ordner lies below it. The parentheses
        // keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(entry.youthPaths, (QList<CategoryPath>{{CategoryNode{2, "Ordner"}}}));
        QVERIFY(entry.audio.isEmpty());
        QVERIFY(entry.musicPaths.isEmpty());
    }

    void coverCandidates()
    {
        // Featured medium first.
        QJsonObject p = post("<img src=\"https://kestrava.example/img.jpg\" alt=\"Img\">");
        p["_embedded"] = QJsonObject{
            {"wp:featuredmedia",
             QJsonArray{QJsonObject{{"source_url", "https://kestrava.example/featured.jpg"}, {"alt_text", "Featured"}}}}};
        CatalogEntry entry = one(p);
        QCOMPARE(show(entry.image), QStringLiteral("https://kestrava.example/featured.jpg"));
        QCOMPARE(entry.imageDescription, QStringLiteral("Featured"));

        // An empty alt_text wins over the image's alt.
        p["_embedded"] = QJsonObject{{"wp:featuredmedia", QJsonArray{QJsonObject{{"alt_text", ""}}}}};
        entry = one(p);
        // Image and description are chosen separately: with no source_url the picture comes from
        // the content, while the description is still the empty alt_text.
        QCOMPARE(show(entry.image), QStringLiteral("https://kestrava.example/img.jpg"));
        QCOMPARE(entry.imageDescription, QString());

        // A null alt_text falls back to the image's alt; a number gives "".
        p["_embedded"] = QJsonObject{{"wp:featuredmedia", QJsonArray{QJsonObject{{"alt_text", QJsonValue::Null}}}}};
        QCOMPARE(one(p).imageDescription, QStringLiteral("Img"));
        p["_embedded"] = QJsonObject{{"wp:featuredmedia", QJsonArray{QJsonObject{{"alt_text", 3}}}}};
        QCOMPARE(one(p).imageDescription, QString());

        // Featured media that is not a non-empty list of objects counts as none.
        for (const QJsonValue &media : {QJsonValue(QJsonArray{}), QJsonValue(QJsonArray{"x"}), QJsonValue("x")}) {
            // With an empty list, a list holding a text, or a text in its place, the image's own
            // alt is used again.
            p["_embedded"] = QJsonObject{{"wp:featuredmedia", media}};
            QCOMPARE(one(p).imageDescription, QStringLiteral("Img"));
        }

        // A relative src is never used: the album player's cover is next.
        QJsonObject relative = post("<img src=\"/relative.jpg\" alt=\"Rel\"><div class=\"kv-album-player\" "
                                    "data-kv-cover=\"https://download.kestrava.example/cover.jpg\"></div>");
        entry = one(relative);
        QCOMPARE(show(entry.image), QStringLiteral("https://download.kestrava.example/cover.jpg"));
        // The skipped image still supplies the description, although the picture comes from the
        // player's cover.
        QCOMPARE(entry.imageDescription, QStringLiteral("Rel"));

        // The first image has no src, so its alt is passed over. The second has one, but its http
        // address is refused, which leaves no picture.
        QJsonObject none = post("<img alt=\"No src\"><img src=\"http://kestrava.example/x.jpg\">");
        entry = one(none);
        QCOMPARE(show(entry.image), QStringLiteral("none"));
        QCOMPARE(entry.imageDescription, QString()); // the first img[src] has no alt
    }

    void epubLinks()
    {
        // A link to another host is skipped and the search goes on. The next one resolves against
        // the article's link and keeps its fragment.
        QCOMPARE(show(one(post("<a href=\"https://evil.example/a.epub\">x</a><a href=\"b.epub#f\">y</a>")).epub),
                 QStringLiteral("https://kestrava.example/beitrag/b.epub#f"));
        // The path itself has to end in .epub. An ending inside the query, a longer ending such as
        // .epub.zip, or a link text without an href does not count.
        QCOMPARE(show(one(post("<a href=\"a.epub.zip\">x</a><a>b.epub</a><a href=\"?f=a.epub\">y</a>")).epub),
                 QStringLiteral("none"));
    }

    void audioSources()
    {
        // Links need a path ending in .mp3 in any letter case. An audio element has no such limit,
        // as sechs.ogg shows, but it gives at most one source: its first accepted address. Its own
        // src and the first source are refused here, sechs.ogg is taken, and sieben.mp3 is left
        // aside.
        const CatalogEntry entry = one(post(
            "<a href=\"eins.mp3\"> Eins </a>"
            "<a href=\"../beitrag/./eins.mp3\">Nochmal</a>"    // the same URL: ignored
            "<a href=\"ZWEI.MP3\"></a>"                        // upper case, no title
            "<a href=\"drei.mp3?download=1\">Drei</a>"         // query is not part of the path
            "<a href=\"vier.mp3.txt\">Vier</a>"                // not an mp3
            "<a href=\"https://evil.example/fuenf.mp3\">F</a>" // other host
            "<audio src=\"http://kestrava.example/x.mp3\" aria-label=\" Label \">"
            "<source src=\"https://evil.example/y.mp3\"><source src=\"/sechs.ogg\"><source src=\"/sieben.mp3\"></audio>"
            "<audio title=\"Titel\"><source src=\"/acht.mp3\"></audio>"
            "<audio><source src=\"http://kestrava.example/x.mp3\"></audio>")); // nothing accepted
        // Duplicates are found after resolving: ../beitrag/./eins.mp3 becomes the first address
        // again, and the title Eins stays. Link texts are trimmed, while the aria-label keeps its
        // spaces.
        QCOMPARE(urls(entry.audio), (QStringList{
                                        "https://kestrava.example/beitrag/eins.mp3|Eins",
                                        "https://kestrava.example/beitrag/ZWEI.MP3|<none>",
                                        "https://kestrava.example/beitrag/drei.mp3?download=1|Drei",
                                        "https://kestrava.example/sechs.ogg| Label ",
                                        "https://kestrava.example/acht.mp3|Titel",
                                    }));
        // Length and tracks come from an album player, and this post has none.
        for (const AudioSource &source : entry.audio) {
            QVERIFY(!source.durationMs);
            QVERIFY(source.tracks.isEmpty());
        }
    }

    void albumPlayerTracklist()
    {
        // The link and the player's audio element have the same address, so they end up as one
        // source, with the title from the link and the tracklist from the player. The duration "
        // 0x3E8 " goes through the integer rules and gives 1,000.
        const CatalogEntry entry = one(post("<a href=\"/album.mp3\">Album-Link</a>"
                                            "<div class=\"kv-album-player x\" data-kv-duration-ms=\" 0x3E8 \">"
                                            "<audio src=\"/album.mp3\" aria-label=\"Player\"></audio>"
                                            "<ol><li data-kv-track-ms=\"500\"> Zweites </li>"
                                            "<li data-kv-track-ms=\"0\"><b>Erstes</b></li>"
                                            "<li data-kv-track-ms=\"+500\">Zweites gleich</li>"
                                            "<li data-kv-track-ms=\"1000\">Am Ende</li>" // == duration: dropped
                                            "<li data-kv-track-ms=\"-1\">Negativ</li>"   // dropped
                                            "<li data-kv-track-ms=\"abc\">Kaputt</li>"   // dropped
                                            "<li data-kv-track-ms=\"200\">  </li>"       // empty title: dropped
                                            "<li data-kv-track-ms=\"999\">Knapp</li></ol></div>"));
        QCOMPARE(entry.audio.size(), 1);
        const AudioSource &source = entry.audio.first();
        QCOMPARE(source.title, std::optional<QString>("Album-Link"));
        QCOMPARE(source.durationMs, std::optional<qint64>(1000));
        // Tracks are sorted by start although the HTML lists 500 before 0. Equal starts keep their
        // order in the document, so Zweites stays before Zweites gleich. A start must lie below
        // the duration: 999 remains and 1,000 is dropped.
        QCOMPARE(source.tracks, (QList<Track>{{0, "Erstes"}, {500, "Zweites"}, {500, "Zweites gleich"}, {999, "Knapp"}}));
    }

    void tracklistWithoutDuration()
    {
        const auto content = html::Document::parseFragment(
            "<div class=\"kv-album-player\" data-kv-duration-ms=\"0\"><audio src=\"/a.mp3\"></audio>"
            "<span data-kv-track-ms=\"99999999\">Spät</span><span data-kv-track-ms=\"-5\">Neg</span></div>");
        // The result is a bare pointer, so content is kept in a variable that lives as long as the
        // player is used.
        const html::Element *player = content->selectFirst(u".kv-album-player");
        const AudioSource source =
            withTracklist(AudioSource{std::nullopt, "T", {}, QUrl("https://kestrava.example/a.mp3")}, *player);
        QCOMPARE(source.title, std::optional<QString>("T"));
        // A duration of 0 counts as unknown and not as an empty file. With no upper limit the
        // start 99,999,999 stays, while the negative one is still dropped.
        QCOMPARE(source.durationMs, std::nullopt);
        QCOMPARE(source.tracks, (QList<Track>{{99999999, "Spät"}}));
    }

    void playerWithoutAudioGivesNoTracklist()
    {
        // The link stands outside the player, and the player holds no audio element, so its
        // duration and track attach to nothing.
        const CatalogEntry entry = one(post("<a href=\"/a.mp3\">A</a><div class=\"kv-album-player\" "
                                            "data-kv-duration-ms=\"100\"><span data-kv-track-ms=\"0\">T</span></div>"));
        QCOMPARE(entry.audio.size(), 1);
        QVERIFY(!entry.audio.first().durationMs);
        QVERIFY(entry.audio.first().tracks.isEmpty());
        // Only the first audio element inside the player carries the list.
        const CatalogEntry two = one(post("<div class=\"kv-album-player\" data-kv-duration-ms=\"100\">"
                                          "<audio src=\"/b.mp3\"></audio><audio src=\"/c.mp3\"></audio>"
                                          "<span data-kv-track-ms=\"0\">T</span></div>"));
        QCOMPARE(two.audio.size(), 2);
        QCOMPARE(two.audio[0].tracks.size(), 1);
        QVERIFY(two.audio[1].tracks.isEmpty());
    }

    void sectionsAndPaths()
    {
        // Sections and paths are filled separately here: category 12 has an empty music path but
        // belongs to no section, and category 11 lies below 10.
        CategoryIndex index;
        index.section(CatalogSection::music) = {10, 11};
        index.section(CatalogSection::audio) = {20};
        index.section(CatalogSection::literature) = {30};
        index.section(CatalogSection::youth) = {40};
        index.musicCategories.insert(10, {CategoryNode{10, "A"}});
        index.musicCategories.insert(11, {CategoryNode{10, "A"}, CategoryNode{11, "B"}});
        index.musicCategories.insert(12, {});
        index.youthCategories.insert(40, {});
        auto make = [](const char *slug, const QJsonArray &categories) {
            QJsonObject p = post("", categories);
            p["slug"] = slug;
            return p;
        };
        // One post belongs to youth and audio, one has both music and literature, and the last has
        // only an unknown category and must appear nowhere.
        const CatalogBySection result = parseCatalog(index,
                                                     {make("youth-and-audio", {40, 20}), make("audio-only", {20}),
                                                      make("music", {10, 11, 12, 30}), make("none", {99})},
                                                     hosts);
        auto slugs = [&](CatalogSection s) {
            QStringList list;
            for (const CatalogEntry &entry : result[s])
                list << entry.slug;
            return list;
        };
        QCOMPARE(slugs(CatalogSection::music), QStringList{"music"});
        // A youth post is kept out of the audio section even though it also has category 20. Music
        // and literature do not exclude each other, so the music post appears in both.
        QCOMPARE(slugs(CatalogSection::audio), QStringList{"audio-only"});
        QCOMPARE(slugs(CatalogSection::literature), QStringList{"music"});
        QCOMPARE(slugs(CatalogSection::youth), QStringList{"youth-and-audio"});
        // Only B (below A) remains; the empty path of 12 is skipped.
        QCOMPARE(result[CatalogSection::music].first().musicPaths,
                 (QList<CategoryPath>{{CategoryNode{10, "A"}, CategoryNode{11, "B"}}}));
        // In the youth section a lone empty path is kept and means the top level, unlike in music,
        // where the empty path is skipped.
        QCOMPARE(result[CatalogSection::youth].first().youthPaths, (QList<CategoryPath>{{}}));
    }

    void youthPathsKeepOrderAndDuplicates()
    {
        CategoryIndex index = youthIndex();
        index.youthCategories.insert(3, {CategoryNode{3, "Drei"}});
        index.section(CatalogSection::youth).insert(3);
        // The categories 1, 3, 2 and 3 give three paths: the empty path of 1 drops out because
        // deeper ones exist, and the repeated 3 counts twice.
        QCOMPARE(youth({post("", {1, 3, 2, 3})}, index).first().youthPaths.size(), 3);
        const QList<CatalogEntry> entries = youth({post("", {3, 1, 2, 3})}, index);
        // The paths follow the order of the post's category list, not that of the numbers.
        QCOMPARE(entries.first().youthPaths,
                 (QList<CategoryPath>{{CategoryNode{3, "Drei"}}, {CategoryNode{2, "Ordner"}}, {CategoryNode{3, "Drei"}}}));
        // With no deeper path beside them, both empty paths stay, duplicates included.
        QCOMPARE(youth({post("", {1, 1})}, index).first().youthPaths, (QList<CategoryPath>{{}, {}}));
    }
};

// Creates a QCoreApplication but no GUI application. The moc include follows because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(PostParsingTest)
#include "tst_post_parsing.moc"
