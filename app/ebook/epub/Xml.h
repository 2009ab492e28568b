#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace kestrava::epub {

// Deeper element nesting than any container, package or NCX document needs;
// deeper documents are refused so that walking the tree stays shallow.
inline constexpr int maxXmlDepth = 256;
// Far more nodes than any container, package or NCX document has; each node
// costs a few hundred bytes.
inline constexpr qsizetype maxXmlNodes = 1000000;

struct XmlAttribute
{
    QString qualifiedName;
    QString localName;
    QString namespaceUri;
    QString value;
};

// One node of a parsed XML document. Only elements have a name, attributes and
// children; the other kinds carry their text.
struct XmlNode
{
    enum class Kind { Element, Text, CData, Comment, ProcessingInstruction };

    Kind kind = Kind::Element;
    QString qualifiedName;
    QString localName;
    QString namespaceUri;
    QList<XmlAttribute> attributes; // namespace declarations first, as attributes "xmlns…"
    std::vector<XmlNode> children;
    QString text; // text, character data, comment or instruction data

    bool isElement() const { return kind == Kind::Element; }

    // Child elements in document order.
    QList<const XmlNode *> childElements() const;
    // First child element with this local name in this namespace (the prefix is free).
    const XmlNode *firstChild(const QString &namespaceUri, const QString &localName) const;
    // First child element whose qualified name, prefix included, is exactly this one.
    const XmlNode *firstChildNamed(const QString &qualifiedName) const;
    // First element at or below this node, in document order, with this local name in this namespace.
    const XmlNode *firstDescendant(const QString &namespaceUri, const QString &localName) const;
    // The attribute whose qualified name is exactly this one, or none.
    const XmlAttribute *attributeNamed(const QString &qualifiedName) const;

    // All text and character data below this node, joined.
    QString innerText() const;
    // The node written as XML.
    QString toXmlString() const;
};

struct XmlDocument
{
    std::vector<XmlNode> children; // top-level nodes: the root element, comments, instructions

    // The first top-level element with this local name in this namespace.
    const XmlNode *rootElement(const QString &namespaceUri, const QString &localName) const;
};

// Parses a whole document with namespaces. Throws FormatError when the text is
// not well-formed XML, nests deeper than maxXmlDepth or has more than
// maxNodes nodes.
XmlDocument parseXml(const QString &text, qsizetype maxNodes = maxXmlNodes);

// Decodes UTF-8 strictly: throws FormatError on any malformed sequence. A byte
// order mark at the start is dropped.
QString decodeUtf8Strictly(const QByteArray &bytes);

// Strict UTF-8 decoding, then XML parsing.
XmlDocument xdocFromBytes(const QByteArray &bytes);

} // namespace kestrava::epub
