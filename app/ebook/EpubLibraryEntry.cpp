// The entry of the EPUB library (see EpubLibrary.h): the chapter extraction
// with the EPUB container reader and minizip, built with its own copies of
// what it uses, so that nothing in it depends on the application module.

#include "ebook/EpubLibrary.h"
#include "ebook/ParseEpub.h"

extern "C" Q_DECL_EXPORT kestrava::ChapterExtraction kestrava_chapter_extraction()
{
    return &kestrava::parseEpub;
}

// The entry's type is the one the book cache resolves.
static_assert(std::is_same_v<decltype(&kestrava_chapter_extraction), kestrava::EpubLibraryEntry>);
