#include "catalog/YouthCatalog.h"

#include "net/Deployment.h"

#include <QDateTime>
#include <QPromise>

namespace kestrava {

// Placeholder behaviour until the fetch lands: no cache, no network, the first
// refresh ends at once as a handled failure.

QUrl YouthCatalog::defaultEndpoint()
{
    return QUrl(QStringLiteral("https://%1/wp-json/kestrava-youth/v1/catalog").arg(Deployment::current().catalogHost));
}

YouthCatalog::YouthCatalog(QString cacheFile, QObject *parent)
    : YouthCatalog(std::move(cacheFile), Options{}, parent)
{
}

YouthCatalog::YouthCatalog(QString cacheFile, Options options, QObject *parent)
    : QObject(parent)
    , m_cacheFile(std::move(cacheFile))
    , m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QCoro::Task<void> YouthCatalog::start()
{
    refresh();
    co_return;
}

QFuture<bool> YouthCatalog::refresh()
{
    QPromise<bool> promise;
    promise.start();
    m_offline = true;
    notify();
    if (!m_settled && !m_disposed) {
        m_settled = true;
        emit settled();
    }
    promise.addResult(false);
    promise.finish();
    return promise.future();
}

void YouthCatalog::startInBackground() { start(); }
void YouthCatalog::refreshInBackground() { refresh(); }
void YouthCatalog::dispose() { m_disposed = true; }

void YouthCatalog::notify()
{
    if (!m_disposed)
        emit changed();
}

QCoro::Task<void> YouthCatalog::runRefresh(QPromise<bool>) { co_return; }
QCoro::Task<bool> YouthCatalog::fetchAndSave() { co_return false; }
QUrl YouthCatalog::requestUrl() const { return m_options.endpoint; }

} // namespace kestrava
