#pragma once

#include "TestCertificates.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <optional>
#include <utility>

namespace testing {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// A scripted response. An aggregate, so tests can write
//   server.script("/catalog", {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = json});
// The server sends exactly `headers` plus the framing headers it derives from
// the knobs below (Content-Length, Transfer-Encoding, Connection); those three
// names in `headers` are ignored. Byte counts refer to body bytes, not to
// chunk framing.
struct Answer
{
    enum class Framing {
        ContentLength, // Content-Length: declaredLength, or the body's size
        Chunked,       // Transfer-Encoding: chunked, one chunk per piece
        UntilClose,    // no length at all: the body ends when the server closes
    };

    int status = 200;
    HeaderList headers;
    QByteArray body;

    Framing framing = Framing::ContentLength;
    // A Content-Length that lies: announced instead of body.size(). The server
    // sends `body` as it is and closes the connection afterwards.
    std::optional<qint64> declaredLength;

    // Waits this long before sending the response head.
    int headDelayMs = 0;
    // Sends the body in pieces of this many bytes (0: as fast as the
    // connection takes it) with this pause before every piece after the first.
    int chunkSize = 0;
    int chunkDelayMs = 0;

    // After the head and this many body bytes, goes silent and keeps the
    // connection open until the client gives up or the server is closed.
    std::optional<qint64> stallAfterBytes;
    // After the head and this many body bytes, drops the connection at once
    // (no TLS close notification).
    std::optional<qint64> cutAfterBytes;
    // Closes the connection as soon as the request is read, without answering.
    bool hangUp = false;

    // Repeats `body` (or "x" when it is empty) until the client closes, but
    // never more than endlessBodyCap bytes or endlessBodyMaxMs: the server then
    // closes the connection. Sent UntilClose unless declaredLength or Chunked says else.
    bool endlessBody = false;
    static constexpr qint64 endlessBodyCap = 64 * 1024 * 1024;
    static constexpr int endlessBodyMaxMs = 60'000;

    // Sends "Connection: close" and closes after the answer.
    bool closeConnection = false;
};

// One request as the server received it.
struct ReceivedRequest
{
    QByteArray method;
    QString path;    // percent-decoded, without the query
    QUrlQuery query; // e.g. query.queryItemValue("_v")
    HeaderList headers;
    QByteArray body;
    // Counts the server's connections from 1; equal for requests on one connection.
    int connection = 0;

    // The first value of a header, compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// An HTTPS server on a loopback address for tests and demos: serves the files
// of folders (GET and HEAD, single byte ranges) and scripted answers, and logs
// every request. It runs on the event loop of the thread that owns it and never
// blocks; tests wait with QTest::qWaitFor or QSignalSpy.
//
// Requests are answered in this order: a script for the exact path, the
// folder with the longest matching prefix, else 404. HTTP/1.1 connections stay
// open between answers unless the client asks for "Connection: close".
class LoopbackServer : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackServer(QObject *parent = nullptr);
    ~LoopbackServer() override;

    // Listens with TLS on both loopback addresses, 127.0.0.1 and ::1, on one
    // port, as servers on a name that resolves to both do (Debian's own
    // /etc/hosts maps "localhost" to both); only on 127.0.0.1 where the system
    // has no IPv6 loopback. Port 0 picks a port free on both. Listening again
    // after close() may reuse the old port.
    bool listen(const ServerIdentity &identity, quint16 port = 0);
    // Listens on `address` alone, which must be a loopback address.
    bool listen(const ServerIdentity &identity, quint16 port, const QHostAddress &address);
    bool listen(const TestCertificates &certificates) { return listen(certificates.server()); }
    // Stops listening and drops every open connection, so that further
    // requests are refused. url() and port() keep their values.
    void close();
    bool isListening() const;
    QString errorString() const;

    quint16 port() const { return m_port; }
    // The addresses it listens on, 127.0.0.1 (or the one address) first.
    QList<QHostAddress> addresses() const;
    // https://127.0.0.1:PORT/path (the listening address, [::1] for IPv6), or
    // with `host` in its place, e.g. "localhost".
    QUrl url(const QString &path, const QString &host = QString()) const;
    // "127.0.0.1:PORT", the form of a host setting that carries a port.
    QString hostAndPort() const;

    // Serves GET and HEAD for the files below `folder` at urlPrefix + relative
    // path ("/" serves it at the root). Nothing outside the folder is served.
    void serveFolder(const QString &urlPrefix, const QString &folder);
    // Answers every request to `path` (compared without the query) with `answer`,
    // whatever its method; replaces an earlier script for that path.
    void script(const QString &path, const Answer &answer);
    void removeScript(const QString &path);
    void clearScripts();

    int requestCount() const { return int(m_requests.size()); }
    int requestCount(const QString &path) const;
    QList<ReceivedRequest> requests() const { return m_requests; }
    // The last request to `path`; a default one when none arrived.
    ReceivedRequest lastRequest(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Connections accepted since the server was created (handshake failures included).
    int connectionCount() const { return m_connectionCount; }
    int openConnectionCount() const;

signals:
    void requestReceived(const testing::ReceivedRequest &request);
    // The response head for `request` is on its way (sent after headDelayMs).
    void responding(const testing::ReceivedRequest &request, int status);

private:
    class Listener;
    class Connection;
    friend class Connection;

    bool listenOn(const ServerIdentity &identity, quint16 port, const QList<QHostAddress> &addresses);
    void accept(qintptr socketDescriptor);
    void dispatch(Connection &connection, const ReceivedRequest &request);

    QList<Listener *> m_listeners;
    QHostAddress m_address;
    quint16 m_port = 0;
    ServerIdentity m_identity;
    QString m_error;
    QList<std::pair<QString, QString>> m_folders; // url prefix, folder
    QHash<QString, Answer> m_scripts;
    QList<ReceivedRequest> m_requests;
    QList<Connection *> m_connections;
    int m_connectionCount = 0;
};

} // namespace testing

Q_DECLARE_METATYPE(testing::ReceivedRequest)
