#pragma once

#include "ebook/Chapter.h"

#include <QByteArray>
#include <QList>

namespace kestrava {

// Turns the complete bytes of an EPUB file into its chapters in reading order,
// never an empty list. A pure function: it touches no files and keeps no state,
// so it may run on any thread. Throws the container reader's errors
// (epub::Berror, epub::ArchiveError, epub::FormatError), and epub::FormatError
// "Leeres EPUB" for a book without any chapter; all derive from QException.
QList<Chapter> parseEpub(const QByteArray &bytes);

// parseEpub with another bound on the bytes inflated from the archive than
// epub::defaultInflationLimit.
QList<Chapter> parseEpubWithin(const QByteArray &bytes, qint64 inflationLimit);

} // namespace kestrava
