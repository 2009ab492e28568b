#include "ebook/BookCache.h"

namespace kestrava {

BookCache::BookCache(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

} // namespace kestrava
