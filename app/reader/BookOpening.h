#pragma once

#include "catalog/CatalogEntryValue.h"
#include "reader/ReaderInputs.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

class BookCache;

// What the book detail screen hands to the reader for an entry of the books
// section: the loader that opens the book through the book cache, and the
// book's reading progress store. The entry's slug names the book in both.
class BookOpening : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static kestrava::ChapterLoaderValue chapterLoader(kestrava::BookCache *books,
                                                                  const kestrava::CatalogEntryValue &entry);
    Q_INVOKABLE static kestrava::ReadingProgressValue readingProgress(const kestrava::CatalogEntryValue &entry);
};

} // namespace kestrava
