#include "Transmission.h"

#include <QSslSocket>

namespace testing {

namespace {

// Bytes handed to the socket but not yet to the system; above this, writing
// waits for the socket to drain, so large bodies are never read into memory whole.
constexpr qint64 highWater = 256 * 1024;
constexpr qint64 defaultPiece = 64 * 1024;

} // namespace

Transmission::Transmission(QSslSocket &socket, Delivery delivery, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_delivery(std::move(delivery))
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, [this] {
        m_pausing = false;
        pump();
    });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_state != State::Done)
            finish(Ending::Abort);
    });
    // bytesWritten comes when the socket has encrypted bytes, before they are
    // queued for the system: enough to write more, too early to cut.
    connect(&m_socket, &QSslSocket::bytesWritten, this, [this] {
        if (m_state == State::Sending)
            pump();
    });
    connect(&m_socket, &QSslSocket::encryptedBytesWritten, this, &Transmission::pump);
}

void Transmission::start()
{
    if (m_delivery.hangUp) {
        finish(Ending::Abort);
        return;
    }
    if (m_delivery.maxDurationMs > 0)
        m_deadline.start(m_delivery.maxDurationMs);
    if (m_delivery.headDelayMs > 0)
        QTimer::singleShot(m_delivery.headDelayMs, this, &Transmission::sendHead);
    else
        sendHead();
}

void Transmission::halt()
{
    m_state = State::Done;
    m_pause.stop();
    m_deadline.stop();
    disconnect(&m_socket, nullptr, this, nullptr);
}

void Transmission::sendHead()
{
    if (m_state != State::Waiting)
        return;
    m_socket.write(m_delivery.head);
    m_state = State::Sending;
    emit headSent();
    pump();
}

void Transmission::pump()
{
    if (m_state == State::Cutting) {
        if (pendingBytes() == 0)
            finish(Ending::Abort);
        return;
    }
    if (m_state != State::Sending)
        return;

    ResponseBody *body = m_delivery.body.get();
    for (;;) {
        if (m_delivery.stallAfterBytes && m_bodyBytesSent >= *m_delivery.stallAfterBytes) {
            m_state = State::Stalled;
            return;
        }
        if (m_delivery.cutAfterBytes && m_bodyBytesSent >= *m_delivery.cutAfterBytes) {
            m_state = State::Cutting;
            pump();
            return;
        }
        if (!body || body->atEnd()) {
            if (body && m_delivery.chunked)
                m_socket.write("0\r\n\r\n");
            finish(m_delivery.closeAfter ? Ending::Close : Ending::KeepOpen);
            return;
        }
        if (m_pausing || pendingBytes() >= highWater)
            return; // the pause timer or the socket's write signals resume

        qint64 size = m_delivery.pieceSize > 0 ? m_delivery.pieceSize : defaultPiece;
        for (const std::optional<qint64> &limit : {m_delivery.stallAfterBytes, m_delivery.cutAfterBytes}) {
            if (limit)
                size = std::min(size, *limit - m_bodyBytesSent);
        }
        const QByteArray piece = body->read(size);
        if (piece.isEmpty()) { // the file could not be read further: the length no longer holds
            finish(Ending::Abort);
            return;
        }
        writePiece(piece);
        if (m_delivery.pieceDelayMs > 0) {
            m_pausing = true;
            m_pause.start(m_delivery.pieceDelayMs);
        }
    }
}

void Transmission::writePiece(const QByteArray &piece)
{
    if (m_delivery.chunked)
        m_socket.write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    else
        m_socket.write(piece);
    m_bodyBytesSent += piece.size();
}

void Transmission::finish(Ending ending)
{
    m_state = State::Done;
    m_pause.stop();
    m_deadline.stop();
    QMetaObject::invokeMethod(
        this, [this, ending] { emit finished(ending); }, Qt::QueuedConnection);
}

qint64 Transmission::pendingBytes() const
{
    return m_socket.bytesToWrite() + m_socket.encryptedBytesToWrite();
}

} // namespace testing
