/*
 * Builds an in-memory tree from XML text and offers lookups and text output on it. Bytes pass
 * through strict UTF-8 decoding, then parseXml() turns the stream reader's tokens into nested
 * XmlNode values. Each node owns its children by value, so the pointers that the lookups return
 * belong to the tree and end with it. Limits on depth and node count are enforced while parsing,
 * which also bounds the recursion of the methods that walk the tree.
 */
#include "ebook/epub/Xml.h"

#include "ebook/epub/EpubError.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

namespace kestrava::epub {

// Skips text, comments and instructions, so indentation between elements does not show up. The
// pointers refer into children and become invalid if that vector grows.
QList<const XmlNode *> XmlNode::childElements() const
{
    QList<const XmlNode *> elements;
    for (const XmlNode &child : children) {
        if (child.isElement())
            elements.append(&child);
    }
    return elements;
}

const XmlNode *XmlNode::firstChild(const QString &uri, const QString &local) const
{
    for (const XmlNode &child : children) {
        if (child.isElement() && child.localName == local && child.namespaceUri == uri)
            return &child;
    }
    return nullptr;
}

const XmlNode *XmlNode::firstChildNamed(const QString &qualified) const
{
    for (const XmlNode &child : children) {
        if (child.isElement() && child.qualifiedName == qualified)
            return &child;
    }
    return nullptr;
}

// Depth first, and the node itself is tested before its children, so an outer match wins over one
// nested in it and a match inside an earlier sibling wins over a later sibling.
const XmlNode *XmlNode::firstDescendant(const QString &uri, const QString &local) const
{
    if (isElement() && localName == local && namespaceUri == uri)
        return this;
    for (const XmlNode &child : children) {
        if (const XmlNode *found = child.firstDescendant(uri, local))
            return found;
    }
    return nullptr;
}

const XmlAttribute *XmlNode::attributeNamed(const QString &qualified) const
{
    for (const XmlAttribute &attribute : attributes) {
        if (attribute.qualifiedName == qualified)
            return &attribute;
    }
    return nullptr;
}

// Comments and instructions contribute nothing, although they also keep their content in text: for
// <p>a<b>b</b><!--c--></p> the result is "ab". Blanks are kept, so callers trim where they need
// to.
QString XmlNode::innerText() const
{
    if (kind == Kind::Text || kind == Kind::CData)
        return text;
    QString joined;
    if (isElement()) {
        for (const XmlNode &child : children)
            joined += child.innerText();
    }
    return joined;
}

namespace {

QString escaped(const QString &text, bool inAttribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        // A double quote would end an attribute value early, so it is escaped there; in element
        // text it falls through and is copied as it is.
        case '"':
            if (inAttribute) {
                out += QLatin1String("&quot;");
                break;
            }
            Q_FALLTHROUGH();
        default: out += c;
        }
    }
    return out;
}

} // namespace

// Rebuilds the markup from the tree rather than from the source text, so details such as the
// original quote style are lost. Namespace declarations come out again because parseXml() stores
// them among the attributes.
QString XmlNode::toXmlString() const
{
    switch (kind) {
    case Kind::Text: return escaped(text, false);
    case Kind::CData: return QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
    case Kind::Comment: return QStringLiteral("<!--") + text + QStringLiteral("-->");
    case Kind::ProcessingInstruction: return QStringLiteral("<?") + text + QStringLiteral("?>");
    case Kind::Element: break;
    }
    QString out = QLatin1Char('<') + qualifiedName;
    for (const XmlAttribute &attribute : attributes)
        out += QLatin1Char(' ') + attribute.qualifiedName + QStringLiteral("=\"") + escaped(attribute.value, true)
               + QLatin1Char('"');
    // An element without child nodes is written in the short form, so <a></a> comes back as <a/>.
    if (children.empty())
        return out + QStringLiteral("/>");
    out += QLatin1Char('>');
    for (const XmlNode &child : children)
        out += child.toXmlString();
    return out + QStringLiteral("</") + qualifiedName + QLatin1Char('>');
}

// Looks only at the top level, unlike firstDescendant(); an element of the right name deeper in
// the document is not found.
const XmlNode *XmlDocument::rootElement(const QString &uri, const QString &local) const
{
    for (const XmlNode &node : children) {
        if (node.isElement() && node.localName == local && node.namespaceUri == uri)
            return &node;
    }
    return nullptr;
}

namespace {

XmlNode leaf(XmlNode::Kind kind, QString text)
{
    XmlNode node;
    node.kind = kind;
    node.text = std::move(text);
    return node;
}

// Returns the error instead of throwing it, so that the throw stays visible at the call. The
// position is where the reader stands at that moment. The free text is filled in last, so percent
// signs in it cannot be taken for placeholders.
FormatError malformed(const QXmlStreamReader &reader, const QString &what)
{
    return FormatError(QStringLiteral("malformed XML at line %1, column %2: %3")
                           .arg(reader.lineNumber())
                           .arg(reader.columnNumber())
                           .arg(what));
}

} // namespace

XmlDocument parseXml(const QString &text, qsizetype maxNodes)
{
    XmlDocument document;
    QXmlStreamReader reader(text);
    // The open elements, innermost last; each sits in its parent's children.
    std::vector<XmlNode *> open;
    qsizetype nodes = 0;
    auto append = [&](XmlNode node) -> XmlNode & {
        // Counts before storing, so exactly maxNodes nodes are accepted and the next one is
        // refused. Text, comments and instructions count as well as elements; attributes do not.
        if (++nodes > maxNodes)
            throw malformed(reader, QStringLiteral("more than %1 nodes").arg(maxNodes));
        std::vector<XmlNode> &siblings = open.empty() ? document.children : open.back()->children;
        siblings.push_back(std::move(node));
        return siblings.back();
    };

    // atEnd() also turns true after a parse error, so leaving this loop does not by itself mean
    // success.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The root starts with zero open elements, so 256 nested levels pass and the 257th is
            // refused.
            if (int(open.size()) >= maxXmlDepth)
                throw malformed(reader, QStringLiteral("elements nested deeper than %1 levels").arg(maxXmlDepth));
            XmlNode element;
            element.qualifiedName = reader.qualifiedName().toString();
            element.localName = reader.name().toString();
            element.namespaceUri = reader.namespaceUri().toString();
            // The reader reports namespace declarations apart from ordinary attributes, so they
            // are put back as attributes here. xmlns:dc="u" gets the qualified name "xmlns:dc" and
            // the local name "dc"; a default declaration is "xmlns" in both.
            for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations()) {
                const QString prefix = declaration.prefix().toString();
                element.attributes.append(
                    {prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                     prefix.isEmpty() ? QStringLiteral("xmlns") : prefix,
                     QStringLiteral("http://www.w3.org/2000/xmlns/"), declaration.namespaceUri().toString()});
            }
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                element.attributes.append({attribute.qualifiedName().toString(), attribute.name().toString(),
                                           attribute.namespaceUri().toString(), attribute.value().toString()});
            }
            // The element is stored in its parent before it is pushed: append() chooses the parent
            // from the top of open, and the pushed pointer must refer to the stored node, not to
            // the local one.
            XmlNode &placed = append(std::move(element));
            open.push_back(&placed);
            break;
        }
        case QXmlStreamReader::EndElement: open.pop_back(); break;
        case QXmlStreamReader::Characters:
            // Blanks around the root element are not part of the document.
            if (!open.empty())
                append(leaf(reader.isCDATA() ? XmlNode::Kind::CData : XmlNode::Kind::Text, reader.text().toString()));
            break;
        case QXmlStreamReader::EntityReference:
            // An entity that only an external DTD could declare stays as written.
            if (!open.empty())
                append(leaf(XmlNode::Kind::Text, QLatin1Char('&') + reader.name().toString() + QLatin1Char(';')));
            break;
        // Comments and instructions are kept outside the root too, where they become top-level
        // nodes of the document.
        case QXmlStreamReader::Comment: append(leaf(XmlNode::Kind::Comment, reader.text().toString())); break;
        case QXmlStreamReader::ProcessingInstruction: {
            QString instruction = reader.processingInstructionTarget().toString();
            const QString data = reader.processingInstructionData().toString();
            // Target and data are joined by one space, the form toXmlString() puts between "<?"
            // and "?>".
            if (!data.isEmpty())
                instruction += QLatin1Char(' ') + data;
            append(leaf(XmlNode::Kind::ProcessingInstruction, instruction));
            break;
        }
        // Tokens such as the XML declaration and the DTD leave no node in the tree.
        default: break;
        }
    }
    // Catches what ended the loop early, including text that stops before the root is closed; a
    // partly built tree is never returned.
    if (reader.hasError())
        throw malformed(reader, reader.errorString());
    return document;
}

QString decodeUtf8Strictly(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // The decoder does not stop at invalid bytes but puts replacement characters in their place,
    // so the error flag has to be checked before the text is used.
    if (decoder.hasError())
        throw FormatError(QStringLiteral("invalid UTF-8"));
    return text;
}

XmlDocument xdocFromBytes(const QByteArray &bytes)
{
    return parseXml(decodeUtf8Strictly(bytes));
}

} // namespace kestrava::epub
