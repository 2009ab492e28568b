#pragma once

#include "ResponseBody.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class QSslSocket;

namespace testing {

// One response as it is to go out: the head, then the body at the pace and
// with the faults asked for.
struct Delivery
{
    QByteArray head;                    // status line and header fields, with the final empty line
    std::unique_ptr<ResponseBody> body; // null: no body
    bool chunked = false;
    int headDelayMs = 0;
    int pieceSize = 0; // 0: as large as the connection takes
    int pieceDelayMs = 0;
    std::optional<qint64> stallAfterBytes;
    std::optional<qint64> cutAfterBytes;
    int maxDurationMs = 0; // 0: no limit; else the connection is dropped then
    bool hangUp = false;
    bool closeAfter = false;
};

// Sends one Delivery on a socket without blocking: timers for the pauses, the
// socket's write signals for flow control. It never closes the socket itself;
// finished() tells its owner what to do with the connection.
class Transmission : public QObject
{
    Q_OBJECT

public:
    enum class Ending {
        KeepOpen, // ready for the next request
        Close,    // close after the written bytes are out
        Abort,    // drop the connection now
    };

    Transmission(QSslSocket &socket, Delivery delivery, QObject *parent);
    void start();
    // Writes nothing more and never finishes: the connection is going away.
    void halt();

signals:
    void headSent();
    // Emitted once, from the event loop; not at all when the response stalls.
    void finished(testing::Transmission::Ending ending);

private:
    enum class State { Waiting, Sending, Cutting, Stalled, Done };

    void sendHead();
    void pump();
    void writePiece(const QByteArray &piece);
    void finish(Ending ending);
    qint64 pendingBytes() const;

    QSslSocket &m_socket;
    Delivery m_delivery;
    State m_state = State::Waiting;
    qint64 m_bodyBytesSent = 0;
    bool m_pausing = false;
    QTimer m_pause;
    QTimer m_deadline;
};

} // namespace testing
