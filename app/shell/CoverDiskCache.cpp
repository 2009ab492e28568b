/*
 * Ties Qt's network disk cache to a folder and a byte budget, and filters in prepare what may
 * enter it.
 */
#include "shell/CoverDiskCache.h"

#include "shell/CoverImages.h"

namespace kestrava {

CoverDiskCache::CoverDiskCache(const QString &folder, QObject *parent)
    : QNetworkDiskCache(parent)
{
    setCacheDirectory(folder);
    setMaximumCacheSize(budget);
}

QIODevice *CoverDiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    for (const auto &[name, value] : metaData.rawHeaders()) {
        if (name.compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        bool valid = false;
        const qint64 length = value.trimmed().toLongLong(&valid);
        // A null device keeps the answer out of the cache. The first length header decides;
        // exactly maxCoverBytes still passes.
        if (!valid || length < 0 || length > CoverImages::maxCoverBytes)
            return nullptr;
        return QNetworkDiskCache::prepare(metaData);
    }
    return nullptr;
}

} // namespace kestrava
