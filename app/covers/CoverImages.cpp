#include "covers/CoverImages.h"

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace kestrava {

namespace {

QString keyOf(const QUrl &url, QSize pixels)
{
    return url.toString(QUrl::FullyEncoded) + QLatin1Char('@') + QString::number(pixels.width()) + QLatin1Char('x')
           + QString::number(pixels.height());
}

bool isRemote(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

QString localPath(const QUrl &url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return url.toLocalFile();
}

// The threads that decode covers: apart from Qt's global pool (which runs the
// saves' neighbours, the parsing and the reads) and from the saves' own, so
// that a shelf of large pictures holds up neither.
QThreadPool &decodeThreads()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    }
    return *pool;
}

// Runs on a worker: the picture scaled while it is decoded, so that it just
// covers `pixels`. One with more pixels than a cover may have is not decoded:
// decoding it scaled still costs time by the number of its pixels.
CoverImage decodeCover(QIODevice *device, QSize pixels)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    CoverImage cover;
    cover.sourceSize = reader.size();
    if (cover.sourceSize.isValid()
        && qint64(cover.sourceSize.width()) * cover.sourceSize.height() > CoverImages::maxCoverPixels) {
        cover.tooLarge = true;
        return cover;
    }
    if (cover.sourceSize.isValid()) {
        const QSize target = pixels.isEmpty()
                                 ? cover.sourceSize.boundedTo({CoverImages::maxDecodedSide, CoverImages::maxDecodedSide})
                                 : cover.sourceSize.scaled(pixels, Qt::KeepAspectRatioByExpanding);
        const QSize scaled = pixels.isEmpty() ? cover.sourceSize.scaled(target, Qt::KeepAspectRatio) : target;
        if (scaled.width() < cover.sourceSize.width() && !scaled.isEmpty())
            reader.setScaledSize(scaled);
    }
    cover.image = reader.read();
    if (!cover.sourceSize.isValid())
        cover.sourceSize = cover.image.size();
    return cover;
}

// A failure of the connection rather than an answer of the server: the
// copy in the disk cache may stand in.
bool isConnectionFailure(const QNetworkReply &reply)
{
    return reply.error() != QNetworkReply::NoError
           && !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace

QThreadPool &CoverImages::decodeThreads()
{
    return kestrava::decodeThreads();
}

// One picture on its way for one size: download or file, then decoding.
class Fetch : public QObject
{
public:
    Fetch(CoverImages &owner, QString key, QUrl url, QSize pixels)
        : m_owner(owner)
        , m_key(std::move(key))
        , m_url(std::move(url))
        , m_pixels(pixels)
    {
    }

    ~Fetch() override { cancel(); }

    const QString &key() const { return m_key; }
    bool decoding() const { return m_decoding; }
    QList<CoverRequest *> waiting;

    void start()
    {
        if (isRemote(m_url)) {
            m_deadline.setSingleShot(true);
            connect(&m_deadline, &QTimer::timeout, this, &Fetch::overdue);
            m_deadline.start(m_owner.fetchDeadline());
            get(QNetworkRequest::PreferNetwork);
        } else {
            decodeFile();
        }
    }

    void cancel()
    {
        if (QNetworkReply *reply = m_reply) {
            m_reply = nullptr;
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }

private:
    QAbstractNetworkCache *diskCache() const
    {
        QNetworkAccessManager *network = m_owner.m_engine.networkAccessManager();
        return network ? network->cache() : nullptr;
    }

    void get(QNetworkRequest::CacheLoadControl control)
    {
        QNetworkAccessManager *network = m_owner.m_engine.networkAccessManager();
        if (network == nullptr) {
            fail();
            return;
        }
        QNetworkRequest request(m_url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, control);
        m_control = control;
        m_sent = false;
        m_reply = network->get(request);
        connect(m_reply, &QNetworkReply::requestSent, this, [this] { m_sent = true; });
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            // Too large to be a cover: the picture's fallback shows instead.
            if (received > CoverImages::maxCoverBytes || total > CoverImages::maxCoverBytes) {
                cancel();
                fail();
            }
        });
        connect(m_reply, &QNetworkReply::finished, this, [this] {
            QNetworkReply *reply = std::exchange(m_reply, nullptr);
            reply->deleteLater();
            received(*reply);
        });
    }

    void received(QNetworkReply &reply)
    {
        const bool fromCache = reply.attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
        QAbstractNetworkCache *cache = diskCache();
        if (isConnectionFailure(reply)) {
            // The connection closed before any of the answer came. When one
            // answer breaks off, Qt fails every request that waits for a
            // connection to that host with it, unsent: those are sent again
            // (each time it happens: one of them goes out every time), and a
            // request that went out is sent again once.
            if (m_control != QNetworkRequest::AlwaysCache && reply.error() == QNetworkReply::RemoteHostClosedError
                && (!m_sent || !m_resent)) {
                m_resent = m_resent || m_sent;
                get(m_control);
                return;
            }
            if (!m_triedCache && cache && cache->metaData(m_url).isValid()) {
                m_triedCache = true;
                get(QNetworkRequest::AlwaysCache);
                return;
            }
            fail();
            return;
        }
        if (reply.error() != QNetworkReply::NoError
            || reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            fail();
            return;
        }
        QByteArray bytes = reply.readAll();
        // The cache keeps only answers of a known length; a copy that lost
        // bytes is dropped and fetched again.
        if (fromCache) {
            bool known = false;
            const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (!known || length != bytes.size() || bytes.size() > CoverImages::maxCoverBytes) {
                refetch(cache);
                return;
            }
        }
        decode(std::move(bytes), fromCache);
    }

    void refetch(QAbstractNetworkCache *cache)
    {
        if (cache)
            cache->remove(m_url);
        if (m_refetched) {
            fail();
            return;
        }
        m_refetched = true;
        m_deadline.start(m_owner.fetchDeadline());
        get(QNetworkRequest::AlwaysNetwork);
    }

    // No end within the deadline: the download goes, a copy from the cache
    // that never ends with it. A picture being decoded is left to finish.
    void overdue()
    {
        if (!m_reply)
            return;
        const bool fromCache = m_control == QNetworkRequest::AlwaysCache;
        cancel();
        if (QAbstractNetworkCache *cache = diskCache(); cache && fromCache)
            cache->remove(m_url);
        fail();
    }

    void decode(QByteArray bytes, bool fromCache)
    {
        m_deadline.stop();
        watch(QtConcurrent::run(&decodeThreads(),
                                [bytes = std::move(bytes), pixels = m_pixels]() mutable {
                                    QBuffer buffer(&bytes);
                                    buffer.open(QIODevice::ReadOnly);
                                    return decodeCover(&buffer, pixels);
                                }),
              fromCache);
    }

    void decodeFile()
    {
        watch(QtConcurrent::run(&decodeThreads(),
                                [path = localPath(m_url), pixels = m_pixels] {
                                    QFile file(path);
                                    return file.open(QIODevice::ReadOnly) ? decodeCover(&file, pixels) : CoverImage{};
                                }),
              false);
    }

    void watch(QFuture<CoverImage> decoding, bool fromCache)
    {
        m_decoding = true;
        auto *watcher = new QFutureWatcher<CoverImage>(this);
        connect(watcher, &QFutureWatcher<CoverImage>::finished, this, [this, watcher, fromCache] {
            m_decoding = false;
            const CoverImage cover = watcher->result();
            watcher->deleteLater();
            // A copy from the cache that does not decode is damaged.
            if (cover.image.isNull() && !cover.tooLarge && fromCache && !waiting.isEmpty()) {
                refetch(diskCache());
                return;
            }
            m_owner.finish(this, cover);
        });
        watcher->setFuture(std::move(decoding));
    }

    void fail() { m_owner.finish(this, CoverImage{}); }

    CoverImages &m_owner;
    const QString m_key;
    const QUrl m_url;
    const QSize m_pixels;
    QPointer<QNetworkReply> m_reply;
    QNetworkRequest::CacheLoadControl m_control = QNetworkRequest::PreferNetwork;
    QTimer m_deadline;
    bool m_sent = false;   // the request of m_reply went out
    bool m_resent = false; // a request that went out has been sent again
    bool m_triedCache = false;
    bool m_refetched = false;
    bool m_decoding = false;
};

CoverRequest::~CoverRequest()
{
    if (m_fetch) {
        if (auto *images = qobject_cast<CoverImages *>(m_fetch->parent()))
            images->withdraw(this);
    }
}

CoverImages &CoverImages::of(QQmlEngine &engine)
{
    static const int type = qmlTypeId("Kestrava.Jugend", 1, 0, "CoverImages");
    auto *images = type < 0 ? nullptr : engine.singletonInstance<CoverImages *>(type);
    if (images == nullptr)
        qFatal("Die Typen von Kestrava.Jugend sind nicht registriert.");
    return *images;
}

CoverImages *CoverImages::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return new CoverImages(*qmlEngine);
}

CoverImages::CoverImages(QQmlEngine &engine)
    : QObject(&engine)
    , m_engine(engine)
{
    m_decoded.setMaxCost(memoryBudget / 1024);
}

CoverImages::~CoverImages()
{
    for (Fetch *fetch : std::exchange(m_fetches, {})) {
        for (CoverRequest *request : std::as_const(fetch->waiting))
            request->m_fetch = nullptr;
        delete fetch;
    }
}

std::optional<CoverImage> CoverImages::cached(const QUrl &url, QSize pixels) const
{
    if (const CoverImage *cover = m_decoded.object(keyOf(url, pixels)))
        return *cover;
    return std::nullopt;
}

CoverRequest *CoverImages::request(const QUrl &url, QSize pixels, QObject *parent)
{
    auto *request = new CoverRequest(parent);
    const QString key = keyOf(url, pixels);
    Fetch *fetch = m_fetches.value(key);
    const bool fresh = fetch == nullptr;
    if (fresh) {
        fetch = new Fetch(*this, key, url, pixels);
        fetch->setParent(this);
        m_fetches.insert(key, fetch);
    }
    fetch->waiting.append(request);
    request->m_fetch = fetch;
    if (fresh && m_held)
        m_heldFetches.append(fetch);
    else if (fresh)
        fetch->start();
    return request;
}

void CoverImages::hold()
{
    m_held = true;
}

void CoverImages::release()
{
    m_held = false;
    for (const QPointer<Fetch> &fetch : std::exchange(m_heldFetches, {})) {
        if (fetch && m_fetches.value(fetch->key()) == fetch)
            fetch->start();
    }
}

void CoverImages::finish(Fetch *fetch, const CoverImage &cover)
{
    if (!cover.image.isNull())
        m_decoded.insert(fetch->key(), new CoverImage(cover), std::max<qsizetype>(1, cover.image.sizeInBytes() / 1024));
    m_fetches.remove(fetch->key());
    const QList<CoverRequest *> waiting = std::exchange(fetch->waiting, {});
    fetch->deleteLater();
    for (CoverRequest *request : waiting) {
        request->m_fetch = nullptr;
        emit request->finished(cover);
    }
}

void CoverImages::withdraw(CoverRequest *request)
{
    Fetch *fetch = std::exchange(request->m_fetch, nullptr);
    fetch->waiting.removeOne(request);
    // A picture that is being decoded is finished for the cache; a download
    // that nobody waits for goes.
    if (!fetch->waiting.isEmpty() || fetch->decoding())
        return;
    m_fetches.remove(fetch->key());
    fetch->cancel();
    fetch->deleteLater();
}

} // namespace kestrava
