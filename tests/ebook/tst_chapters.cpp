/*
 * Builds EPUB files in memory, extracts their chapters and compares them with expected values:
 * which spine entries count, how a body is split into paragraphs, where the title comes from,
 * which pictures are inlined and which errors end the extraction. Most tests go straight through
 * parseEpub, while extract() turns a thrown error into text, so that failures and the piecewise
 * parsing of large documents can be compared as values. The title, picture, piece and failure
 * tests share one set of pictures, made of a manifest part and the matching archive files, which
 * must be changed together.
 */
#include "ebook/ChapterCuts.h"
#include "ebook/ParseEpub.h"
#include "ebook/epub/EpubError.h"
#include "ebook/epub/ZipArchive.h"

#include "EpubFixture.h"

#include <QTest>
#include <QtConcurrent>

using namespace kestrava;
using namespace testing;

namespace {

// The chapters of a book, or the text form of the error that extraction throws.
struct Outcome
{
    QList<Chapter> chapters;
    QString error;
};

// Gives either chapters or an error text, never both. Only EpubError is caught; any other
// exception leaves the function. The splitting can be set by the caller so that the same bytes can
// be parsed whole and in pieces.
Outcome extract(const QByteArray &bytes, const detail::ChapterSplitting &splitting = {})
{
    try {
        return {detail::parseEpub(bytes, epub::defaultInflationLimit, splitting), QString()};
    } catch (const epub::EpubError &error) {
        return {{}, error.toString()};
    }
}

// The values go in unescaped, so "Images/Pic 1.png" stands in the manifest with a plain space,
// while the chapters refer to it as Pic%201.png.
QString item(const QString &id, const QString &href, const QString &mediaType)
{
    return QStringLiteral("<item id=\"%1\" href=\"%2\" media-type=\"%3\"/>").arg(id, href, mediaType);
}

QString dataUri(const QString &mediaType, const QByteArray &bytes)
{
    return "data:" + mediaType + ";base64," + QString::fromLatin1(bytes.toBase64());
}

// The exact markup expected for an accepted picture: src and alt and no other attribute. The
// default alt text is the one extraction gives a picture that has none of its own.
QString inlined(const QString &mediaType, const QByteArray &bytes, const QString &alt = "Buchillustration")
{
    return "<img src=\"" + dataUri(mediaType, bytes) + "\" alt=\"" + alt + "\">";
}

// Book pictures beside the chapter files: listed ones of every kind, and one that is only in the archive.
const QString pictureManifest = item("png", "Images/Pic 1.png", "image/png") + item("jpg", "Images/c.jpg", "image/jpeg")
                                + item("gif", "Images/a.gif", "image/gif") + item("webp", "Images/a.webp", "image/webp")
                                + item("svg", "Images/a.svg", "image/svg+xml")
                                + item("caps", "Images/caps.jpg", "image/JPEG")
                                + "<item id=\"untyped\" href=\"Images/untyped.PNG\"/>"
                                + "<item id=\"unknown\" href=\"Images/unknown.img\"/>";
// Each path is a manifest href below OEBPS/, except unlisted.png, which the manifest lacks on
// purpose. The GIF and WebP bytes are mere beginnings and unknown.img holds real PNG bytes, so the
// tests show that a picture's kind is taken from the manifest type or the file extension and not
// from its content.
const ZipFiles pictureFiles{{"OEBPS/Images/Pic 1.png", pngBytes()},   {"OEBPS/Images/c.jpg", jpegBytes()},
                            {"OEBPS/Images/a.gif", "GIF89a"},         {"OEBPS/Images/a.webp", "RIFFWEBP"},
                            {"OEBPS/Images/a.svg", "<svg/>"},         {"OEBPS/Images/caps.jpg", jpegBytes()},
                            {"OEBPS/Images/untyped.PNG", pngBytes()}, {"OEBPS/Images/unknown.img", pngBytes()},
                            {"OEBPS/Images/unlisted.png", pngBytes()}};

// The uncompressed size of all entries of an archive.
qint64 inflatedSize(const QByteArray &bytes)
{
    // Adds up the sizes that the archive's directory declares. sharedPictures uses the sum as the
    // exact inflation limit, so it relies on entries that declare their true size.
    qint64 size = 0;
    const epub::ZipArchive archive = epub::ZipArchive::open(bytes);
    for (const epub::ArchiveEntry &entry : archive.entries())
        size += entry.declaredSize();
    return size;
}

} // namespace

Q_DECLARE_METATYPE(QList<kestrava::Chapter>)

class ChaptersTest : public QObject
{
    Q_OBJECT

private slots:
    void walksTheSpine()
    {
        // nav.xhtml is left out, while toc.xhtml is kept although it holds a nav element, so the
        // content is not what decides. aside falls away through linear="no", and empty has text
        // and a comment but no element that could be a paragraph.
        const QString manifest = item("nav", "nav.xhtml", "application/xhtml+xml")
                                 + item("aside", "aside.xhtml", "application/xhtml+xml")
                                 + item("toc", "toc.xhtml", "application/xhtml+xml")
                                 + item("a", "a.xhtml", "application/xhtml+xml")
                                 + item("empty", "empty.xhtml", "application/xhtml+xml");
        const QString spine = "<itemref idref=\"nav\"/><itemref idref=\"aside\" linear=\"no\"/><itemref idref=\"toc\"/>"
                              "<itemref idref=\"empty\"/><itemref idref=\"a\"/><itemref idref=\"a\" linear=\"yes\"/>";
        const QByteArray bytes = epubOf(packageXml(manifest, spine),
                                        {{"OEBPS/nav.xhtml", xhtml("<p>nav</p>")},
                                         {"OEBPS/aside.xhtml", xhtml("<p>aside</p>")},
                                         {"OEBPS/toc.xhtml", xhtml("<nav><ol><li>toc</li></ol></nav>")},
                                         {"OEBPS/empty.xhtml", xhtml("only text <!-- and a comment -->")},
                                         {"OEBPS/a.xhtml", xhtml("<p>a</p>")}});
        // Skipped entries use up no number: toc is the first chapter kept and becomes "Abschnitt
        // 1". A document named twice in the spine gives two chapters, each with its own number.
        const QList<Chapter> expected{
            {"toc", {"<nav><ol><li>toc</li></ol></nav>"}, "Abschnitt 1"},
            {"a", {"<p>a</p>"}, "Abschnitt 2"},
            {"a", {"<p>a</p>"}, "Abschnitt 3"},
        };
        QCOMPARE(parseEpub(bytes), expected);
    }

    // Spine entries that are no chapter documents: pictures of the accepted
    // kinds become picture pages, items the manifest lacks are skipped.
    void spineEntries_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<Chapter>>("chapters");
        // An item whose href has a fragment gives no chapter, although the manifest lists it. Of
        // the five itemrefs only a.xhtml and b.xhtml remain, numbered 1 and 2.
        const QString fragments = item("a.xhtml", "a.xhtml", "application/xhtml+xml")
                                  + item("a.xhtml#o8", "a.xhtml#o8", "application/xhtml+xml")
                                  + item("a.xhtml#o12", "a.xhtml#o12", "application/xhtml+xml")
                                  + item("b.xhtml", "b.xhtml", "application/xhtml+xml");
        QTest::newRow("hrefs with fragments")
            << epubOf(packageXml(fragments, "<itemref idref=\"a.xhtml\"/><itemref idref=\"a.xhtml#o8\"/>"
                                            "<itemref idref=\"a.xhtml#o12\"/><itemref idref=\"unlisted\"/>"
                                            "<itemref idref=\"b.xhtml\"/>"),
                      {{"OEBPS/a.xhtml", xhtml("<p>a</p>")}, {"OEBPS/b.xhtml", xhtml("<p>b</p>")}})
            << QList<Chapter>{{"a.xhtml", {"<p>a</p>"}, "Abschnitt 1"}, {"b.xhtml", {"<p>b</p>"}, "Abschnitt 2"}};
        const QString cover = "<item id=\"cover\" href=\"Images/c.jpg\" media-type=\"image/jpeg\" "
                              "properties=\"cover-image\"/>";
        const QByteArray coverBook = epubOf(packageXml(cover + item("t", "t.xhtml", "application/xhtml+xml"),
                                                       "<itemref idref=\"cover\"/><itemref idref=\"t\"/>"),
                                            {{"OEBPS/Images/c.jpg", jpegBytes()}, {"OEBPS/t.xhtml", xhtml("<p>t</p>")}});
        // The picture page is titled "Cover" but still counts, so the text after it is "Abschnitt
        // 2".
        QTest::newRow("the cover picture") << coverBook
                                           << QList<Chapter>{{"cover", {inlined("image/jpeg", jpegBytes())}, "Cover"},
                                                             {"t", {"<p>t</p>"}, "Abschnitt 2"}};
        // A picture named twice gives two pages, and every picture page is titled "Cover", not
        // just the first.
        const QString pictureSpine = "<itemref idref=\"png\"/><itemref idref=\"jpg\"/><itemref idref=\"png\"/>";
        QTest::newRow("pictures only") << epubOf(packageXml(pictureManifest, pictureSpine), pictureFiles)
                                       << QList<Chapter>{{"png", {inlined("image/png", pngBytes())}, "Cover"},
                                                         {"jpg", {inlined("image/jpeg", jpegBytes())}, "Cover"},
                                                         {"png", {inlined("image/png", pngBytes())}, "Cover"}};
        // Although its type is an image type, an SVG file in the spine is parsed as a document.
        // Its element is written out again as <svg></svg> and titled like a text chapter.
        QTest::newRow("an svg page is markup")
            << epubOf(packageXml(pictureManifest, "<itemref idref=\"svg\"/>"), pictureFiles)
            << QList<Chapter>{{"svg", {"<svg></svg>"}, "Abschnitt 1"}};
    }

    void spineEntries()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<Chapter>, chapters);
        QCOMPARE(parseEpub(bytes), chapters);
    }

    void paragraphs_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("paragraphs");
        // A section or article that is the only element of the body is opened, and its element
        // children become the paragraphs. Otherwise the body's own element children do. Text and
        // comments between them are dropped in both cases.
        QTest::newRow("section unwrapped") << "<section><h1>T</h1><p>1</p><p>2</p><p>3</p></section>"
                                           << QStringList{"<h1>T</h1>", "<p>1</p>", "<p>2</p>", "<p>3</p>"};
        QTest::newRow("article unwrapped, text around it ignored")
            << "text <article><p class=\"x\">1</p>loose<p>2</p></article> <!-- c -->"
            << QStringList{"<p class=\"x\">1</p>", "<p>2</p>"};
        QTest::newRow("div kept whole") << "<div><h1>T</h1><p>1</p></div>"
                                        << QStringList{"<div><h1>T</h1><p>1</p></div>"};
        // The second element means that the section is no longer alone, so it stays whole as one
        // paragraph.
        QTest::newRow("section beside another element")
            << "<section><p>1</p></section><p>2</p>" << QStringList{"<section><p>1</p></section>", "<p>2</p>"};
        QTest::newRow("one level only") << "<section><section><p>1</p></section></section>"
                                        << QStringList{"<section><p>1</p></section>"};
        QTest::newRow("loose text dropped") << "a<p>1</p>b<p>2</p>c" << QStringList{"<p>1</p>", "<p>2</p>"};
        // Removal goes before the split: the video and the link stand directly in the body and
        // leave no empty paragraph behind, while a p that loses only part of its content stays.
        QTest::newRow("cleaned") << "<p>1<script>x()</script><style>p{}</style></p><video><source src=\"v.mp4\"></video>"
                                    "<p><iframe src=\"x\"></iframe><object data=\"o\"></object><audio src=\"a\"></audio>2</p>"
                                    "<link rel=\"stylesheet\" href=\"s.css\">"
                                 << QStringList{"<p>1</p>", "<p>2</p>"};
    }

    void paragraphs()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, paragraphs);
        const QList<Chapter> chapters = parseEpub(bookOf({{"c", body}}));
        QCOMPARE(chapters.size(), 1);
        QCOMPARE(chapters[0].paragraphs, paragraphs);
    }

    // clang-format off
    void titles_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        // The text of nested elements is joined first and then trimmed at both ends, so "\n Ein ",
        // "Titel" and " " give "Ein Titel".
        QTest::newRow("h1 text joined and trimmed") << "<p>x</p><h1>\n Ein <b>Titel</b> </h1>" << "Ein Titel";
        QTest::newRow("only an h2") << "<h2>Zwei</h2><p>x</p>" << "Zwei";
        QTest::newRow("first in document order") << "<div><h2>B</h2></div><h1>A</h1>" << "B";
        // The heading is found and its text is empty after trimming. The search ends there, so the
        // title stays empty although the picture alone would have given "Cover".
        QTest::newRow("blank heading gives no fallback") << "<h1>  </h1><p><img src=\"Images/c.jpg\"></p>" << "";
        // The title is read before unwanted elements are removed. Taking it afterwards would lose
        // "Weg" and give "Abschnitt 1".
        QTest::newRow("heading inside a removed element") << "<object><h1>Weg</h1></object><p>x</p>" << "Weg";
        QTest::newRow("inlined picture") << "<p><img src=\"Images/c.jpg\"></p>" << "Cover";
        // Only a picture that was really inlined makes a chapter a "Cover". This one is missing
        // from the manifest and is removed, so the numbered title applies.
        QTest::newRow("removed picture") << "<p><img src=\"Images/unlisted.png\"></p>" << "Abschnitt 1";
        QTest::newRow("h3 is no heading") << "<h3>Drei</h3>" << "Abschnitt 1";
        // Trimming touches the ends only; the line break and tabs inside the heading are kept as
        // they are.
        QTest::newRow("line breaks kept") << "<h1>Getting Around: Navigating an\n\t\t\tEPUB</h1>"
                                          << "Getting Around: Navigating an\n\t\t\tEPUB";
    }
    // clang-format on

    void titles()
    {
        QFETCH(QString, body);
        QFETCH(QString, title);
        const QList<Chapter> chapters = parseEpub(bookOf({{"c", body}}, pictureManifest, pictureFiles));
        QCOMPARE(chapters.size(), 1);
        QCOMPARE(chapters[0].title, title);
    }

    void coverPage()
    {
        // The picture stands directly in the body, so it is a paragraph by itself. Its width and
        // class are lost because the element is written anew.
        const QList<Chapter> chapters = parseEpub(bookOf(
            {{"cover", "<img src=\"Images/c.jpg\" width=\"600\" class=\"cover\">"}}, pictureManifest, pictureFiles));
        const QList<Chapter> expected{{"cover", {inlined("image/jpeg", jpegBytes())}, "Cover"}};
        QCOMPARE(chapters, expected);
    }

    // clang-format off
    void pictures_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("paragraph");
        const QString png = inlined("image/png", pngBytes());
        // Resolved from OEBPS/: ".." leads to the archive's root, then OEBPS/Images/Pic 1.PNG
        // after decoding %20, which matches Pic 1.png without regard to case. The given alt text
        // is kept and the title attribute dropped.
        QTest::newRow("escaped name, other case, up and down")
            << "<img src=\"../OEBPS/Images/Pic%201.PNG\" alt=\"Ein Bild\" title=\"t\">" << "<p>" + inlined("image/png", pngBytes(), "Ein Bild") + "</p>";
        QTest::newRow("query and fragment ignored") << "<img src=\"./Images/c.jpg?size=2#top\">" << "<p>" + inlined("image/jpeg", jpegBytes()) + "</p>";
        QTest::newRow("gif") << "<img src=\"Images/a.gif\">" << "<p>" + inlined("image/gif", "GIF89a") + "</p>";
        QTest::newRow("webp") << "<img src=\"Images/a.webp\">" << "<p>" + inlined("image/webp", "RIFFWEBP") + "</p>";
        // This manifest item has no media type, so the extension decides, in capitals too. The
        // next row has neither a type nor an extension that is known, and its picture is removed.
        QTest::newRow("type from the extension") << "<img src=\"Images/untyped.PNG\">" << "<p>" + png + "</p>";
        QTest::newRow("unknown extension") << "<img src=\"Images/unknown.img\">" << "<p></p>";
        QTest::newRow("svg file") << "<img src=\"Images/a.svg\">" << "<p></p>";
        // A media type that is present is compared exactly and settles the matter: "image/JPEG" is
        // refused, and the extension .jpg is not asked.
        QTest::newRow("type in capitals") << "<img src=\"Images/caps.jpg\">" << "<p></p>";
        QTest::newRow("not in the manifest") << "<img src=\"Images/unlisted.png\">" << "<p></p>";
        QTest::newRow("web address") << "<img src=\"https://example.org/Images/c.jpg\">" << "<p></p>";
        QTest::newRow("network path") << "<img src=\"//example.org/Images/c.jpg\">" << "<p></p>";
        QTest::newRow("data URI") << "<img src=\"" + dataUri("image/png", pngBytes()) + "\">" << "<p></p>";
        QTest::newRow("fragment only") << "<img src=\"#Images/c.jpg\">" << "<p></p>";
        QTest::newRow("no reference") << "<img alt=\"x\">" << "<p></p>";
        // The leading slash starts at the archive's root, where there is no Images folder; the
        // file lies in OEBPS/Images.
        QTest::newRow("not a file of the chapter's folder") << "<img src=\"/Images/c.jpg\">" << "<p></p>";
        QTest::newRow("href when there is no src") << "<img href=\"Images/a.gif\">" << "<p>" + inlined("image/gif", "GIF89a") + "</p>";
        // The whole svg element gives way to one img, not just the image inside it. Its reference
        // may come from xlink:href or, as in the next row, from href.
        QTest::newRow("svg image replaces its svg")
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 1 1\">"
               "<image width=\"1\" height=\"1\" xlink:href=\"Images/Pic%201.png\"></image></svg>"
            << "<p>" + png + "</p>";
        // A refused picture takes its surrounding svg with it, but the text that follows in the
        // paragraph must survive.
        QTest::newRow("svg image refused with its svg")
            << "<svg><image href=\"Images/a.svg\"></image></svg>text" << "<p>text</p>";
    }
    // clang-format on

    void pictures()
    {
        QFETCH(QString, picture);
        QFETCH(QString, paragraph);
        const QList<Chapter> chapters = parseEpub(
            bookOf({{"c", "<h1>T</h1><p>" + picture + "</p>"}}, pictureManifest, pictureFiles));
        // The heading is paragraph 0, so the picture's paragraph is at index 1. inlineParagraphs()
        // puts the picture data back into the markup, which paragraphs itself leaves out, and
        // value(1) gives an empty string if the paragraph is missing.
        QCOMPARE(chapters[0].inlineParagraphs().value(1), paragraph);
    }

    // The pictures resolve against the chapter's own folder.
    void picturesOfANestedChapter()
    {
        // Seen from OEBPS/Text/, "../Images" is OEBPS/Images. Resolved against the folder of the
        // package document, the same reference would miss it.
        const QByteArray bytes = epubOf(
            packageXml(item("c", "Text/ch1.xhtml", "application/xhtml+xml") + pictureManifest, "<itemref idref=\"c\"/>"),
            ZipFiles{{"OEBPS/Text/ch1.xhtml", xhtml("<p><img src=\"../Images/Pic%201.PNG\"></p>")}} + pictureFiles);
        QCOMPARE(parseEpub(bytes)[0].inlineParagraphs(), QStringList{"<p>" + inlined("image/png", pngBytes()) + "</p>"});
    }

    // Every archive entry is inflated once however often it is used, and the
    // chapters share one encoded copy of each picture.
    void sharedPictures()
    {
        QString manifest = item("pic", "Images/pic.png", "image/png");
        QString spine;
        // Repeated 40 times so that the picture has some weight: inflating it a second time goes
        // well beyond the limit set below.
        ZipFiles files{{"OEBPS/Images/pic.png", pngBytes().repeated(40)}};
        for (int i = 0; i < 30; ++i) {
            const QString id = "c" + QString::number(i);
            manifest += item(id, id + ".xhtml", "application/xhtml+xml");
            spine += "<itemref idref=\"" + id + "\"/>";
            files.append({"OEBPS/" + id + ".xhtml",
                          xhtml("<p><img src=\"Images/pic.png\"></p><svg><image href=\"Images/pic.png\"></image></svg>")});
        }
        // The spine names one document three times and the picture once.
        spine += "<itemref idref=\"c0\"/><itemref idref=\"c0\"/><itemref idref=\"pic\"/>";
        const QByteArray bytes = epubOf(packageXml(manifest, spine), files);

        // The limit is exactly the sum of all entries, which leaves no room to inflate any of them
        // twice. A document or picture read again for a later use would make this call throw.
        const QList<Chapter> chapters = parseEpubWithin(bytes, inflatedSize(bytes));
        // 30 chapters, two more uses of c0 and the picture page. The indexes 30 and 31 are
        // therefore c0 again, and 32 is the picture.
        QCOMPARE(chapters.size(), 33);
        const QString picture = inlined("image/png", pngBytes().repeated(40));
        // Both forms, the img in a paragraph and the svg that stands alone, end as the same
        // inlined picture.
        QCOMPARE(chapters[31].inlineParagraphs(), (QStringList{"<p>" + picture + "</p>", picture}));
        QCOMPARE(chapters[32].inlineParagraphs(), QStringList{picture});
        QCOMPARE(chapters[32].title, QStringLiteral("Cover"));
        QVERIFY(chapters[0].pictures);
        QCOMPARE(chapters[0].pictures->size(), 1);
        for (const Chapter &chapter : chapters) {
            QCOMPARE(chapter.pictures, chapters[0].pictures);
            // The encoded data must not appear in the paragraphs themselves, or each chapter would
            // carry its own copy of it.
            QVERIFY(!chapter.paragraphs.join(QString()).contains("base64"));
        }
        QCOMPARE(extract(bytes).chapters, chapters);
    }

    // A chapter document may hold up to 64 MiB of markup.
    void aLargeChapterOpens()
    {
        const QString paragraph = "<p>" + QString("Ein langer Satz. ").repeated(60) + "</p>";
        // The paragraph has 60 times 17 characters and 7 for its tags, 1027 in all, and only
        // ASCII, so characters are bytes. That gives 17357 paragraphs, about 17 MiB of markup in a
        // single chapter.
        const int count = int(qint64(17) * 1024 * 1024 / paragraph.size());
        const QList<Chapter> chapters = parseEpub(
            bookOf({{"c", "<section><h1>T</h1>" + paragraph.repeated(count) + "</section>"}}));
        QCOMPARE(chapters.size(), 1);
        // One more than the repeated paragraphs, for the heading. The lone section is opened for a
        // document of this size as well.
        QCOMPARE(chapters[0].paragraphs.size(), count + 1);
        QCOMPARE(chapters[0].paragraphs.last(), paragraph);
        QCOMPARE(chapters[0].title, QStringLiteral("T"));
    }

    // A large chapter is parsed in pieces, cut between the children of the
    // body or of its lone section; its chapters are those of the document
    // parsed whole, also where the markup makes the cuts wrong.
    void piecesGiveTheWholeDocument_data()
    {
        QTest::addColumn<QByteArray>("document");
        const auto body = [](const QString &content) { return xhtml(content); };
        QTest::newRow("section") << body("<section><h1>T</h1><p>1</p><p>2 <b>b</b></p><p>3</p></section>");
        QTest::newRow("article of sections")
            << body("<article><section><p>1</p></section><section><p>2</p></section></article>");
        QTest::newRow("section after a script") << body("<script>x()</script><section><p>1</p><p>2</p></section>");
        QTest::newRow("section and a paragraph") << body("<section><p>1</p><p>2</p></section><p>3</p>");
        QTest::newRow("body paragraphs") << body("a<h2>T</h2>b<p>1</p><p>2</p><div><p>3</p></div>c");
        // An open p is ended by the next p, div or ul without an end tag of its own, so children
        // end at places where the markup shows no closing tag.
        QTest::newRow("unclosed paragraphs") << body("<p>1<p>2<div>x</div><p>3<ul><li>a<li>b</ul>");
        // HTML reopens formatting such as b and i in the paragraphs that follow when it was not
        // closed. A piece parsed on its own would not know of it and would lose the bold or italic
        // text.
        QTest::newRow("formatting left open") << body("<p><b>1</p><p>2</p></b><p>3</p><i><p>4</p><p>5</p>");
        QTest::newRow("misnested") << body("<b><p>1</b>2</p><p>3</p>");
        // HTML ignores the slash on a div, so the element stays open and takes in both paragraphs.
        // Reading it as closed would cut in the wrong place.
        QTest::newRow("self-closed div") << body("<div/><p>1</p><p>2</p>");
        QTest::newRow("comment left open") << body("<p>1</p><p>2</p><!-- <p>3</p>");
        // <!--> and <!---> are complete comments, and --!> ends one too. The p inside the last
        // comment is text and must not count as a child.
        QTest::newRow("comments between") << body("<p>1</p><!-- a --><!--> <!---><p>2</p><!-- <p> --!><p>3</p>");
        // The first form is never ended, and while it counts as open the parser ignores a further
        // form tag, even after the div is closed. This state reaches across the cuts.
        QTest::newRow("form left open") << body("<div><form></div><p>1</p><form><p>2</p></form><p>3</p>");
        // A p directly inside a table is moved out in front of it, and the last table stays open
        // to the end of the document.
        QTest::newRow("tables") << body(
            "<table><tr><td>1</td></tr></table><p>2</p><table><p>x</p></table><p>3</p><table>");
        // A p start tag inside svg breaks out of it, and <g/> is really self-closing there, unlike
        // <div/> in HTML. Tags must be read by the rules of the element around them.
        QTest::newRow("svg and math") << body(
            "<p>1</p><svg><p>2</p></svg><math><mi>x</mi></math><svg><g/><title>t</title></svg><p>3</p>");
        QTest::newRow("svg left open") << body("<p>1</p><svg><g><p>2</p><p>3</p>");
        // Tags inside textarea, xmp and style are plain text. Taking the p in the textarea for an
        // element would upset the count of open elements.
        QTest::newRow("raw text") << body(
            "<p>1</p><textarea><p>no</p></textarea><xmp></p></xmp><p>2</p><style>p{}</style><p>3</p>");
        // After <!-- and a nested <script>, the first </script> does not end the outer script;
        // only the second one does.
        QTest::newRow("script with a comment")
            << body("<p>1</p><script><!-- <script> </script> --></script><p>2</p><p>3</p>");
        // Nothing ends plaintext, so everything after it, tags included, is its text.
        QTest::newRow("plaintext") << body("<p>1</p><plaintext><p>2</p><p>3</p>");
        QTest::newRow("template and select")
            << body("<template><p>1</p></template><select><option>1<p>x</p></select><p>2</p><p>3</p>");
        // Content after </body> and even after </html> still goes into the body, so neither tag
        // marks the end of the children.
        QTest::newRow("end tags of body and html") << body("<p>1</p></body><p>2</p></html><p>3</p><!-- c --><p>4</p>");
        // A > or /> within a quoted attribute value does not end the tag, and tag names match in
        // any case.
        QTest::newRow("case and attributes")
            << body("<P CLASS='a>b'>1</P><SECTION title=\"/>\"><p>2</p></SECTION><p x=y>3</p>");
        QTest::newRow("headings") << body("<p>x</p><object><h1>Weg</h1></object><h1>Da</h1><h2>Auch</h2>");
        QTest::newRow("pictures") << body(
            "<p><img src=\"Images/c.jpg\"></p><p>1</p><svg><image href=\"Images/Pic%201.png\"></image></svg><p>2</p>");
        // The first picture replaces the svg and the second then finds nothing to replace. Parsing
        // in pieces has to fail with the same text as parsing the whole document.
        QTest::newRow("picture error") << body(
            "<p>1</p><svg><image href=\"Images/c.jpg\"></image><image href=\"Images/a.gif\"></image></svg><p>2</p>");
        QTest::newRow("only removed elements") << body("<script>1</script><style>p{}</style><link rel=\"x\">");
        QTest::newRow("nested deeply") << body(QString("<div>").repeated(1500) + "<p>1</p>"
                                               + QString("</div>").repeated(1500) + "<p>2</p>");
        // A decoder may take U+FEFF at the start of its input for a byte order mark and drop it.
        // In the middle of the document it is a character that must be kept, also where a piece
        // begins with it.
        QTest::newRow("zero width no-break space at a cut") << body("<p>1</p>\ufeff<p>2</p>\ufeffx<p>3</p>");
        // 0xC3 starts a two-byte sequence that the following "<" breaks off, and 0xFF never occurs
        // in UTF-8. Each must be replaced just as in the whole document, without swallowing the
        // tag next to it.
        QTest::newRow("malformed UTF-8 at a cut")
            << QByteArray(xhtml("<p>1</p>").replace("</body>", "\xc3<p>2</p>\xff<p>3</p></body>"));
        // The loose text already opens a body, so the real <body> tag opens no second one. In the
        // next row the p in the head has the same effect.
        QTest::newRow("text before the body")
            << QByteArray("<html><head><title>t</title></head>text<body><p>1</p><p>2</p></body></html>");
        QTest::newRow("element in the head")
            << QByteArray("<html><head><p>0</p></head><body class=\"x\"><p>1</p><p>2</p></body></html>");
        QTest::newRow("no body tag") << QByteArray("<html><head></head><p>1</p><p>2</p></html>");
        QTest::newRow("frameset") << QByteArray(
            "<html><frameset><frame src=\"a.html\"></frameset><body><p>1</p></body></html>");
        // Without a doctype the document is parsed in quirks mode, where a table does not end an
        // open p. Pieces have to be parsed in the same mode, or the first paragraph would fall
        // apart.
        QTest::newRow("quirks mode table")
            << QByteArray("<html><body><p>1<table><tr><td>2</td></tr></table>3</p><p>4</p></body></html>");
        QTest::newRow("the marker in the text")
            << body("<p>1</p><KESTRAVA-PIECE-END></KESTRAVA-PIECE-END><form></form><p>2</p><!--");
    }

    void piecesGiveTheWholeDocument()
    {
        QFETCH(QByteArray, document);
        const QByteArray bytes = epubOf(packageXml(item("c", "c.xhtml", "application/xhtml+xml") + pictureManifest,
                                                   "<itemref idref=\"c\"/>"),
                                        ZipFiles{{"OEBPS/c.xhtml", document}} + pictureFiles);
        // The largest possible threshold keeps every document whole, which gives the reference.
        // Below, a threshold of 0 has even these tiny documents cut.
        const Outcome whole = extract(bytes, {std::numeric_limits<qsizetype>::max(), 0});
        // From cuts after every child up to pieces that hold many children or the entire short
        // document, so that each trap above falls at a cut, beside one and far from one.
        for (const qsizetype pieceSize : {1, 9, 40, 200}) {
            const Outcome pieces = extract(bytes, {0, pieceSize});
            // Errors are compared first, since some rows fail on purpose, such as the one with the
            // frameset; there both outcomes have no chapters.
            QCOMPARE(pieces.error, whole.error);
            QCOMPARE(pieces.chapters, whole.chapters);
        }
    }

    // The cuts fall between the children of the body, or of its lone
    // section, at least the piece size apart.
    void cutsBetweenChildren_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("wrapper");
        QTest::addColumn<QStringList>("pieces");
        // The start tag of the opened section belongs to the first piece and is also reported by
        // itself. The last piece holds only the end tags left over after the last cut.
        QTest::newRow("section") << "<section id=\"s\"><h1>T</h1><p>1</p><p>2</p></section>"
                                 << "<section id=\"s\">"
                                 << QStringList{"<section id=\"s\"><h1>T</h1>", "<p>1</p>", "<p>2</p>",
                                                "</section></body></html>"};
        QTest::newRow("body") << "<p>1</p><p>2</p><div><p>3</p></div>"
                              << "" << QStringList{"<p>1</p>", "<p>2</p>", "<div><p>3</p></div>", "</body></html>"};
        // A cut needs an explicit end tag at the level of the children. The two open p elements
        // have none, so they stay with the ul up to </ul>, the first place where a cut is
        // possible.
        QTest::newRow("implied ends") << "<p>1<p>2<ul><li>a<li>b</ul><p>3</p>"
                                      << "" << QStringList{"<p>1<p>2<ul><li>a<li>b</ul>", "<p>3</p>", "</body></html>"};
        QTest::newRow("one child") << "<div><p>1</p><p>2</p></div>"
                                   << "" << QStringList{"<div><p>1</p><p>2</p></div>", "</body></html>"};
        // The outer div is never closed, so no child of the body ends. The empty list stands for a
        // document that gets no cuts at all.
        QTest::newRow("nothing to cut") << "<div><p>1</p><p>2</p>"
                                        << "" << QStringList{};
    }

    void cutsBetweenChildren()
    {
        QFETCH(QString, body);
        QFETCH(QString, wrapper);
        QFETCH(QStringList, pieces);
        const QByteArray document = xhtml(body);
        // A piece size of 1 is reached by every child, so all possible cuts are made and the rows
        // can list them one by one.
        const std::optional<detail::ChapterCuts> cuts = detail::proposeChapterCuts(document, 1);
        QCOMPARE(cuts.has_value(), !pieces.isEmpty());
        if (!cuts)
            return;
        // bodyEnd is the offset just behind the body's start tag; 6 is the length of "<body>".
        QCOMPARE(QByteArrayView(document).first(cuts->bodyEnd),
                 QByteArrayView(document).first(document.indexOf("<body>") + 6));
        QCOMPARE(QString::fromUtf8(cuts->wrapperStartTag), wrapper);
        QStringList cut;
        qsizetype from = cuts->bodyEnd;
        // The cuts are ascending offsets into the whole document. Adding its size makes the rest
        // after the last cut a piece too, so three cuts give four pieces, as in the section row.
        for (const qsizetype end : cuts->cuts + QList<qsizetype>{document.size()}) {
            cut << QString::fromUtf8(document.sliced(from, end - from));
            from = end;
        }
        QCOMPARE(cut, pieces);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // The first image is accepted and replaces the svg. The second then belongs to an svg that
        // is no longer in the document, which ends the extraction with an error.
        const QString twoPictures = "<svg><image href=\"Images/c.jpg\"></image><image href=\"Images/a.gif\"></image></svg>";
        QTest::newRow("reader error passed on")
            << epubOf("<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest/></package>")
            << "Berror(message: spine missing)";
        QTest::newRow("only an empty document") << bookOf({{"c", ""}}) << "FormatError: Leeres EPUB";
        QTest::newRow("no spine entry in the manifest")
            << epubOf(packageXml(item("a#o1", "a.xhtml#o1", "application/xhtml+xml"),
                                 "<itemref idref=\"a#o1\"/><itemref idref=\"b\"/>"),
                      {{"OEBPS/a.xhtml", xhtml("<p>1</p>")}})
            << "FormatError: Leeres EPUB";
        // An itemref without idref fails the whole book, although the entry before it is fine. An
        // idref that the manifest lacks is merely skipped, as in the row above.
        QTest::newRow("itemref without idref")
            << epubOf(packageXml(item("a", "a.xhtml", "application/xhtml+xml"), "<itemref idref=\"a\"/><itemref/>"),
                      {{"OEBPS/a.xhtml", xhtml("<p>1</p>")}})
            << "Berror(message: spine error, missing idref)";
        QTest::newRow("every document skipped")
            << epubOf(packageXml(item("nav", "nav.xhtml", "application/xhtml+xml")
                                     + item("b", "b.xhtml", "application/xhtml+xml"),
                                 "<itemref idref=\"nav\"/><itemref idref=\"b\" linear=\"no\"/>"),
                      {{"OEBPS/nav.xhtml", xhtml("<p>1</p>")}, {"OEBPS/b.xhtml", xhtml("<p>2</p>")}})
            << "FormatError: Leeres EPUB";
        QTest::newRow("frameset without body")
            << epubOf(packageXml(item("f", "f.html", "text/html"), "<itemref idref=\"f\"/>"),
                      {{"OEBPS/f.html", "<html><frameset><frame src=\"a.html\"></frameset></html>"}})
            << "FormatError: no body element in OEBPS/f.html";
        QTest::newRow("second picture of a replaced svg") << bookOf({{"c", twoPictures}}, pictureManifest, pictureFiles)
                                                          << "FormatError: Node must have a parent to replace it.";
        // Here the first picture is refused and removed with its svg, so the accepted second one
        // finds nothing to replace. The order of the two images decides the result.
        QTest::newRow("accepted picture of a removed svg")
            << bookOf({{"c", "<svg><image href=\"Images/a.svg\"></image><image href=\"Images/a.gif\"></image></svg>"}},
                      pictureManifest, pictureFiles)
            << "FormatError: Node must have a parent to replace it.";
    }

    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // If nothing is thrown, the error is empty and differs from every row, so an unexpected
        // success fails here too.
        QCOMPARE(extract(bytes).error, error);
    }

    void malformedTextIsRepaired()
    {
        // The bytes 0xFC and 0xDF are not valid UTF-8 at this place. Each becomes one U+FFFD
        // instead of failing the book, and the two unclosed p elements still give two paragraphs.
        const QByteArray chapter = "<html><body><p>gr\xfc\xdf Gott<p>zwei</body>";
        const QByteArray bytes = epubOf(packageXml(item("c", "c.html", "text/html"), "<itemref idref=\"c\"/>"),
                                        {{"OEBPS/c.html", chapter}});
        QCOMPARE(parseEpub(bytes)[0].paragraphs, (QStringList{"<p>gr\ufffd\ufffd Gott</p>", "<p>zwei</p>"}));
    }

    // The book cache runs extraction on a worker thread; results and errors come back through the future.
    void runsOnAWorkerThread()
    {
        const QByteArray book = bookOf({{"a", "<p>1</p>"}, {"b", "<p>2</p>"}});
        QFuture<QList<Chapter>> result = QtConcurrent::run(parseEpub, book);
        QCOMPARE(result.result().size(), 2);

        QFuture<QList<Chapter>> failed = QtConcurrent::run(parseEpub, bookOf({{"a", ""}}));
        try {
            // waitForFinished() rethrows the worker's exception here, so the next line is reached
            // only if none arrived. It is caught by its own type, so the future must deliver a
            // FormatError and not a general wrapper.
            failed.waitForFinished();
            QFAIL("the error did not cross the future");
        } catch (const epub::FormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("Leeres EPUB"));
        }
    }
};

QTEST_GUILESS_MAIN(ChaptersTest)
#include "tst_chapters.moc"
