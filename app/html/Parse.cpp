// Parsing with gumbo and the conversion of its tree into ours, without
// recursion.

#include "html/Html.h"
#include "html/NestingGuard.h"

#include <gumbo.h>

#include <QHash>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace kestrava::html {

namespace {

// The lower-case names of gumbo's known tags, made once.
const std::array<QString, GUMBO_TAG_LAST> &knownTagNames()
{
    static const std::array<QString, GUMBO_TAG_LAST> names = [] {
        std::array<QString, GUMBO_TAG_LAST> table;
        for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag)
            table[std::size_t(tag)] = QString::fromLatin1(gumbo_normalized_tagname(GumboTag(tag)));
        return table;
    }();
    return names;
}

// The SVG element names whose case the HTML parser adjusts.
const QHash<QString, QString> &svgTagNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> table;
        for (const char *name :
             {"altGlyph", "altGlyphDef", "altGlyphItem", "animateColor", "animateMotion", "animateTransform",
              "clipPath", "feBlend", "feColorMatrix", "feComponentTransfer", "feComposite", "feConvolveMatrix",
              "feDiffuseLighting", "feDisplacementMap", "feDistantLight", "feDropShadow", "feFlood", "feFuncA",
              "feFuncB", "feFuncG", "feFuncR", "feGaussianBlur", "feImage", "feMerge", "feMergeNode",
              "feMorphology", "feOffset", "fePointLight", "feSpecularLighting", "feSpotLight", "feTile",
              "feTurbulence", "foreignObject", "glyphRef", "linearGradient", "radialGradient", "textPath"}) {
            const QString adjusted = QString::fromLatin1(name);
            table.insert(adjusted.toLower(), adjusted);
        }
        return table;
    }();
    return names;
}

// The name of an unknown tag as the tokenizer reads it from the start tag:
// up to white space, "/" or ">", ASCII letters in lower case, NUL as U+FFFD.
QString nameFromOriginalTag(const GumboStringPiece &original)
{
    if (!original.data || original.length < 2 || original.data[0] != '<')
        return QStringLiteral("unknown");
    const char *begin = original.data + 1;
    const char *end = original.data + original.length;
    const char *c = begin;
    while (c != end && *c != '\t' && *c != '\n' && *c != '\f' && *c != '\r' && *c != ' ' && *c != '/' && *c != '>')
        ++c;
    QByteArray name(begin, c - begin);
    for (char &ch : name) {
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch + 32);
    }
    QString text = QString::fromUtf8(name);
    text.replace(QChar(u'\0'), QChar(0xFFFD));
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

QString elementName(const GumboElement &element)
{
    QString name = element.tag < GUMBO_TAG_UNKNOWN ? knownTagNames()[std::size_t(element.tag)]
                                                   : nameFromOriginalTag(element.original_tag);
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
        const auto adjusted = svgTagNames().constFind(name);
        if (adjusted != svgTagNames().constEnd())
            return *adjusted;
    }
    return name;
}

Namespace namespaceOf(GumboNamespaceEnum ns)
{
    switch (ns) {
    case GUMBO_NAMESPACE_SVG: return Namespace::svg;
    case GUMBO_NAMESPACE_MATHML: return Namespace::mathml;
    case GUMBO_NAMESPACE_HTML: break;
    }
    return Namespace::html;
}

AttributeNamespace attributeNamespaceOf(GumboAttributeNamespaceEnum ns)
{
    switch (ns) {
    case GUMBO_ATTR_NAMESPACE_XLINK: return AttributeNamespace::xlink;
    case GUMBO_ATTR_NAMESPACE_XML: return AttributeNamespace::xml;
    case GUMBO_ATTR_NAMESPACE_XMLNS: return AttributeNamespace::xmlns;
    case GUMBO_ATTR_NAMESPACE_NONE: break;
    }
    return AttributeNamespace::none;
}

const GumboVector *childrenOf(const GumboNode *node)
{
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT: return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: return &node->v.element.children;
    default: return nullptr;
    }
}

// gumbo_destroy_output frees the tree recursively. For deep trees free it
// from the leaves up instead: a node whose children are already gone is
// handed to gumbo_destroy_output on its own, with its child count set to 0.
void destroyOutput(const GumboOptions &options, GumboOutput *output, std::size_t depth)
{
    constexpr std::size_t recursionLimit = 256;
    if (depth <= recursionLimit) {
        gumbo_destroy_output(&options, output);
        return;
    }
    struct Frame
    {
        GumboNode *node;
        unsigned int next;
    };
    std::vector<Frame> stack{{output->document, 0}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        GumboVector *children = const_cast<GumboVector *>(childrenOf(frame.node));
        if (children && frame.next < children->length) {
            GumboNode *child = static_cast<GumboNode *>(children->data[frame.next++]);
            stack.push_back({child, 0});
            continue;
        }
        GumboNode *node = frame.node;
        stack.pop_back();
        if (children)
            children->length = 0;
        if (node == output->document)
            break;
        auto *single = static_cast<GumboOutput *>(options.allocator(options.userdata, sizeof(GumboOutput)));
        std::memset(single, 0, sizeof(GumboOutput));
        single->document = node;
        single->root = node;
        gumbo_destroy_output(&options, single);
    }
    gumbo_destroy_output(&options, output);
}

} // namespace

struct TreeBuilder
{
    static std::unique_ptr<Document> parse(QByteArrayView utf8, bool fragment)
    {
        const std::optional<QByteArray> limited = detail::limitNesting(utf8, maxNestingDepth);
        const QByteArrayView input = limited ? QByteArrayView(*limited) : utf8;

        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0; // errors are not used; do not collect them
        if (fragment) {
            options.fragment_context = GUMBO_TAG_BODY;
            options.fragment_namespace = GUMBO_NAMESPACE_HTML;
        }
        GumboOutput *output = gumbo_parse_with_options(&options, input.data(), std::size_t(input.size()));

        std::unique_ptr<Document> document(new Document);
        std::size_t depth = 0;
        try {
            depth = convert(*document, *output, fragment);
        } catch (...) {
            destroyOutput(options, output, std::numeric_limits<std::size_t>::max());
            throw;
        }
        destroyOutput(options, output, depth);
        return document;
    }

private:
    // Builds our tree below document; returns the depth of gumbo's tree.
    static std::size_t convert(Document &document, const GumboOutput &output, bool fragment)
    {
        const GumboDocument &source = output.document->v.document;
        // gumbo leaves the quirks mode of a fragment's document unset; a
        // fragment is parsed in no-quirks mode.
        if (!fragment) {
            switch (source.doc_type_quirks_mode) {
            case GUMBO_DOCTYPE_QUIRKS: document.m_quirksMode = Document::QuirksMode::quirks; break;
            case GUMBO_DOCTYPE_LIMITED_QUIRKS: document.m_quirksMode = Document::QuirksMode::limitedQuirks; break;
            case GUMBO_DOCTYPE_NO_QUIRKS: document.m_quirksMode = Document::QuirksMode::noQuirks; break;
            }
        }
        if (!fragment && source.has_doctype) {
            Node *doctype = document.newCharacterNode(Node::Type::doctype, QString::fromUtf8(source.name));
            document.appendChild(doctype);
        }

        struct Frame
        {
            const GumboVector *children;
            unsigned int next;
            Node *parent;
        };
        // A fragment's nodes are the children of gumbo's html element.
        const GumboVector *top = fragment ? &output.root->v.element.children : &source.children;
        std::vector<Frame> stack{{top, 0, &document}};
        std::size_t depth = 1;
        while (!stack.empty()) {
            Frame &frame = stack.back();
            if (frame.next >= frame.children->length) {
                stack.pop_back();
                continue;
            }
            const auto *node = static_cast<const GumboNode *>(frame.children->data[frame.next++]);
            Node *parent = frame.parent;
            switch (node->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboElement &from = node->v.element;
                Element *element = document.newElement(namespaceOf(from.tag_namespace), elementName(from));
                element->m_attributes.reserve(from.attributes.length);
                for (unsigned int i = 0; i < from.attributes.length; ++i) {
                    const auto *attribute = static_cast<const GumboAttribute *>(from.attributes.data[i]);
                    element->m_attributes.append(Attribute{attributeNamespaceOf(attribute->attr_namespace),
                                                           QString::fromUtf8(attribute->name),
                                                           QString::fromUtf8(attribute->value)});
                }
                append(parent, element);
                if (from.children.length > 0) {
                    stack.push_back({&from.children, 0, element});
                    depth = std::max(depth, stack.size());
                }
                break;
            }
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                append(parent, document.newCharacterNode(Node::Type::text, QString::fromUtf8(node->v.text.text)));
                break;
            case GUMBO_NODE_COMMENT:
                append(parent, document.newCharacterNode(Node::Type::comment, QString::fromUtf8(node->v.text.text)));
                break;
            case GUMBO_NODE_DOCUMENT: break;
            }
        }
        return depth + 1;
    }

    // Appends without the checks of Node::appendChild (a fresh tree).
    static void append(Node *parent, Node *child)
    {
        child->m_parent = parent;
        child->m_previous = parent->m_lastChild;
        if (parent->m_lastChild)
            parent->m_lastChild->m_next = child;
        else
            parent->m_firstChild = child;
        parent->m_lastChild = child;
    }
};

std::unique_ptr<Document> Document::parse(QByteArrayView utf8)
{
    return TreeBuilder::parse(utf8, false);
}

std::unique_ptr<Document> Document::parse(QStringView text)
{
    return TreeBuilder::parse(text.toUtf8(), false);
}

std::unique_ptr<Document> Document::parseFragment(QByteArrayView utf8)
{
    return TreeBuilder::parse(utf8, true);
}

std::unique_ptr<Document> Document::parseFragment(QStringView text)
{
    return TreeBuilder::parse(text.toUtf8(), true);
}

} // namespace kestrava::html
