#pragma once

#include "ebook/Chapter.h"

namespace kestrava {

// The application's EPUB reader (parseEpub with minizip) lies in a library of
// its own, "kestrava_epub" (see core/ApplicationLibrary.h), so that minizip
// loads with the first book, not with the first screen.

// parseEpub from the library, which opens on the first call (on the worker
// thread that extracts the first book); fails with ApplicationLibrary::Missing
// when it cannot be opened. The application's chapter extraction.
QList<Chapter> chaptersFromEpubLibrary(const QByteArray &bytes);

// The library's entry: its chapter extraction.
using EpubLibraryEntry = ChapterExtraction (*)();
inline constexpr char epubLibraryName[] = "kestrava_epub";
inline constexpr char epubLibraryEntry[] = "kestrava_chapter_extraction";

} // namespace kestrava
