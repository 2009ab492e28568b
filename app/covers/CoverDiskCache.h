#pragma once

#include <QHash>
#include <QNetworkDiskCache>

namespace kestrava {

// The covers' copies on disk, in a folder of the data folder: at most
// `budget` bytes, the oldest dropped first (QNetworkDiskCache). It keeps only
// answers whose length the server announced, and not above the largest
// cover, so that a copy that lost bytes can be told from a whole one and a
// copy is never larger than what may be shown.
//
// A copy is checked before Qt reads it: one that is no regular file of at
// most a cover's size, whose head (the answer's status and headers) is cut or
// whose bytes are not as many as announced is dropped, so that the cover is
// fetched anew. (Qt reads a copy with a cut head as an answer that never ends.)
class CoverDiskCache : public QNetworkDiskCache
{
    Q_OBJECT

public:
    static constexpr qint64 budget = 200 * 1024 * 1024;

    CoverDiskCache(const QString &folder, QObject *parent = nullptr);

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    QNetworkCacheMetaData metaData(const QUrl &url) override;
    QIODevice *data(const QUrl &url) override;
    bool remove(const QUrl &url) override;
    void insert(QIODevice *device) override;

    // Where Qt keeps the copy of `url` (the layout of Qt 6.4 to 6.8's cache).
    QString entryFile(const QUrl &url) const;

private:
    // The announced length of a whole copy of `url`, or -1 when there is none
    // (after dropping what is there).
    qint64 checkedLength(const QUrl &url);

    QHash<QUrl, qint64> m_checked;
};

} // namespace kestrava
