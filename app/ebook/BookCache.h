#pragma once

#include "ebook/Chapter.h"
#include "ebook/epub/ZipArchive.h"
#include "net/HttpStream.h"
#include "net/NetworkErrors.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace kestrava {

// The answer to an EPUB download was not 200 OK.
class EpubDownloadError : public HttpError
{
public:
    EpubDownloadError(int statusCode, QUrl url);

    const QUrl &url() const { return m_url; }
    // "HttpError: EPUB-Download: HTTP 404, uri = https://…"
    QString toString() const override;
    void raise() const override { throw *this; }
    EpubDownloadError *clone() const override { return new EpubDownloadError(*this); }

private:
    QUrl m_url;
};

// Delivers the chapters of an e-book: from its local copy in the folder
// `directory` when that opens, otherwise by downloading the EPUB file,
// extracting its chapters on a worker thread and only then saving the bytes as
// the new local copy. The extraction is parseEpub or the application's EPUB
// library (EpubLibrary.h). Concurrent openings of one book share one load; no
// chapters are kept once a load is over. The cache must outlive the loads it
// starts.
class BookCache : public QObject
{
    Q_OBJECT

public:
    // Told before a download starts (none: the size is still open) and after
    // each piece of a body of announced size (the share received, at most 1).
    using Progress = std::function<void(std::optional<double> fraction)>;

    struct Options
    {
        HttpTimeouts timeouts{std::chrono::seconds(25), std::chrono::seconds(25), std::chrono::seconds(25)};
        // Redirects followed per download; each must lead to an allowed address.
        int maxRedirects = 5;
        // The hosts a download and its redirects may reach; empty: the deployment's.
        QStringList allowedHosts;
        // A larger download is refused ("EPUB-Download: Datei ist zu groß"):
        // an archive may inflate to no more than this either.
        qint64 maxBytes = epub::defaultInflationLimit;
    };

    BookCache(QString directory, ChapterExtraction extract, QObject *parent = nullptr);
    BookCache(QString directory, ChapterExtraction extract, Options options, QObject *parent = nullptr);

    const QString &directory() const { return m_directory; }
    // The local copy of the book with this key (a catalog slug: a-z, 0-9 and "-").
    QString localCopy(const QString &key) const;
    // Whether a load of this book is in flight.
    bool isLoading(const QString &key) const { return m_pending.contains(key); }

    // The chapters of the book `key`, never empty, or the error of its load;
    // a key that is no slug fails at once.
    // While a load of `key` runs, a further call shares it and its
    // `onProgress` is never called.
    QFuture<QList<Chapter>> open(const QString &key, const QUrl &uri, Progress onProgress);

private:
    QCoro::Task<void> run(QString key, QUrl uri, Progress onProgress, QPromise<QList<Chapter>> promise);
    QCoro::Task<QList<Chapter>> load(QString key, QUrl uri, Progress onProgress);
    QCoro::Task<QByteArray> download(QUrl uri, Progress onProgress);

    QString m_directory;
    ChapterExtraction m_extract;
    Options m_options;
    QHash<QString, QFuture<QList<Chapter>>> m_pending;
};

} // namespace kestrava
