#pragma once

// The lexical part of the HTML tokenizer over UTF-8 markup, building nothing:
// for the light pre-scans that look at markup before it is parsed (the
// nesting guard of this layer, the cutting of large chapters into pieces).

#include <QByteArrayView>

namespace kestrava::html::markup {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

inline bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// At a '<' at position i: when it begins a comment, a doctype or other
// declaration, a processing instruction, a CDATA section (in foreign content
// only) or an end tag without a name, the position after it (the end of the
// markup when it runs to the end). -1 when it begins a start or end tag, or
// is text.
qsizetype skipDeclaration(QByteArrayView markup, qsizetype i, bool inForeign);

// Handles the markup at a '<' at position i: skips a declaration, hands a
// start tag to startTag(i) and an end tag to endTag(i), and takes anything
// else as text. Returns the position after it.
template<typename StartTag, typename EndTag>
qsizetype scan(QByteArrayView markup, qsizetype i, bool inForeign, StartTag startTag, EndTag endTag)
{
    if (const qsizetype declaration = skipDeclaration(markup, i, inForeign); declaration >= 0)
        return declaration;
    const char next = i + 1 < markup.size() ? markup[i + 1] : '\0';
    if (next == '/')
        return endTag(i);
    if (isAsciiAlpha(next))
        return startTag(i);
    return i + 1;
}

// Skips a tag's attributes from position i (behind its name). Returns the
// position after its closing '>', or -1 when the markup ends inside the tag.
qsizetype skipAttributes(QByteArrayView markup, qsizetype i, bool &selfClosing);

} // namespace kestrava::html::markup
