/*
 * Follows markup through the HTML document model: Document::parse or parseFragment builds a tree,
 * selectors pick elements from it, edits change it, and textContent or outerHtml turn it back into
 * strings that can be compared. Small helpers flatten elements into names such as "p#1", so that a
 * whole result is checked in one comparison. The tests use raw node pointers taken from a document
 * they keep alive meanwhile. The last tests nest 100000 levels deep, where recursion or slow
 * handling of open elements would show.
 */
#include "html/Html.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kestrava::html;

namespace {

// Keeps the order of the input, so a comparison also checks the order of the matches. An element
// without an id appears by its bare name.
QStringList names(const QList<Element *> &elements)
{
    QStringList list;
    for (const Element *element : elements) {
        QString name = element->localName();
        if (const auto id = element->attribute(u"id"))
            name += u'#' + *id;
        list << name;
    }
    return list;
}

// The local names of an element's ancestors, innermost first, up to the document.
QStringList ancestry(const Node *node)
{
    QStringList list;
    // The document is no element, so parentElement() is null for a top-level node. That ends the
    // walk, and the document adds no name of its own.
    for (const Element *element = node->parentElement(); element; element = element->parentElement())
        list << element->localName();
    return list;
}

QString u16(const char16_t *text)
{
    // Reads up to the terminating zero, so an expected text written this way cannot contain
    // U+0000.
    return QString::fromUtf16(text);
}

// An attribute's value, "<none>" when absent.
QString valueOf(const std::optional<QString> &value)
{
    // Makes an absent attribute differ from one that is present but empty, which a plain empty
    // string would not.
    return value.value_or(QStringLiteral("<none>"));
}

// The number of levels below node, without recursion.
int treeDepth(const Node *root)
{
    // Walks the tree in document order, with depth as the level of the current node. For
    // <a><b></b></a><c></c> it visits a at 1 and b at 2, climbs back to a at 1, and steps to c,
    // which is at 1 again; the result is 2. Text and comment nodes count as levels too, and an
    // empty tree gives 0.
    int depth = 0, deepest = 0;
    for (const Node *node = root->firstChild(); node;) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        // Climbs until some ancestor has a next sibling. Reaching root ends the walk; going on
        // from there would leave the subtree and count nodes beside it.
        while (node && !node->nextSibling()) {
            node = node->parent();
            --depth;
            if (node == root)
                node = nullptr;
        }
        if (node) {
            node = node->nextSibling();
            // A sibling is on the same level, but the next pass adds one again, so one is taken
            // off here.
            --depth;
        }
    }
    return deepest;
}

} // namespace

class HtmlTest : public QObject
{
    Q_OBJECT

private slots:
    void fragmentTopLevelNodesAreChildrenOfTheDocument()
    {
        const auto fragment = Document::parseFragment("text<p>one<b>two</b></p><!--c-->");
        const QList<Node *> nodes = fragment->childNodes();
        QCOMPARE(nodes.size(), 3);
        QCOMPARE(nodes[0]->type(), Node::Type::text);
        QCOMPARE(nodes[0]->data(), QStringLiteral("text"));
        QCOMPARE(nodes[1]->asElement()->localName(), QStringLiteral("p"));
        QCOMPARE(nodes[1]->parent(), fragment.get());
        // The parent is the document itself, which parent() returns but parentElement() does not.
        QCOMPARE(nodes[1]->parentElement(), nullptr);
        QCOMPARE(nodes[2]->type(), Node::Type::comment);
        // The comment's "c" is not part of the text, although outerHtml writes the comment out
        // again.
        QCOMPARE(fragment->textContent(), QStringLiteral("textonetwo"));
        QCOMPARE(fragment->outerHtml(), QStringLiteral("text<p>one<b>two</b></p><!--c-->"));
        // A fragment is parsed as the content of a body: no html, head or body.
        QVERIFY(fragment->select(u"html, head, body").isEmpty());
    }

    void documentHasHtmlHeadAndBody()
    {
        // The markup names neither html, head nor body. The parser supplies them: title goes into
        // the head, and the p opens the body.
        const auto document = Document::parse("<!DOCTYPE html><title>T</title><p>x");
        QCOMPARE(document->childNodes().first()->type(), Node::Type::doctype);
        QCOMPARE(document->documentElement()->localName(), QStringLiteral("html"));
        QCOMPARE(names(document->documentElement()->children()), (QStringList{"head", "body"}));
        QCOMPARE(document->quirksMode(), Document::QuirksMode::noQuirks);
        QCOMPARE(document->outerHtml(),
                 QStringLiteral("<!DOCTYPE html><html><head><title>T</title></head><body><p>x</p></body></html>"));
        // A missing doctype switches to quirks mode, which also changes how class selectors match.
        QCOMPARE(Document::parse("<p>no doctype")->quirksMode(), Document::QuirksMode::quirks);
    }

    void unclosedTagsAreRepaired()
    {
        // A second <p> or a <ul> ends the open p, and a new <li> ends the one before it. </div>
        // closes the span left open inside the div, so "y" lands after the div instead of inside
        // the span.
        const auto fragment = Document::parseFragment("<p>one<p>two<ul><li>a<li>b</ul><div><span>x</div>y");
        QCOMPARE(fragment->outerHtml(), QStringLiteral("<p>one</p><p>two</p><ul><li>a</li><li>b</li></ul>"
                                                       "<div><span>x</span></div>y"));
        // Misnested formatting elements (adoption agency).
        QCOMPARE(Document::parseFragment("<b>1<i>2</b>3</i>")->outerHtml(), QStringLiteral("<b>1<i>2</i></b><i>3</i>"));
    }

    void characterReferencesAreDecoded()
    {
        // Covers named, decimal and hexadecimal references, and some that lack their semicolon.
        // "&notin " has none, so only the prefix "&not" is decoded and "in" remains as text.
        // "&xyz;" is unknown and stays as written.
        const auto fragment = Document::parseFragment(
            "&amp; &lt;&gt; &auml;&#228;&#xE4; &nbsp;|&xyz; &notin &amp<a title=\"x&quot;y&amp;z\">");
        QCOMPARE(fragment->textContent(), u16(u"& <> äää \u00A0|&xyz; \u00ACin &"));
        QCOMPARE(valueOf(fragment->selectFirst(u"a")->attribute(u"title")), QStringLiteral("x\"y&z"));
        // Only the characters that need it are escaped again: the umlauts come out as plain
        // letters, the no-break space as &nbsp;, and the ampersand of the unknown reference as
        // &amp;. The a element, never closed in the input, gets its end tag.
        QCOMPARE(fragment->outerHtml(),
                 u16(u"&amp; &lt;&gt; äää &nbsp;|&amp;xyz; \u00ACin &amp;<a title=\"x&quot;y&amp;z\"></a>"));
    }

    void svgWithXlink()
    {
        const auto fragment = Document::parseFragment(
            "<svg viewBox=\"0 0 1 1\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href=\"a.png\" "
            "width=\"2\"/><foreignObject><p>in html</p></foreignObject><linearGradient/><g><path d=\"M0\"/></g></svg>"
            "<image src=\"b.png\">");
        Element *svg = fragment->selectFirst(u"svg");
        QVERIFY(svg);
        QCOMPARE(svg->ns(), Namespace::svg);
        QCOMPARE(valueOf(svg->attribute(u"viewBox")), QStringLiteral("0 0 1 1"));
        // The parser splits xmlns:xlink into a namespace and the local name "xlink", so the lookup
        // needs both parts.
        QCOMPARE(valueOf(svg->attribute(u"xlink", AttributeNamespace::xmlns)),
                 QStringLiteral("http://www.w3.org/1999/xlink"));
        Element *image = fragment->selectFirst(u"svg image");
        QVERIFY(image);
        QCOMPARE(image->ns(), Namespace::svg);
        // The attribute is stored as "href" in the xlink namespace. A lookup without a namespace
        // must therefore miss it, as the next check shows.
        QCOMPARE(valueOf(image->attribute(u"href", AttributeNamespace::xlink)), QStringLiteral("a.png"));
        QVERIFY(!image->hasAttribute(u"href"));
        // "[href]" matches only attributes without a namespace.
        QVERIFY(fragment->select(u"[href]").isEmpty());
        QCOMPARE(fragment->selectFirst(u"foreignObject")->localName(), QStringLiteral("foreignObject"));
        // Content of foreignObject is HTML again, although the element itself belongs to svg.
        QCOMPARE(fragment->selectFirst(u"foreignObject p")->ns(), Namespace::html);
        QVERIFY(fragment->selectFirst(u"linearGradient"));
        QVERIFY(!fragment->selectFirst(u"lineargradient")); // foreign names match exactly
        // <image> outside svg is an img.
        QCOMPARE(names(fragment->select(u"img")), (QStringList{"img"}));
        // The svg image comes first because it stands first in the document, although the selector
        // names img first.
        QCOMPARE(names(fragment->select(u"img,svg image")), (QStringList{"image", "img"}));
        // Elements written with "/>" come out with separate start and end tags, and the mixed-case
        // names keep their spelling.
        QCOMPARE(svg->outerHtml(),
                 QStringLiteral("<svg viewBox=\"0 0 1 1\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                                "<image xlink:href=\"a.png\" width=\"2\"></image><foreignObject><p>in html</p>"
                                "</foreignObject><linearGradient></linearGradient><g><path d=\"M0\"></path></g></svg>"));
        const auto math = Document::parseFragment("<math definitionURL=\"u\"><mi>x</mi></math>");
        QCOMPARE(math->selectFirst(u"mi")->ns(), Namespace::mathml);
        QCOMPARE(valueOf(math->selectFirst(u"math")->attribute(u"definitionURL")), QStringLiteral("u"));
    }

    void fosterParentedTableContent()
    {
        // Text and <b> are not allowed directly between table rows. The parser moves them in front
        // of the table, and it also supplies the missing tbody.
        const auto fragment = Document::parseFragment("<table><tr><td>1</td></tr>foster<b>bold</b></table>after");
        QCOMPARE(fragment->outerHtml(),
                 QStringLiteral("foster<b>bold</b><table><tbody><tr><td>1</td></tr></tbody></table>after"));
        QCOMPARE(ancestry(fragment->selectFirst(u"td")), (QStringList{"tr", "tbody", "table"}));
    }

    void templateContentIsKept()
    {
        // In plain body content a <td> tag would be ignored; inside a template it is kept.
        const auto fragment = Document::parseFragment("<template><td>x</td></template>");
        QCOMPARE(fragment->outerHtml(), QStringLiteral("<template><td>x</td></template>"));
    }

    void selectorForms_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("type") << "p" << QStringList{"p#1", "p#4"};
        QTest::newRow("type upper case matches html") << "P" << QStringList{"p#1", "p#4"};
        QTest::newRow("universal") << "section *" << QStringList{"p#4", "img#5"};
        QTest::newRow("class") << ".kv-album-player" << QStringList{"div#2"};
        QTest::newRow("two classes") << ".a.b" << QStringList{"span#3"};
        // "kv-album" is only the beginning of the class "kv-album-player", so it must not match.
        QTest::newRow("class needs the whole token") << ".kv-album" << QStringList{};
        QTest::newRow("attribute") << "[data-kv-track-ms]" << QStringList{"span#3", "i#6"};
        QTest::newRow("attribute name case") << "[DATA-KV-TRACK-MS]" << QStringList{"span#3", "i#6"};
        QTest::newRow("attribute with spaces") << "[ src ]" << QStringList{"img#5"};
        QTest::newRow("compound") << "img[src]" << QStringList{"img#5"};
        QTest::newRow("compound with class") << "span.a[data-kv-track-ms]" << QStringList{"span#3"};
        QTest::newRow("descendant") << "div span" << QStringList{"span#3"};
        QTest::newRow("descendant three levels") << "div div i" << QStringList{"i#6"};
        // The i sits in an inner div that has no id. The match comes from div#7 one level further
        // up, so the search must not stop at the direct parent.
        QTest::newRow("descendant not child") << "[id] i" << QStringList{"i#6"};
        // The result follows the document, not the order of the list: img is named first but comes
        // last.
        QTest::newRow("list in document order") << "img, p ,span" << QStringList{"p#1", "span#3", "p#4", "img#5"};
        // p#1 fits all three parts of the list and is still returned once.
        QTest::newRow("list without duplicates")
            << "p,p,[id]" << QStringList{"p#1", "div#2", "span#3", "p#4", "img#5", "div#7", "i#6"};
        // \6b is the hexadecimal code of "k". The space after it ends the escape and is not part
        // of the name, so this reads as "kv-album-player".
        QTest::newRow("escaped identifier") << ".\\6b v-album-player" << QStringList{"div#2"};
    }

    void selectorForms()
    {
        QFETCH(QString, selector);
        QFETCH(QStringList, expected);
        // The class values hold a double space, a line break and the order "b a", so matching has
        // to split them at whitespace and must not depend on order. One data-kv-track-ms has a
        // value and the other has none; a bare attribute selector finds both.
        const auto fragment = Document::parseFragment(
            "<p id=1>a</p><div id=2 class=\"x  kv-album-player\n\"><span id=3 class=\"b a\" data-kv-track-ms=\"0\">t</span>"
            "</div><section><p id=4>b</p><img id=5 src=\"c.png\"></section><div id=7><div><i id=6 data-kv-track-ms></i></div></div>");
        QCOMPARE(names(fragment->select(selector)), expected);
        Element *first = fragment->selectFirst(selector);
        // selectFirst must agree with the head of the full list, and return null where that list
        // is empty; mid(0, 1) of an empty list is empty as well.
        QCOMPARE(first ? names({first}) : QStringList{}, expected.mid(0, 1));
    }

    void selectIsScopedToDescendantsButSeesAncestors()
    {
        const auto fragment = Document::parseFragment("<div id=o><p id=a><span id=b></span></p></div><span id=c></span>");
        Element *p = fragment->selectFirst(u"p");
        QCOMPARE(names(p->select(u"span")), (QStringList{"span#b"}));
        // The div lies outside p, yet it counts as an ancestor: the element limits which nodes can
        // be returned, not which ones the selector may look at.
        QCOMPARE(names(p->select(u"div span")), (QStringList{"span#b"}));
        QVERIFY(p->select(u"p").isEmpty()); // the element itself is not a candidate
        QCOMPARE(names(fragment->select(u"span")), (QStringList{"span#b", "span#c"}));
    }

    void classesIgnoreCaseInQuirksMode()
    {
        // Without a doctype the document is in quirks mode, so ".foo" finds class Foo. With one,
        // the case has to match exactly.
        const auto quirks = Document::parse("<p class=Foo>x");
        QCOMPARE(quirks->select(u".foo").size(), 1);
        const auto standard = Document::parse("<!DOCTYPE html><p class=Foo>x");
        QCOMPARE(standard->select(u".foo").size(), 0);
        QCOMPARE(standard->select(u".Foo").size(), 1);
    }

    void unsupportedSelectorsThrow_data()
    {
        QTest::addColumn<QString>("selector");
        // Mixes valid CSS that this selector subset leaves out, such as "a > b" and "#id", with
        // malformed text such as "a," and "[a". Both kinds must raise an error, because an empty
        // result would look like a selector that simply found nothing.
        for (const char *selector :
             {"",          " ",         "a > b", "a + b", "a ~ b", "#id", "a[href=x]", "a:first-child",
              "a::before", "svg|image", "a,",    ",a",    "a,,b",  "[",   "[]",        "[a",
              ".",         "a.",        "1a",    "a)",    "*|a"})
            QTest::newRow(selector) << QString::fromLatin1(selector);
    }

    void unsupportedSelectorsThrow()
    {
        QFETCH(QString, selector);
        const auto fragment = Document::parseFragment("<a href=x>y</a>");
        QVERIFY_THROWS_EXCEPTION(SelectorError, fragment->select(selector));
        QVERIFY_THROWS_EXCEPTION(SelectorError, fragment->selectFirst(selector));
        // Catching the base type also checks that callers who handle only HtmlError receive a
        // SelectorError.
        try {
            fragment->select(selector);
        } catch (const HtmlError &error) {
            QVERIFY(error.message().startsWith(QStringLiteral("Unsupported selector")));
        }
    }

    void textContent()
    {
        const auto fragment = Document::parseFragment("<p> a <!-- no --><b>b</b><script>s()</script></p>c");
        // The comment is skipped, the script's source counts as text, and the spaces around "a"
        // are kept as they are.
        QCOMPARE(fragment->selectFirst(u"p")->textContent(), QStringLiteral(" a bs()"));
        QCOMPARE(fragment->textContent(), QStringLiteral(" a bs()c"));
        QCOMPARE(fragment->childNodes().last()->textContent(), QStringLiteral("c"));
    }

    void removeReplaceCreate()
    {
        const auto fragment = Document::parseFragment("<div><p>1</p><img src=a alt=x><p>2</p></div>");
        Element *img = fragment->selectFirst(u"img");
        // A created node belongs to the document but has no place in the tree until it is
        // inserted, hence the null parent.
        Element *replacement = fragment->createElement(
            Namespace::html, QStringLiteral("img"),
            {Attribute{AttributeNamespace::none, QStringLiteral("src"), QStringLiteral("data:image/png;base64,AA==")},
             Attribute{AttributeNamespace::none, QStringLiteral("alt"), QStringLiteral("Buchillustration")}});
        QCOMPARE(replacement->parent(), nullptr);
        img->replaceWith(replacement);
        QCOMPARE(img->parent(), nullptr);
        QCOMPARE(fragment->outerHtml(), QStringLiteral("<div><p>1</p><img src=\"data:image/png;base64,AA==\" "
                                                       "alt=\"Buchillustration\"><p>2</p></div>"));
        // A detached node stays usable; replacing it fails with the documented message.
        QCOMPARE(valueOf(img->attribute(u"src")), QStringLiteral("a"));
        try {
            // img was detached by the replacement above and so has no place to give away. If
            // nothing is thrown, QFAIL reports it.
            img->replaceWith(fragment->createText(QStringLiteral("t")));
            QFAIL("no error");
        } catch (const HtmlError &error) {
            QCOMPARE(error.message(), QStringLiteral("Node must have a parent to replace it."));
        }
        img->remove(); // no-op
        Element *first = fragment->selectFirst(u"p");
        first->remove();
        // Removing a node that is already detached does nothing, so callers need not check first.
        first->remove();
        QCOMPARE(fragment->outerHtml(), QStringLiteral("<div><img src=\"data:image/png;base64,AA==\" "
                                                       "alt=\"Buchillustration\"><p>2</p></div>"));
        // Moving an existing node by replacing a sibling with it.
        Element *second = fragment->selectFirst(u"p");
        // second is taken from its old place before it takes the place of replacement, so the p
        // appears once and not twice.
        replacement->replaceWith(second);
        QCOMPARE(fragment->outerHtml(), QStringLiteral("<div><p>2</p></div>"));
        Element *div = fragment->selectFirst(u"div");
        div->appendChild(fragment->createComment(QStringLiteral("c")));
        // createText takes plain text, not markup: "<t>" becomes one text node and is escaped on
        // output.
        div->insertBefore(fragment->createText(QStringLiteral("<t>")), second);
        QCOMPARE(div->outerHtml(), QStringLiteral("<div>&lt;t&gt;<p>2</p><!--c--></div>"));
        // div contains second, so appending it there would close a cycle. The call throws, and the
        // checks after it show that the tree was left as it was, with one element among three
        // nodes.
        QVERIFY_THROWS_EXCEPTION(HtmlError, second->appendChild(div));
        QCOMPARE(names(div->children()), (QStringList{"p"}));
        QCOMPARE(div->childNodes().size(), 3);
    }

    void attributesEditing()
    {
        const auto fragment = Document::parseFragment("<p class=a>x</p>");
        Element *p = fragment->selectFirst(u"p");
        p->setAttribute(QStringLiteral("title"), QStringLiteral("t"));
        // Setting an existing name replaces its value; a second class attribute is not added.
        p->setAttribute(QStringLiteral("class"), QStringLiteral("b"));
        // The return value tells whether there was something to remove, so the repeated call gives
        // false.
        QVERIFY(p->removeAttribute(u"title"));
        QVERIFY(!p->removeAttribute(u"title"));
        QCOMPARE(p->attributeOr(u"missing", QStringLiteral("f")), QStringLiteral("f"));
        QCOMPARE(p->outerHtml(), QStringLiteral("<p class=\"b\">x</p>"));
    }

    void serializationRules()
    {
        const auto fragment = Document::parseFragment(
            "<p title='a&quot;b&lt;c&gt;&amp;&nbsp;'>x &amp; y&nbsp;&lt;z&gt; \"q\"</p><br><hr/><input value=1>"
            "<script>if (a < b && c) {}</script><style>p > a {}</style><textarea>&lt;b&gt;</textarea>"
            "<img src=x><col><wbr><div></div>");
        // Script and style contents are written raw, while the contents of a textarea are escaped.
        // A double quote is escaped in an attribute but not in text. <col> has vanished because
        // the parser ignores it outside a table.
        QCOMPARE(fragment->outerHtml(),
                 u16(u"<p title=\"a&quot;b&lt;c&gt;&amp;&nbsp;\">x &amp; y&nbsp;&lt;z&gt; \"q\"</p><br><hr>"
                     u"<input value=\"1\"><script>if (a < b && c) {}</script><style>p > a {}</style>"
                     u"<textarea>&lt;b&gt;</textarea><img src=\"x\"><wbr><div></div>"));
        QCOMPARE(fragment->selectFirst(u"p")->innerHtml(), u16(u"x &amp; y&nbsp;&lt;z&gt; \"q\""));
        // A void element serializes without content even if it was given some.
        Element *br = fragment->selectFirst(u"br");
        br->appendChild(fragment->createText(QStringLiteral("lost")));
        QCOMPARE(br->outerHtml(), QStringLiteral("<br>"));
        QCOMPARE(fragment->createText(QStringLiteral("a<b"))->outerHtml(), QStringLiteral("a&lt;b"));
    }

    void malformedUtf8IsReplaced()
    {
        // The literal is split after \xff because "b" is a hexadecimal digit and would otherwise
        // become part of the escape. The byte ff is never valid in UTF-8, and c3 starts a two-byte
        // character that "<" cuts short. Each gives one U+FFFD, and the end tag is still
        // recognized.
        const auto fragment = Document::parseFragment(QByteArray("<p>a\xff"
                                                                 "b\xc3</p>"));
        QCOMPARE(fragment->textContent(), u16(u"a\uFFFDb\uFFFD"));
        // The length is passed explicitly because the text contains zero bytes, where a search for
        // the terminator would stop. The - 1 leaves out the literal's own terminator.
        const auto withNul = Document::parseFragment(
            QByteArray("<p title=\"a\0b\">x\0y</p>", sizeof("<p title=\"a\0b\">x\0y</p>") - 1));
        QCOMPARE(valueOf(withNul->selectFirst(u"p")->attribute(u"title")), u16(u"a\uFFFDb"));
    }

    void unknownElementsKeepTheirName()
    {
        // Element and attribute names are lower-cased in HTML, known or not, so the differently
        // spelled end tag still closes the element.
        const auto fragment = Document::parseFragment("<Custom-El Data-X=1>t</custom-el><kv-Player/>");
        QCOMPARE(names(fragment->children()), (QStringList{"custom-el", "kv-player"}));
        QCOMPARE(valueOf(fragment->selectFirst(u"custom-el")->attribute(u"data-x")), QStringLiteral("1"));
    }

    // ---- depth -----------------------------------------------------------

    void deepTreeBuiltByHand()
    {
        constexpr int depth = 100000;
        auto document = Document::create();
        Node *parent = document.get();
        // Alternates svg g at even and html div at odd steps. Each text is appended after the
        // child element, so it follows that child's end tag in the output.
        for (int i = 0; i < depth; ++i) {
            Element *element = document->createElement(i % 2 ? Namespace::html : Namespace::svg,
                                                       i % 2 ? QStringLiteral("div") : QStringLiteral("g"));
            parent->appendChild(element);
            parent->appendChild(document->createText(QStringLiteral("t")));
            parent = element;
        }
        parent->appendChild(document->createElement(Namespace::svg, QStringLiteral("image")));
        const QString html = document->outerHtml();
        // Every pair of levels gives 18 characters of tags and two of text. That makes 50000 x 20
        // = 1000000, and the innermost image adds 15.
        QCOMPARE(html.size(), qsizetype(depth / 2 * (QStringLiteral("<g></g><div></div>").size() + 2)
                                        + QStringLiteral("<image></image>").size()));
        QVERIFY(html.startsWith(QStringLiteral("<g><div><g>")));
        QVERIFY(html.endsWith(QStringLiteral("</div>t</g>t")));
        QVERIFY(html.contains(QStringLiteral("<g><div><image></image></div>t</g>t</div>t</g>")));
        QCOMPARE(document->textContent().size(), depth);
        // The image has 50000 matching g ancestors but must be returned once.
        QCOMPARE(document->select(u"g image").size(), 1);
        QCOMPARE(document->select(u"div").size(), depth / 2);
        QCOMPARE(document->select(u"div div div image").size(), 1);
        // Destruction of document is iterative as well (end of scope).
    }

    void deepMarkupIsParsedQuickly_data()
    {
        QTest::addColumn<QByteArray>("open");
        QTest::addColumn<QByteArray>("close");
        QTest::newRow("div") << QByteArray("<div>") << QByteArray("</div>");
        QTest::newRow("div unclosed") << QByteArray("<div>") << QByteArray();
        QTest::newRow("span") << QByteArray("<span>") << QByteArray("</span>");
        QTest::newRow("b") << QByteArray("<b>") << QByteArray("</b>");
        QTest::newRow("section with text") << QByteArray("<section>x") << QByteArray("</section>");
        QTest::newRow("svg g") << QByteArray("<svg>") << QByteArray("</svg>");
        // In HTML the slash does not close a div, so these nest as deeply as unclosed ones.
        QTest::newRow("div self-closing syntax") << QByteArray("<div/>") << QByteArray();
        QTest::newRow("foreignObject div") << QByteArray("<svg><foreignObject><div/>") << QByteArray();
        QTest::newRow("table cells") << QByteArray("<table><tr><td>") << QByteArray("</td></tr></table>");
    }

    void deepMarkupIsParsedQuickly()
    {
        QFETCH(QByteArray, open);
        QFETCH(QByteArray, close);
        constexpr int depth = 100000;
        // An empty close repeats to nothing, which leaves all elements open until the end of the
        // input.
        const QByteArray markup = open.repeated(depth) + "end" + close.repeated(depth);
        QElapsedTimer timer;
        timer.start();
        // Both entry points are run, since each must limit the depth by itself.
        for (bool fragment : {true, false}) {
            const auto document = fragment ? Document::parseFragment(markup) : Document::parse(markup);
            // Every text survives; the nesting is bounded.
            QVERIFY(document->textContent().endsWith(QStringLiteral("end")));
            const int deepest = treeDepth(document.get());
            // treeDepth also counts text nodes and, for a whole document, html and body, so a few
            // levels above maxNestingDepth are allowed.
            QVERIFY2(deepest <= maxNestingDepth + 8, qPrintable(QString::number(deepest)));
            const QString html = document->outerHtml();
            QVERIFY(html.contains(QStringLiteral("end")));
            // The result is not used; the call adds selector matching on a deep tree to the
            // measured time.
            document->select(u"div span, svg image, p");
        }
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    }

    void nestingWithinTheLimitIsKept()
    {
        // Stays ten levels below the limit, where nothing may be cut: the output has to equal the
        // input exactly.
        const int depth = maxNestingDepth - 10;
        const QByteArray markup = QByteArray("<div>").repeated(depth) + "x" + QByteArray("</div>").repeated(depth);
        const auto fragment = Document::parseFragment(markup);
        QCOMPARE(fragment->select(u"div").size(), depth);
        QCOMPARE(fragment->outerHtml(), QString::fromLatin1(markup));
    }
};

QTEST_GUILESS_MAIN(HtmlTest)
#include "tst_html.moc"
