/*
 * Keeps the youth catalog's shelves and search index, filled first from a cache file and then from
 * the network. start reads the cache on a worker thread and then waits for a refresh; refresh can
 * also be called by itself, and calls that overlap share one download. runRefresh wraps
 * fetchAndSave, clears the pending state, signals and completes the shared future. Parsing and
 * indexing run on worker threads, and the members are replaced after the coroutine resumes. After
 * a wait, the store's members are used only once the QPointer shows that it still exists.
 */
#include "catalog/YouthCatalog.h"

#include "catalog/FormatError.h"
#include "catalog/TitleSearch.h"
#include "catalog/YouthShelf.h"
#include "core/AtomicSave.h"
#include "core/FileOperations.h"
#include "core/FileSystemError.h"
#include "net/Deployment.h"
#include "net/NetworkErrors.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPromise>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

Q_LOGGING_CATEGORY(lcCatalog, "kestrava.catalog")

namespace kestrava {

namespace {

// The shelves of a document with their search index, so that typing a query never parses.
IndexedShelves indexedShelves(const QByteArray &utf8)
{
    return withSearchIndex(parseYouthShelfBytes(utf8));
}

// The kept document: a regular file no larger than a fetched one may be.
IndexedShelves readCacheFile(const QString &path, qint64 maxBytes)
{
    const std::optional<QByteArray> bytes = files::readDataFile(path, maxBytes);
    // An absent file becomes an exception, so that start handles it together with the other ways
    // in which the cache can be unusable.
    if (!bytes)
        throw FileSystemError(QStringLiteral("Datei kann nicht geöffnet werden"), path, ENOENT);
    return indexedShelves(*bytes);
}

} // namespace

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
    // An empty std::function would throw when requestUrl calls it, so a clock is there from
    // construction on.
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QCoro::Task<void> YouthCatalog::start()
{
    // Every step below may resume after the store is gone (a test, or the end
    // of the process); it then stops without touching the store.
    const QPointer<YouthCatalog> self(this);

    // A missing or broken cache is the normal first start: nothing to report.
    QFuture<IndexedShelves> reading = QtConcurrent::run(&readCacheFile, m_cacheFile, m_options.maxBodyBytes);
    std::optional<IndexedShelves> cached;
    try {
        cached = co_await reading;
    } catch (const UnusableFileError &error) {
        qCDebug(lcCatalog).noquote() << QStringLiteral("Jugendkatalog konnte nicht geladen werden: ") + error.toString();
    } catch (const FileSystemError &) {
    } catch (const FormatError &) {
    }
    if (!self)
        co_return;
    // A refresh that finished first wins over the cache.
    if (cached && !m_disposed && !m_shelves) {
        qsizetype titles = 0;
        for (YouthSection section : allYouthSections)
            titles += cached->shelves[section].size();
        qCDebug(lcCatalog).noquote()
            << QStringLiteral("Jugendkatalog aus dem Zwischenspeicher geladen: %1 Titel").arg(titles);
        // The shelves and their index are replaced together, here and in fetchAndSave: the index
        // holds positions in exactly these lists.
        m_shelves = std::move(cached->shelves);
        m_search = std::make_shared<const SearchIndex>(std::move(cached->search));
        notify();
    }
    if (!m_disposed) {
        // If a refresh is already running, this waits for that one instead of starting another.
        QFuture<bool> refreshing = refresh();
        co_await refreshing;
    }
}

QFuture<bool> YouthCatalog::refresh()
{
    // Callers during a running refresh get the same future, and so the same result.
    if (m_pendingRefresh)
        return *m_pendingRefresh;
    QPromise<bool> promise;
    promise.start();
    m_pendingRefresh = promise.future();
    // Copied before runRefresh is called: the coroutine starts running at once and resets
    // m_pendingRefresh when it ends, which could happen before the call returns.
    QFuture<bool> pending = *m_pendingRefresh;
    notify();
    runRefresh(std::move(promise));
    return pending;
}

void YouthCatalog::startInBackground()
{
    // The returned task is dropped; a QCoro coroutine runs on without it.
    start();
}

void YouthCatalog::refreshInBackground()
{
    refresh();
}

void YouthCatalog::dispose()
{
    // Silences the signals but cancels nothing: a running refresh still completes its future and
    // may still write the cache file.
    m_disposed = true;
}

void YouthCatalog::notify()
{
    if (!m_disposed)
        emit changed();
}

QCoro::Task<void> YouthCatalog::runRefresh(QPromise<bool> promise)
{
    const QPointer<YouthCatalog> self(this);
    bool loaded = false;
    std::exception_ptr unexpected;
    try {
        QCoro::Task<bool> fetching = fetchAndSave();
        loaded = co_await fetching;
    } catch (...) {
        // Holds whatever fetchAndSave does not turn into false itself, to be passed on through the
        // future.
        unexpected = std::current_exception();
    }

    if (self) {
        // Cleared before the signal, so that a listener that calls refresh starts a new one
        // instead of receiving the future that is about to finish.
        m_pendingRefresh.reset();
        notify();
        if (!m_settled && !m_disposed) {
            // Set before the signal, which goes out once, after the first refresh to end, whether
            // that one loaded anything or not.
            m_settled = true;
            emit settled();
        }
    }
    // Done even when the store is gone, because other code may still be waiting for the future. It
    // comes after the members are updated, so whoever resumes finds the refresh no longer pending.
    if (unexpected)
        promise.setException(unexpected);
    else
        promise.addResult(loaded);
    promise.finish();
}

QUrl YouthCatalog::requestUrl() const
{
    QUrl url = m_options.endpoint;
    QUrlQuery query;
    // Milliseconds become whole minutes: 119,999 gives 1 and 120,000 gives 2, so requests within
    // the same minute share one URL. setQuery replaces any query that the endpoint already has.
    query.addQueryItem(QStringLiteral("_v"), QString::number(m_options.clock() / 60'000));
    url.setQuery(query);
    return url;
}

QCoro::Task<bool> YouthCatalog::fetchAndSave()
{
    const QPointer<YouthCatalog> self(this);
    // One client per refresh; it goes away after this frame, which closes
    // whatever connection is still open.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
    // Redirects are not followed; a redirect status ends as an error in the test for 200 below.
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(requestUrl());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("accept", "application/json");
    request.setRawHeader("cache-control", "no-cache");

    QString failure;
    try {
        QCoro::Task<std::unique_ptr<HttpStream>> opening = HttpStream::open(*network, request, m_options.timeouts);
        std::unique_ptr<HttpStream> response = co_await opening;
        // runRefresh still completes the future with this false.
        if (!self)
            co_return false;
        if (response->statusCode() != 200) {
            response->cancel();
            throw HttpError(QStringLiteral("Jugendkatalog HTTP %1").arg(response->statusCode()), response->statusCode());
        }

        QByteArray body;
        for (;;) {
            QCoro::Task<std::optional<QByteArray>> reading = response->nextChunk();
            std::optional<QByteArray> chunk = co_await reading;
            if (!self)
                co_return false;
            if (!chunk)
                break;
            // Checked before appending, so the body never grows past the limit; exactly
            // maxBodyBytes is accepted. readCacheFile is given the same limit, so a saved document
            // fits when it is read back.
            if (body.size() + chunk->size() > m_options.maxBodyBytes) {
                response->cancel();
                throw FormatError(QStringLiteral("Jugendkatalog ist zu groß"));
            }
            body.append(*chunk);
        }
        response.reset();

        QFuture<IndexedShelves> parsing = QtConcurrent::run(&indexedShelves, body);
        // An exception from parsing is rethrown here, before anything is replaced or saved, so a
        // document that cannot be parsed leaves both the shelves and the cache file as they were.
        IndexedShelves shelves = co_await parsing;
        if (!self)
            co_return false;
        m_shelves = std::move(shelves.shelves);
        m_search = std::make_shared<const SearchIndex>(std::move(shelves.search));
        m_offline = false;

        try {
            QCoro::Task<void> saving = saveAppFile(m_cacheFile, body);
            // The new shelves are already in place, so a failed save is only logged and the
            // refresh still counts as loaded. Nothing after this wait uses the store, hence no
            // check of self.
            co_await saving;
        } catch (const FileSystemError &error) {
            qCDebug(lcCatalog).noquote() << "Jugendkatalog konnte nicht gespeichert werden: " + error.toString();
        }
        co_return true;
    } catch (const NetworkFailure &error) {
        failure = error.toString();
    } catch (const FormatError &error) {
        failure = error.toString();
    }

    if (!self)
        co_return false;
    qCDebug(lcCatalog).noquote() << "Jugendkatalog konnte nicht geladen werden: " + failure;
    // Only the flag changes: the shelves loaded earlier stay available, and the next successful
    // refresh clears it.
    m_offline = true;
    co_return false;
}

} // namespace kestrava
