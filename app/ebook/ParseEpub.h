#pragma once

#include "ebook/Chapter.h"

#include <QByteArray>
#include <QList>

namespace kestrava {

// Turns the complete bytes of an EPUB file into its chapters in reading order,
// never an empty list; the chapters share the book's pictures
// (Chapter::pictures), and each archive entry is inflated at most once. A
// pure function: it touches no files and keeps no state, so it may run on
// any thread. Throws the container reader's errors
// (epub::Berror, epub::ArchiveError, epub::FormatError), and epub::FormatError
// "Leeres EPUB" for a book without any chapter; all derive from QException.
QList<Chapter> parseEpub(const QByteArray &bytes);

// parseEpub with another bound on the bytes inflated from the archive than
// epub::defaultInflationLimit.
QList<Chapter> parseEpubWithin(const QByteArray &bytes, qint64 inflationLimit);

namespace detail {

// A chapter document of more than splitAbove bytes is parsed in pieces of
// about pieceSize bytes, so that its parsed form is never held whole; the
// chapters are the same as with every document parsed whole.
struct ChapterSplitting
{
    qsizetype splitAbove = 1024 * 1024;
    qsizetype pieceSize = 64 * 1024;
};

QList<Chapter> parseEpub(const QByteArray &bytes, qint64 inflationLimit, const ChapterSplitting &splitting);

} // namespace detail

} // namespace kestrava
