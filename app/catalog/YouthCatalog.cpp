#include "catalog/YouthCatalog.h"

namespace kestrava {

YouthCatalog::YouthCatalog(QString cacheFile, QObject *parent)
    : QObject(parent)
    , m_cacheFile(std::move(cacheFile))
{
}

QCoro::Task<void> YouthCatalog::start()
{
    // Reading the cache and refreshing from the network arrive with the store itself.
    if (!m_disposed)
        emit settled();
    co_return;
}

void YouthCatalog::startInBackground()
{
    start();
}

void YouthCatalog::dispose()
{
    m_disposed = true;
}

} // namespace kestrava
