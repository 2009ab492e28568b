#pragma once

// The HTML layer shared by the catalog's post parsing and the e-books' chapters:
// gumbo's HTML parser turned into a small DOM of our own with the selector
// subset that those use, text content, node editing and outer-HTML
// serialization.
//
// Ownership: a Document owns every node that was ever created in it (parsed or
// created later). Nodes are handed out as plain pointers that stay valid as
// long as their Document lives, also after they have been removed from the
// tree. Nodes are never freed one by one; a removed node simply stays
// detached until the document goes away.
//
// Depth: parsing, the conversion from gumbo, select, text content,
// serialization and destruction are iterative, so documents that nest
// hundreds of thousands of levels deep do not exhaust the stack. gumbo 0.10.1
// itself needs time quadratic in the nesting depth for many tags (100,000
// nested div elements take minutes), so before the markup reaches gumbo a
// linear pre-scan limits its nesting to maxNestingDepth: start tags that would
// open an element deeper than that are dropped together with their end tags,
// their content (text and shallower markup) is kept in place. Documents that
// stay within the limit are parsed unchanged.
//
// Threads: a Document and its nodes belong to one thread at a time; different
// documents may be used on different threads at the same time.

#include "core/Failure.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <deque>
#include <memory>
#include <optional>

namespace kestrava::html {

// The nesting depth of the markup that reaches gumbo (see above).
inline constexpr int maxNestingDepth = 1024;

enum class Namespace : quint8 { html, svg, mathml };

// Namespaces of attributes on foreign elements: "xlink:href" on an svg element
// is the attribute "href" in the XLink namespace.
enum class AttributeNamespace : quint8 { none, xlink, xml, xmlns };

struct Attribute
{
    AttributeNamespace ns = AttributeNamespace::none;
    QString name; // local name; lower case on HTML elements
    QString value;

    bool operator==(const Attribute &) const = default;
};

// Errors of this layer. Text form "HtmlError: " and the message.
class HtmlError : public Failure
{
public:
    explicit HtmlError(QString message);

    QString toString() const override;
    void raise() const override { throw *this; }
    HtmlError *clone() const override { return new HtmlError(*this); }
};

// A selector outside the supported subset, or malformed. This is a programming
// error (the selectors are literals of the code), reported rather than
// silently matching nothing.
class SelectorError : public HtmlError
{
public:
    using HtmlError::HtmlError;
    void raise() const override { throw *this; }
    SelectorError *clone() const override { return new SelectorError(*this); }
};

class Document;
class Element;

class Node
{
public:
    enum class Type : quint8 { document, doctype, element, text, comment };

    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    Type type() const { return m_type; }
    bool isElement() const { return m_type == Type::element; }
    bool isText() const { return m_type == Type::text; }
    // This node as an element, or nullptr when it is none.
    Element *asElement();
    const Element *asElement() const;

    Document &document() const { return *m_document; }

    // The tree. The parent of a top-level node is the Document; a removed
    // node has no parent.
    Node *parent() const { return m_parent; }
    Element *parentElement() const { return m_parent ? m_parent->asElement() : nullptr; }
    Node *firstChild() const { return m_firstChild; }
    Node *lastChild() const { return m_lastChild; }
    Node *nextSibling() const { return m_next; }
    Node *previousSibling() const { return m_previous; }
    QList<Node *> childNodes() const;
    // The child elements, in order.
    QList<Element *> children() const;

    // The data of a text or comment node, the name of a doctype; "" otherwise.
    const QString &data() const { return m_data; }
    void setData(QString data) { m_data = std::move(data); }

    // Text and comment nodes: their data. Elements and documents: the data of
    // every descendant text node in document order (comments excluded).
    QString textContent() const;

    // The descendant elements (this node excluded) that match the selector
    // list, in document order, each once. Supported: type selectors and "*",
    // class selectors (".name"), attribute presence ("[name]"), compounds of
    // these ("source[src]", "a.b[c]"), the descendant combinator (white
    // space) and selector lists (","). Type and attribute names match HTML
    // elements ASCII case-insensitively and foreign elements exactly; "[name]"
    // matches only attributes without a namespace; classes match exactly
    // (ASCII case-insensitively in a quirks-mode document). Ancestors named
    // by a descendant combinator may lie outside this node, as in the DOM's
    // querySelectorAll. Any other selector throws SelectorError.
    QList<Element *> select(QStringView selectors) const;
    // The first match of select, or nullptr; stops at the first match.
    Element *selectFirst(QStringView selectors) const;

    // Takes this node (with its content) out of its parent; no-op when it has
    // no parent.
    void remove();
    // Puts replacement in this node's place; the replacement is first removed
    // from where it was. Throws HtmlError "Node must have a parent to replace
    // it." when this node has no parent.
    void replaceWith(Node *replacement);
    // Appends child (first removed from where it was) as the last child; returns it.
    Node *appendChild(Node *child);
    // Inserts child (first removed from where it was) before reference, a
    // child of this node, or at the end when reference is nullptr; returns it.
    Node *insertBefore(Node *child, Node *reference);

    // The HTML serialization of this node ("serializing HTML fragments" of the
    // HTML standard): start tag, content and end tag of an element; no
    // content and no end tag for void HTML elements; foreign elements with
    // their end tag; "&", no-break space, "<" and ">" escaped in text (except
    // in the raw text of style, script, xmp, iframe, noembed, noframes,
    // plaintext), "&", no-break space, '"', "<" and ">" in attribute values;
    // attribute names with their "xlink:", "xml:" or "xmlns:" prefix. A
    // document serializes as its children.
    QString outerHtml() const;
    // The serialization of the children only.
    QString innerHtml() const;

protected:
    Node(Type type, Document *document)
        : m_type(type)
        , m_document(document)
    {
    }
    ~Node() = default;

private:
    friend class Document;
    friend class Element;
    friend struct TreeBuilder;

    void unlink();
    bool isInclusiveAncestorOf(const Node *node) const;

    // Calls visit(node) for every descendant in document order, without recursion.
    template<typename Visit>
    void forEachDescendant(Visit visit) const
    {
        for (const Node *node = m_firstChild; node;) {
            visit(*node);
            if (node->m_firstChild) {
                node = node->m_firstChild;
                continue;
            }
            while (node && !node->m_next) {
                node = node->m_parent;
                if (node == this)
                    node = nullptr;
            }
            if (node)
                node = node->m_next;
        }
    }

    Type m_type;
    Document *m_document;
    Node *m_parent = nullptr;
    Node *m_firstChild = nullptr;
    Node *m_lastChild = nullptr;
    Node *m_previous = nullptr;
    Node *m_next = nullptr;
    QString m_data;
};

class Element final : public Node
{
public:
    Namespace ns() const { return m_ns; }
    // The local name: lower case for HTML elements ("img"), the case-adjusted
    // name for SVG elements ("foreignObject", "linearGradient").
    const QString &localName() const { return m_localName; }
    // Whether this is an element with that local name in that namespace.
    bool is(QStringView localName, Namespace ns = Namespace::html) const
    {
        return m_ns == ns && m_localName == localName;
    }

    const QList<Attribute> &attributes() const { return m_attributes; }
    bool hasAttribute(QStringView name, AttributeNamespace ns = AttributeNamespace::none) const;
    // The attribute's value, or none when the element has no such attribute.
    std::optional<QString> attribute(QStringView name, AttributeNamespace ns = AttributeNamespace::none) const;
    // The attribute's value, or "" when absent.
    QString attributeOr(QStringView name, const QString &fallback = {}) const;
    void setAttribute(const QString &name, const QString &value, AttributeNamespace ns = AttributeNamespace::none);
    // Returns whether there was such an attribute.
    bool removeAttribute(QStringView name, AttributeNamespace ns = AttributeNamespace::none);

    // Only a Document creates elements (Document::createElement).
    class Key
    {
        friend class Document;
        Key() = default;
    };
    Element(Key, Document *document, Namespace ns, QString localName)
        : Node(Type::element, document)
        , m_ns(ns)
        , m_localName(std::move(localName))
    {
    }

private:
    friend class Document;
    friend struct TreeBuilder;

    Namespace m_ns;
    QString m_localName;
    QList<Attribute> m_attributes;
};

class Document final : public Node
{
public:
    enum class QuirksMode : quint8 { noQuirks, quirks, limitedQuirks };

    // Parses a whole document by the HTML parsing algorithm (lenient; always
    // builds a document with html, head and body). Malformed UTF-8 is replaced
    // by U+FFFD.
    static std::unique_ptr<Document> parse(QByteArrayView utf8);
    static std::unique_ptr<Document> parse(QStringView text);
    // Parses a fragment as the content of a body element; the fragment's
    // top-level nodes are the children of the returned Document.
    static std::unique_ptr<Document> parseFragment(QByteArrayView utf8);
    static std::unique_ptr<Document> parseFragment(QStringView text);
    // An empty document.
    static std::unique_ptr<Document> create();

    ~Document();

    QuirksMode quirksMode() const { return m_quirksMode; }
    // The first child element (the html element of a parsed document).
    Element *documentElement() const;

    // New detached nodes owned by this document.
    Element *createElement(Namespace ns, const QString &localName, QList<Attribute> attributes = {});
    Node *createText(const QString &data);
    Node *createComment(const QString &data);

private:
    friend struct TreeBuilder;
    Document();

    Element *newElement(Namespace ns, QString localName);
    Node *newCharacterNode(Type type, QString data);

    struct CharacterNode final : Node
    {
        CharacterNode(Type type, Document *document)
            : Node(type, document)
        {
        }
    };

    // The storage of every node; deques keep addresses stable and destroy
    // without recursion.
    std::deque<Element> m_elements;
    std::deque<CharacterNode> m_characterNodes;
    QuirksMode m_quirksMode = QuirksMode::noQuirks;
};

inline Element *Node::asElement()
{
    return isElement() ? static_cast<Element *>(this) : nullptr;
}

inline const Element *Node::asElement() const
{
    return isElement() ? static_cast<const Element *>(this) : nullptr;
}

} // namespace kestrava::html
