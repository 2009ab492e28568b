/*
 * Walks UTF-8 markup once, keeping a stack of the elements a parser would have open, and cuts out
 * the tags of those that lie too deep. The scanner jumps from one '<' to the next; a start tag
 * first pops what it implicitly closes and then pushes its own entry, an end tag pops through its
 * match. Both decide by flags looked up under a hash of the tag name. Byte ranges of unwanted tags
 * are collected on the way, and the output is copied around them only after the whole input has
 * been read.
 */
#include "html/NestingGuard.h"

#include "html/MarkupScan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace kestrava::html::detail {

namespace {

constexpr quint64 hashName(const char *name)
{
    // Start value and multiplier must be the same as in tagName, or no scanned name would be found
    // in the flag table. Names passed here must be in lower case, because tagName folds letters
    // before hashing. The quint8 cast keeps bytes from 0x80 up from being sign-extended.
    quint64 hash = 14695981039346656037ull;
    for (; *name; ++name)
        hash = (hash ^ quint8(*name)) * 1099511628211ull;
    return hash;
}

// One bit each, so that a name can combine several roles and closeNearest can search for more than
// one group in a single pass.
enum Flag : quint32 {
    isVoid = 1u << 0,
    isRawText = 1u << 1,
    closesP = 1u << 2,
    isHeading = 1u << 3,
    isScopeBoundary = 1u << 4,
    breaksOutOfForeign = 1u << 5,
    isIntegrationPoint = 1u << 6,
    isForeignRoot = 1u << 7,
    notNested = 1u << 8,        // html, head, body: never open a level in the body
    groupListItem = 1u << 9,    // li closes li
    groupDefinition = 1u << 10, // dd and dt close each other
    groupOption = 1u << 11,     // option closes option
    groupOptgroup = 1u << 12,   // optgroup closes option and optgroup
    groupCell = 1u << 13,       // td and th close each other
    groupRow = 1u << 14,        // tr closes tr and cells
    groupSection = 1u << 15,    // tbody, thead, tfoot close each other, rows and cells
    groupRuby = 1u << 16,       // rb, rt, rtc, rp close each other
    groupSelf = 1u << 17,       // a, button, nobr close an open one of the same name
};

// A row of the lookup table: the name itself is dropped and only its hash is compared.
struct NameFlags
{
    quint64 hash;
    quint32 flags;
};

// clang-format off
constexpr std::pair<const char *, quint32> flagTable[] = {
    {"area", isVoid}, {"base", isVoid}, {"basefont", isVoid}, {"bgsound", isVoid},
    {"br", isVoid | breaksOutOfForeign}, {"col", isVoid}, {"embed", isVoid | breaksOutOfForeign},
    {"frame", isVoid}, {"hr", isVoid | closesP | breaksOutOfForeign}, {"img", isVoid | breaksOutOfForeign},
    {"image", isVoid}, {"input", isVoid}, {"keygen", isVoid}, {"link", isVoid},
    {"meta", isVoid | breaksOutOfForeign}, {"param", isVoid}, {"source", isVoid}, {"track", isVoid},
    {"wbr", isVoid},
    {"script", isRawText}, {"style", isRawText}, {"xmp", isRawText | closesP}, {"iframe", isRawText},
    {"noembed", isRawText}, {"noframes", isRawText}, {"textarea", isRawText}, {"title", isRawText | isIntegrationPoint},
    {"plaintext", isRawText | closesP},
    {"address", closesP}, {"article", closesP}, {"aside", closesP}, {"blockquote", closesP | breaksOutOfForeign},
    {"center", closesP | breaksOutOfForeign}, {"details", closesP}, {"dialog", closesP}, {"dir", closesP},
    {"div", closesP | breaksOutOfForeign}, {"dl", closesP | breaksOutOfForeign}, {"fieldset", closesP},
    {"figcaption", closesP}, {"figure", closesP}, {"footer", closesP}, {"header", closesP}, {"hgroup", closesP},
    {"main", closesP}, {"menu", closesP | breaksOutOfForeign}, {"nav", closesP}, {"ol", closesP | breaksOutOfForeign},
    {"p", closesP | breaksOutOfForeign}, {"section", closesP}, {"summary", closesP}, {"search", closesP},
    {"ul", closesP | breaksOutOfForeign}, {"pre", closesP | breaksOutOfForeign},
    {"listing", closesP | breaksOutOfForeign}, {"form", closesP},
    {"table", closesP | isScopeBoundary | breaksOutOfForeign},
    {"h1", closesP | isHeading | breaksOutOfForeign}, {"h2", closesP | isHeading | breaksOutOfForeign},
    {"h3", closesP | isHeading | breaksOutOfForeign}, {"h4", closesP | isHeading | breaksOutOfForeign},
    {"h5", closesP | isHeading | breaksOutOfForeign}, {"h6", closesP | isHeading | breaksOutOfForeign},
    {"li", closesP | groupListItem | breaksOutOfForeign}, {"dd", closesP | groupDefinition | breaksOutOfForeign},
    {"dt", closesP | groupDefinition | breaksOutOfForeign},
    {"option", groupOption}, {"optgroup", groupOptgroup},
    {"td", groupCell | isScopeBoundary}, {"th", groupCell | isScopeBoundary}, {"tr", groupRow},
    {"tbody", groupSection}, {"thead", groupSection}, {"tfoot", groupSection},
    {"rb", groupRuby}, {"rt", groupRuby}, {"rtc", groupRuby}, {"rp", groupRuby},
    {"a", groupSelf}, {"button", groupSelf | isScopeBoundary}, {"nobr", groupSelf | breaksOutOfForeign},
    {"applet", isScopeBoundary}, {"caption", isScopeBoundary}, {"marquee", isScopeBoundary},
    {"object", isScopeBoundary}, {"template", isScopeBoundary},
    {"html", notNested | isScopeBoundary}, {"head", notNested | breaksOutOfForeign},
    {"body", notNested | breaksOutOfForeign},
    {"b", breaksOutOfForeign}, {"big", breaksOutOfForeign}, {"code", breaksOutOfForeign},
    {"em", breaksOutOfForeign}, {"i", breaksOutOfForeign}, {"ruby", breaksOutOfForeign},
    {"s", breaksOutOfForeign}, {"small", breaksOutOfForeign}, {"span", breaksOutOfForeign},
    {"strong", breaksOutOfForeign}, {"strike", breaksOutOfForeign}, {"sub", breaksOutOfForeign},
    {"sup", breaksOutOfForeign}, {"tt", breaksOutOfForeign}, {"u", breaksOutOfForeign},
    {"var", breaksOutOfForeign}, {"font", breaksOutOfForeign},
    {"svg", isForeignRoot}, {"math", isForeignRoot},
    {"foreignobject", isIntegrationPoint}, {"desc", isIntegrationPoint}, {"mi", isIntegrationPoint},
    {"mo", isIntegrationPoint}, {"mn", isIntegrationPoint}, {"ms", isIntegrationPoint},
    {"mtext", isIntegrationPoint}, {"annotation-xml", isIntegrationPoint},
};
// clang-format on

const std::vector<NameFlags> &sortedFlags()
{
    // Built on the first call and constant afterwards; the language makes this initialization safe
    // when threads race for it.
    static const std::vector<NameFlags> table = [] {
        std::vector<NameFlags> entries;
        for (const auto &[name, flags] : flagTable)
            entries.push_back({hashName(name), flags});
        // flagsOf searches by bisection and depends on this order. All flags of a name belong in
        // one row, since that search looks at only the first entry of equal hash.
        std::sort(entries.begin(), entries.end(), [](const NameFlags &a, const NameFlags &b) { return a.hash < b.hash; });
        return entries;
    }();
    return table;
}

// A name without a row gets 0 and is treated as an ordinary element: it opens a level and closes
// nothing implicitly.
quint32 flagsOf(quint64 hash)
{
    const std::vector<NameFlags> &table = sortedFlags();
    const auto found = std::lower_bound(table.begin(), table.end(), hash,
                                        [](const NameFlags &entry, quint64 value) { return entry.hash < value; });
    return found != table.end() && found->hash == hash ? found->flags : 0;
}

// Names the tree rules must recognize exactly, where a flag shared with other names would be too
// broad.
constexpr quint64 hashP = hashName("p");
constexpr quint64 hashPlaintext = hashName("plaintext");
constexpr quint64 hashTr = hashName("tr");
constexpr quint64 hashTable = hashName("table");
constexpr quint64 hashTbody = hashName("tbody");

// One open element. Entries are pushed even for elements whose tags are cut, so the stack size is
// the depth of the input, not of the output.
struct Entry
{
    quint64 hash;
    quint32 flags;
    // Set for svg, math and the elements opened inside them; it selects which flag makes the entry
    // a boundary and hides it from the HTML closing rules.
    bool foreign;
    // False when the element lay beyond the limit; its end tag must then be cut as well, or it
    // could close some other element in the output.
    bool emitted;

    // Whether searches for open elements stop here.
    bool isBoundary() const { return foreign ? (flags & isIntegrationPoint) != 0 : (flags & isScopeBoundary) != 0; }
};

// How far down the stack the implied-end rules and the end-tag search look.
constexpr std::size_t impliedEndReach = 8;
// Bounds the work per end tag on a very deep stack. A match further down is not found, so the
// entry stays open and the depth is counted too high rather than too low.
constexpr std::size_t endTagReach = 512;

// Serves a single run: the stack and the cuts are not reset afterwards.
class Scanner
{
public:
    // A negative limit becomes 0, because its conversion to an unsigned type would give a huge
    // one. With 0 every start tag that opens a level is cut.
    Scanner(QByteArrayView input, int maxDepth)
        : m_input(input)
        , m_maxDepth(std::size_t(std::max(maxDepth, 0)))
    {
    }

    // With maxDepth 2, "<b><i><u>x</u></i></b>" gives the cuts [6, 9) and [10, 14), and the result
    // is "<b><i>x</i></b>".
    std::optional<QByteArray> run()
    {
        const char *const begin = m_input.data();
        const qsizetype size = m_input.size();
        qsizetype at = 0;
        while (at < size) {
            const void *found = std::memchr(begin + at, '<', std::size_t(size - at));
            if (!found)
                break;
            at = static_cast<const char *>(found) - begin;
            at = markup(at);
        }
        // Without cuts the caller can go on with its own bytes, which spares a copy of the markup.
        if (m_cuts.empty())
            return std::nullopt;
        QByteArray out;
        out.reserve(size);
        qsizetype from = 0;
        // Copies the text before each cut and resumes behind it. This needs cuts that ascend and
        // do not overlap, which holds because they are recorded in scan order.
        for (const auto &[cutBegin, cutEnd] : m_cuts) {
            out.append(begin + from, cutBegin - from);
            from = cutEnd;
        }
        out.append(begin + from, size - from);
        return out;
    }

private:
    // Past the end this gives NUL, which matches no delimiter, so callers can look ahead without a
    // bounds check of their own.
    char at(qsizetype i) const { return i < m_input.size() ? m_input[i] : '\0'; }
    // Gives the size of the input instead of -1 when nothing is found, so the result can serve
    // directly as the position to go on from.
    qsizetype find(qsizetype from, const char *text) const
    {
        const qsizetype found = QByteArrayView(m_input).indexOf(QByteArrayView(text), from);
        return found < 0 ? m_input.size() : found;
    }

    // An integration point on top counts as HTML content although its entry is foreign: a div
    // inside foreignobject follows the HTML rules.
    bool inForeign() const
    {
        return !m_stack.empty() && m_stack.back().foreign && !(m_stack.back().flags & isIntegrationPoint);
    }

    // Handles the markup at position i ('<'); returns the position after it.
    qsizetype markup(qsizetype i)
    {
        return markup::scan(
            m_input, i, inForeign(), [this](qsizetype tag) { return startTag(tag); },
            [this](qsizetype tag) { return endTag(tag); });
    }

    // Reads a tag name from position i; returns its hash and sets i behind it.
    quint64 tagName(qsizetype &i) const
    {
        // The same hash as in hashName, with ASCII letters folded, so "DIV" and "div" give one
        // value. At the end of the input the loop simply stops; the caller notices the unfinished
        // tag through skipAttributes.
        quint64 hash = 14695981039346656037ull;
        const qsizetype size = m_input.size();
        while (i < size) {
            const char c = m_input[i];
            if (markup::isSpace(c) || c == '/' || c == '>')
                break;
            hash = (hash ^ quint8(markup::asciiLower(c))) * 1099511628211ull;
            ++i;
        }
        return hash;
    }

    // Pops the entries from index down to the top.
    void popTo(std::size_t index) { m_stack.resize(index); }

    // Looks at the top entries for one with a flag of mask (stopping at scope
    // boundaries and tables) and pops through it.
    void closeNearest(quint32 mask, std::size_t reach, quint64 exactHash = 0)
    {
        const std::size_t limit = std::min(reach, m_stack.size());
        for (std::size_t k = 0; k < limit; ++k) {
            const std::size_t index = m_stack.size() - 1 - k;
            const Entry &entry = m_stack[index];
            // The match is tested before the boundary, since td and th are boundaries themselves
            // and still have to be closed by the next cell. With a mask of 0 only exactHash
            // counts.
            if (!entry.foreign && ((entry.flags & mask) || (exactHash && entry.hash == exactHash))) {
                popTo(index);
                return;
            }
            // Keeps a nested table from closing the cell around it: the search from the inner
            // table ends at that table.
            if (entry.isBoundary())
                return;
        }
    }

    // Expects that everything the tag implicitly closes has already been popped, as the stack size
    // at this moment decides whether the tag is kept.
    void open(qsizetype tagBegin, qsizetype tagEnd, quint64 hash, quint32 flags, bool foreign)
    {
        const bool emitted = m_stack.size() < m_maxDepth;
        m_stack.push_back(Entry{hash, flags, foreign, emitted});
        if (!emitted)
            m_cuts.emplace_back(tagBegin, tagEnd);
    }

    // A level that the parser inserts without a tag of its own (tbody, tr).
    void openImplied(quint64 hash, quint32 flags)
    {
        // There is no tag to cut here, but the level counts, and emitted is still recorded because
        // an explicit end tag may follow later.
        m_stack.push_back(Entry{hash, flags, false, m_stack.size() < m_maxDepth});
    }

    bool topIs(quint64 hash) const
    {
        return !m_stack.empty() && !m_stack.back().foreign && m_stack.back().hash == hash;
    }
    bool topHas(quint32 flags) const
    {
        return !m_stack.empty() && !m_stack.back().foreign && (m_stack.back().flags & flags);
    }

    // The order matters: foreign content first, then names that open no level, then the implied
    // ends, and the push last.
    qsizetype startTag(qsizetype i)
    {
        qsizetype j = i + 1;
        const quint64 hash = tagName(j);
        bool selfClosing = false;
        const qsizetype end = markup::skipAttributes(m_input, j, selfClosing);
        if (end < 0)
            return m_input.size(); // the input ends inside the tag: the tokenizer drops it
        const quint32 flags = flagsOf(hash);

        if (inForeign()) {
            if (!(flags & breaksOutOfForeign)) {
                // A self-closing tag ends the element only in foreign content; the HTML path below
                // ignores the slash. Of the flags only the integration point is kept, as the
                // others describe HTML behaviour.
                if (!selfClosing)
                    open(i, end, hash, flags & isIntegrationPoint, true);
                return end;
            }
            // Leaves foreign content up to the nearest HTML element or integration point, then
            // treats the tag as HTML. With div, svg, g open, a p pops g and svg and opens below
            // div.
            while (inForeign())
                m_stack.pop_back();
        }

        if (flags & isForeignRoot) {
            if (!selfClosing)
                open(i, end, hash, 0, true);
            return end;
        }
        if (flags & (isVoid | notNested))
            return end;
        if (flags & isRawText) {
            // Nothing ends plaintext, so no further tags can follow.
            if (hash == hashPlaintext)
                return m_input.size();
            // The element is never pushed; j still stands behind the name, so [i + 1, j) is the
            // name to look for.
            return skipRawText(end, i + 1, j);
        }
        // Elements opened inside the paragraph go with it: with p and b open, a div pops both and
        // opens at depth 1.
        if (flags & closesP)
            closeNearest(0, impliedEndReach, hashP);
        if (flags & isHeading)
            closeNearest(isHeading, 1);
        if (flags & groupListItem)
            closeNearest(groupListItem, impliedEndReach);
        if (flags & groupDefinition)
            closeNearest(groupDefinition, impliedEndReach);
        if (flags & groupOption)
            closeNearest(groupOption, 1);
        if (flags & groupOptgroup)
            closeNearest(groupOption | groupOptgroup, 2);
        // Closing the previous cell first brings the row, section or table to the top, where the
        // next two checks look. A td directly in a table thus adds tbody, tr and td, giving four
        // levels with the table.
        if (flags & groupCell) {
            closeNearest(groupCell, impliedEndReach);
            if (topIs(hashTable))
                openImplied(hashTbody, groupSection);
            if (topHas(groupSection))
                openImplied(hashTr, groupRow);
        }
        // The open cell has to go before the row, which is searched for only at the very top. For
        // "<tr><td>a<tr>" the second row therefore replaces the first instead of nesting in it.
        if (flags & groupRow) {
            closeNearest(groupCell, impliedEndReach);
            closeNearest(0, 1, hashTr);
            if (topIs(hashTable))
                openImplied(hashTbody, groupSection);
        }
        // Unwinds from the inside out, cell, row, then section, because the last two searches see
        // only the top entry.
        if (flags & groupSection) {
            closeNearest(groupCell, impliedEndReach);
            closeNearest(0, 1, hashTr);
            closeNearest(groupSection, 1);
        }
        if (flags & groupRuby)
            closeNearest(groupRuby, 2);
        // Searches by the tag's own hash, so an a closes an open a but not a button.
        if (flags & groupSelf)
            closeNearest(0, impliedEndReach, hash);
        open(i, end, hash, flags, false);
        return end;
    }

    // Skips the content of a raw text element whose name spans [nameBegin,
    // nameEnd) up to its end tag.
    qsizetype skipRawText(qsizetype from, qsizetype nameBegin, qsizetype nameEnd) const
    {
        const qsizetype length = nameEnd - nameBegin;
        qsizetype i = from;
        while (true) {
            i = find(i, "</");
            if (i >= m_input.size())
                return i;
            // The length is checked first so that the comparison cannot read past the end of the
            // input.
            bool same = i + 2 + length <= m_input.size();
            for (qsizetype k = 0; same && k < length; ++k)
                same = markup::asciiLower(m_input[i + 2 + k]) == markup::asciiLower(m_input[nameBegin + k]);
            if (same) {
                // The name must end here: "</scripts>" does not end a script. A name cut off by
                // the end of the input does not count either, as at() then gives NUL.
                const char after = at(i + 2 + length);
                if (markup::isSpace(after) || after == '/' || after == '>')
                    return i; // the end tag itself is read as an ordinary end tag
            }
            i += 2;
        }
    }

    // Pops through the nearest entry of the same name within scope. Elements above it are closed
    // along with it, as i is by "</b>" in "<b><i></b>".
    qsizetype endTag(qsizetype i)
    {
        qsizetype j = i + 2;
        const quint64 hash = tagName(j);
        bool selfClosing = false;
        const qsizetype end = markup::skipAttributes(m_input, j, selfClosing);
        if (end < 0)
            return m_input.size();
        const quint32 flags = flagsOf(hash);
        // Such a tag leaves the stack as it is, even while other elements are open.
        if (flags & notNested)
            return end;
        const std::size_t limit = std::min(endTagReach, m_stack.size());
        for (std::size_t k = 0; k < limit; ++k) {
            const std::size_t index = m_stack.size() - 1 - k;
            const Entry &entry = m_stack[index];
            if (entry.hash == hash) {
                // The start tag was cut, so this end tag has no partner in the output.
                if (!entry.emitted)
                    m_cuts.emplace_back(i, end);
                popTo(index);
                return end;
            }
            if (entry.isBoundary())
                break;
        }
        // Without a match in scope the tag changes no depth and stays in the markup.
        return end;
    }

    // Only a view: the caller's bytes must outlive the scan.
    QByteArrayView m_input;
    std::size_t m_maxDepth;
    std::vector<Entry> m_stack;
    // Half-open byte ranges [begin, end) of the input, each covering one whole tag.
    std::vector<std::pair<qsizetype, qsizetype>> m_cuts;
};

} // namespace

std::optional<QByteArray> limitNesting(QByteArrayView utf8, int maxDepth)
{
    return Scanner(utf8, maxDepth).run();
}

} // namespace kestrava::html::detail
