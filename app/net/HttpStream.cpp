#include "net/HttpStream.h"

#include "net/NetworkErrors.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace kestrava {

using std::chrono::milliseconds;

// Turns everything a reply does into one signal that a waiting step can await.
class HttpStream::Watch : public QObject
{
    Q_OBJECT

public:
    explicit Watch(QNetworkReply *reply)
    {
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            requestSent = true;
            emit progressed();
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, &Watch::progressed);
        connect(reply, &QNetworkReply::readyRead, this, &Watch::progressed);
        connect(reply, &QNetworkReply::finished, this, &Watch::progressed);
        connect(reply, &QNetworkReply::errorOccurred, this, &Watch::progressed);
    }

    bool requestSent = false;

signals:
    void progressed();
};

namespace {

QString seconds(milliseconds duration)
{
    return QString::number(duration.count() / 1000.0, 'g', 3);
}

} // namespace

HttpStream::HttpStream(QNetworkReply *reply, HttpTimeouts timeouts)
    : m_reply(reply)
    , m_watch(std::make_unique<Watch>(reply))
    , m_timeouts(timeouts)
{
}

HttpStream::~HttpStream()
{
    if (m_reply) {
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpStream::open(QNetworkAccessManager &network,
                                                          QNetworkRequest request,
                                                          HttpTimeouts timeouts)
{
    std::unique_ptr<HttpStream> stream(new HttpStream(network.get(request), timeouts));
    QCoro::Task<void> head = stream->waitForHead();
    co_await head;
    co_return stream;
}

QCoro::Task<void> HttpStream::waitForHead()
{
    QElapsedTimer phase;
    phase.start();
    bool sent = false;
    for (;;) {
        if (!m_reply)
            throw ConnectionError(QStringLiteral("Die Verbindung wurde geschlossen."));
        if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            co_return;
        if (m_reply->isFinished())
            failWithReplyError();
        if (!sent && m_watch->requestSent) {
            sent = true;
            phase.restart();
        }
        const milliseconds limit = sent ? m_timeouts.response : m_timeouts.connect;
        const milliseconds remaining = limit - milliseconds(phase.elapsed());
        if (remaining <= milliseconds::zero()) {
            cancel();
            throw TimeoutError(sent ? QStringLiteral("Keine Antwort vom Server innerhalb von %1 s").arg(seconds(limit))
                                    : QStringLiteral("Keine Verbindung zum Server innerhalb von %1 s").arg(seconds(limit)));
        }
        auto progress = qCoro(m_watch.get(), &Watch::progressed, remaining);
        co_await progress;
    }
}

int HttpStream::statusCode() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

std::optional<qint64> HttpStream::contentLength() const
{
    if (!m_reply)
        return std::nullopt;
    bool valid = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&valid);
    if (!valid || length < 0)
        return std::nullopt;
    return length;
}

QByteArray HttpStream::header(const QByteArray &name) const
{
    return m_reply ? m_reply->rawHeader(name) : QByteArray();
}

QUrl HttpStream::redirectTarget() const
{
    if (!m_reply)
        return QUrl();
    const QUrl location = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    return location.isEmpty() ? location : m_reply->url().resolved(location);
}

QCoro::Task<std::optional<QByteArray>> HttpStream::nextChunk()
{
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        if (m_cancelled || !m_reply)
            throw ConnectionError(QStringLiteral("Die Übertragung wurde abgebrochen."));
        if (m_reply->bytesAvailable() > 0)
            co_return m_reply->readAll();
        if (m_reply->isFinished()) {
            if (m_reply->error() != QNetworkReply::NoError && statusCode() < 400)
                failWithReplyError();
            co_return std::nullopt;
        }
        const milliseconds remaining = m_timeouts.chunk - milliseconds(quiet.elapsed());
        if (remaining <= milliseconds::zero()) {
            cancel();
            throw TimeoutError(QStringLiteral("Keine Daten vom Server innerhalb von %1 s").arg(seconds(m_timeouts.chunk)));
        }
        auto progress = qCoro(m_watch.get(), &Watch::progressed, remaining);
        co_await progress;
    }
}

void HttpStream::cancel()
{
    m_cancelled = true;
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

void HttpStream::failWithReplyError()
{
    const QString reason = m_reply ? m_reply->errorString() : QStringLiteral("Die Verbindung wurde geschlossen.");
    throw ConnectionError(reason);
}

} // namespace kestrava

#include "HttpStream.moc"
