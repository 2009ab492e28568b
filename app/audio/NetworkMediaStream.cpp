/*
 * Serves an audio file fetched over https to a media backend as a blocking, read-only QIODevice.
 * The device side and the network side run on threads of their own and meet only in a
 * mutex-guarded state that both own: the network side fills a sliding buffer, the reading side
 * copies out of it and announces how far it has got. start() must have completed before the device
 * is read, since it opens the device and moves it to its thread. A read outside the buffer's reach
 * starts a new range request under a new generation number, by which late data of the old one is
 * recognised and dropped.
 */
#include "audio/NetworkMediaStream.h"

#include "audio/PlatformPlayer.h"
#include "net/Http1Only.h"

#include <QCoroFuture>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

namespace kestrava {

namespace {

// How much of what has been read stays, for the short jumps back that
// demuxers make, and how far ahead of the fetched bytes a read may ask
// before it takes a request of its own.
constexpr qint64 keptBehind = 256 * 1024;
constexpr qint64 awaitedGap = 64 * 1024;
// The transfer reads from the connection in pieces of this size.
constexpr qint64 piece = 64 * 1024;

} // namespace

// Held through a shared_ptr by both the stream and its transfer. Every field is read and written
// with the mutex held, and buffer, bufferStart and generation have to change together, because a
// place in the file is found as an offset from bufferStart.
struct NetworkMediaStream::Shared
{
    std::mutex mutex;
    // Wakes a readData() that waits for bytes, a failure or the closing.
    std::condition_variable changed;

    // The first answer: whether the server takes byte ranges, and the
    // file's length (-1 while unknown).
    std::optional<QPromise<void>> answer;
    bool answered = false;
    bool ranges = false;
    qint64 total = -1;

    // The bytes of the current request (counted by `generation`) from
    // bufferStart on; the request asked for them from requestStart.
    quint64 generation = 0;
    qint64 requestStart = 0;
    qint64 bufferStart = 0;
    QByteArray buffer;
    bool complete = false;    // its answer has ended with the last byte of the file
    // Not a failure yet: readData() asks again from its own place once the buffered bytes are used
    // up.
    bool interrupted = false; // its connection ended before that
    qint64 readPlace = 0;     // the transfer fetches up to readPlace + window

    // Once set it stays, and every later read returns -1; playing again takes a new stream object.
    QString failure;
    bool closing = false;

    // Call with the mutex held. The first message wins, and it reaches both sides: start() through
    // the promise while that is still open, a waiting read through the condition variable.
    void fail(const QString &message)
    {
        if (failure.isEmpty())
            failure = message;
        if (answer) {
            answer->setException(PlayerError(failure));
            answer->finish();
            answer.reset();
        }
        changed.notify_all();
    }
};

// The requests, on the network thread.
class NetworkMediaStream::Transfer : public QObject
{
public:
    Transfer(QUrl url, std::shared_ptr<Shared> shared, Options options)
        : m_url(std::move(url))
        , m_shared(std::move(shared))
        , m_options(options)
    {
        // Limits the wait for an answer's head only; fetchFrom() starts it, and checkHead() or
        // dropReply() stops it. A body that stalls later is caught by the deadline in readData().
        m_answerTimer.setSingleShot(true);
        connect(&m_answerTimer, &QTimer::timeout, this, [this] {
            const std::lock_guard lock(m_shared->mutex);
            m_shared->fail(QStringLiteral("Der Server der Audiodatei antwortet nicht."));
            dropReply();
        });
    }

    ~Transfer() override { dropReply(); }

    // Runs on the network thread, queued by start() or readData(). One request is alive at a time,
    // so the previous one is dropped first.
    void fetchFrom(qint64 offset, quint64 generation)
    {
        dropReply();
        // Created here rather than in the constructor, so that it belongs to the network thread,
        // where this method runs.
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        m_generation = generation;
        m_headSeen = false;
        m_delivered = 0;
        QNetworkRequest request(m_url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        speakHttp1Only(request);
        // The bytes as the file holds them, so that ranges count in them.
        request.setRawHeader("Accept-Encoding", "identity");
        // Sent even for offset 0: a 206 in reply shows that the server takes ranges, which makes
        // the device seekable.
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
        m_reply = m_network->get(request);
        // With its buffer full, the reply stops taking data from the connection, so a full window
        // slows the download instead of piling up bytes in memory.
        m_reply->setReadBufferSize(piece * 4);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Transfer::checkHead);
        connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::pump);
        connect(m_reply, &QNetworkReply::finished, this, &Transfer::pump);
        m_answerTimer.start(m_options.timeout);
    }

    // Moves what has come into the buffer, as far as the window allows, and
    // tells a read that waits.
    void pump()
    {
        if (!m_reply)
            return;
        // checkHead() may drop the reply when it refuses the answer, hence the second look at
        // m_reply below.
        if (!m_headSeen && (m_reply->isFinished() || m_reply->bytesAvailable() > 0))
            checkHead();
        if (!m_reply || !m_headSeen)
            return;
        const std::lock_guard lock(m_shared->mutex);
        // A read has jumped elsewhere since this request began; its bytes would land at the wrong
        // place in the new buffer.
        if (m_shared->generation != m_generation || m_shared->closing)
            return;
        bool moved = false;
        for (;;) {
            const qint64 end = m_shared->bufferStart + m_shared->buffer.size();
            // For example, with a window of 1,000,000, the reader at 200,000 and the buffer ending
            // at 900,000, there is room for 300,000 bytes: four full pieces of 65,536 and one of
            // 37,856.
            const qint64 room = m_shared->readPlace + m_options.window - end;
            if (room <= 0 || m_reply->bytesAvailable() <= 0)
                break;
            const QByteArray bytes = m_reply->read(std::min(room, piece));
            if (bytes.isEmpty())
                break;
            m_shared->buffer += bytes;
            m_delivered += bytes.size();
            moved = true;
        }
        // A finished reply may still hold bytes that the window had no room for; it is kept until
        // a later pump() has taken them.
        if (m_reply->isFinished() && m_reply->bytesAvailable() == 0) {
            // Copied first, as dropReply() lets go of the reply.
            const QNetworkReply::NetworkError error = m_reply->error();
            const QString message = m_reply->errorString();
            dropReply();
            const qint64 end = m_shared->bufferStart + m_shared->buffer.size();
            // With a total of 1,000, an end at 1,000 is complete and an end at 600 is interrupted.
            // A request that brought nothing fails the stream, otherwise reads would repeat it
            // again and again. Without a known total, an end without error counts as the end of
            // the file.
            if (error == QNetworkReply::NoError && (m_shared->total < 0 || end >= m_shared->total))
                m_shared->complete = true;
            else if (m_delivered > 0)
                m_shared->interrupted = true; // a read further on asks again
            else
                m_shared->fail(QStringLiteral("Die Audiodatei konnte nicht geladen werden: %1").arg(message));
            moved = true;
        }
        if (moved)
            m_shared->changed.notify_all();
    }

private:
    void checkHead()
    {
        if (!m_reply || m_headSeen)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No HTTP status yet: either the head is still to come, or the connection failed before
        // one arrived.
        if (!status.isValid()) {
            if (m_reply->isFinished()) {
                const std::lock_guard lock(m_shared->mutex);
                fail(QStringLiteral("Die Audiodatei konnte nicht geladen werden: %1").arg(m_reply->errorString()));
            }
            return;
        }
        m_headSeen = true;
        m_answerTimer.stop();
        const int code = status.toInt();
        const std::lock_guard lock(m_shared->mutex);
        // The newer fetchFrom() is already on its way and will replace this reply.
        if (m_shared->generation != m_generation)
            return;
        if (code >= 300 && code < 400) {
            // The application follows no redirect of an audio file: it could
            // lead to any host, or to plain http.
            fail(QStringLiteral("Die Audiodatei wird umgeleitet (HTTP %1 nach %2); Umleitungen wird nicht gefolgt.")
                     .arg(code)
                     .arg(QString::fromUtf8(m_reply->rawHeader("Location"))));
            return;
        }
        if (code == 206) {
            // "bytes FIRST-LAST/TOTAL"
            static const QRegularExpression range(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
            // For a request from 5,000, "bytes 5000-9999/10000" passes and sets the total to
            // 10,000. An answer that leaves the total open as "*" does not match and is refused.
            const QRegularExpressionMatch match = range.match(QString::fromLatin1(m_reply->rawHeader("Content-Range")));
            if (!match.hasMatch() || match.captured(1).toLongLong() != m_shared->requestStart) {
                fail(QStringLiteral("Der Server der Audiodatei schickt einen anderen Bereich als den erbetenen."));
                return;
            }
            m_shared->ranges = true;
            m_shared->total = match.captured(3).toLongLong();
        } else if (code == 200) {
            // A 200 carries the file from its first byte, so it only fits a request from 0.
            if (m_shared->requestStart != 0) {
                fail(QStringLiteral("Der Server der Audiodatei kann nicht an eine andere Stelle springen."));
                return;
            }
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            m_shared->total = length.isValid() ? length.toLongLong() : -1;
        } else {
            fail(QStringLiteral("Die Audiodatei konnte nicht geladen werden: HTTP %1 %2")
                     .arg(code)
                     .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                     .trimmed());
            return;
        }
        m_shared->answered = true;
        // Lets start() go on. Only the first request finds a promise here; later ones just wake
        // the waiting read.
        if (m_shared->answer) {
            m_shared->answer->finish();
            m_shared->answer.reset();
        }
        m_shared->changed.notify_all();
    }

    // With the lock held.
    void fail(const QString &message)
    {
        m_shared->fail(message);
        dropReply();
    }

    void dropReply()
    {
        m_answerTimer.stop();
        if (!m_reply)
            return;
        // The order matters: abort() emits finished() at once, and pump() would then lock the
        // mutex that most callers already hold. So the pointer is cleared and the signals are cut
        // before the abort.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }

    const QUrl m_url;
    const std::shared_ptr<Shared> m_shared;
    const Options m_options;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_answerTimer{this}; // a child, so that it moves to the network thread too
    quint64 m_generation = 0;
    bool m_headSeen = false;
    // Bytes taken from the current request, which tell a broken connection from one that never
    // delivered.
    qint64 m_delivered = 0;
};

NetworkMediaStream::NetworkMediaStream(QUrl url)
    : NetworkMediaStream(std::move(url), Options{})
{
}

NetworkMediaStream::NetworkMediaStream(QUrl url, Options options)
    : m_url(std::move(url))
    , m_options(options)
    , m_shared(std::make_shared<Shared>())
{
    m_deviceThread.setObjectName(QStringLiteral("Audiodatei lesen"));
    m_networkThread.setObjectName(QStringLiteral("Audiodatei laden"));
    // Has no parent, since an object with a parent cannot be moved to another thread.
    m_transfer = new Transfer(m_url, m_shared, m_options);
    m_transfer->moveToThread(&m_networkThread);
    m_networkThread.start();
    m_deviceThread.start();
}

NetworkMediaStream::~NetworkMediaStream()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        // Set before the threads are waited for: a read blocked on the device thread has to wake
        // and return -1, or the wait below would last until that read's deadline.
        m_shared->closing = true;
        if (m_shared->answer) {
            m_shared->answer->setException(PlayerError(QStringLiteral("Die Audiodatei wurde geschlossen.")));
            m_shared->answer->finish();
            m_shared->answer.reset();
        }
        m_shared->changed.notify_all();
    }
    // Deleted on its own thread, as that thread ends.
    m_transfer->deleteLater();
    m_networkThread.quit();
    m_networkThread.wait();
    m_deviceThread.quit();
    m_deviceThread.wait();
}

QCoro::Task<void> NetworkMediaStream::start()
{
    if (m_url.scheme() != QLatin1String("https"))
        throw PlayerError(QStringLiteral("Audiodateien werden nur über https geladen: %1").arg(m_url.toDisplayString()));
    QFuture<void> answered;
    {
        const std::lock_guard lock(m_shared->mutex);
        // The promise has to exist before the request is queued, or a quick answer would find
        // nothing to finish.
        m_shared->answer.emplace();
        m_shared->answer->start();
        answered = m_shared->answer->future();
    }
    Transfer *transfer = m_transfer;
    QMetaObject::invokeMethod(transfer, [transfer] { transfer->fetchFrom(0, 0); });
    // The stream may be destroyed while this coroutine waits, so no member is touched again before
    // the check.
    const QPointer<NetworkMediaStream> self(this);
    co_await answered; // throws the failure
    if (!self)
        co_return;
    // Unbuffered, so that QIODevice reads nothing ahead and m_place matches what the backend has
    // received.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    moveToThread(&m_deviceThread);
}

bool NetworkMediaStream::isSequential() const
{
    // Counts as sequential until a 206 has arrived.
    const std::lock_guard lock(m_shared->mutex);
    return !m_shared->ranges;
}

qint64 NetworkMediaStream::size() const
{
    const std::lock_guard lock(m_shared->mutex);
    return std::max<qint64>(m_shared->total, 0);
}

bool NetworkMediaStream::atEnd() const
{
    const std::lock_guard lock(m_shared->mutex);
    const qint64 place = m_place;
    // With the length unknown, the end is known only once the answer has completed and its buffer
    // is used up.
    if (m_shared->total >= 0)
        return place >= m_shared->total;
    return m_shared->complete && place >= m_shared->bufferStart + m_shared->buffer.size();
}

QString NetworkMediaStream::failure() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->failure;
}

bool NetworkMediaStream::seek(qint64 place)
{
    // Refuses on a sequential device. Otherwise only the place changes; the next read decides
    // whether that needs a request, so several seeks in a row cost nothing.
    if (!QIODevice::seek(place))
        return false;
    const std::lock_guard lock(m_shared->mutex);
    m_place = place;
    return true;
}

// Blocks until at least one byte is there and may return fewer than maxSize; 0 means the end, -1 a
// failure or the closing. It must not run on the network thread, which has to be free to deliver
// the bytes.
qint64 NetworkMediaStream::readData(char *data, qint64 maxSize)
{
    Shared &shared = *m_shared;
    Transfer *transfer = m_transfer;
    std::unique_lock lock(shared.mutex);
    // A sequential device's pos() stays 0; the place is counted here.
    const qint64 place = m_place;
    // Fixed once per call, so wake-ups that bring nothing useful do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + m_options.timeout;
    shared.readPlace = place;
    QMetaObject::invokeMethod(transfer, [transfer] { transfer->pump(); });
    for (;;) {
        if (shared.closing)
            return -1;
        if (!shared.failure.isEmpty()) {
            setErrorString(shared.failure);
            return -1;
        }
        if (maxSize <= 0 || (shared.total >= 0 && place >= shared.total))
            return 0;
        const qint64 end = shared.bufferStart + shared.buffer.size();
        if (place >= shared.bufferStart && place < end) {
            const qint64 count = std::min(maxSize, end - place);
            std::memcpy(data, shared.buffer.constData() + (place - shared.bufferStart), size_t(count));
            // Example: after 10,000 bytes read at 300,000, keepFrom is 310,000 - 262,144 = 47,856,
            // and what lies before that is dropped. The buffer's end stays where it was.
            const qint64 keepFrom = place + count - keptBehind;
            if (keepFrom > shared.bufferStart) {
                shared.buffer.remove(0, keepFrom - shared.bufferStart);
                shared.bufferStart = keepFrom;
            }
            shared.readPlace = place + count;
            m_place = place + count;
            // Room for more.
            QMetaObject::invokeMethod(transfer, [transfer] { transfer->pump(); });
            return count;
        }
        if (shared.complete && place >= end)
            return 0;
        // Unless the current request brings the place soon, it gets one of its own.
        const bool coming = !shared.complete && !shared.interrupted && place >= shared.bufferStart
                            && place < end + awaitedGap;
        // With 0 to 100,000 buffered and the request running, a read at 150,000 waits, being below
        // 165,536; one at 200,000, or one before bufferStart, gets its own request.
        if (!coming) {
            if (!shared.ranges) {
                shared.fail(QStringLiteral("Der Server der Audiodatei kann nicht an eine andere Stelle springen."));
                continue;
            }
            // Raised together with the reset of the buffer under one lock, so the old request can
            // add nothing from here on, even before fetchFrom() has dropped it.
            const quint64 generation = ++shared.generation;
            shared.requestStart = place;
            shared.bufferStart = place;
            shared.buffer.clear();
            shared.complete = false;
            shared.interrupted = false;
            QMetaObject::invokeMethod(transfer,
                                      [transfer, place, generation] { transfer->fetchFrom(place, generation); });
        }
        // Releases the lock while it waits, so that the transfer can fill the buffer. On a timeout
        // the next pass finds the failure and returns -1.
        if (shared.changed.wait_until(lock, deadline) == std::cv_status::timeout)
            shared.fail(QStringLiteral("Die Audiodatei kommt nicht an: seit %1 s kein Byte.")
                            .arg(m_options.timeout.count() / 1000.0));
    }
}

qint64 NetworkMediaStream::writeData(const char *, qint64)
{
    return -1;
}

} // namespace kestrava
