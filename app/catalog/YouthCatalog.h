#pragma once

#include "catalog/CatalogRecords.h"
#include "net/HttpStream.h"

#include <QFuture>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

class SearchIndex;

// The application's one store of the youth catalog: the shelves from the cache
// file and the latest refresh, whether a refresh runs, and whether the last one
// failed. Every change ends with changed(), unless the store is disposed.
// A refresh or start still running when the store is destroyed stops at its
// next step without touching it.
class YouthCatalog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool hasShelves READ hasShelves NOTIFY changed)

public:
    // What a deployment or a test may change; the defaults are the operator's.
    struct Options
    {
        QUrl endpoint = defaultEndpoint();
        // The steps' limits, and five minutes for the whole fetch: ample for
        // the largest allowed document on a slow line, and a refresh that a
        // trickling server keeps alive does not block the next one for ever.
        HttpTimeouts timeouts{.whole = std::chrono::minutes(5)};
        qint64 maxBodyBytes = 12'582'912;
        // Milliseconds since 1970-01-01 00:00 UTC.
        std::function<qint64()> clock;
    };

    static QUrl defaultEndpoint();

    explicit YouthCatalog(QString cacheFile, QObject *parent = nullptr);
    YouthCatalog(QString cacheFile, Options options, QObject *parent = nullptr);

    const QString &cacheFile() const { return m_cacheFile; }
    const QUrl &endpoint() const { return m_options.endpoint; }
    const std::optional<Shelves> &shelves() const { return m_shelves; }
    bool hasShelves() const { return m_shelves.has_value(); }
    // The search index of the shelves, built with them; none while there are none.
    const std::shared_ptr<const SearchIndex> &searchIndex() const { return m_search; }
    bool refreshing() const { return m_pendingRefresh.has_value(); }
    bool offline() const { return m_offline; }
    bool disposed() const { return m_disposed; }

    // Reads the cache file, then refreshes from the catalog endpoint.
    QCoro::Task<void> start();
    // The pending refresh's result: true when a new catalog was loaded, false
    // when the refresh failed and the failure was handled. At most one runs.
    QFuture<bool> refresh();

    // The same without waiting, for the application root and the refresh button.
    Q_INVOKABLE void startInBackground();
    Q_INVOKABLE void refreshInBackground();
    // Stops all notifications; a running refresh still completes.
    Q_INVOKABLE void dispose();

signals:
    void changed();
    // The first refresh of the run has ended, successfully or not.
    void settled();

private:
    QCoro::Task<void> runRefresh(QPromise<bool> promise);
    QCoro::Task<bool> fetchAndSave();
    QUrl requestUrl() const;
    void notify();

    QString m_cacheFile;
    Options m_options;
    std::optional<Shelves> m_shelves;
    std::shared_ptr<const SearchIndex> m_search;
    std::optional<QFuture<bool>> m_pendingRefresh;
    bool m_offline = false;
    bool m_disposed = false;
    bool m_settled = false;
};

} // namespace kestrava
