// The selector subset: type selectors and "*", ".class", "[attribute]",
// compounds of these, the descendant combinator and selector lists.
//
// Matching walks the subtree once in document order. For a complex selector
// c1 c2 ... cn made only of descendant combinators, an element matches when
// it matches cn and its ancestors contain matches of c1 ... c(n-1) in that
// order, a subsequence problem that the greedy rule solves: every node carries
// the number of leading compounds that its ancestors-or-self match when taken
// greedily from the top. That number is kept on a stack along the walk, so the
// cost is linear in the size of the subtree and does not depend on its depth.

#include "html/Html.h"

#include <QHash>

#include <memory>
#include <mutex>
#include <vector>

namespace kestrava::html {

namespace {

// One run of simple selectors with no white space between them; an element has to satisfy all of
// them. ".note[lang]" leaves anyType true and both type strings empty.
struct Compound
{
    bool anyType = true;
    QString type;      // as written, for foreign elements
    QString typeLower; // ASCII lower case, for HTML elements
    QList<QString> classes;
    QList<QString> attributes;      // as written
    // Entry i is the lower-case form of attributes[i], so both lists must grow together.
    QList<QString> attributesLower; // ASCII lower case
};

struct Complex
{
    // Not empty after parsing: parseComplex() stores a first compound or throws. advance() and
    // matchesAny() subtract 1 from the size and rely on that.
    std::vector<Compound> compounds; // left to right
};

using SelectorList = std::vector<Complex>;

// Shifts only A to Z, so 'A' (65) becomes 'a' (97). QString::toLower() would also fold letters
// such as 'Ä', which HTML name matching keeps distinct.
QString asciiLower(const QString &text)
{
    QString lower = text;
    for (QChar &c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return lower;
}

// QChar::isSpace() would be too wide here: it also accepts the no-break space, which the parser
// takes as part of a name.
bool isWhiteSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

class SelectorParser
{
public:
    explicit SelectorParser(QStringView text)
        : m_text(text)
    {
    }

    // Throws SelectorError at the first construct outside the subset, so a caller gets a complete
    // list or none. The list has at least one entry: empty text fails in parseCompound(), and so
    // does the missing selector after the comma in "a,".
    SelectorList parse()
    {
        SelectorList list;
        skipWhiteSpace();
        while (true) {
            list.push_back(parseComplex());
            skipWhiteSpace();
            if (atEnd())
                break;
            if (peek() != u',')
                fail(QStringLiteral("unsupported combinator or character"));
            ++m_position;
            skipWhiteSpace();
        }
        return list;
    }

private:
    Complex parseComplex()
    {
        Complex complex;
        complex.compounds.push_back(parseCompound());
        while (true) {
            // White space is a combinator between compounds but means nothing before a comma or
            // the end. In "a b , c" the space after a leads to another compound, while the one
            // after b is given back.
            const qsizetype before = m_position;
            skipWhiteSpace();
            if (atEnd() || peek() == u',') {
                m_position = before;
                break;
            }
            // Nothing was skipped, so the next character touches the compound before it, as '>'
            // does in "a>b".
            if (m_position == before)
                fail(QStringLiteral("unsupported selector syntax"));
            complex.compounds.push_back(parseCompound());
        }
        return complex;
    }

    // Reads an optional type or "*", then classes and attributes in any order, and stops at a
    // character that starts neither. At least one part must be found; otherwise the '>' in "a > b"
    // would yield a compound that matches every element.
    Compound parseCompound()
    {
        Compound compound;
        bool empty = true;
        if (!atEnd() && peek() == u'*') {
            ++m_position;
            empty = false;
            if (!atEnd() && peek() == u'|')
                fail(QStringLiteral("namespace prefixes are not supported"));
        } else if (!atEnd() && startsIdentifier()) {
            compound.anyType = false;
            compound.type = parseIdentifier();
            compound.typeLower = asciiLower(compound.type);
            empty = false;
            if (!atEnd() && peek() == u'|')
                fail(QStringLiteral("namespace prefixes are not supported"));
        }
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u'.') {
                ++m_position;
                if (atEnd() || !startsIdentifier())
                    fail(QStringLiteral("a class name is missing"));
                compound.classes.append(parseIdentifier());
            } else if (c == u'[') {
                ++m_position;
                skipWhiteSpace();
                if (atEnd() || !startsIdentifier())
                    fail(QStringLiteral("an attribute name is missing"));
                const QString name = parseIdentifier();
                skipWhiteSpace();
                // This also rejects "[href=x]", since only white space may stand between the name
                // and the bracket.
                if (atEnd() || peek() != u']')
                    fail(QStringLiteral("only attribute presence ([name]) is supported"));
                ++m_position;
                compound.attributes.append(name);
                compound.attributesLower.append(asciiLower(name));
            } else {
                break;
            }
            empty = false;
        }
        if (empty)
            fail(atEnd() ? QStringLiteral("a selector is missing") : QStringLiteral("unsupported selector syntax"));
        return compound;
    }

    static bool isNameStart(QChar c)
    {
        // UTF-16 units from 128 up all pass, so both halves of a surrogate pair are accepted and
        // the character stays whole.
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 128;
    }
    static bool isNameChar(QChar c) { return isNameStart(c) || c == u'-' || (c >= u'0' && c <= u'9'); }
    static bool isHexDigit(QChar c)
    {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }

    // True guarantees a character after the backslash, so parseIdentifier() can step over the
    // backslash and peek() without another end test.
    bool startsEscape(qsizetype at) const
    {
        return at + 1 < m_text.size() && m_text[at] == u'\\' && m_text[at + 1] != u'\n' && m_text[at + 1] != u'\r'
               && m_text[at + 1] != u'\f';
    }

    // CSS "would start an identifier".
    bool startsIdentifier() const
    {
        // Looks ahead without moving m_position. "-a" and "--" pass, "-1" and "1a" do not.
        qsizetype at = m_position;
        if (at < m_text.size() && m_text[at] == u'-') {
            ++at;
            if (at < m_text.size() && m_text[at] == u'-')
                return true;
        }
        if (at >= m_text.size())
            return false;
        return isNameStart(m_text[at]) || startsEscape(at);
    }

    // Callers check startsIdentifier() first; without that, "1a" would be accepted and a position
    // with no name character would give an empty name. Escapes are resolved, so the result
    // compares directly with names in the tree.
    QString parseIdentifier()
    {
        QString name;
        while (!atEnd()) {
            const QChar c = peek();
            if (isNameChar(c)) {
                name += c;
                ++m_position;
            } else if (startsEscape(m_position)) {
                ++m_position;
                // In "\31 0" the digits 3 and 1 give 3 * 16 + 1 = 49, the character '1'. The space
                // ends the escape and is swallowed, so the name is "10"; without it, 0 would count
                // as a third hex digit.
                if (isHexDigit(peek())) {
                    uint code = 0;
                    int digits = 0;
                    while (!atEnd() && digits < 6 && isHexDigit(peek())) {
                        const char16_t d = peek().unicode();
                        // Setting bit 0x20 lowers 'A' to 'F', so 'B' and 'b' both give 11.
                        code = code * 16 + uint(d <= u'9' ? d - u'0' : (d | 0x20) - u'a' + 10);
                        ++m_position;
                        ++digits;
                    }
                    if (!atEnd() && isWhiteSpace(peek()))
                        ++m_position;
                    // Zero, surrogates and values beyond the Unicode range become the replacement
                    // character.
                    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                        code = 0xFFFD;
                    name += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                } else {
                    name += peek();
                    ++m_position;
                }
            } else {
                break;
            }
        }
        return name;
    }

    bool atEnd() const { return m_position >= m_text.size(); }
    QChar peek() const { return m_text[m_position]; }
    void skipWhiteSpace()
    {
        while (!atEnd() && isWhiteSpace(peek()))
            ++m_position;
    }

    [[noreturn]] void fail(const QString &reason) const
    {
        throw SelectorError(QStringLiteral("Unsupported selector \"%1\" at position %2: %3")
                                .arg(m_text.toString())
                                .arg(m_position)
                                .arg(reason));
    }

    // Only a view: the text must outlive the parser. The names in the result are copies and do not
    // depend on it.
    QStringView m_text;
    qsizetype m_position = 0;
};

// Parsed selector lists by text, shared by all threads (the selectors are
// literals of the code). A list stays alive while a walk holds it, also when
// the cache drops it meanwhile.
std::shared_ptr<const SelectorList> parsedSelectors(QStringView text)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const SelectorList>> cache;
    const QString key = text.toString();
    {
        const std::lock_guard lock(mutex);
        auto found = cache.constFind(key);
        if (found != cache.constEnd())
            return *found;
    }
    // Parsed outside the lock: a bad selector throws, and two threads that
    // parse the same text at once get equal lists.
    auto list = std::make_shared<const SelectorList>(SelectorParser(text).parse());
    const std::lock_guard lock(mutex);
    if (cache.size() > 256)
        cache.clear();
    cache.insert(key, list);
    return list;
}

bool equalsAsciiCaseInsensitive(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = QChar(x.unicode() + 32);
        if (y >= u'A' && y <= u'Z')
            y = QChar(y.unicode() + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Compares whole tokens: "note" is found in "big note" but not in "footnote". The quirks flag
// makes the comparison ignore ASCII case.
bool hasClass(const QString &classAttribute, const QString &name, bool quirks)
{
    const QChar *c = classAttribute.constData();
    const QChar *end = c + classAttribute.size();
    while (c != end) {
        while (c != end && isWhiteSpace(*c))
            ++c;
        const QChar *start = c;
        while (c != end && !isWhiteSpace(*c))
            ++c;
        if (c != start) {
            const QStringView token(start, c - start);
            if (quirks ? equalsAsciiCaseInsensitive(token, name) : token == name)
                return true;
        }
    }
    return false;
}

bool matches(const Compound &compound, const Element &element, bool quirks)
{
    // HTML elements are compared with the lower-case forms, which relies on the tree holding their
    // names in lower case. For foreign elements the spelling counts: "linearGradient" does not
    // match when written "lineargradient".
    const bool html = element.ns() == Namespace::html;
    if (!compound.anyType && element.localName() != (html ? compound.typeLower : compound.type))
        return false;
    for (qsizetype i = 0; i < compound.attributes.size(); ++i) {
        if (!element.hasAttribute(html ? compound.attributesLower[i] : compound.attributes[i]))
            return false;
    }
    if (!compound.classes.isEmpty()) {
        const std::optional<QString> classes = element.attribute(u"class");
        if (!classes)
            return false;
        for (const QString &name : compound.classes) {
            if (!hasClass(*classes, name, quirks))
                return false;
        }
    }
    return true;
}

// The greedy state of every complex selector after an element has been
// taken as an ancestor.
void advance(const SelectorList &list, const quint32 *from, quint32 *to, const Element &element, bool quirks)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        quint32 state = from[i];
        // The last compound is left out because it has to match the element itself, so a state
        // runs from 0 to this number.
        const std::size_t ancestors = list[i].compounds.size() - 1;
        // One element advances a state by at most one step. For "div div" the outer div lifts it
        // from 0 to 1, and a second div inside is needed for a match.
        if (state < ancestors && matches(list[i].compounds[state], element, quirks))
            ++state;
        // from[i] is read before to[i] is written, so walk() may pass the same array for both.
        to[i] = state;
    }
}

// Expects the parent's frame, so that an element does not count as its own ancestor. It stops at
// the first hit, which reports an element once even if several selectors of the list match it.
bool matchesAny(const SelectorList &list, const quint32 *state, const Element &element, bool quirks)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::size_t ancestors = list[i].compounds.size() - 1;
        if (state[i] == ancestors && matches(list[i].compounds.back(), element, quirks))
            return true;
    }
    return false;
}

template<typename OnMatch>
void walk(const Node &scope, QStringView selectors, OnMatch onMatch)
{
    const std::shared_ptr<const SelectorList> parsed = parsedSelectors(selectors);
    const SelectorList &list = *parsed;
    const bool quirks = scope.document().quirksMode() == Document::QuirksMode::quirks;
    const std::size_t width = list.size();

    // The states of the ancestors-or-self of scope, from the top down.
    std::vector<const Element *> chain;
    for (const Node *node = &scope; node; node = node->parent()) {
        if (const Element *element = node->asElement())
            chain.push_back(element);
    }
    std::vector<quint32> stack(width, 0);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        advance(list, stack.data(), stack.data(), **it, quirks);

    // stack holds one frame of width states per open level of the walk; the
    // last frame belongs to the parent of the current node.
    const Node *node = scope.firstChild();
    while (node) {
        const Element *element = node->asElement();
        if (element) {
            const quint32 *parentState = stack.data() + stack.size() - width;
            if (matchesAny(list, parentState, *element, quirks) && !onMatch(element))
                return;
            if (node->firstChild()) {
                stack.resize(stack.size() + width);
                const quint32 *from = stack.data() + stack.size() - 2 * width;
                advance(list, from, stack.data() + stack.size() - width, *element, quirks);
                node = node->firstChild();
                continue;
            }
        }
        // Only elements and documents have children, and a document is never
        // a descendant: leave the node.
        while (!node->nextSibling()) {
            node = node->parent();
            if (!node || node == &scope) {
                node = nullptr;
                break;
            }
            stack.resize(stack.size() - width);
        }
        if (node)
            node = node->nextSibling();
    }
}

} // namespace

QList<Element *> Node::select(QStringView selectors) const
{
    QList<Element *> found;
    walk(*this, selectors, [&](const Element *element) {
        found.append(const_cast<Element *>(element));
        return true;
    });
    return found;
}

Element *Node::selectFirst(QStringView selectors) const
{
    Element *found = nullptr;
    walk(*this, selectors, [&](const Element *element) {
        found = const_cast<Element *>(element);
        // Ends the walk at the first match in document order.
        return false;
    });
    return found;
}

} // namespace kestrava::html
