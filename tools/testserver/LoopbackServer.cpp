/*
 * Answers HTTPS requests on loopback addresses for tests, from scripts or from files in folders.
 * An accepted descriptor becomes a TLS socket owned by one connection object, which collects bytes
 * until a whole request is there and hands it to the dispatcher. The dispatcher logs the request,
 * prepares head, body and timing as one value, and gives it back to the same connection to send.
 * The connection stays busy until that transmission reports its end, so answers leave in the order
 * of the requests. Everything runs through signals on one event loop, which is why objects are
 * mostly deleted later rather than on the spot.
 */
#include "LoopbackServer.h"

#include "HttpMessages.h"
#include "Transmission.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

namespace testing {

namespace {

// Limits what may pile up while the blank line that ends a request head has not arrived.
constexpr qsizetype maxHeadSize = 64 * 1024;
// A request body is collected in memory whole before it is dispatched; a larger announced length
// is refused with 413 before waiting for it.
constexpr qint64 maxRequestBody = 16 * 1024 * 1024;
constexpr int handshakeTimeoutMs = 10'000;

// The names whose values scriptedAnswer() works out itself. It leaves them out of the scripted
// headers so that a head never carries two conflicting framings.
bool isFramingHeader(const QByteArray &name)
{
    return name.compare("content-length", Qt::CaseInsensitive) == 0
           || name.compare("transfer-encoding", Qt::CaseInsensitive) == 0
           || name.compare("connection", Qt::CaseInsensitive) == 0;
}

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + http::reasonPhrase(status) + "\r\n";
}

// The result ends with the last header's CRLF followed by the CRLF of the blank line. dispatch()
// relies on this when it inserts a header in front of the last two bytes.
QByteArray headFrom(int status, const HeaderList &headers)
{
    QByteArray head = statusLine(status);
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

// Folder prefixes end with "/" so that "/media" does not match "/mediathek".
QString normalisedPrefix(QString prefix)
{
    // "media", "/media" and "/media/" all become "/media/"; an empty prefix becomes "/".
    if (!prefix.startsWith(u'/'))
        prefix.prepend(u'/');
    if (!prefix.endsWith(u'/'))
        prefix.append(u'/');
    return prefix;
}

} // namespace

// An absent header and one with an empty value both give an empty result; hasHeader() tells them
// apart.
QByteArray ReceivedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

bool ReceivedRequest::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Hands every accepted socket descriptor to the server, which sets up TLS itself.
class LoopbackServer::Listener : public QTcpServer
{
public:
    explicit Listener(LoopbackServer &server)
        : QTcpServer(&server)
        , m_server(server)
    {
    }

protected:
    // The base implementation is not called, so Qt creates no pending QTcpSocket and the
    // descriptor belongs to accept() alone.
    void incomingConnection(qintptr socketDescriptor) override { m_server.accept(socketDescriptor); }

private:
    LoopbackServer &m_server;
};

// One client connection: reads requests one after the other and sends each
// answer with a Transmission before it reads the next.
class LoopbackServer::Connection : public QObject
{
public:
    Connection(LoopbackServer &server, QSslSocket *socket, int number)
        : QObject(&server)
        , m_server(server)
        , m_socket(socket)
        , m_number(number)
    {
        // The socket arrives without a parent; from here on it lives exactly as long as the
        // connection.
        socket->setParent(this);
        connect(socket, &QSslSocket::readyRead, this, &Connection::readRequests);
        // One failure can raise both this signal and errorOccurred; drop() acts only on the first.
        connect(socket, &QSslSocket::disconnected, this, &Connection::drop);
        connect(socket, &QSslSocket::errorOccurred, this, &Connection::drop);
        // Counted from the accept, so a client that connects but never completes the handshake
        // does not stay open. With this as context, the timer does nothing once the connection is
        // deleted.
        QTimer::singleShot(handshakeTimeoutMs, this, [this] {
            if (!m_socket->isEncrypted())
                drop();
        });
    }

    bool isOpen() const { return !m_dropped; }
    // Whether the request being answered lets the connection serve another one.
    bool keepAlive() const { return m_keepAlive; }

    // Sends the answer to the request just read; the next one is read afterwards.
    void deliver(Delivery delivery, int status, const ReceivedRequest &request)
    {
        if (m_dropped)
            return;
        // Being a direct child lets drop() find the transmission and halt it.
        auto *transmission = new Transmission(*m_socket, std::move(delivery), this);
        // The request is captured by value because the head may go out only after a delay, when
        // the caller's object is gone.
        connect(transmission, &Transmission::headSent, &m_server,
                [server = &m_server, request, status] { emit server->responding(request, status); });
        // The signal comes queued, never from inside start(), so m_busy is still true when
        // deliver() returns. end() may start the next transmission while this one still waits for
        // its deletion.
        connect(transmission, &Transmission::finished, this, [this, transmission](Transmission::Ending ending) {
            transmission->deleteLater();
            end(ending);
        });
        // Comes after both connects, since without a head delay headSent is emitted during this
        // call.
        transmission->start();
    }

    void drop()
    {
        if (m_dropped)
            return;
        // Set before abort(), which can emit disconnected at once and so enter drop() again.
        m_dropped = true;
        // Halting detaches the transmissions from the socket, so none of them reacts to the abort.
        // An ending that is already queued still arrives, and end() ignores it.
        for (Transmission *transmission : findChildren<Transmission *>(Qt::FindDirectChildrenOnly))
            transmission->halt();
        m_socket->abort();
        // drop() may run inside a signal of the socket or further up in dispatch(), so the object
        // must outlive the current call.
        deleteLater();
    }

private:
    // Bytes are taken in even while an answer is being sent. They wait in m_buffer until end()
    // looks at them, which lets a client send several requests without waiting.
    void readRequests()
    {
        if (m_dropped)
            return;
        m_buffer += m_socket->readAll();
        if (!m_busy)
            processBuffered();
    }

    void processBuffered()
    {
        // After a dispatch m_busy is still set, so one call takes at most one request; end() calls
        // again for the next.
        while (!m_busy && !m_dropped) {
            // For "POST / HTTP/1.1", CRLF, "Content-Length: 5" and a blank line, headEnd is 34 and
            // bodyStart 38, so the request is complete at 43 bytes.
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                if (m_buffer.size() > maxHeadSize)
                    refuse(431);
                return;
            }
            const std::optional<http::RequestHead> head = http::parseRequestHead(m_buffer.left(headEnd));
            const std::optional<http::Target> target = head ? http::splitTarget(head->target) : std::nullopt;
            if (!head || !target) {
                refuse(400);
                return;
            }
            // Chunked request bodies are not decoded, so the end of such a request could not be
            // found.
            if (!head->header("transfer-encoding").isEmpty()) {
                refuse(501);
                return;
            }
            qint64 bodyLength = 0;
            if (const QByteArray length = head->header("content-length"); !length.isEmpty()) {
                bool valid = false;
                // "abc", "-5" and a number too large for 64 bits give 400; 20000000 is a valid
                // number above the limit of 16777216 and gives 413.
                bodyLength = length.toLongLong(&valid);
                if (!valid || bodyLength < 0 || bodyLength > maxRequestBody) {
                    refuse(valid && bodyLength > 0 ? 413 : 400);
                    return;
                }
            }
            const qsizetype bodyStart = headEnd + 4;
            // Nothing has been removed from the buffer yet, so the head is simply parsed again
            // when more bytes arrive.
            if (m_buffer.size() - bodyStart < bodyLength)
                return; // wait for the rest of the request body

            ReceivedRequest request;
            request.method = head->method;
            request.path = target->path;
            request.query = QUrlQuery(QString::fromLatin1(target->query));
            request.headers = head->headers;
            request.body = m_buffer.mid(bodyStart, bodyLength);
            request.connection = m_number;
            // What remains is the beginning of the next request, if the client has already sent
            // one.
            m_buffer.remove(0, bodyStart + bodyLength);
            // Both flags must be set before dispatch(): it reads keepAlive(), and it emits a
            // signal whose slots may let further bytes arrive, which must then only be buffered.
            m_keepAlive = head->keepsAlive();
            m_busy = true;
            m_server.dispatch(*this, request);
        }
    }

    // Answers a request that cannot be read and closes the connection.
    void refuse(int status)
    {
        // Stays set for good: after an unreadable request nobody knows where the next one starts,
        // so the rest of the buffer is not parsed.
        m_busy = true;
        m_keepAlive = false;
        Delivery delivery;
        delivery.head = headFrom(status, {{"Content-Length", "0"}, {"Connection", "close"}});
        delivery.closeAfter = true;
        // A refused request skips dispatch(), so it is neither logged nor announced by
        // requestReceived; responding still comes, with an empty request.
        deliver(std::move(delivery), status, ReceivedRequest{});
    }

    void end(Transmission::Ending ending)
    {
        if (m_dropped)
            return;
        switch (ending) {
        case Transmission::Ending::KeepOpen:
            // If the client asked to close, even an answer that would leave the connection open
            // ends like Close.
            if (m_keepAlive) {
                m_busy = false;
                // The next request may be in the buffer in full already, and then no further
                // readyRead would come to start it.
                processBuffered();
                return;
            }
            [[fallthrough]];
        case Transmission::Ending::Close:
            m_socket->disconnectFromHost(); // after the written bytes; "disconnected" drops the connection
            return;
        case Transmission::Ending::Abort: drop(); return;
        }
    }

    LoopbackServer &m_server;
    QSslSocket *m_socket;
    int m_number;
    // Bytes received but not yet consumed; starts at the head of the next request.
    QByteArray m_buffer;
    // True from taking a request until its answer has ended with the connection kept open.
    bool m_busy = false;
    bool m_keepAlive = true;
    bool m_dropped = false;
};

LoopbackServer::LoopbackServer(QObject *parent)
    : QObject(parent)
{
    // Needed for queued connections and for QSignalSpy to carry the request as a signal argument.
    qRegisterMetaType<ReceivedRequest>();
}

LoopbackServer::~LoopbackServer()
{
    close();
    // close() only schedules the deletion; here the connections go at once, while the server's
    // members still exist. The list is emptied first because each destroyed signal removes an
    // entry from m_connections, which must not happen to the list being walked.
    qDeleteAll(std::exchange(m_connections, {}));
}

bool LoopbackServer::listen(const ServerIdentity &identity, quint16 port)
{
    const QHostAddress ipv4(QHostAddress::LocalHost);
    const QHostAddress ipv6(QHostAddress::LocalHostIPv6);
    // A free port on 127.0.0.1 may be taken on ::1; then another one is tried.
    constexpr int attempts = 20;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (listenOn(identity, port, {ipv4, ipv6}))
            return true;
        // Another try helps only when the system picks the port and a real error came back. A
        // given port that is taken fails at once, and an empty error means that only ::1 is
        // missing.
        if (port != 0 || m_error.isEmpty())
            break;
    }
    if (!m_error.isEmpty())
        return false;
    // No IPv6 loopback on this system: 127.0.0.1 alone.
    return listenOn(identity, port, {ipv4});
}

bool LoopbackServer::listen(const ServerIdentity &identity, quint16 port, const QHostAddress &address)
{
    if (!address.isLoopback()) {
        // Ends an earlier listen() here too, as listenOn() does, so that a failed call leaves
        // nothing listening.
        close();
        m_error = QStringLiteral("%1 is not a loopback address").arg(address.toString());
        return false;
    }
    if (listenOn(identity, port, {address}))
        return true;
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 is not available").arg(address.toString());
    return false;
}

// Listens on every address of `addresses` with one port, the first address
// choosing it when `port` is 0. On failure nothing listens, and m_error says
// why; it is empty when only a later address is missing on this system.
bool LoopbackServer::listenOn(const ServerIdentity &identity, quint16 port, const QList<QHostAddress> &addresses)
{
    close();
    if (identity.isNull()) {
        m_error = QStringLiteral("no certificate or private key");
        return false;
    }
    m_identity = identity;
    m_address = addresses.front();
    m_error.clear();
    for (const QHostAddress &address : addresses) {
        auto *listener = new Listener(*this);
        // Appended before it listens, so that close() below also cleans up the listener that
        // failed.
        m_listeners.append(listener);
        if (listener->listen(address, port)) {
            // With port 0 the first address might get 40001; the next one must then take 40001 as
            // well.
            port = listener->serverPort();
            continue;
        }
        const bool missing = listener->serverError() == QAbstractSocket::SocketAddressNotAvailableError
                             || listener->serverError() == QAbstractSocket::UnsupportedSocketOperationError;
        // A missing first address is always an error. A later one leaves m_error empty, which
        // tells listen() to fall back to the first alone.
        if (!missing || address == addresses.front())
            m_error = listener->errorString();
        close();
        return false;
    }
    // Changed only on success; after a failure the previous port remains.
    m_port = port;
    return true;
}

void LoopbackServer::close()
{
    for (Listener *listener : std::exchange(m_listeners, {})) {
        // Frees the port immediately, although the object itself goes later; listenOn() may want
        // the same port right away.
        listener->close();
        listener->deleteLater();
    }
    // The list does not change during this loop, since connections leave it only when they are
    // destroyed, and drop() defers that.
    for (Connection *connection : std::as_const(m_connections))
        connection->drop();
}

bool LoopbackServer::isListening() const
{
    // listenOn() opens all addresses or none, so the first speaks for the others.
    return !m_listeners.isEmpty() && m_listeners.front()->isListening();
}

QList<QHostAddress> LoopbackServer::addresses() const
{
    QList<QHostAddress> listening;
    for (const Listener *listener : m_listeners)
        listening.append(listener->serverAddress());
    return listening;
}

QString LoopbackServer::errorString() const
{
    return m_error;
}

QUrl LoopbackServer::url(const QString &path, const QString &host) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host.isEmpty() ? m_address.toString() : host);
    url.setPort(m_port);
    // setPath() would encode a question mark as part of the path. "catalog?_v=2" becomes path
    // "/catalog" and query "_v=2".
    const qsizetype question = path.indexOf(u'?');
    const QString pathPart = question < 0 ? path : path.left(question);
    url.setPath(pathPart.startsWith(u'/') ? pathPart : u'/' + pathPart);
    if (question >= 0)
        url.setQuery(path.mid(question + 1));
    return url;
}

QString LoopbackServer::hostAndPort() const
{
    // An IPv6 address needs brackets to keep its colons apart from the port, as in "[::1]:8443".
    const QString host = m_address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + m_address.toString() + u']'
                                                                               : m_address.toString();
    return host + u':' + QString::number(m_port);
}

void LoopbackServer::serveFolder(const QString &urlPrefix, const QString &folder)
{
    const QString prefix = normalisedPrefix(urlPrefix);
    m_folders.removeIf([&](const auto &entry) { return entry.first == prefix; });
    m_folders.append({prefix, QDir(folder).absolutePath()});
    // Longest prefix first, so the first match in dispatch() is the most specific: "/media/" is
    // tried before "/".
    std::sort(m_folders.begin(), m_folders.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

void LoopbackServer::script(const QString &path, const Answer &answer)
{
    // Compared literally with the decoded request path, so "/catalog" and "/catalog/" are two
    // scripts. An answer already being sent keeps its own data when the script is replaced or
    // removed.
    m_scripts.insert(path, answer);
}

void LoopbackServer::removeScript(const QString &path)
{
    m_scripts.remove(path);
}

void LoopbackServer::clearScripts()
{
    m_scripts.clear();
}

int LoopbackServer::requestCount(const QString &path) const
{
    return int(std::count_if(m_requests.begin(), m_requests.end(),
                             [&](const ReceivedRequest &request) { return request.path == path; }));
}

ReceivedRequest LoopbackServer::lastRequest(const QString &path) const
{
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        if (it->path == path)
            return *it;
    }
    return ReceivedRequest{};
}

int LoopbackServer::openConnectionCount() const
{
    // Dropped connections stay in the list until they are deleted, hence the check.
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [](const Connection *connection) { return connection->isOpen(); }));
}

void LoopbackServer::accept(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(QList<QSslCertificate>{m_identity.certificate} + m_identity.issuers);
    configuration.setPrivateKey(m_identity.privateKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Connection reads only HTTP/1.1, so no other protocol is offered during the handshake.
    configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    socket->setSslConfiguration(configuration);
    auto *connection = new Connection(*this, socket, ++m_connectionCount);
    m_connections.append(connection);
    // The pointer serves only as a key to the list; by the time this signal comes, the Connection
    // part of the object is already destroyed.
    connect(connection, &QObject::destroyed, this, [this, connection] { m_connections.removeOne(connection); });
    // Comes last, when the configuration is set and the connection already listens to the socket's
    // signals.
    socket->startServerEncryption();
}

namespace {

struct Prepared
{
    int status = 200;
    Delivery delivery;
};

// HTTP allows no body after HEAD or with 1xx, 204 and 304; bytes sent there would be taken for the
// start of the next answer.
bool hasBody(const QByteArray &method, int status)
{
    return method != "HEAD" && status >= 200 && status != 204 && status != 304;
}

Prepared plainAnswer(int status, const QByteArray &method, HeaderList extra = {})
{
    const QByteArray text = http::reasonPhrase(status) + '\n';
    HeaderList headers{{"Content-Type", "text/plain; charset=utf-8"},
                       {"Content-Length", QByteArray::number(text.size())}};
    headers += extra;
    Prepared prepared{status, {}};
    prepared.delivery.head = headFrom(status, headers);
    // HEAD announces the same Content-Length as GET but leaves the body null.
    if (method != "HEAD")
        prepared.delivery.body = ResponseBody::bytes(text);
    return prepared;
}

Prepared scriptedAnswer(const Answer &answer, const QByteArray &method, bool clientKeepsAlive)
{
    const bool withBody = hasBody(method, answer.status);
    Answer::Framing framing = answer.framing;
    // An endless body has no true length to announce, so without a declared one only closing can
    // mark its end.
    if (answer.endlessBody && framing == Answer::Framing::ContentLength && !answer.declaredLength)
        framing = Answer::Framing::UntilClose;
    // A body of 10 bytes declared as 25 counts as lying, declared as 10 it does not and the
    // connection may stay open.
    const bool lyingLength = framing == Answer::Framing::ContentLength && answer.declaredLength
                             && (answer.endlessBody || *answer.declaredLength != answer.body.size());
    // After a wrong or absent length the client could not tell where another answer begins, so the
    // connection must not be reused.
    const bool close = answer.closeConnection || !clientKeepsAlive || lyingLength || answer.endlessBody
                       || framing == Answer::Framing::UntilClose;

    HeaderList headers;
    for (const auto &header : answer.headers) {
        if (!isFramingHeader(header.first))
            headers.append(header);
    }
    switch (framing) {
    case Answer::Framing::ContentLength:
        // Also sent for HEAD, with the size that GET would have.
        if (answer.status != 204)
            headers.emplaceBack("Content-Length", QByteArray::number(answer.declaredLength.value_or(answer.body.size())));
        break;
    case Answer::Framing::Chunked:
        if (withBody)
            headers.emplaceBack("Transfer-Encoding", "chunked");
        break;
    case Answer::Framing::UntilClose: break;
    }
    if (close)
        headers.emplaceBack("Connection", "close");

    Prepared prepared{answer.status, {}};
    Delivery &delivery = prepared.delivery;
    delivery.head = headFrom(answer.status, headers);
    // Without a body the transmission ends right after the head, and a chunked one writes no
    // closing chunk either.
    if (withBody) {
        delivery.body = answer.endlessBody ? ResponseBody::repeated(answer.body, Answer::endlessBodyCap)
                                           : ResponseBody::bytes(answer.body);
    }
    delivery.chunked = framing == Answer::Framing::Chunked;
    delivery.headDelayMs = answer.headDelayMs;
    delivery.pieceSize = answer.chunkSize;
    delivery.pieceDelayMs = answer.chunkDelayMs;
    delivery.stallAfterBytes = answer.stallAfterBytes;
    delivery.cutAfterBytes = answer.cutAfterBytes;
    // Zero sets no deadline. When the time runs out, the connection is aborted rather than closed
    // in order.
    delivery.maxDurationMs = answer.endlessBody ? Answer::endlessBodyMaxMs : 0;
    delivery.hangUp = answer.hangUp;
    delivery.closeAfter = close;
    return prepared;
}

// The file that `relativePath` names below `folder`; empty when it names
// nothing there or tries to leave the folder.
std::optional<QString> fileBelow(const QString &folder, const QString &relativePath, bool *forbidden)
{
    *forbidden = false;
    const QStringList segments = relativePath.split(u'/', Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        // Such segments are refused instead of resolved; the backslash counts because it separates
        // folders on Windows.
        if (segment == u".." || segment == u"." || segment.contains(u'\\')) {
            *forbidden = true;
            return std::nullopt;
        }
    }
    const QFileInfo file(folder + u'/' + segments.join(u'/'));
    // A folder or a missing file leaves forbidden false, which becomes 404 instead of 403.
    if (!file.isFile())
        return std::nullopt;
    // The folder itself may be reached through a link, so both sides are compared in resolved
    // form. The added "/" keeps "/srv/media" from matching "/srv/mediathek".
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (!file.canonicalFilePath().startsWith(root + u'/')) { // a link that leads out of the folder
        *forbidden = true;
        return std::nullopt;
    }
    return file.canonicalFilePath();
}

Prepared fileAnswer(const QString &fileName, const ReceivedRequest &request)
{
    const bool get = request.method == "GET";
    if (!get && request.method != "HEAD")
        return plainAnswer(405, request.method, {{"Allow", "GET, HEAD"}});

    const QFileInfo file(fileName);
    const qint64 size = file.size();
    // A strong validator from the file's length and last change, as common servers make it.
    const QByteArray etag = '"' + QByteArray::number(size, 16) + '-'
                            + QByteArray::number(file.lastModified().toMSecsSinceEpoch(), 16) + '"';
    const QByteArray lastModified = http::httpDate(file.lastModified());
    // A range that names another version of the file than this one gets the whole file.
    const QByteArray ifRange = request.header("if-range");
    const bool sameVersion = ifRange.isEmpty() || ifRange == etag || ifRange == lastModified;
    const http::ByteRange range = http::parseRange(sameVersion ? request.header("range") : QByteArray(), size);
    HeaderList headers{{"Date", http::httpDate()},
                       {"Accept-Ranges", "bytes"},
                       {"ETag", etag},
                       {"Last-Modified", lastModified}};

    if (range.kind == http::ByteRange::Kind::Unsatisfiable) {
        headers += {{"Content-Range", "bytes */" + QByteArray::number(size)}, {"Content-Length", "0"}};
        return {416, {headFrom(416, headers)}};
    }
    const bool partial = range.kind == http::ByteRange::Kind::Part;
    // For bytes 200-299 of a 1000-byte file, first is 200, length is 100 and Content-Range reads
    // "bytes 200-299/1000".
    const qint64 first = partial ? range.first : 0;
    const qint64 length = partial ? range.length() : size;
    headers.emplaceBack("Content-Type", http::contentTypeFor(fileName));
    headers.emplaceBack("Content-Length", QByteArray::number(length));
    if (partial) {
        headers.emplaceBack("Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                                 + QByteArray::number(range.last) + '/' + QByteArray::number(size));
    }
    const int status = partial ? 206 : 200;
    Prepared prepared{status, {headFrom(status, headers)}};
    if (get && length > 0) {
        prepared.delivery.body = ResponseBody::fileRange(fileName, first, length);
        // Nothing has been written to the socket yet, so the prepared head can still be thrown
        // away for a 403.
        if (!prepared.delivery.body)
            return plainAnswer(403, request.method);
    }
    return prepared;
}

} // namespace

void LoopbackServer::dispatch(Connection &connection, const ReceivedRequest &request)
{
    // Logged before the signal, so that slots already find the request in the counts and lists.
    m_requests.append(request);
    emit requestReceived(request);
    if (!connection.isOpen()) // a listener closed the server
        return;

    const bool keepAlive = connection.keepAlive();

    Prepared prepared;
    // Looked up after requestReceived, so a directly connected slot can still set the script that
    // answers this very request.
    if (const auto script = m_scripts.constFind(request.path); script != m_scripts.cend()) {
        prepared = scriptedAnswer(*script, request.method, keepAlive);
    } else {
        prepared = plainAnswer(404, request.method);
        // With the slash added, "/media" also matches the prefix "/media/"; the relative path is
        // then empty, names no file and gives 404.
        const QString path = request.path.endsWith(u'/') ? request.path : request.path + u'/';
        for (const auto &[prefix, folder] : std::as_const(m_folders)) {
            if (!path.startsWith(prefix))
                continue;
            bool forbidden = false;
            const std::optional<QString> file = fileBelow(folder, request.path.mid(prefix.size()), &forbidden);
            if (file)
                prepared = fileAnswer(*file, request);
            else if (forbidden)
                prepared = plainAnswer(403, request.method);
            // Only the longest matching prefix decides; a file missing there is not searched for
            // under a shorter one.
            break;
        }
        prepared.delivery.closeAfter = !keepAlive;
        // Two bytes before the end lies the gap between the last header line and the blank line.
        // scriptedAnswer() adds this header itself.
        if (!keepAlive)
            prepared.delivery.head.insert(prepared.delivery.head.size() - 2, "Connection: close\r\n");
    }
    connection.deliver(std::move(prepared.delivery), prepared.status, request);
}

} // namespace testing
