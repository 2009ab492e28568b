#include "reader/BookOpening.h"

#include "core/FileSystemError.h"
#include "ebook/BookCache.h"

#include <QPointer>

#include <stdexcept>

namespace kestrava {

ChapterLoaderValue BookOpening::chapterLoader(BookCache *books, const CatalogEntryValue &entry)
{
    const QPointer<BookCache> cache(books);
    const QString slug = entry.entry().slug;
    const std::optional<QUrl> epub = entry.entry().epub;
    return ChapterLoaderValue([cache, slug, epub](DownloadProgress onProgress) {
        if (!cache || !epub) {
            return QtFuture::makeExceptionalFuture<QList<Chapter>>(
                std::make_exception_ptr(std::invalid_argument("Kein Buchspeicher oder keine EPUB-Adresse")));
        }
        return cache->open(slug, *epub, std::move(onProgress));
    });
}

ReadingProgressValue BookOpening::readingProgress(const CatalogEntryValue &entry)
{
    try {
        return ReadingProgressValue(ReadingProgress::forTitle(entry.entry().slug));
    } catch (const FileSystemError &) {
        // Without a data folder the application does not start; the reader
        // would report the missing store as a failed opening.
        return ReadingProgressValue();
    }
}

} // namespace kestrava
