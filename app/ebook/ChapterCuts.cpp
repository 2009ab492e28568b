/*
 * Scans the bytes of an HTML page once and proposes offsets, at least a given distance apart,
 * where its body can be divided. The scan jumps from one '<' to the next; start and end tags
 * update a stack of open elements that models the parser's nesting, and after each markup the
 * stack depth decides whether a cut may go there. Cuts between the body's children and cuts inside
 * its first child are collected side by side, and the choice falls at the end. Where the model
 * cannot follow, scanning stops and the cuts found so far remain.
 */
#include "ebook/ChapterCuts.h"

#include "html/MarkupScan.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kestrava::detail {

using html::markup::asciiLower;
using html::markup::isAsciiAlpha;

namespace {

bool oneOf(const QByteArray &name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *candidate) { return name == candidate; });
}

// The name lists keep their lines.
// clang-format off

bool isVoid(const QByteArray &name)
{
    return oneOf(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "image",
                        "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Elements whose content the tokenizer reads as text up to their end tag.
bool isRawText(const QByteArray &name)
{
    return oneOf(name, {"title", "textarea", "style", "xmp", "iframe", "noembed", "noframes", "script"});
}

// Start tags that close an open p element.
bool closesP(const QByteArray &name)
{
    return oneOf(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                        "dl", "fieldset", "figcaption", "figure", "footer", "form", "header", "hgroup", "hr", "main",
                        "menu", "nav", "ol", "p", "pre", "listing", "section", "summary", "table", "ul", "h1", "h2",
                        "h3", "h4", "h5", "h6", "li", "dd", "dt", "xmp", "plaintext"});
}

// HTML start tags that end foreign (svg or MathML) content.
bool breaksOutOfForeign(const QByteArray &name)
{
    return oneOf(name, {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em",
                        "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing",
                        "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small", "span", "strong", "strike",
                        "sub", "sup", "table", "tt", "u", "ul", "var", "font"});
}

// Foreign elements whose content follows the HTML rules again.
bool isIntegrationPoint(const QByteArray &name)
{
    return oneOf(name, {"foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext", "annotation-xml"});
}

// Body children that extraction removes; they do not count as content.
bool isRemoved(const QByteArray &name)
{
    return oneOf(name, {"script", "style", "link", "iframe", "object", "video", "audio", "source"});
}
// clang-format on

bool isWrapper(const QByteArray &name)
{
    return name == "section" || name == "article";
}

// Deeper than this the model stops proposing cuts.
constexpr std::size_t maxModelDepth = 256;
// How far down the open elements an end tag or an implied end looks.
constexpr std::size_t reach = 64;

// Good for a single run(), since the scan state is never reset.
class CutScanner
{
public:
    // A piece size of zero or less becomes 1, so the distance test in proposeAt cannot accept the
    // same position twice.
    CutScanner(QByteArrayView markup, qsizetype pieceSize)
        : m_in(markup)
        , m_pieceSize(std::max<qsizetype>(pieceSize, 1))
    {
    }

    std::optional<ChapterCuts> run()
    {
        qsizetype at = 0;
        while (!m_stopped) {
            const void *found = std::memchr(m_in.data() + at, '<', std::size_t(m_in.size() - at));
            if (!found)
                break;
            at = markup(static_cast<const char *>(found) - m_in.data());
            // Comes after the markup has been handled, so the stack describes what is open at
            // exactly this position.
            if (m_inBody && !m_stopped)
                proposeAt(at);
        }
        if (!m_inBody)
            return std::nullopt;
        ChapterCuts result;
        result.bodyEnd = m_bodyEnd;
        // Only the end of the scan shows whether the first top element stayed the only one, which
        // is why both lists were filled. A lone section or article would leave nothing to cut
        // between, so the cuts between its own children are used, along with its start tag.
        if (m_topElements == 1 && isWrapper(m_firstTopName)) {
            result.wrapperStartTag = m_firstTopTag;
            result.cuts = m_wrapperCuts;
        } else {
            result.cuts = m_bodyCuts;
        }
        if (result.cuts.isEmpty())
            return std::nullopt;
        return result;
    }

private:
    // An open element: foreign marks svg, math and the elements read by foreign rules inside them,
    // integrationPoint those among them whose content is HTML again.
    struct Open
    {
        QByteArray name;
        bool foreign = false;
        bool integrationPoint = false;
    };

    char at(qsizetype i) const { return i < m_in.size() ? m_in[i] : '\0'; }

    // Only the innermost element counts: in an svg the rules are foreign, in a foreignObject
    // inside it they are HTML again.
    bool inForeign() const { return !m_stack.empty() && m_stack.back().foreign && !m_stack.back().integrationPoint; }

    // Handles the markup at i (a '<'); returns the position after it.
    qsizetype markup(qsizetype i)
    {
        return html::markup::scan(
            m_in, i, inForeign(), [this](qsizetype tag) { return startTag(tag); },
            [this](qsizetype tag) { return endTag(tag); });
    }

    // Returning the end of the markup lets a caller pass the result on as its next position.
    qsizetype stop()
    {
        m_stopped = true;
        return m_in.size();
    }

    QByteArray tagName(qsizetype &i) const
    {
        QByteArray name;
        while (i < m_in.size() && !html::markup::isSpace(m_in[i]) && m_in[i] != '/' && m_in[i] != '>')
            name += asciiLower(m_in[i++]);
        return name;
    }

    // Past the text of a raw text element to its end tag; stops the scan
    // where the model cannot follow.
    qsizetype skipRawText(qsizetype i, const QByteArray &name)
    {
        for (qsizetype j = i;;) {
            j = m_in.indexOf(QByteArrayView("</"), j);
            if (j < 0)
                return stop();
            // The name must match in full and be followed by a delimiter: "</titles>" does not end
            // a title, because an "s" follows the name. At the end of the markup at() yields a
            // null character, which is no delimiter either.
            bool matches = j + 2 + name.size() <= m_in.size();
            for (qsizetype k = 0; matches && k < name.size(); ++k)
                matches = asciiLower(m_in[j + 2 + k]) == name[k];
            const char delimiter = at(j + 2 + name.size());
            if (matches && (html::markup::isSpace(delimiter) || delimiter == '/' || delimiter == '>')) {
                // Script data with escapes may end elsewhere.
                if (name == "script" && m_in.sliced(i, j - i).contains("<!--"))
                    return stop();
                return endTag(j);
            }
            j += 2;
        }
    }

    // Removes the element at index together with everything above it: with section, p, em open,
    // index 1 leaves only section.
    void popThrough(std::size_t index) { m_stack.resize(index); }

    // Closes the nearest open element named by names, looking down at most
    // `reach` levels and not past one of the boundaries.
    void closeNearest(std::initializer_list<const char *> names, std::initializer_list<const char *> boundaries)
    {
        for (std::size_t k = 0; k < std::min(reach, m_stack.size()); ++k) {
            const std::size_t index = m_stack.size() - 1 - k;
            const Open &open = m_stack[index];
            if (open.foreign)
                return;
            if (oneOf(open.name, names)) {
                popThrough(index);
                return;
            }
            if (oneOf(open.name, boundaries))
                return;
        }
    }

    void noteTopElement(const QByteArray &name, qsizetype begin, qsizetype end)
    {
        // Must run before the element itself is pushed, as an empty stack is what marks a child of
        // the body.
        if (!m_stack.empty() || isRemoved(name))
            return;
        if (++m_topElements == 1) {
            m_firstTopName = name;
            m_firstTopTag = m_in.sliced(begin, end - begin);
            m_inFirstTop = true;
        }
    }

    void push(Open open)
    {
        m_stack.push_back(std::move(open));
        // The position that stop() returns is dropped here; the flag it sets is enough to end the
        // loop in run() before another cut is proposed.
        if (m_stack.size() > maxModelDepth)
            stop();
    }

    struct Tag
    {
        QByteArray name;    // lower case
        qsizetype end = -1; // after its '>'; -1 when the markup ends inside the tag
        bool selfClosing = false;
    };

    Tag readTag(qsizetype nameBegin) const
    {
        Tag tag;
        // tagName moves nameBegin past the name, so this has to precede skipAttributes, which
        // starts from there.
        tag.name = tagName(nameBegin);
        tag.end = html::markup::skipAttributes(m_in, nameBegin, tag.selfClosing);
        return tag;
    }

    qsizetype startTag(qsizetype i)
    {
        const auto [name, end, selfClosing] = readTag(i + 1);
        if (end < 0)
            return stop(); // the tokenizer drops a tag that the markup ends in

        // Before the body nothing is stacked. Raw text is still skipped, so that a "<body>"
        // written inside a script or title is not taken for the real one.
        if (!m_inBody) {
            if (name == "body") {
                m_inBody = true;
                // Despite the name, this is the offset just after the body's start tag; the first
                // piece is measured from it too.
                m_bodyEnd = end;
                m_lastBodyCut = end;
                m_lastWrapperCut = end;
                return end;
            }
            if (name == "plaintext")
                return stop();
            return isRawText(name) ? skipRawText(end, name) : end;
        }

        if (inForeign()) {
            if (!breaksOutOfForeign(name)) {
                if (!selfClosing)
                    push({name, true, isIntegrationPoint(name)});
                return end;
            }
            // Leaves foreign elements until an integration point, an HTML element or the empty
            // stack is reached. For a p directly in a top-level svg the stack empties, and the p
            // counts as a second top element.
            while (inForeign())
                m_stack.pop_back();
        }
        if (name == "svg" || name == "math") {
            noteTopElement(name, i, end);
            // In foreign content a self-closing tag opens nothing, unlike in HTML, where the slash
            // on an element such as div is ignored and the push further down happens regardless.
            if (!selfClosing)
                push({name, true, false});
            return end;
        }
        if (oneOf(name, {"html", "head", "body"}))
            return end;
        // After plaintext no tag is markup any more, and a frameset is outside this model.
        if (name == "plaintext" || name == "frameset")
            return stop();
        // The boundaries keep outer paragraphs open: in "<p><button><p>" the search meets the
        // button first and leaves the first p alone.
        if (closesP(name))
            closeNearest({"p"},
                         {"table", "td", "th", "caption", "button", "html", "applet", "marquee", "object", "template"});
        // In a nested list the inner ul or ol stops the search, so a new inner li does not close
        // the outer one.
        if (name == "li")
            closeNearest({"li"}, {"ul", "ol", "table", "td", "th", "html", "template"});
        if (name == "dd" || name == "dt")
            closeNearest({"dd", "dt"}, {"dl", "table", "td", "th", "html", "template"});
        // Follows the implied ends above, which may have emptied the stack: in "<p>a<p>b" the
        // second p counts as a top element only because the first was closed before.
        noteTopElement(name, i, end);
        if (isVoid(name))
            return end;
        if (isRawText(name))
            return skipRawText(end, name);
        push({name, false, false});
        return end;
    }

    qsizetype endTag(qsizetype i)
    {
        const Tag tag = readTag(i + 2);
        const QByteArray &name = tag.name;
        const qsizetype end = tag.end;
        if (end < 0)
            return stop();
        if (m_inBody && name == "body")
            m_bodyEnded = true; // what follows is still body content, but no place to cut
        if (!m_inBody || oneOf(name, {"html", "body", "br"}))
            return end;
        // Closes the nearest element of this name and all that is still open inside it. An end tag
        // without a match within reach changes nothing.
        for (std::size_t k = 0; k < std::min(reach, m_stack.size()); ++k) {
            const std::size_t index = m_stack.size() - 1 - k;
            if (m_stack[index].name == name) {
                popThrough(index);
                break;
            }
        }
        return end;
    }

    // Records a cut at `position` when it is far enough from the last one.
    void proposeAt(qsizetype position)
    {
        // Scanning goes on after the body's end tag because an element found there still raises
        // the count of top elements and can turn the choice to the body cuts.
        if (m_bodyEnded)
            return;
        if (m_stack.empty()) {
            m_inFirstTop = false;
            // With a piece size of 1000, a body starting at 200 and children ending at 700, 1300,
            // 1900 and 2400, the cuts are 1300 and 2400, each at least 1000 from the one before.
            // The end of the markup is no cut, as nothing would follow it.
            if (position - m_lastBodyCut >= m_pieceSize && position < m_in.size()) {
                m_bodyCuts.append(position);
                m_lastBodyCut = position;
            }
        } else if (m_stack.size() == 1 && m_inFirstTop && !m_stack.front().foreign
                   && position != m_firstTopTag.data() + m_firstTopTag.size() - m_in.data()) {
            // Reached only directly inside the first top element; the position right after its
            // start tag is excluded above, since the piece before it would hold no content.
            if (position - m_lastWrapperCut >= m_pieceSize && position < m_in.size()) {
                m_wrapperCuts.append(position);
                m_lastWrapperCut = position;
            }
        }
    }

    QByteArrayView m_in;
    qsizetype m_pieceSize;
    bool m_stopped = false;
    bool m_inBody = false;
    bool m_bodyEnded = false;
    qsizetype m_bodyEnd = 0;
    std::vector<Open> m_stack;

    int m_topElements = 0;
    QByteArray m_firstTopName;
    // A view into m_in, not a copy: proposeAt subtracts the two data pointers to find the tag's
    // end.
    QByteArrayView m_firstTopTag;
    bool m_inFirstTop = false;

    QList<qsizetype> m_bodyCuts;
    QList<qsizetype> m_wrapperCuts;
    qsizetype m_lastBodyCut = 0;
    qsizetype m_lastWrapperCut = 0;
};

} // namespace

// Offsets count from the start of markup and ascend. The result is empty when there is no body
// start tag or no position qualifies.
std::optional<ChapterCuts> proposeChapterCuts(QByteArrayView markup, qsizetype pieceSize)
{
    return CutScanner(markup, pieceSize).run();
}

} // namespace kestrava::detail
