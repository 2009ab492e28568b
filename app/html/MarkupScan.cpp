/*
 * Finds where pieces of HTML markup end without building anything. One function skips comments,
 * declarations and similar constructs, the other the attributes of a tag. Both take a byte
 * position and return the position just after what they skipped, or -1; they keep no state between
 * calls.
 */
#include "html/MarkupScan.h"

#include <algorithm>
#include <cstring>

namespace kestrava::html::markup {

namespace {

char at(QByteArrayView markup, qsizetype i)
{
    // Past the end this gives a NUL, which matches none of the characters looked for, so callers
    // can look ahead without testing the size.
    return i < markup.size() ? markup[i] : '\0';
}

bool startsWith(QByteArrayView markup, qsizetype i, const char *text)
{
    const qsizetype length = qsizetype(std::strlen(text));
    return i + length <= markup.size() && std::memcmp(markup.data() + i, text, std::size_t(length)) == 0;
}

// The position after the first occurrence of text from i, or the end.
qsizetype after(QByteArrayView markup, qsizetype i, const char *text)
{
    const qsizetype found = markup.indexOf(QByteArrayView(text), i);
    return found < 0 ? markup.size() : std::min(found + qsizetype(std::strlen(text)), markup.size());
}

} // namespace

qsizetype skipDeclaration(QByteArrayView markup, qsizetype i, bool inForeign)
{
    const char next = at(markup, i + 1);
    if (next == '!') {
        if (startsWith(markup, i, "<!--")) {
            // The short forms "<!-->" and "<!--->" are complete comments, 5 and 6 bytes long.
            if (at(markup, i + 4) == '>')
                return i + 5;
            if (startsWith(markup, i + 4, "->"))
                return i + 6;
            for (qsizetype j = i + 4;;) {
                j = markup.indexOf(QByteArrayView("--"), j);
                if (j < 0)
                    return markup.size();
                if (at(markup, j + 2) == '>')
                    return j + 3;
                if (at(markup, j + 2) == '!' && at(markup, j + 3) == '>')
                    return j + 4;
                // Advances by one, not two, because dashes may overlap: in "--->" the first pair
                // is followed by a dash, and the second pair ends the comment.
                ++j;
            }
        }
        // In foreign content "<![CDATA[a>b]]>" is skipped whole; elsewhere it ends at the first
        // ">", right after the "a".
        if (inForeign && startsWith(markup, i, "<![CDATA["))
            return after(markup, i + 9, "]]>");
        return after(markup, i + 2, ">");
    }
    if (next == '?')
        return after(markup, i + 2, ">");
    if (next == '/' && !isAsciiAlpha(at(markup, i + 2)))
        return at(markup, i + 2) == '>' ? i + 3 : after(markup, i + 2, ">");
    // None of these constructs starts here; it may be a start tag, an end tag with a name, or a
    // plain "<".
    return -1;
}

qsizetype skipAttributes(QByteArrayView markup, qsizetype i, bool &selfClosing)
{
    const qsizetype size = markup.size();
    selfClosing = false;
    while (i < size) {
        const char c = markup[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '/') {
            if (at(markup, i + 1) == '>') {
                selfClosing = true;
                return i + 2;
            }
            ++i;
        } else if (c == '>') {
            return i + 1;
        } else {
            // Attribute name (the first character may be anything, even '=').
            ++i;
            while (i < size && !isSpace(markup[i]) && markup[i] != '/' && markup[i] != '>' && markup[i] != '=')
                ++i;
            while (i < size && isSpace(markup[i]))
                ++i;
            if (i < size && markup[i] == '=') {
                ++i;
                while (i < size && isSpace(markup[i]))
                    ++i;
                if (i < size && (markup[i] == '"' || markup[i] == '\'')) {
                    // A ">" inside quotes does not end the tag. Without the closing quote the tag
                    // never ends, hence -1.
                    const qsizetype end = markup.indexOf(markup[i], i + 1);
                    if (end < 0)
                        return -1;
                    i = end + 1;
                } else {
                    // A slash belongs to an unquoted value: "href=a/>" has the value "a/" and is
                    // not self-closing.
                    while (i < size && !isSpace(markup[i]) && markup[i] != '>')
                        ++i;
                }
            }
        }
    }
    return -1;
}

} // namespace kestrava::html::markup
