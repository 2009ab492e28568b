#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kestrava {

// How long each step of an exchange may take.
struct HttpTimeouts
{
    // Until the request is on its way: connecting, TLS handshake, sending.
    std::chrono::milliseconds connect{10'000};
    // From the request sent to the response head.
    std::chrono::milliseconds response{15'000};
    // Between two pieces of the body.
    std::chrono::milliseconds chunk{15'000};
    // The whole exchange, from sending the request to the body's last piece;
    // none: only the steps are limited. Ends a server that trickles just fast
    // enough to pass every step.
    std::optional<std::chrono::milliseconds> whole;
};

// Deletes a QObject from the event loop rather than on the spot. A network
// client owned by a coroutine frame is held this way: the frame may end inside
// a signal of one of the client's replies (the stream resumes its waiting step
// directly from there), and deleting the client then would delete that reply
// in the middle of its own signal emission.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// One HTTP exchange read step by step: open() waits for the response head,
// nextChunk() hands out the body as it arrives. Every step fails with a
// NetworkFailure (TimeoutError, ConnectionError); destroying the stream or
// calling cancel() aborts the transfer and closes its connection.
class HttpStream
{
public:
    ~HttpStream();
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    // Sends `request` with `method` (GET or HEAD) and waits for the response head.
    static QCoro::Task<std::unique_ptr<HttpStream>> open(QNetworkAccessManager &network, QNetworkRequest request,
                                                         HttpTimeouts timeouts, QByteArray method = "GET");

    int statusCode() const;
    // The announced length of the body, when the server gave one.
    std::optional<qint64> contentLength() const;
    QByteArray header(const QByteArray &name) const;
    // Where a redirect points, resolved against the request URL; empty when none.
    QUrl redirectTarget() const;

    // The next piece of the body, or none once the body is complete.
    QCoro::Task<std::optional<QByteArray>> nextChunk();

    // Stops the transfer; later calls of nextChunk() fail.
    void cancel();

    // How much of the body Qt holds before it stops reading from the
    // connection until nextChunk() takes some (0, the default: no limit). A
    // body written to disk as it arrives keeps memory flat with it.
    void setReadBufferSize(qint64 bytes);

private:
    class Watch;

    explicit HttpStream(QNetworkReply *reply, HttpTimeouts timeouts);
    QCoro::Task<void> waitForHead();
    [[noreturn]] void failWithReplyError();
    // What is left of a step's time, cut down to what is left of the whole
    // exchange; throws TimeoutError once the whole exchange has run out.
    std::chrono::milliseconds allowance(std::chrono::milliseconds stepRemaining);

    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<Watch> m_watch;
    HttpTimeouts m_timeouts;
    QElapsedTimer m_started;
    bool m_cancelled = false;
};

} // namespace kestrava
