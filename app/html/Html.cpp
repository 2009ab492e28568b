/*
 * Implements the node tree of the HTML layer: linking and unlinking nodes, collecting text,
 * looking up attributes and creating nodes. Children form a doubly linked list whose ends the
 * parent holds. All insertions here go through insertBefore, which detaches the child first, so a
 * node is in one place at a time. The Document stores the nodes, and editing only changes pointers
 * between them.
 */
#include "html/Html.h"

namespace kestrava::html {

HtmlError::HtmlError(QString message)
    : Failure(std::move(message))
{
}

// SelectorError does not override this, so its text also starts with "HtmlError: ".
QString HtmlError::toString() const
{
    return QStringLiteral("HtmlError: ") + message();
}

// ---- tree ----------------------------------------------------------------

QList<Node *> Node::childNodes() const
{
    QList<Node *> nodes;
    for (Node *child = m_firstChild; child; child = child->m_next)
        nodes.append(child);
    return nodes;
}

QList<Element *> Node::children() const
{
    QList<Element *> elements;
    for (Node *child = m_firstChild; child; child = child->m_next) {
        if (Element *element = child->asElement())
            elements.append(element);
    }
    return elements;
}

QString Node::textContent() const
{
    if (m_type == Type::text || m_type == Type::comment)
        return m_data;
    // A doctype keeps its name in m_data, which is not text content.
    if (m_type == Type::doctype)
        return {};
    // Two passes so that the text is allocated once.
    qsizetype length = 0;
    forEachDescendant([&length](const Node &node) {
        if (node.m_type == Type::text)
            length += node.m_data.size();
    });
    QString text;
    text.reserve(length);
    forEachDescendant([&text](const Node &node) {
        if (node.m_type == Type::text)
            text += node.m_data;
    });
    return text;
}

// Closes the gap between the siblings, or moves the parent's first or last pointer when there is
// no sibling on that side. The node keeps its own children, so a whole subtree moves at once.
// Clearing the three links makes a second call a no-op.
void Node::unlink()
{
    if (!m_parent)
        return;
    if (m_previous)
        m_previous->m_next = m_next;
    else
        m_parent->m_firstChild = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    else
        m_parent->m_lastChild = m_previous;
    m_parent = nullptr;
    m_previous = nullptr;
    m_next = nullptr;
}

bool Node::isInclusiveAncestorOf(const Node *node) const
{
    // A node without children is nobody's ancestor; this keeps building a
    // tree from fresh nodes linear.
    if (!m_firstChild)
        return node == this;
    // Walks up the parent links, so the cost grows with the depth of node, not with the size of
    // this subtree.
    for (; node; node = node->m_parent) {
        if (node == this)
            return true;
    }
    return false;
}

void Node::remove()
{
    unlink();
}

void Node::replaceWith(Node *replacement)
{
    if (!m_parent)
        throw HtmlError(QStringLiteral("Node must have a parent to replace it."));
    // Going on would clear this node's own m_next and bring it back as the last child instead of
    // in its place.
    if (replacement == this)
        return;
    Node *parent = m_parent;
    // The replacement is removed from its old place first, which may be right
    // beside this node; take the reference point afterwards.
    if (replacement->isInclusiveAncestorOf(parent))
        throw HtmlError(QStringLiteral("A node cannot be put inside itself."));
    replacement->unlink();
    // Take children A, B, C and A replaced by B. With B already out, m_next is C and the result is
    // B, C. Read earlier, it would be B itself, whose cleared link would send it to the end,
    // giving C, B.
    Node *next = m_next;
    unlink();
    parent->insertBefore(replacement, next);
}

Node *Node::appendChild(Node *child)
{
    return insertBefore(child, nullptr);
}

// All checks come before the first change of a link, so a call that throws leaves the tree as it
// was.
Node *Node::insertBefore(Node *child, Node *reference)
{
    if (m_type != Type::element && m_type != Type::document)
        throw HtmlError(QStringLiteral("Only elements and documents have children."));
    // Storage belongs to the Document, so a node linked into another one's tree would dangle once
    // its owner is destroyed.
    if (&child->document() != m_document)
        throw HtmlError(QStringLiteral("The node belongs to another document."));
    if (child->isInclusiveAncestorOf(this))
        throw HtmlError(QStringLiteral("A node cannot be put inside itself."));
    if (child->m_type == Type::document)
        throw HtmlError(QStringLiteral("A document cannot be a child."));
    // A child put before itself keeps its place: the reference becomes its next sibling, or the
    // end when it is the last. This must be read before unlink clears it.
    if (reference == child)
        reference = child->m_next;
    if (reference && reference->m_parent != this)
        throw HtmlError(QStringLiteral("The reference node is not a child of this node."));
    child->unlink();
    child->m_parent = this;
    if (reference) {
        child->m_next = reference;
        child->m_previous = reference->m_previous;
        if (reference->m_previous)
            reference->m_previous->m_next = child;
        else
            m_firstChild = child;
        reference->m_previous = child;
    } else {
        // The child's m_next is already null here, since unlink cleared it.
        child->m_previous = m_lastChild;
        if (m_lastChild)
            m_lastChild->m_next = child;
        else
            m_firstChild = child;
        m_lastChild = child;
    }
    return child;
}

// ---- attributes ----------------------------------------------------------

bool Element::hasAttribute(QStringView name, AttributeNamespace ns) const
{
    for (const Attribute &attribute : m_attributes) {
        if (attribute.ns == ns && attribute.name == name)
            return true;
    }
    return false;
}

// An attribute that is present but empty gives an empty string, not nullopt. Names are compared
// exactly, including case.
std::optional<QString> Element::attribute(QStringView name, AttributeNamespace ns) const
{
    for (const Attribute &attribute : m_attributes) {
        if (attribute.ns == ns && attribute.name == name)
            return attribute.value;
    }
    return std::nullopt;
}

QString Element::attributeOr(QStringView name, const QString &fallback) const
{
    for (const Attribute &attribute : m_attributes) {
        if (attribute.ns == AttributeNamespace::none && attribute.name == name)
            return attribute.value;
    }
    return fallback;
}

// An existing attribute keeps its position in the list and changes only its value; a new one goes
// to the end.
void Element::setAttribute(const QString &name, const QString &value, AttributeNamespace ns)
{
    for (Attribute &attribute : m_attributes) {
        if (attribute.ns == ns && attribute.name == name) {
            attribute.value = value;
            return;
        }
    }
    m_attributes.append(Attribute{ns, name, value});
}

bool Element::removeAttribute(QStringView name, AttributeNamespace ns)
{
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        if (m_attributes[i].ns == ns && m_attributes[i].name == name) {
            m_attributes.removeAt(i);
            return true;
        }
    }
    return false;
}

// ---- document ------------------------------------------------------------

Document::Document()
    : Node(Type::document, this)
{
}

Document::~Document() = default;

std::unique_ptr<Document> Document::create()
{
    return std::unique_ptr<Document>(new Document);
}

Element *Document::documentElement() const
{
    // Skips top-level nodes that are not elements, such as a doctype or comments.
    for (Node *child = firstChild(); child; child = child->nextSibling()) {
        if (Element *element = child->asElement())
            return element;
    }
    return nullptr;
}

Element *Document::newElement(Namespace ns, QString localName)
{
    // Appending to a deque does not move its existing elements, so pointers handed out earlier
    // stay valid.
    return &m_elements.emplace_back(Element::Key(), this, ns, std::move(localName));
}

Node *Document::newCharacterNode(Type type, QString data)
{
    CharacterNode &node = m_characterNodes.emplace_back(type, this);
    node.m_data = std::move(data);
    return &node;
}

Element *Document::createElement(Namespace ns, const QString &localName, QList<Attribute> attributes)
{
    Element *element = newElement(ns, localName);
    // Taken over as given: names are not lower-cased and duplicates are not merged.
    element->m_attributes = std::move(attributes);
    return element;
}

Node *Document::createText(const QString &data)
{
    return newCharacterNode(Type::text, data);
}

Node *Document::createComment(const QString &data)
{
    return newCharacterNode(Type::comment, data);
}

} // namespace kestrava::html
