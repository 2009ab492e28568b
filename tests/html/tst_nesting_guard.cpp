/*
 * Checks limitNesting on raw markup, before a tree exists. It returns no value when the markup
 * stays within the given depth, and otherwise a copy without the tags that go deeper. The first
 * test feeds it long but flat markup, the second compares shortened copies byte for byte, and the
 * last goes through Document::parseFragment to show that the text survives.
 */
#include "html/Html.h"
#include "html/NestingGuard.h"

#include <QTest>

using kestrava::html::detail::limitNesting;

class NestingGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryMarkupPassesUnchanged_data()
    {
        QTest::addColumn<QByteArray>("markup");
        // Each of these opens far more than 4 elements in sequence, but never
        // nests deeper than 4 in the real tree.
        QTest::newRow("closed elements") << QByteArray("<div><p>x</p></div>").repeated(50);
        QTest::newRow("unclosed p") << QByteArray("<p>x").repeated(50);
        QTest::newRow("unclosed p in div") << QByteArray("<div><p>x<span>y</div>").repeated(50);
        // The <div> ends the open p. A guard that missed this would count one more level with each
        // repetition and pass 4 soon.
        QTest::newRow("p closed by block") << QByteArray("<p>x<div>y</div>").repeated(50);
        QTest::newRow("unclosed li") << "<ul>" + QByteArray("<li>x<p>y").repeated(50) + "</ul>";
        QTest::newRow("unclosed dd dt") << "<dl>" + QByteArray("<dt>x<dd>y").repeated(50) + "</dl>";
        QTest::newRow("unclosed cells") << "<table>" + QByteArray("<tr><td>a<td>b<th>c").repeated(50) + "</table>";
        QTest::newRow("unclosed options") << "<select>" + QByteArray("<option>a").repeated(50) + "</select>";
        QTest::newRow("void elements") << QByteArray("<br><img src=x><hr><input><meta><link>").repeated(50);
        QTest::newRow("self-closing svg") << "<svg>" + QByteArray("<path d='M0'/><circle r=1 />").repeated(50) + "</svg>";
        // "<!-->" and "<!--->" are complete, empty comments, so the <div> after them is a real
        // element, while the one inside the first comment is not.
        QTest::newRow("comments") << QByteArray("<!-- <div> --><!--><!---><div></div>").repeated(50);
        QTest::newRow("raw text") << QByteArray("<script>'<div>'</script><style><div></style><title><p></title>"
                                                "<textarea><b></textarea>")
                                         .repeated(50);
        // A ">" inside quotes does not end the tag, and a tag inside quotes opens nothing.
        QTest::newRow("quoted >") << QByteArray("<a title='>' href=\"<div>\"></a>").repeated(50);
        QTest::newRow("headings") << QByteArray("<h1>a<h2>b").repeated(50);
        QTest::newRow("anchors") << QByteArray("<a href=1>a").repeated(50);
    }

    void ordinaryMarkupPassesUnchanged()
    {
        QFETCH(QByteArray, markup);
        QVERIFY(!limitNesting(markup, 4).has_value());
    }

    void deepMarkupIsCut()
    {
        const auto cut = limitNesting("<div><div><div>x<div>y</div>z</div></div></div>", 2);
        QVERIFY(cut);
        // The two inner divs lose their start and end tags together, so the remaining tags still
        // pair up, and x, y and z move into the second div.
        QCOMPARE(*cut, QByteArray("<div><div>xyz</div></div>"));
        const auto foreign = limitNesting("<svg><g><g><g/><g>x</g></g></g></svg>", 2);
        QVERIFY(foreign);
        // <g/> stays because it closes itself and so holds no level open; the <g> around x goes.
        QCOMPARE(*foreign, QByteArray("<svg><g><g/>x</g></svg>"));
        // <div/> is not self-closing in HTML content, not even inside foreignObject.
        const auto slash = limitNesting("<svg><foreignObject><div/><div/><div/>", 3);
        QVERIFY(slash);
        // svg, foreignObject and the first div, which stays open, fill the three levels.
        QCOMPARE(*slash, QByteArray("<svg><foreignObject><div/>"));
        // End tags across a scope boundary do not close (the real parser ignores them).
        const auto scoped = limitNesting(QByteArray("<div><object><span></div>").repeated(3), 4);
        QVERIFY(scoped);
        // The object is a scope boundary, so the first </div> leaves div, object and span open,
        // yet the tag itself remains in the output.
        QCOMPARE(*scoped, QByteArray("<div><object><span></div><div></div></div>"));
        // Table parts that the parser implies count as levels.
        const auto table = limitNesting(QByteArray("<table><td>").repeated(3), 7);
        QVERIFY(table);
        // A lone <td> implies tbody and tr, so the first pair takes four levels. The second table
        // is the fifth, and its td would be the eighth.
        QCOMPARE(*table, QByteArray("<table><td><table>"));
    }

    void cutMarkupKeepsItsText()
    {
        const QByteArray markup = QByteArray("<section>a").repeated(3000) + QByteArray("</section>").repeated(3000);
        const auto document = kestrava::html::Document::parseFragment(markup);
        // Whatever is cut, none of the 3000 letters may be lost or change its order.
        QCOMPARE(document->textContent(), QString(QByteArray("a").repeated(3000)));
    }
};

QTEST_GUILESS_MAIN(NestingGuardTest)
#include "tst_nesting_guard.moc"
