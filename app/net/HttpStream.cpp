/*
 * Reads one HTTP reply as a coroutine, with a time limit on each wait. open() sends the request
 * and waits for the head, then nextChunk() hands out the body. Both waits are loops that look at
 * the reply first and suspend in Watch only when there is nothing to act on; a signal or the timer
 * resumes them, and they look again. Failures leave as exceptions.
 */
#include "net/HttpStream.h"

#include "net/Http1Only.h"
#include "net/NetworkErrors.h"

#include <QTimer>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <coroutine>

namespace kestrava {

using std::chrono::milliseconds;

// Turns everything a reply does into a wake-up for the one step that waits.
// It resumes the waiting coroutine directly, once, on activity or on timeout.
class HttpStream::Watch : public QObject
{
public:
    explicit Watch(QNetworkReply *reply)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { wake(false); });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            requestSent = true;
            wake(true);
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { wake(true); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { wake(true); });
        connect(reply, &QNetworkReply::finished, this, [this] { wake(true); });
        connect(reply, &QNetworkReply::errorOccurred, this, [this] { wake(true); });
    }

    bool requestSent = false;

    // Awaits the reply's next activity; true when it came, false after `timeout`.
    struct Wait
    {
        Watch &watch;
        milliseconds timeout;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            // There is room for one waiting coroutine; a second wait before the first resumes
            // would overwrite its handle.
            watch.m_waiting = waiting;
            watch.m_timer.start(timeout);
        }
        bool await_resume() const noexcept { return watch.m_active; }
    };

    Wait next(milliseconds timeout) { return Wait{*this, timeout}; }

private:
    void wake(bool active)
    {
        // Signals that come while no step waits are dropped. Nothing is lost, because the loops
        // read the reply's state before each wait, and requestSent is kept in a flag for the same
        // reason.
        if (!m_waiting)
            return;
        // The timer stops and m_waiting is emptied before the resume, since the resumed step may
        // call next() again from inside it.
        m_timer.stop();
        m_active = active;
        // Nothing of this object may be touched after the resumed step runs:
        // it may end the transfer and destroy the watch.
        std::exchange(m_waiting, {}).resume();
    }

    QTimer m_timer;
    std::coroutine_handle<> m_waiting;
    bool m_active = false;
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
    m_started.start();
}

HttpStream::~HttpStream()
{
    if (m_reply) {
        // The destructor can run inside a signal of this very reply, when a resumed step drops the
        // stream, so the reply is deleted later from the event loop.
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpStream::open(QNetworkAccessManager &network, QNetworkRequest request,
                                                          HttpTimeouts timeouts, QByteArray method)
{
    speakHttp1Only(request);
    QNetworkReply *reply = method == "GET" ? network.get(request) : network.sendCustomRequest(request, method);
    std::unique_ptr<HttpStream> stream(new HttpStream(reply, timeouts));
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
        // Checked before isFinished(), so that a reply such as a 404 that has already finished
        // with an error still counts as an answer.
        if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            co_return;
        if (m_reply->isFinished())
            failWithReplyError();
        // The response limit counts from here, not from the start: with the defaults, a request
        // sent after 4 s may wait until 19 s.
        if (!sent && m_watch->requestSent) {
            sent = true;
            phase.restart();
        }
        const milliseconds limit = sent ? m_timeouts.response : m_timeouts.connect;
        // Taken from the phase clock, so a wake-up without a result does not prolong the step: 4 s
        // into a 10 s limit, 6 s remain.
        const milliseconds remaining = allowance(limit - milliseconds(phase.elapsed()));
        if (remaining <= milliseconds::zero()) {
            cancel();
            throw TimeoutError(
                sent ? QStringLiteral("Keine Antwort vom Server innerhalb von %1 s").arg(seconds(limit))
                     : QStringLiteral("Keine Verbindung zum Server innerhalb von %1 s").arg(seconds(limit)));
        }
        Watch::Wait progress = m_watch->next(remaining);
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
    // An empty target stays empty; resolved, it would become the request's own URL and look like a
    // redirect to itself.
    return location.isEmpty() ? location : m_reply->url().resolved(location);
}

QCoro::Task<std::optional<QByteArray>> HttpStream::nextChunk()
{
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        if (m_cancelled || !m_reply)
            throw ConnectionError(QStringLiteral("Die Übertragung wurde abgebrochen."));
        // Exactly what is there: readAll() would grow its array as it reads, to twice the size at worst.
        if (const qint64 available = m_reply->bytesAvailable(); available > 0)
            co_return m_reply->read(available);
        // Reached only with the buffer empty, so a finished reply is drained before its end is
        // reported.
        if (m_reply->isFinished()) {
            // Qt reports an error for a status of 400 and above even when the body arrived whole,
            // so there the body just ends; below 400 an error means a broken transfer.
            if (m_reply->error() != QNetworkReply::NoError && statusCode() < 400)
                failWithReplyError();
            co_return std::nullopt;
        }
        const milliseconds remaining = allowance(m_timeouts.chunk - milliseconds(quiet.elapsed()));
        if (remaining <= milliseconds::zero()) {
            cancel();
            throw TimeoutError(QStringLiteral("Keine Daten vom Server innerhalb von %1 s").arg(seconds(m_timeouts.chunk)));
        }
        Watch::Wait progress = m_watch->next(remaining);
        co_await progress;
    }
}

void HttpStream::cancel()
{
    // Set before abort(), which emits finished() and may resume a waiting nextChunk() at once;
    // that step must find the flag and throw.
    m_cancelled = true;
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

void HttpStream::setReadBufferSize(qint64 bytes)
{
    if (m_reply)
        m_reply->setReadBufferSize(bytes);
}

milliseconds HttpStream::allowance(milliseconds stepRemaining)
{
    if (!m_timeouts.whole)
        return stepRemaining;
    // With 60 s for the whole exchange, 58 s gone and 15 s left for the step, the result is 2 s;
    // once those have passed, the next call throws here.
    const milliseconds left = *m_timeouts.whole - milliseconds(m_started.elapsed());
    if (left <= milliseconds::zero()) {
        cancel();
        throw TimeoutError(QStringLiteral("Die Übertragung dauerte länger als %1 s").arg(seconds(*m_timeouts.whole)));
    }
    return std::min(stepRemaining, left);
}

void HttpStream::failWithReplyError()
{
    const QString reason = m_reply ? m_reply->errorString() : QStringLiteral("Die Verbindung wurde geschlossen.");
    throw ConnectionError(reason);
}

} // namespace kestrava
