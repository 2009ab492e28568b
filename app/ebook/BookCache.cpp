#include "ebook/BookCache.h"

#include "catalog/FormatError.h"
#include "core/AtomicSave.h"
#include "core/ErrorText.h"
#include "core/FileOperations.h"
#include "core/FileSystemError.h"
#include "core/Slug.h"
#include "net/CheckedRequest.h"
#include "net/Deployment.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

Q_LOGGING_CATEGORY(lcBooks, "kestrava.books")

namespace kestrava {

namespace {

const QString incompleteDownload = QStringLiteral("Unvollständiger EPUB-Download");
const QString tooLarge = QStringLiteral("EPUB-Download: Datei ist zu groß");

// Runs on a worker thread: the local copy's bytes and their chapters. A copy
// is never larger than a download may be.
QList<Chapter> readAndParse(const QString &file, qint64 maxBytes, ChapterExtraction extract)
{
    const std::optional<QByteArray> bytes = files::readDataFile(file, maxBytes);
    if (!bytes)
        throw FileSystemError(QStringLiteral("Datei kann nicht geöffnet werden"), file, ENOENT);
    return extract(*bytes);
}

} // namespace

EpubDownloadError::EpubDownloadError(int statusCode, QUrl url)
    : HttpError(QStringLiteral("EPUB-Download: HTTP ") + QString::number(statusCode), statusCode)
    , m_url(std::move(url))
{
    updateWhat();
}

QString EpubDownloadError::toString() const
{
    return HttpError::toString() + QStringLiteral(", uri = ") + m_url.toDisplayString();
}

BookCache::BookCache(QString directory, ChapterExtraction extract, QObject *parent)
    : BookCache(std::move(directory), extract, Options{}, parent)
{
}

BookCache::BookCache(QString directory, ChapterExtraction extract, Options options, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_extract(extract)
    , m_options(std::move(options))
{
    if (m_options.allowedHosts.isEmpty())
        m_options.allowedHosts = Deployment::current().allowedHosts();
}

QString BookCache::localCopy(const QString &key) const
{
    return m_directory + QLatin1Char('/') + key + QStringLiteral(".epub");
}

QFuture<QList<Chapter>> BookCache::open(const QString &key, const QUrl &uri, Progress onProgress)
{
    // The key names a file; the catalog admits only slugs, and nothing else gets this far.
    if (!isSlug(key)) {
        return QtFuture::makeExceptionalFuture<QList<Chapter>>(
            std::make_exception_ptr(FormatError(QStringLiteral("Ungültige Buchkennung: ") + key)));
    }
    if (const auto pending = m_pending.constFind(key); pending != m_pending.cend())
        return *pending;
    QPromise<QList<Chapter>> promise;
    promise.start();
    QFuture<QList<Chapter>> result = promise.future();
    m_pending.insert(key, result);
    run(key, uri, std::move(onProgress), std::move(promise));
    return result;
}

QCoro::Task<void> BookCache::run(QString key, QUrl uri, Progress onProgress, QPromise<QList<Chapter>> promise)
{
    std::exception_ptr failure;
    QList<Chapter> chapters;
    try {
        QCoro::Task<QList<Chapter>> loading = load(key, uri, std::move(onProgress));
        chapters = co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    // A book whose load has ended, well or not, is loaded afresh by the next open.
    m_pending.remove(key);
    if (failure)
        promise.setException(failure);
    else
        promise.addResult(std::move(chapters));
    promise.finish();
}

QCoro::Task<QList<Chapter>> BookCache::load(QString key, QUrl uri, Progress onProgress)
{
    const QString file = localCopy(key);
    if (QFileInfo::exists(file)) {
        try {
            QFuture<QList<Chapter>> parsed = QtConcurrent::run(&readAndParse, file, m_options.maxBytes, m_extract);
            QList<Chapter> chapters = co_await parsed;
            co_return chapters;
        } catch (...) {
            // The broken copy stays until a good download replaces it.
            qCInfo(lcBooks).noquote() << "Lokale EPUB-Kopie wird erneut geladen: " + errorText(std::current_exception());
        }
    }

    if (onProgress)
        onProgress(std::nullopt);
    QCoro::Task<QByteArray> downloading = download(uri, onProgress);
    const QByteArray bytes = co_await downloading;
    // Bytes that do not form a readable book are never saved.
    QFuture<QList<Chapter>> parsed = QtConcurrent::run(m_extract, bytes);
    QList<Chapter> chapters = co_await parsed;
    QCoro::Task<void> saved = saveAppFile(file, bytes);
    co_await saved;
    co_return chapters;
}

QCoro::Task<QByteArray> BookCache::download(QUrl uri, Progress onProgress)
{
    // One client per download; it goes away with its connections after the
    // download ends, and the stream aborts its transfer on every error.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
    const CheckedAccess access{m_options.timeouts, m_options.maxRedirects, m_options.allowedHosts,
                               QStringLiteral("EPUB-Download")};
    QCoro::Task<std::unique_ptr<HttpStream>> opening = openChecked(*network, {uri}, access);
    const std::unique_ptr<HttpStream> stream = co_await opening;
    if (stream->statusCode() != 200)
        throw EpubDownloadError(stream->statusCode(), uri);

    const std::optional<qint64> announced = stream->contentLength();
    if (announced && *announced > m_options.maxBytes) {
        stream->cancel();
        throw FormatError(tooLarge);
    }
    QByteArray bytes;
    for (;;) {
        std::optional<QByteArray> chunk;
        try {
            QCoro::Task<std::optional<QByteArray>> reading = stream->nextChunk();
            chunk = co_await reading;
        } catch (const ConnectionError &) {
            // A connection that ends before the announced length is a short body.
            if (announced && bytes.size() < *announced)
                throw FormatError(incompleteDownload);
            throw;
        }
        if (!chunk)
            break;
        // A server that sends more than any book may hold is cut off.
        if (bytes.size() + chunk->size() > m_options.maxBytes) {
            stream->cancel();
            throw FormatError(tooLarge);
        }
        bytes.append(*chunk);
        if (announced && *announced > 0 && onProgress)
            onProgress(std::min(1.0, double(bytes.size()) / double(*announced)));
    }
    if (bytes.isEmpty() || (announced && bytes.size() != *announced))
        throw FormatError(incompleteDownload);
    co_return bytes;
}

} // namespace kestrava
