// Parsing with gumbo and the conversion of its tree into ours, without
// recursion.

#include "html/Html.h"
#include "html/NestingGuard.h"

#include <gumbo.h>

#include <QHash>

#include <array>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

// Under AddressSanitizer every block of gumbo's comes from malloc, so that
// overflows are caught.
#if defined(__SANITIZE_ADDRESS__)
#define KESTRAVA_HTML_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRAVA_HTML_ASAN 1
#endif
#endif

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
        // clang-format off
        for (const char *name :
             {"altGlyph", "altGlyphDef", "altGlyphItem", "animateColor", "animateMotion", "animateTransform",
              "clipPath", "feBlend", "feColorMatrix", "feComponentTransfer", "feComposite", "feConvolveMatrix",
              "feDiffuseLighting", "feDisplacementMap", "feDistantLight", "feDropShadow", "feFlood", "feFuncA",
              "feFuncB", "feFuncG", "feFuncR", "feGaussianBlur", "feImage", "feMerge", "feMergeNode",
              "feMorphology", "feOffset", "fePointLight", "feSpecularLighting", "feSpotLight", "feTile",
              "feTurbulence", "foreignObject", "glyphRef", "linearGradient", "radialGradient", "textPath"}) {
            // clang-format on
            const QString adjusted = QString::fromLatin1(name);
            table.insert(adjusted.toLower(), adjusted);
        }
        return table;
    }();
    return names;
}

// Common attribute names and short white space made once and shared, which
// spares a good part of the allocations of a conversion.
class SharedStrings
{
public:
    static const SharedStrings &instance()
    {
        static const SharedStrings strings;
        return strings;
    }

    QString attributeName(const char *name) const
    {
        const std::size_t length = std::strlen(name);
        for (const auto &[utf8, text] : m_names) {
            if (utf8.size() == qsizetype(length) && std::memcmp(utf8.constData(), name, length) == 0)
                return text;
        }
        return QString::fromUtf8(name, qsizetype(length));
    }

    QString text(const char *utf8) const
    {
        // "\n", " ", "\n\n" and the like between elements.
        if (utf8[0] && !utf8[1] && quint8(utf8[0]) < 128)
            return m_ascii[quint8(utf8[0])];
        if (utf8[0] == '\n' && utf8[1] == '\n' && !utf8[2])
            return m_twoLineBreaks;
        return QString::fromUtf8(utf8);
    }

private:
    SharedStrings()
    {
        // clang-format off
        for (const char *name : {"class", "src", "href", "alt", "title", "id", "style", "width", "height", "rel",
                                 "target", "type", "lang", "dir", "name", "content", "value", "controls", "preload",
                                 "aria-label", "aria-hidden", "role", "loading", "decoding", "srcset", "sizes",
                                 "data-kv-track-ms", "data-kv-duration-ms", "data-kv-cover", "xmlns", "viewBox"})
            m_names.emplace_back(QByteArray(name), QString::fromLatin1(name));
        // clang-format on
        for (int c = 0; c < 128; ++c)
            m_ascii[std::size_t(c)] = QString(QChar(c));
        m_twoLineBreaks = QStringLiteral("\n\n");
    }

    std::vector<std::pair<QByteArray, QString>> m_names;
    std::array<QString, 128> m_ascii;
    QString m_twoLineBreaks;
};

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

// The memory of one gumbo parse. gumbo allocates a great many small blocks
// (about ten times the size of its input, most of them short-lived); they come
// from chunks of a bump allocator that go away as a whole after the parse, so
// that gumbo_destroy_output (which frees the tree recursively) is never needed.
// Beyond arenaLimit bytes, and for large blocks, the blocks come from malloc
// and are freed one by one or at the end. A few chunks are kept for the next
// parses, of any thread.
class ParseArena
{
public:
    ParseArena()
    {
        if (char *chunk = spareChunks().take())
            m_chunks.push_back(chunk);
    }

    ~ParseArena()
    {
        for (HeapLink *link = m_heap.next; link != &m_heap;) {
            HeapLink *next = link->next;
            std::free(link);
            link = next;
        }
        for (char *chunk : m_chunks) {
            if (!spareChunks().give(chunk))
                std::free(chunk);
        }
    }

    ParseArena(const ParseArena &) = delete;
    ParseArena &operator=(const ParseArena &) = delete;

    void options(GumboOptions &options)
    {
        options.userdata = this;
        options.allocator = [](void *arena, std::size_t size) {
            return static_cast<ParseArena *>(arena)->allocate(size);
        };
        options.deallocator = [](void *arena, void *block) { static_cast<ParseArena *>(arena)->deallocate(block); };
    }

private:
    static constexpr std::size_t chunkSize = 256 * 1024;
    static constexpr std::size_t largeBlock = 16 * 1024;
#ifdef KESTRAVA_HTML_ASAN
    static constexpr std::size_t arenaLimit = 0;
#else
    static constexpr std::size_t arenaLimit = 64 * 1024 * 1024;
#endif
    static constexpr std::size_t keptChunks = 16;

    struct Header
    {
        std::size_t size; // of the payload, rounded up
        std::size_t onHeap;
    };
    struct HeapLink
    {
        HeapLink *previous;
        HeapLink *next;
    };
    static_assert(sizeof(Header) == 16 && sizeof(HeapLink) == 16);

    // The kept chunks, shared by the threads under a lock (taken twice per
    // parse), freed when the library goes.
    class SpareChunks
    {
    public:
        SpareChunks() = default;
        SpareChunks(const SpareChunks &) = delete;
        SpareChunks &operator=(const SpareChunks &) = delete;
        ~SpareChunks()
        {
            for (char *chunk : m_chunks)
                std::free(chunk);
        }

        char *take()
        {
            const std::lock_guard lock(m_mutex);
            if (m_chunks.empty())
                return nullptr;
            char *chunk = m_chunks.back();
            m_chunks.pop_back();
            return chunk;
        }
        bool give(char *chunk)
        {
            const std::lock_guard lock(m_mutex);
            if (m_chunks.size() >= keptChunks)
                return false;
            m_chunks.push_back(chunk);
            return true;
        }

    private:
        std::mutex m_mutex;
        std::vector<char *> m_chunks;
    };

    static SpareChunks &spareChunks()
    {
        static SpareChunks spare;
        return spare;
    }

    void *allocate(std::size_t requested)
    {
        const std::size_t size = (std::max<std::size_t>(requested, 1) + 15) & ~std::size_t(15);
        if (size <= largeBlock && m_arenaBytes + size <= arenaLimit) {
            if (m_chunks.empty() || m_used + sizeof(Header) + size > chunkSize) {
                if (m_current + 1 < m_chunks.size()) {
                    ++m_current;
                } else {
                    char *chunk = static_cast<char *>(std::malloc(chunkSize));
                    if (!chunk)
                        return nullptr;
                    m_chunks.push_back(chunk);
                    m_current = m_chunks.size() - 1;
                }
                m_used = 0;
            }
            auto *header = reinterpret_cast<Header *>(m_chunks[m_current] + m_used);
            header->size = size;
            header->onHeap = 0;
            m_used += sizeof(Header) + size;
            m_arenaBytes += sizeof(Header) + size;
            return header + 1;
        }
        auto *link = static_cast<HeapLink *>(std::malloc(sizeof(HeapLink) + sizeof(Header) + size));
        if (!link)
            return nullptr;
        link->previous = &m_heap;
        link->next = m_heap.next;
        m_heap.next->previous = link;
        m_heap.next = link;
        auto *header = reinterpret_cast<Header *>(link + 1);
        header->size = size;
        header->onHeap = 1;
        return header + 1;
    }

    void deallocate(void *block)
    {
        if (!block)
            return;
        Header *header = static_cast<Header *>(block) - 1;
        if (header->onHeap) {
            HeapLink *link = reinterpret_cast<HeapLink *>(header) - 1;
            link->previous->next = link->next;
            link->next->previous = link->previous;
            std::free(link);
            return;
        }
        // The block allocated last is given back; others wait for the end.
        if (m_used >= sizeof(Header) + header->size
            && reinterpret_cast<char *>(header) == m_chunks[m_current] + m_used - sizeof(Header) - header->size)
            m_used -= sizeof(Header) + header->size;
    }

    std::vector<char *> m_chunks;
    std::size_t m_current = 0;
    std::size_t m_used = 0;       // in the current chunk
    std::size_t m_arenaBytes = 0; // handed out from chunks in all
    HeapLink m_heap{&m_heap, &m_heap};
};

} // namespace

struct TreeBuilder
{
    static std::unique_ptr<Document> parse(QByteArrayView utf8, bool fragment)
    {
        const std::optional<QByteArray> limited = detail::limitNesting(utf8, maxNestingDepth);
        const QByteArrayView input = limited ? QByteArrayView(*limited) : utf8;

        ParseArena arena;
        GumboOptions options = kGumboDefaultOptions;
        arena.options(options);
        options.max_errors = 0; // errors are not used; do not collect them
        if (fragment) {
            options.fragment_context = GUMBO_TAG_BODY;
            options.fragment_namespace = GUMBO_NAMESPACE_HTML;
        }
        GumboOutput *output = gumbo_parse_with_options(&options, input.data(), std::size_t(input.size()));
        if (!output)
            throw std::bad_alloc();

        // gumbo's tree is freed with the arena, never node by node.
        std::unique_ptr<Document> document(new Document);
        convert(*document, *output, fragment);
        return document;
    }

private:
    // Builds our tree below document.
    static void convert(Document &document, const GumboOutput &output, bool fragment)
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
        const SharedStrings &strings = SharedStrings::instance();
        // A fragment's nodes are the children of gumbo's html element.
        const GumboVector *top = fragment ? &output.root->v.element.children : &source.children;
        std::vector<Frame> stack{{top, 0, &document}};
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
                                                           strings.attributeName(attribute->name),
                                                           QString::fromUtf8(attribute->value)});
                }
                append(parent, element);
                if (from.children.length > 0)
                    stack.push_back({&from.children, 0, element});
                break;
            }
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                append(parent, document.newCharacterNode(Node::Type::text, strings.text(node->v.text.text)));
                break;
            case GUMBO_NODE_COMMENT:
                append(parent, document.newCharacterNode(Node::Type::comment, QString::fromUtf8(node->v.text.text)));
                break;
            case GUMBO_NODE_DOCUMENT: break;
            }
        }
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
