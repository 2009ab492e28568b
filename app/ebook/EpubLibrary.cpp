#include "ebook/EpubLibrary.h"

#include "core/ApplicationLibrary.h"

namespace kestrava {

QList<Chapter> chaptersFromEpubLibrary(const QByteArray &bytes)
{
    // Found once; a failure to find it is tried again with the next book.
    static const ChapterExtraction extract = reinterpret_cast<EpubLibraryEntry>(
        ApplicationLibrary::resolve(QString::fromLatin1(epubLibraryName), epubLibraryEntry))();
    return extract(bytes);
}

} // namespace kestrava
