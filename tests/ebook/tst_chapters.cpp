#include "ebook/ParseEpub.h"
#include "ebook/epub/EpubError.h"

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

Outcome extract(const QByteArray &bytes)
{
    try {
        return {parseEpub(bytes), QString()};
    } catch (const epub::EpubError &error) {
        return {{}, error.toString()};
    }
}

QString item(const QString &id, const QString &href, const QString &mediaType)
{
    return QStringLiteral("<item id=\"%1\" href=\"%2\" media-type=\"%3\"/>").arg(id, href, mediaType);
}

QString dataUri(const QString &mediaType, const QByteArray &bytes)
{
    return "data:" + mediaType + ";base64," + QString::fromLatin1(bytes.toBase64());
}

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
const ZipFiles pictureFiles{{"OEBPS/Images/Pic 1.png", pngBytes()},   {"OEBPS/Images/c.jpg", jpegBytes()},
                            {"OEBPS/Images/a.gif", "GIF89a"},         {"OEBPS/Images/a.webp", "RIFFWEBP"},
                            {"OEBPS/Images/a.svg", "<svg/>"},         {"OEBPS/Images/caps.jpg", jpegBytes()},
                            {"OEBPS/Images/untyped.PNG", pngBytes()}, {"OEBPS/Images/unknown.img", pngBytes()},
                            {"OEBPS/Images/unlisted.png", pngBytes()}};

} // namespace

class ChaptersTest : public QObject
{
    Q_OBJECT

private slots:
    void walksTheSpine()
    {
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
        const QList<Chapter> expected{
            {"toc", {"<nav><ol><li>toc</li></ol></nav>"}, "Abschnitt 1"},
            {"a", {"<p>a</p>"}, "Abschnitt 2"},
            {"a", {"<p>a</p>"}, "Abschnitt 3"},
        };
        QCOMPARE(parseEpub(bytes), expected);
    }

    void paragraphs_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("section unwrapped") << "<section><h1>T</h1><p>1</p><p>2</p><p>3</p></section>"
                                           << QStringList{"<h1>T</h1>", "<p>1</p>", "<p>2</p>", "<p>3</p>"};
        QTest::newRow("article unwrapped, text around it ignored")
            << "text <article><p class=\"x\">1</p>loose<p>2</p></article> <!-- c -->"
            << QStringList{"<p class=\"x\">1</p>", "<p>2</p>"};
        QTest::newRow("div kept whole") << "<div><h1>T</h1><p>1</p></div>"
                                        << QStringList{"<div><h1>T</h1><p>1</p></div>"};
        QTest::newRow("section beside another element")
            << "<section><p>1</p></section><p>2</p>" << QStringList{"<section><p>1</p></section>", "<p>2</p>"};
        QTest::newRow("one level only") << "<section><section><p>1</p></section></section>"
                                        << QStringList{"<section><p>1</p></section>"};
        QTest::newRow("loose text dropped") << "a<p>1</p>b<p>2</p>c" << QStringList{"<p>1</p>", "<p>2</p>"};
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
        QTest::newRow("h1 text joined and trimmed") << "<p>x</p><h1>\n Ein <b>Titel</b> </h1>" << "Ein Titel";
        QTest::newRow("only an h2") << "<h2>Zwei</h2><p>x</p>" << "Zwei";
        QTest::newRow("first in document order") << "<div><h2>B</h2></div><h1>A</h1>" << "B";
        QTest::newRow("blank heading gives no fallback") << "<h1>  </h1><p><img src=\"Images/c.jpg\"></p>" << "";
        QTest::newRow("heading inside a removed element") << "<object><h1>Weg</h1></object><p>x</p>" << "Weg";
        QTest::newRow("inlined picture") << "<p><img src=\"Images/c.jpg\"></p>" << "Cover";
        QTest::newRow("removed picture") << "<p><img src=\"Images/unlisted.png\"></p>" << "Abschnitt 1";
        QTest::newRow("h3 is no heading") << "<h3>Drei</h3>" << "Abschnitt 1";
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
        QTest::newRow("escaped name, other case, up and down")
            << "<img src=\"../OEBPS/Images/Pic%201.PNG\" alt=\"Ein Bild\" title=\"t\">" << "<p>" + inlined("image/png", pngBytes(), "Ein Bild") + "</p>";
        QTest::newRow("query and fragment ignored") << "<img src=\"./Images/c.jpg?size=2#top\">" << "<p>" + inlined("image/jpeg", jpegBytes()) + "</p>";
        QTest::newRow("gif") << "<img src=\"Images/a.gif\">" << "<p>" + inlined("image/gif", "GIF89a") + "</p>";
        QTest::newRow("webp") << "<img src=\"Images/a.webp\">" << "<p>" + inlined("image/webp", "RIFFWEBP") + "</p>";
        QTest::newRow("type from the extension") << "<img src=\"Images/untyped.PNG\">" << "<p>" + png + "</p>";
        QTest::newRow("unknown extension") << "<img src=\"Images/unknown.img\">" << "<p></p>";
        QTest::newRow("svg file") << "<img src=\"Images/a.svg\">" << "<p></p>";
        QTest::newRow("type in capitals") << "<img src=\"Images/caps.jpg\">" << "<p></p>";
        QTest::newRow("not in the manifest") << "<img src=\"Images/unlisted.png\">" << "<p></p>";
        QTest::newRow("web address") << "<img src=\"https://example.org/Images/c.jpg\">" << "<p></p>";
        QTest::newRow("network path") << "<img src=\"//example.org/Images/c.jpg\">" << "<p></p>";
        QTest::newRow("data URI") << "<img src=\"" + dataUri("image/png", pngBytes()) + "\">" << "<p></p>";
        QTest::newRow("fragment only") << "<img src=\"#Images/c.jpg\">" << "<p></p>";
        QTest::newRow("no reference") << "<img alt=\"x\">" << "<p></p>";
        QTest::newRow("not a file of the chapter's folder") << "<img src=\"/Images/c.jpg\">" << "<p></p>";
        QTest::newRow("href when there is no src") << "<img href=\"Images/a.gif\">" << "<p>" + inlined("image/gif", "GIF89a") + "</p>";
        QTest::newRow("svg image replaces its svg")
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 1 1\">"
               "<image width=\"1\" height=\"1\" xlink:href=\"Images/Pic%201.png\"></image></svg>"
            << "<p>" + png + "</p>";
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
        QCOMPARE(chapters[0].paragraphs.value(1), paragraph);
    }

    // The pictures resolve against the chapter's own folder.
    void picturesOfANestedChapter()
    {
        const QByteArray bytes = epubOf(
            packageXml(item("c", "Text/ch1.xhtml", "application/xhtml+xml") + pictureManifest, "<itemref idref=\"c\"/>"),
            ZipFiles{{"OEBPS/Text/ch1.xhtml", xhtml("<p><img src=\"../Images/Pic%201.PNG\"></p>")}} + pictureFiles);
        QCOMPARE(parseEpub(bytes)[0].paragraphs, QStringList{"<p>" + inlined("image/png", pngBytes()) + "</p>"});
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QString twoPictures = "<svg><image href=\"Images/c.jpg\"></image><image href=\"Images/a.gif\"></image></svg>";
        QTest::newRow("reader error passed on")
            << epubOf("<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest/></package>")
            << "Berror(message: spine missing)";
        QTest::newRow("only an empty document") << bookOf({{"c", ""}}) << "FormatError: Leeres EPUB";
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
        QTest::newRow("accepted picture of a removed svg")
            << bookOf({{"c", "<svg><image href=\"Images/a.svg\"></image><image href=\"Images/a.gif\"></image></svg>"}},
                      pictureManifest, pictureFiles)
            << "FormatError: Node must have a parent to replace it.";
    }

    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QCOMPARE(extract(bytes).error, error);
    }

    void malformedTextIsRepaired()
    {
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
            failed.waitForFinished();
            QFAIL("the error did not cross the future");
        } catch (const epub::FormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("Leeres EPUB"));
        }
    }
};

QTEST_GUILESS_MAIN(ChaptersTest)
#include "tst_chapters.moc"
