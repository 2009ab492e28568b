// Outer-HTML serialization by the rules of "serializing HTML fragments" in the
// HTML standard, without recursion.

#include "html/Html.h"

namespace kestrava::html {

namespace {

// A void element gets neither content nor an end tag. The namespace test comes first because a
// foreign element may share a name such as "link" and still needs its end tag.
bool isVoid(const Element &element)
{
    if (element.ns() != Namespace::html)
        return false;
    static const QStringView names[] = {
        u"area", u"base",  u"basefont", u"bgsound", u"br",   u"col",   u"embed",  u"frame", u"hr",
        u"img",  u"input", u"keygen",   u"link",    u"meta", u"param", u"source", u"track", u"wbr",
    };
    const QString &name = element.localName();
    for (QStringView candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// Text in these elements is written unescaped, because an HTML parser does not decode character
// references there: "a < b" in a script would come back as "a &lt; b".
bool isRawTextParent(const Node *parent)
{
    const Element *element = parent ? parent->asElement() : nullptr;
    if (!element || element->ns() != Namespace::html)
        return false;
    static const QStringView names[] = {
        u"style", u"script", u"xmp", u"iframe", u"noembed", u"noframes", u"plaintext",
    };
    const QString &name = element->localName();
    for (QStringView candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// Copies unchanged stretches in one go and writes a replacement between them. For "a<b" it appends
// "a", then "&lt;", then "b" after the loop. A single pass also keeps the '&' of a replacement
// from being escaped again.
void appendEscaped(QString &out, const QString &text, bool attributeMode)
{
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *run = begin;
    for (const QChar *c = begin; c != end; ++c) {
        QLatin1StringView replacement;
        switch (c->unicode()) {
        case u'&': replacement = QLatin1StringView("&amp;"); break;
        case 0x00A0: replacement = QLatin1StringView("&nbsp;"); break;
        case u'<': replacement = QLatin1StringView("&lt;"); break;
        case u'>': replacement = QLatin1StringView("&gt;"); break;
        case u'"':
            // A quote can end only an attribute value, so text keeps it. This continue goes to the
            // next character and leaves run where it is, so the quote is copied with its stretch.
            if (!attributeMode)
                continue;
            replacement = QLatin1StringView("&quot;");
            break;
        default: continue;
        }
        out.append(run, c - run);
        out.append(replacement);
        run = c + 1;
    }
    out.append(run, end - run);
}

void appendStartTag(QString &out, const Element &element)
{
    out += u'<';
    out += element.localName();
    for (const Attribute &attribute : element.attributes()) {
        out += u' ';
        switch (attribute.ns) {
        case AttributeNamespace::none: break;
        case AttributeNamespace::xml: out += QLatin1StringView("xml:"); break;
        case AttributeNamespace::xlink: out += QLatin1StringView("xlink:"); break;
        case AttributeNamespace::xmlns:
            // The default declaration is written as plain xmlns, while one named xlink becomes
            // xmlns:xlink.
            if (attribute.name != QLatin1StringView("xmlns"))
                out += QLatin1StringView("xmlns:");
            break;
        }
        out += attribute.name;
        out += QLatin1StringView("=\"");
        appendEscaped(out, attribute.value, true);
        out += u'"';
    }
    out += u'>';
}

void appendEndTag(QString &out, const Element &element)
{
    out += QLatin1StringView("</");
    out += element.localName();
    out += u'>';
}

// Serializes the leaf parts of a node (everything but an element's children
// and end tag). Returns whether the node's children are to be serialized.
bool appendOpening(QString &out, const Node &node)
{
    switch (node.type()) {
    case Node::Type::document: return true;
    case Node::Type::doctype:
        out += QLatin1StringView("<!DOCTYPE ");
        out += node.data();
        out += u'>';
        return false;
    case Node::Type::text:
        if (isRawTextParent(node.parent()))
            out += node.data();
        else
            appendEscaped(out, node.data(), false);
        return false;
    case Node::Type::comment:
        out += QLatin1StringView("<!--");
        out += node.data();
        out += QLatin1StringView("-->");
        return false;
    case Node::Type::element: {
        const Element &element = *node.asElement();
        appendStartTag(out, element);
        // False for a void element makes serialize() skip both its children and its end tag.
        return !isVoid(element);
    }
    }
    return false;
}

// Does nothing for a document, which has no tags of its own.
void appendClosing(QString &out, const Node &node)
{
    if (const Element *element = node.asElement())
        appendEndTag(out, *element);
}

// Serializes the subtree of root; with includeRoot false only its children.
QString serialize(const Node &root, bool includeRoot)
{
    QString out;
    // A false result means that the root is already complete, as with text, a comment or a void
    // element.
    if (includeRoot && !appendOpening(out, root))
        return out;
    // Pre-order walk: open a node when entering it, close it when leaving.
    const Node *node = root.firstChild();
    while (node) {
        const bool hasContent = appendOpening(out, *node);
        // Entering a child postpones the end tag until the walk climbs back out. A childless
        // element falls through and is closed at once, giving "<p></p>".
        if (hasContent && node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        if (hasContent)
            appendClosing(out, *node);
        // Leave the node, closing the ancestors that end with it.
        while (!node->nextSibling()) {
            node = node->parent();
            // The root is recognised before its siblings are looked at, so the output stays within
            // the subtree. Its end tag is not written here but after the loop, and only if the
            // root is included.
            if (!node || node == &root) {
                node = nullptr;
                break;
            }
            // Climbing passes only through elements that were opened with content, so each one
            // needs its end tag. After "x" in "<div><p>x</p></div>", with the div as root, this
            // closes the p.
            appendClosing(out, *node);
        }
        if (node)
            node = node->nextSibling();
    }
    if (includeRoot)
        appendClosing(out, root);
    return out;
}

} // namespace

QString Node::outerHtml() const
{
    // For a document this gives the same result as innerHtml().
    return serialize(*this, m_type != Type::document);
}

QString Node::innerHtml() const
{
    // A node without children gives an empty string, so the text of a text node is not returned.
    return serialize(*this, false);
}

} // namespace kestrava::html
