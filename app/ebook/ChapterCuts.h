#pragma once

// Internal to chapter extraction: where a large chapter document can be cut
// so that it is parsed piece by piece.

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace kestrava::detail {

// A chapter document is parsed in pieces. Every piece is parsed as a document
// of its own: the chapter's beginning up to and including its body start tag,
// then (for every piece after the first one, when the body holds one section
// or article whose children are cut) that element's start tag, then the
// piece's markup.
struct ChapterCuts
{
    qsizetype bodyEnd = 0;          // end of the body start tag
    QByteArrayView wrapperStartTag; // the lone section's or article's start tag, or empty
    // Where the pieces end, ascending, all after bodyEnd; the last piece runs to the end.
    QList<qsizetype> cuts;
};

// Proposes cuts between the children of the body (or of its lone section or
// article) at least pieceSize bytes apart, following a light model of the
// HTML tokenizer and tree builder over UTF-8 markup; none when it finds no
// place to cut. The model can be wrong on malformed markup: whether the
// parser is back at the body's (or wrapper's) level where a piece ends is
// checked when the piece is parsed.
std::optional<ChapterCuts> proposeChapterCuts(QByteArrayView markup, qsizetype pieceSize);

} // namespace kestrava::detail
