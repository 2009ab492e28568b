// The HTML that the reader's rich-text view gets: nothing in it may name a
// resource outside the paragraph, pictures fit the text width, and the book's
// own colours never leave its text unreadable under a colour scheme.

#include "reading/ReaderHtml.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace kestrava;

namespace {

// A PNG of one plain colour. The format is lossless, so a decoded pixel can be compared with
// exactly this colour.
QByteArray png(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A picture as a book's paragraph carries it once its data is embedded, for tests that do not need
// the file's bytes themselves.
QString pngUri(int width, int height)
{
    return "data:image/png;base64," + QString::fromLatin1(png(width, height).toBase64());
}

// Where the view finds the picture: its address at the reader's image provider.
QString providerAddress(const QByteArray &file)
{
    return "image://reader-picture/" + QString::fromLatin1(file.toBase64());
}

// The value of the first src attribute: the 5 skips src=" itself, so <img src="ab"> gives ab. The
// HTML must have such an attribute; without one the result is unrelated text, which the caller's
// check of the address prefix catches.
QString sourceOf(const QString &html)
{
    const qsizetype start = html.indexOf("src=\"") + 5;
    return html.mid(start, html.indexOf('"', start) - start);
}

// Every piece of text of `html` as Qt's rich text shows it on the scheme's
// page, in the scheme's text colour where the book sets none: its colours.
struct ShownText
{
    QString text;
    QColor foreground;
    QColor background;
};

// Walks the blocks and their fragments, the runs of text with one format. The background is looked
// for from the inside out: the fragment's own, then its block's, then the scheme's page.
QList<ShownText> shownTexts(const QString &html, const ReaderColours &colours)
{
    QTextDocument shown;
    shown.setHtml(html);
    QList<ShownText> texts;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
        const QBrush blockBackground = block.blockFormat().background();
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            // The property is asked for first because an unset foreground would come back as a
            // default brush, whose colour is black and would look like a choice of the book.
            const QColor foreground = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                                       : colours.text;
            QColor background = colours.page;
            // A brush without a style paints nothing, so what lies behind the fragment counts
            // instead.
            if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
                background = format.background().color();
            else if (blockBackground.style() != Qt::NoBrush)
                background = blockBackground.color();
            texts.append({fragment.fragment().text(), foreground, background});
        }
    }
    return texts;
}

} // namespace

// Most tests here come in pairs: the _data function fills a table and Qt Test runs the function of
// the same name once per row. The tests call free functions and share no state, so a row can be
// added or removed on its own.
class ReaderHtmlTest : public QObject
{
    Q_OBJECT

private slots:
    // clang-format off
    void nothingOutsideTheParagraphIsNamed_data()
    {
        // The first column is what goes in and the second is the exact HTML that must come out.
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<QString>("shown");

        // Class and id are dropped, while emphasis and a link to a place within the book stay.
        QTest::newRow("text stays") << "<p class=\"x\" id=\"a\">Ein <em>kleiner</em> <a href=\"#n1\">Text</a></p>"
                                    << "<p>Ein <em>kleiner</em> <a href=\"#n1\">Text</a></p>";
        // The whole element goes, its alt text included, and the text on both sides closes up.
        QTest::newRow("web picture") << "<p>a<img src=\"https://localhost/x.png\" alt=\"x\">b</p>" << "<p>ab</p>";
        // An address without a scheme still names a host, so it must be dropped like a full one.
        QTest::newRow("scheme-relative picture") << "<p><img src=\"//localhost/x.png\">b</p>" << "<p>b</p>";
        QTest::newRow("relative picture") << "<p><img src=\"x.png\">b</p>" << "<p>b</p>";
        QTest::newRow("file picture") << "<p><img src=\"file:///etc/x.png\">b</p>" << "<p>b</p>";
        // Here srcset is the only source, so a check of src alone would not find the address.
        QTest::newRow("picture set") << "<p><img srcset=\"https://localhost/x.png 2x\">b</p>" << "<p>b</p>";
        // Only the attributes with an address go; the table, its cells and colspan stay.
        QTest::newRow("table background")
            << "<table background=\"https://localhost/t.png\"><tbody><tr><td background=\"https://localhost/d.png\" "
               "colspan=\"2\">z</td></tr></tbody></table>"
            << "<table><tbody><tr><td colspan=\"2\">z</td></tr></tbody></table>";
        // URL is in capitals because CSS ignores case there, so a search for the lower-case word
        // would miss it.
        QTest::newRow("style with a url") << "<p style=\"background-image: URL(https://localhost/s.png)\">s</p>"
                                          << "<p>s</p>";
        // In CSS the escape \72 stands for the letter r, so this reads as url( although the word
        // does not appear in the text.
        QTest::newRow("style with an escape") << "<p style=\"background-image: u\\72l(https://localhost/s.png)\">s</p>"
                                              << "<p>s</p>";
        // A style that names no resource comes through word for word.
        QTest::newRow("harmless style") << "<p style=\"text-align: center; font-style: italic\">s</p>"
                                        << "<p style=\"text-align: center; font-style: italic\">s</p>";
        // The content must go along with the element, or the rule would be left in the paragraph
        // as text.
        QTest::newRow("style sheet") << "<div><style>@import url(https://localhost/a.css);</style>t</div>"
                                     << "<div>t</div>";
        QTest::newRow("link") << "<div><link rel=\"stylesheet\" href=\"https://localhost/a.css\">t</div>"
                              << "<div>t</div>";
        QTest::newRow("svg") << "<div><svg><image href=\"https://localhost/i.png\"></image></svg>t</div>"
                             << "<div>t</div>";
        QTest::newRow("object and embed") << "<div><object data=\"https://localhost/o\"></object><embed "
                                             "src=\"https://localhost/e\">t</div>"
                                          << "<div>t</div>";
        // The attribute with a prefix is dropped and the plain lang beside it is kept.
        QTest::newRow("namespaced attribute") << "<p xml:lang=\"de\" lang=\"de\">t</p>" << "<p lang=\"de\">t</p>";
    }
    // clang-format on

    void nothingOutsideTheParagraphIsNamed()
    {
        QFETCH(QString, paragraph);
        QFETCH(QString, shown);
        // Compared as strings, so the order of attributes and the white space count as well.
        QCOMPARE(readerHtml(paragraph, 700), shown);
    }

    void picturesCarryTheirDataAndFitTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("textWidth");
        // The size attributes as they must appear in the HTML, for a picture of width by height in
        // a text column of textWidth.
        QTest::addColumn<QString>("size");
        // Narrower than the column, so it keeps its size and is not enlarged.
        QTest::newRow("small") << 120 << 80 << 700 << "width=\"120\" height=\"80\"";
        // Twice as wide as the column: 1400 becomes 700, and the height is halved with it from 700
        // to 350.
        QTest::newRow("wide") << 1400 << 700 << 700 << "width=\"700\" height=\"350\"";
        // The same picture in a column of 350 is shown at a quarter: 1400 by 700 becomes 350 by
        // 175.
        QTest::newRow("narrow window") << 1400 << 700 << 350 << "width=\"350\" height=\"175\"";
    }

    void picturesCarryTheirDataAndFitTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, textWidth);
        QFETCH(QString, size);
        const QByteArray file = png(width, height);
        const QString uri = "data:image/png;base64," + QString::fromLatin1(file.toBase64());
        // The book's own width of 9999 and its class must not survive; the size is taken from the
        // picture's data.
        const QString html = readerHtml("<p><img class=\"c\" width=\"9999\" src=\"" + uri + "\" alt=\"Bild\"></p>",
                                        textWidth);
        QCOMPARE(html, "<p><img src=\"" + providerAddress(file) + "\" alt=\"Bild\" " + size + "></p>");
    }

    void aPictureWhoseSizeIsUnknownKeepsItsData()
    {
        // No size can be read from this data, so width and height are left out while the picture's
        // address stays.
        QCOMPARE(readerHtml("<p><img src=\"data:image/png;base64,AAAA\" alt=\"\"></p>", 700),
                 "<p><img src=\"image://reader-picture/AAAA\" alt=\"\"></p>");
    }

    // Whatever form its data URI has, the provider gets the picture's file
    // from the address and decodes it; bytes that are no picture give none.
    void theProviderDecodesThePictureFromItsAddress_data()
    {
        QTest::addColumn<QString>("source");
        // An invalid size asks for the picture as it is; an expected size of 0 by 0 means that no
        // picture comes back.
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("shown");
        const QByteArray file = png(40, 20);
        const QString base64 = QString::fromLatin1(file.toBase64());
        QTest::newRow("Base64") << "data:image/png;base64," + base64 << QSize() << QSize(40, 20);
        // Capitals in the scheme and a line break within the data are both allowed here, so the
        // address must come out the same as for the plain form.
        QTest::newRow("Base64 in lines") << "DATA:image/png;BASE64," + base64.left(30) + "\n " + base64.mid(30)
                                         << QSize() << QSize(40, 20);
        // Without the base64 marker the bytes are percent-encoded, and they have to be turned into
        // Base64 for the provider's address.
        QTest::newRow("percent-encoded") << "data:image/png," + QString::fromLatin1(file.toPercentEncoding()) << QSize()
                                         << QSize(40, 20);
        // A height of 0 is left to be worked out: 40 by 20 at a width of 20 gives 20 by 10.
        QTest::newRow("at a requested size") << "data:image/png;base64," + base64 << QSize(20, 0) << QSize(20, 10);
        // The Base64 is well formed here and only the decoding of the picture can fail.
        QTest::newRow("no picture") << "data:image/png;base64," + QString::fromLatin1(QByteArray("kein Bild").toBase64())
                                    << QSize() << QSize(0, 0);
        // The first 60 bytes include the PNG header with its size, but not the complete file. Half
        // a picture must count as none.
        QTest::newRow("a picture cut short")
            << "data:image/png;base64," + QString::fromLatin1(file.left(60).toBase64()) << QSize() << QSize(0, 0);
    }

    void theProviderDecodesThePictureFromItsAddress()
    {
        QFETCH(QString, source);
        QFETCH(QSize, requested);
        QFETCH(QSize, shown);
        // Escaped so that the source stays within its attribute whatever characters it holds. The
        // text width of 0 does not matter, as only the address is taken from the result.
        const QString address = sourceOf(readerHtml("<p><img src=\"" + source.toHtmlEscaped() + "\"></p>", 0));
        QVERIFY2(address.startsWith("image://reader-picture/"), qPrintable(address));
        QSize size;
        const QImage picture = readerPicture(QStringView(address).sliced(23), &size, requested);
        QCOMPARE(picture.size(), shown);
        QCOMPARE(picture.isNull(), shown.isEmpty());
        if (!shown.isEmpty()) {
            // The reported size is that of the file, also in the row where the picture itself is
            // decoded at 20 by 10.
            QCOMPARE(size, QSize(40, 20));
            QCOMPARE(picture.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::darkCyan));
        }
    }

    void theTextForAssistiveTechnology()
    {
        // Runs of spaces and line breaks become one space, and the content of a style element is
        // not text.
        QCOMPARE(readerText("<p>Ein  <em>kleiner</em>\n Text<style>p{}</style></p>"), "Ein kleiner Text");
    }

    // White space around a picture does not matter, but there must be a picture that will be
    // shown: one with an outside address is removed from the HTML, so its paragraph does not
    // count, and neither does a blank one.
    void paragraphsOfPicturesOnly()
    {
        const QString picture = "<img src=\"" + pngUri(4, 4) + "\" alt=\"Bild\">";
        QVERIFY(isPictureParagraph("<p> " + picture + " </p>"));
        QVERIFY(!isPictureParagraph("<p>Text " + picture + "</p>"));
        QVERIFY(!isPictureParagraph("<p><img src=\"https://localhost/x.png\"></p>"));
        QVERIFY(!isPictureParagraph("<p> </p>"));
    }

    // How assistive technology reads a paragraph: headings of the book as
    // headings, pictures by their alt text, a picture without one not at all.
    void whatIsReadOfAParagraph_data()
    {
        QTest::addColumn<QString>("paragraph");
        // The level from 1 to 6, or 0 when the paragraph is not a heading.
        QTest::addColumn<int>("headingLevel");
        QTest::addColumn<QString>("spoken");
        const QString picture = "<img src=\"" + pngUri(4, 4) + "\"";
        QTest::newRow("a heading") << "<h2>Der <em>Sturm</em></h2>" << 2 << "Der Sturm";
        // The heading has to be the whole paragraph; with text beside it, it is read as ordinary
        // text.
        QTest::newRow("a heading beside text") << "<h2>Der Sturm</h2> und mehr" << 0 << "Der Sturm und mehr";
        // HTML has headings from h1 to h6, so a check for the letter h and a digit would be too
        // loose.
        QTest::newRow("h7 is no heading") << "<h7>Sieben</h7>" << 0 << "Sieben";
        QTest::newRow("text") << "<p>Es regnet.</p>" << 0 << "Es regnet.";
        // White space in the alt text is tidied in the same way as in running text.
        QTest::newRow("a picture") << "<figure>" + picture + " alt=\" Ein  Turm \"></figure>" << 0 << "Ein Turm";
        // A full stop is put between the two alt texts, so that they are not read as one phrase.
        QTest::newRow("two pictures") << "<p>" + picture + " alt=\"Ein Turm\">" + picture + " alt=\"Ein Boot\"></p>"
                                      << 0 << "Ein Turm. Ein Boot";
        QTest::newRow("a picture without alt text") << "<p>" + picture + "></p>" << 0 << "";
        // The picture is not shown, so its alt text must not be read either.
        QTest::newRow("a picture from elsewhere") << "<p><img src=\"https://localhost/x.png\" alt=\"x\"></p>" << 0 << "";
        QTest::newRow("a title, which is not shown") << "<p>Text<title>Nein</title></p>" << 0 << "Text";
    }

    void whatIsReadOfAParagraph()
    {
        QFETCH(QString, paragraph);
        QFETCH(int, headingLevel);
        QFETCH(QString, spoken);
        // Qualified because the fetched variable of the same name hides the function here.
        QCOMPARE(kestrava::headingLevel(paragraph), headingLevel);
        QCOMPARE(spokenText(paragraph), spoken);
    }

    // The sentence read aloud is marked in the paragraph as the rich text view
    // shows it, also across elements, white space and entities, with the text
    // of the paragraph unchanged around it.
    // Each scheme's pairs are comfortable for body text.
    void theSchemesColoursStandApart()
    {
        for (const ColourScheme scheme : colourSchemes) {
            const ReaderColours colours = readerColours(scheme);
            const QString name = storedName(scheme);
            // 7 to 1 is the stricter of the two contrast levels that WCAG sets for body text; a
            // new or changed scheme has to reach it for text, links and the mark alike.
            QVERIFY2(contrastRatio(colours.text, colours.page) >= 7, qPrintable(name));
            QVERIFY2(contrastRatio(colours.link, colours.page) >= 7, qPrintable(name));
            QVERIFY2(contrastRatio(colours.markText, colours.markBackground) >= 7, qPrintable(name));
        }
        // The two ends of the scale: black on white gives (1 + 0.05) / (0 + 0.05) = 21, and a
        // colour on itself gives 1.
        QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrastRatio(QColor("#777"), QColor("#777")), 1.0);
    }

    void aBooksUnreadableColoursGiveWay_data()
    {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<int>("scheme");
        // The book's colour that must still show, or none when the scheme's must win.
        QTest::addColumn<QString>("kept");
        // The schemes travel through the table as plain integers and are cast back in the test.
        const auto dark = int(ColourScheme::dark);
        const auto light = int(ColourScheme::light);
        const auto sepia = int(ColourScheme::sepia);
        QTest::newRow("white text on the light page") << "<p style=\"color:#ffffff\">Weiß.</p>" << light << "";
        QTest::newRow("pale font colour on sepia") << "<p><font color=\"#f0e0c0\">Blass.</font></p>" << sepia << "";
        QTest::newRow("black text on the dark page")
            << "<p><span style=\"color: black\">Schwarz.</span></p>" << dark << "";
        // Here the book sets only the background, so it is the background that has to go: the text
        // must end up in the scheme's colour and still be readable.
        QTest::newRow("a dark background under dark text")
            << "<p><span style=\"background-color:#202020\">Dunkel.</span></p>" << light << "";
        QTest::newRow("an rgb() colour") << "<p><b style=\"color:rgb(250, 250, 250)\">Hell.</b></p>" << light << "";
        // A colour whose contrast cannot be worked out must not be trusted to be readable, so the
        // scheme's colour takes its place.
        QTest::newRow("a colour that cannot be read")
            << "<p><span style=\"color:hsl(0, 0%, 100%)\">Unbekannt.</span></p>" << light << "";
        // White on the paragraph's own black is 21 to 1 and stays. The inner #111111 on that black
        // is only about 1.1 to 1 and has to change, which the contrast check on each piece covers.
        QTest::newRow("an inner colour on the book's background")
            << "<p style=\"background:#000000;color:#ffffff\">Außen <i style=\"color:#111111\">innen</i>.</p>" << light
            << "#ffffff";
        QTest::newRow("dark red on the light page")
            << "<p><span style=\"color:#8b0000\">Rot.</span></p>" << light << "#8b0000";
        // Dark text is judged against the background the book gives it and not against the
        // scheme's dark page, so the pair stays together.
        QTest::newRow("the book's own page")
            << "<p style=\"background-color:#fff8e0;color:#202020\">Eigen.</p>" << dark << "#202020";
    }

    void aBooksUnreadableColoursGiveWay()
    {
        QFETCH(QString, paragraph);
        QFETCH(int, scheme);
        QFETCH(QString, kept);
        const ReaderColours colours = readerColours(ColourScheme(scheme));
        const QString html = readerHtml(paragraph, 700, ColourScheme(scheme));
        const QList<ShownText> texts = shownTexts(html, colours);
        // Without a piece of text the loop below would check nothing and the test would pass.
        QVERIFY(!texts.isEmpty());
        bool keptShows = false;
        for (const ShownText &text : texts) {
            const double contrast = contrastRatio(text.foreground, text.background);
            // Applies to every piece, whether its colours come from the book or from the scheme.
            QVERIFY2(contrast >= readableContrast,
                     qPrintable(QStringLiteral("%1: %2:1 in %3").arg(text.text).arg(contrast).arg(html)));
            keptShows = keptShows || text.foreground == QColor(kept);
        }
        // When nothing is to be kept, each piece must have the scheme's text colour. Otherwise one
        // piece in the kept colour is enough, since an inner element may rightly have been
        // changed.
        if (kept.isEmpty())
            QVERIFY2(std::all_of(texts.begin(), texts.end(),
                                 [&](const ShownText &text) { return text.foreground == colours.text; }),
                     qPrintable(html));
        else
            QVERIFY2(keptShows, qPrintable(html));
        // Changing colours must not add, lose or reorder text.
        QCOMPARE(readerText(html), readerText(paragraph));
    }

    // The stored words name each choice, and nothing else names one.
    void theChoicesStoredWords()
    {
        // From choice to word and back; two choices stored under the same word would fail here.
        for (const ColourScheme scheme : colourSchemes)
            QCOMPARE(colourSchemeNamed(storedName(scheme)), scheme);
        for (const ReaderTypeface typeface : readerTypefaces)
            QCOMPARE(typefaceNamed(storedName(typeface)), typeface);
        for (const LineSpacing spacing : lineSpacings)
            QCOMPARE(lineSpacingNamed(storedName(spacing)), spacing);
        // The words are matched with their case, and neither an empty word nor a number stands for
        // a choice; the caller gets nullopt and has to supply a default.
        QCOMPARE(colourSchemeNamed("Sepia"), std::nullopt);
        QCOMPARE(typefaceNamed(""), std::nullopt);
        QCOMPARE(lineSpacingNamed("0"), std::nullopt);
        // Ties the lists of names to the lists of choices, so that an entry added to one of them
        // alone is noticed.
        QCOMPARE(colourSchemeNames().size(), qsizetype(colourSchemes.size()));
        QCOMPARE(typefaceNames().size(), qsizetype(readerTypefaces.size()));
        QCOMPARE(lineSpacingNames().size(), qsizetype(lineSpacings.size()));
    }

    void theSentenceReadAloudIsMarked_data()
    {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("marked");
        // For rows in which the sentence looked for is also exactly the text that must be marked.
        const auto row = [](const char *name, const QString &paragraph, const QString &sentence) {
            QTest::newRow(name) << paragraph << sentence << sentence;
        };
        row("the second of two", "<p>Erst das. Dann das.</p>", "Dann das.");
        // The sentence begins before the em element, runs through it and ends after it, so one
        // mark has to be split over several pieces of text.
        row("across elements", "<p>Er rief: <em>„Halt!</em>“ und lief. Weg.</p>", "Er rief: „Halt!“ und lief.");
        // The sentence has single spaces where the markup has runs and line breaks, so positions
        // in the two differ.
        row("white space runs", "<p>\n Ein  <b>kleiner</b>\n Hund. Zwei.</p>", "Ein kleiner Hund.");
        // The script and the comment lie in the middle of the sentence; they are not spoken and
        // must not shift the end of the mark.
        row("markup that is no text", "<p>Hallo <script>x()</script><!-- y -->Welt. Ende.</p>", "Hallo Welt.");
        // &amp; is one spoken character but five in the markup, and the no-break space is found as
        // an ordinary space.
        row("entities", "<p>A &amp; B&nbsp;C. D.</p>", "A & B C.");
        row("a heading", "<h2>Der <em>Sturm</em></h2>", "Der Sturm");
        // A mark inside a text area would become text there: its text stays unmarked.
        QTest::newRow("in a text area") << "<p>Vorher. <textarea>Mitte.</textarea> Nachher.</p>"
                                        << "Mitte."
                                        << "";
    }

    void theSentenceReadAloudIsMarked()
    {
        QFETCH(QString, paragraph);
        QFETCH(QString, sentence);
        QFETCH(QString, marked);
        const QString spoken = spokenText(paragraph);
        // The position counts characters of the spoken text, not of the markup. markedReaderHtml
        // takes its start and length in the same terms.
        const qsizetype start = spoken.indexOf(sentence);
        // Guards the test data: a sentence that is not in the spoken text would give a start of
        // -1.
        QVERIFY2(start >= 0, qPrintable(spoken));

        const QString html = markedReaderHtml(paragraph, 700, start, sentence.size());
        QTextDocument shown;
        shown.setHtml(html);
        QString found;
        for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QTextCharFormat format = fragment.fragment().charFormat();
                // The mark is recognised by its background. The marked pieces are collected in
                // order and joined, because elements within the sentence split it into several
                // fragments.
                if (format.background().color() != QColor(QString::fromLatin1(markBackground)))
                    continue;
                // The mark must set both colours, so that its text stays readable whatever colour
                // the book chose.
                QCOMPARE(format.foreground().color(), QColor(QString::fromLatin1(markForeground)));
                found += fragment.fragment().text();
            }
        }
        // White space is evened out on both sides, since the rich text may keep a no-break space
        // where the sentence has a plain one.
        QCOMPARE(found.simplified(), marked.simplified());
        // The marks add elements but no characters, so positions taken from the unmarked paragraph
        // still hold.
        QCOMPARE(readerText(html), readerText(paragraph));
    }
};

// As the test class is declared in this source file, its moc output has to be included below.
QTEST_MAIN(ReaderHtmlTest)
#include "tst_readerhtml.moc"
