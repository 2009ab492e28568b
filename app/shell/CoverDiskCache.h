#pragma once

#include <QNetworkDiskCache>

namespace kestrava {

// The covers' copies on disk, in a folder of the data folder: at most
// `budget` bytes, the oldest dropped first (QNetworkDiskCache). It keeps only
// answers whose length the server announced, and not above the largest
// cover, so that a copy that lost bytes can be told from a whole one and a
// copy is never larger than what may be shown.
class CoverDiskCache : public QNetworkDiskCache
{
    Q_OBJECT

public:
    static constexpr qint64 budget = 200 * 1024 * 1024;

    CoverDiskCache(const QString &folder, QObject *parent = nullptr);

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
};

} // namespace kestrava
