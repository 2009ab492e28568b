// The loopback HTTPS server, driven by real clients that trust only the test CA:
// QNetworkAccessManager, and a raw TLS socket where a test needs exact bytes on
// the wire or one connection for several requests.

#include "LoopbackServer.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testing::Answer;
using testing::LoopbackServer;
using testing::ReceivedRequest;

// Lets an Answer be stored in a test data column and fetched again. The macro specialises a Qt
// template, so it has to stand outside the namespaces.
Q_DECLARE_METATYPE(testing::Answer)

namespace {

// The upper bound of a single wait, not a pause: waits end as soon as their condition holds. It is
// also the default transfer timeout of fetch().
constexpr int waitMs = 10'000;

// What a client saw of one exchange.
struct Exchange
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    // Stays 0 when the connection ended before a status line came.
    int status = 0;
    QByteArray body;
    int pieces = 0; // how many times data arrived
    QList<QSslError> sslErrors;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    qint64 elapsedMs = 0;

    // An exact lookup, so the name must be given in lower case; an absent header gives an empty
    // array.
    QByteArray header(const QByteArray &name) const { return headers.value(name); }
};

// A response read from a raw socket.
struct RawResponse
{
    int status = 0;
    // The status line and the header lines, without the blank line that ends them.
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        // Splitting at \n leaves a \r on the lines, which trimmed() takes off the value. The
        // status line has no colon and is passed over. The first header of that name wins,
        // whatever its case.
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
};

// One TLS connection on which a test writes requests by hand.
class RawClient
{
public:
    // True once the TLS handshake is complete, not merely the TCP connection. qWaitFor keeps this
    // thread's event loop running meanwhile, which waitForEncrypted would not do.
    bool connectTo(quint16 port, const QSslConfiguration &configuration)
    {
        m_socket.setSslConfiguration(configuration);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        return QTest::qWaitFor([&] { return m_socket.isEncrypted(); }, waitMs);
    }

    // Sends a request and reads its response; a HEAD response has no body.
    // Status 0: no complete response arrived in time.
    RawResponse exchange(const QByteArray &request, bool head = false)
    {
        m_socket.write(request);
        RawResponse response;
        qsizetype headEnd = -1;
        const bool headOrClose = QTest::qWaitFor(
            [&] {
                // Appends to what is already there: bytes that came in behind the previous
                // response belong to this one.
                m_buffer += m_socket.readAll();
                headEnd = m_buffer.indexOf("\r\n\r\n");
                // A closed connection ends the wait too, so a server that hangs up does not cost
                // the full ten seconds.
                return headEnd >= 0 || m_socket.state() != QAbstractSocket::ConnectedState;
            },
            waitMs);
        // qFail records the failure but does not leave the function; the lines below still have to
        // cope with a missing head.
        if (!headOrClose)
            QTest::qFail("neither a response head nor a close within the wait", __FILE__, __LINE__);
        if (headEnd < 0)
            return response;
        response.head = m_buffer.left(headEnd);
        // In "HTTP/1.1 206 Partial Content" the version takes characters 0 to 7 and a space is at
        // 8, so the code is the three characters from 9.
        response.status = response.head.mid(9, 3).toInt();
        // Drops the head and the four bytes of the blank line, so that the buffer begins with the
        // body.
        m_buffer.remove(0, headEnd + 4);
        // A HEAD response announces the length of a body that it does not send, 100000 for the
        // track; waiting for it would run into the time limit. A response without Content-Length
        // counts as having no body.
        const qint64 length = head ? 0 : response.header("content-length").toLongLong();
        const bool bodyOrClose = QTest::qWaitFor(
            [&] {
                m_buffer += m_socket.readAll();
                // If the server closes early, the body is returned as short as it came, and the
                // caller's comparison shows it.
                return m_buffer.size() >= length || m_socket.state() != QAbstractSocket::ConnectedState;
            },
            waitMs);
        if (!bodyOrClose)
            QTest::qFail("neither the whole body nor a close within the wait", __FILE__, __LINE__);
        response.body = m_buffer.left(length);
        // Takes just this body out, leaving later bytes for the next exchange.
        m_buffer.remove(0, length);
        return response;
    }

    // Waits for the end of the connection without sending anything; a socket that is still closing
    // does not count yet.
    bool closedByServer()
    {
        return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, waitMs);
    }

private:
    QSslSocket m_socket;
    // Received bytes that no response has claimed yet. It outlives a single exchange because
    // several responses share the connection.
    QByteArray m_buffer;
};

// Which of the test certificates the server presents.
enum class Identity { Trusted, WrongHost, Untrusted };

} // namespace

// Stands here because the enum must be declared first and the macro belongs at global scope.
Q_DECLARE_METATYPE(Identity)

class LoopbackServerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, and init() and cleanup() around each test and each data
    // row, so rows share files and certificates but not a server or a client.
    void initTestCase();
    void init();
    void cleanup();

    void servesFiles_data();
    void servesFiles();
    void refusesPathsOutsideTheFolder_data();
    void refusesPathsOutsideTheFolder();

    void answersScripts_data();
    void answersScripts();
    void endlessBodyRunsUntilTheClientStops();
    void scriptsCanBeReplacedAndCleared();

    void logsRequests();
    void reusesConnections();
    void rangeRequestsFollowOnOneConnection();
    void closeRefusesFurtherRequests();
    void listensOnBothLoopbackAddresses();

    void checksCertificates_data();
    void checksCertificates();

private:
    Exchange fetch(const QUrl &url, const QByteArray &method = "GET", const QByteArray &range = {},
                   int transferTimeoutMs = waitMs);
    // Takes the request by value, because it adds its own settings before sending.
    Exchange fetch(QNetworkRequest request, const QByteArray &method = "GET");

    testing::TestCertificates m_certificates;
    QTemporaryDir m_root;
    // The content of track.mp3, kept in memory as the reference for range and body checks.
    QByteArray m_track;
    // Made anew for each row, so no connection kept alive by one row can be reused in the next and
    // upset the connection counts.
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<LoopbackServer> m_server;
};

void LoopbackServerTest::initTestCase()
{
    m_certificates = testing::TestCertificates::fromBuild();
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));

    // The size that the range rows count on: valid offsets are 0 to 99999.
    m_track.resize(100'000);
    // i * 7 alone would repeat after 256 bytes; the i / 251 term shifts the pattern. Byte 256 is
    // 1793 & 0xff = 1 while byte 0 is 0, so a body from a wrong offset does not pass for the right
    // one.
    for (qsizetype i = 0; i < m_track.size(); ++i)
        m_track[i] = char((i * 7 + i / 251) & 0xff);
    const QString root = m_root.path();
    QVERIFY(testing::writeFile(root + "/media/track.mp3", m_track));
    // A name with an umlaut and a space, for the tests of percent-encoding and of the request log.
    QVERIFY(testing::writeFile(root + "/media/Hörspiel/folge 1.mp3", "abc"));
    QVERIFY(testing::writeFile(root + "/media/empty.epub", {}));
    QVERIFY(testing::writeFile(root + "/site/catalog.json", R"({"shelves":[]})"));
    // Lies beside the two served folders, not in them, and is what the refused paths aim at. The
    // link below leads to it from inside /media.
    QVERIFY(testing::writeFile(root + "/secret.txt", "secret"));
    QVERIFY(QFile::link(root + "/secret.txt", root + "/media/link.txt"));
}

void LoopbackServerTest::init()
{
    m_network = std::make_unique<QNetworkAccessManager>();
    m_server = std::make_unique<LoopbackServer>();
    // The two prefixes overlap, since "/" also matches "/media/...". The tests expect files below
    // /media to come from the media folder.
    m_server->serveFolder("/", m_root.path() + "/site");
    m_server->serveFolder("/media", m_root.path() + "/media");
    QVERIFY2(m_server->listen(m_certificates), qPrintable(m_server->errorString()));
}

void LoopbackServerTest::cleanup()
{
    // The client goes first and takes its open connections along, before the server they lead to
    // is destroyed.
    m_network.reset();
    m_server.reset();
}

Exchange LoopbackServerTest::fetch(const QUrl &url, const QByteArray &method, const QByteArray &range,
                                   int transferTimeoutMs)
{
    QNetworkRequest request(url);
    // An empty range means that no Range header is sent, which is a different request from one
    // with an empty value.
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    // Qt counts this timeout from the last progress, not from the start: a slow transfer that
    // keeps moving is not cut off.
    request.setTransferTimeout(transferTimeoutMs);
    return fetch(request, method);
}

Exchange LoopbackServerTest::fetch(QNetworkRequest request, const QByteArray &method)
{
    // Makes the client trust the test CA; without it the handshake with any of the test
    // certificates would fail.
    request.setSslConfiguration(m_certificates.clientConfiguration());
    // Redirects come back to the test as they are, so the 301 itself can be checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Keeps Qt from asking for compression and unpacking the body by itself, so the bytes and the
    // length are those the server sent.
    request.setRawHeader("Accept-Encoding", "identity");

    Exchange exchange;
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = method == "HEAD" ? m_network->head(request) // a custom "HEAD" would wait for a body
                                            : m_network->sendCustomRequest(request, method);
    // The lambdas write into this function's locals, so the reply has to be finished or aborted
    // before fetch() returns.
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        exchange.body += reply->readAll();
        ++exchange.pieces;
    });
    connect(reply, &QNetworkReply::sslErrors, reply,
            [&](const QList<QSslError> &errors) { exchange.sslErrors = errors; });
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, waitMs)) {
        // Marks the test as failed and goes on; abort() then finishes the reply, so that the
        // fields below can be filled in.
        QTest::qFail("the reply did not finish", __FILE__, __LINE__);
        reply->abort();
    }
    // Picks up bytes that came without a readyRead; they are not counted as a piece. An aborted
    // reply is closed and cannot be read.
    if (reply->isOpen())
        exchange.body += reply->readAll();
    exchange.elapsedMs = clock.elapsed();
    exchange.error = reply->error();
    exchange.errorString = reply->errorString();
    // Without a response the attribute is an invalid QVariant, which toInt() turns into 0.
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Lower-casing the names here is what makes the exact lookup in Exchange::header() work.
    for (const auto &[name, value] : reply->rawHeaderPairs())
        exchange.headers.insert(name.toLower(), value);
    reply->deleteLater();
    return exchange;
}

void LoopbackServerTest::servesFiles_data()
{
    // An empty contentType and a contentLength of -1 mean "not checked". An empty contentRange is
    // checked: the response must then have no such header.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<qint64>("contentLength");
    QTest::addColumn<qint64>("from"); // the body is the track's bytes from here; -1: no body check
    QTest::addColumn<qint64>("length");

    const QString track = "/media/track.mp3";
    QTest::newRow("whole file") << QByteArray("GET") << track << QByteArray() << 200 << QByteArray("audio/mpeg")
                                << QByteArray() << qint64(100'000) << qint64(0) << qint64(100'000);
    // The announced length is that of the file although the body is empty.
    QTest::newRow("HEAD: head only") << QByteArray("HEAD") << track << QByteArray() << 200 << QByteArray("audio/mpeg")
                                     << QByteArray() << qint64(100'000) << qint64(0) << qint64(0);
    // Both ends are included, so 100-199 is 100 bytes.
    QTest::newRow("range a-b") << QByteArray("GET") << track << QByteArray("bytes=100-199") << 206
                               << QByteArray("audio/mpeg") << QByteArray("bytes 100-199/100000") << qint64(100)
                               << qint64(100) << qint64(100);
    QTest::newRow("range a-") << QByteArray("GET") << track << QByteArray("bytes=60000-") << 206
                              << QByteArray("audio/mpeg") << QByteArray("bytes 60000-99999/100000") << qint64(40'000)
                              << qint64(60'000) << qint64(40'000);
    // A suffix range counts from the end: 100000 - 500 = 99500 is the first byte.
    QTest::newRow("range -n") << QByteArray("GET") << track << QByteArray("bytes=-500") << 206
                              << QByteArray("audio/mpeg") << QByteArray("bytes 99500-99999/100000") << qint64(500)
                              << qint64(99'500) << qint64(500);
    // The end is cut back to the last byte, 99999, and leaves 10 bytes; only a start past the end
    // is an error.
    QTest::newRow("range end past the file")
        << QByteArray("GET") << track << QByteArray("bytes=99990-200000") << 206 << QByteArray("audio/mpeg")
        << QByteArray("bytes 99990-99999/100000") << qint64(10) << qint64(99'990) << qint64(10);
    QTest::newRow("range of the last byte")
        << QByteArray("GET") << track << QByteArray("bytes=99999-") << 206 << QByteArray("audio/mpeg")
        << QByteArray("bytes 99999-99999/100000") << qint64(1) << qint64(99'999) << qint64(1);
    QTest::newRow("range from the end: 416")
        << QByteArray("GET") << track << QByteArray("bytes=100000-") << 416 << QByteArray()
        << QByteArray("bytes */100000") << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("range -0: 416") << QByteArray("GET") << track << QByteArray("bytes=-0") << 416 << QByteArray()
                                   << QByteArray("bytes */100000") << qint64(0) << qint64(0) << qint64(0);
    // An empty file has no byte 0, so even the range from the start cannot be met.
    QTest::newRow("range of an empty file: 416")
        << QByteArray("GET") << QString("/media/empty.epub") << QByteArray("bytes=0-") << 416 << QByteArray()
        << QByteArray("bytes */0") << qint64(0) << qint64(0) << qint64(0);
    // A request for several ranges is answered with the whole file and status 200, not with a
    // multipart body.
    QTest::newRow("several ranges: whole file")
        << QByteArray("GET") << track << QByteArray("bytes=0-1,5-6") << 200 << QByteArray("audio/mpeg") << QByteArray()
        << qint64(100'000) << qint64(0) << qint64(100'000);
    // The end lies before the start, which makes the header invalid rather than unsatisfiable: it
    // is ignored, with no 416.
    QTest::newRow("malformed range: whole file")
        << QByteArray("GET") << track << QByteArray("bytes=9-2") << 200 << QByteArray("audio/mpeg") << QByteArray()
        << qint64(100'000) << qint64(0) << qint64(100'000);
    QTest::newRow("empty file") << QByteArray("GET") << QString("/media/empty.epub") << QByteArray() << 200
                                << QByteArray("application/epub+zip") << QByteArray() << qint64(0) << qint64(0)
                                << qint64(0);
    // The 14 bytes are {"shelves":[]} and this body is not part of the track, hence the -1 that
    // turns the body check off.
    QTest::newRow("folder at the root") << QByteArray("GET") << QString("/catalog.json") << QByteArray() << 200
                                        << QByteArray("application/json") << QByteArray() << qint64(14) << qint64(-1)
                                        << qint64(0);
    // %C3%B6 is "ö" in UTF-8 and %20 a space; the server has to decode both to find the file,
    // which holds the 3 bytes "abc".
    QTest::newRow("percent-encoded name")
        << QByteArray("GET") << QString("/media/H%C3%B6rspiel/folge%201.mp3") << QByteArray() << 200
        << QByteArray("audio/mpeg") << QByteArray() << qint64(3) << qint64(-1) << qint64(0);
    QTest::newRow("missing file: 404") << QByteArray("GET") << QString("/media/none.mp3") << QByteArray() << 404
                                       << QByteArray() << QByteArray() << qint64(-1) << qint64(-1) << qint64(0);
    // A folder that exists is treated like a missing file and never listed.
    QTest::newRow("a folder: 404") << QByteArray("GET") << QString("/media/H%C3%B6rspiel") << QByteArray() << 404
                                   << QByteArray() << QByteArray() << qint64(-1) << qint64(-1) << qint64(0);
    QTest::newRow("POST: 405") << QByteArray("POST") << track << QByteArray() << 405 << QByteArray() << QByteArray()
                               << qint64(-1) << qint64(-1) << qint64(0);
}

void LoopbackServerTest::servesFiles()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, contentRange);
    QFETCH(qint64, contentLength);
    QFETCH(qint64, from);
    QFETCH(qint64, length);

    // The path is joined as text so that its percent-encoding is kept. mid(1) drops its slash,
    // because the root address already ends in one.
    const Exchange exchange = fetch(QUrl(m_server->url("/").toString() + path.mid(1)), method, range);
    QCOMPARE(exchange.status, status);
    if (!contentType.isEmpty())
        QCOMPARE(exchange.header("content-type"), contentType);
    QCOMPARE(exchange.header("content-range"), contentRange);
    if (contentLength >= 0)
        QCOMPARE(exchange.header("content-length"), QByteArray::number(contentLength));
    if (status < 400)
        QCOMPARE(exchange.header("accept-ranges"), QByteArray("bytes"));
    // Rows with a length of 0 check that the body is empty, as for HEAD and 416.
    if (from >= 0)
        QCOMPARE(exchange.body, m_track.mid(from, length));
}

void LoopbackServerTest::refusesPathsOutsideTheFolder_data()
{
    // Resolved as a file path, the first three targets end at secret.txt beside the media folder:
    // in the third, x/.. cancels out and the second .. leaves the folder.
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot-dot") << QByteArray("/media/../secret.txt");
    QTest::newRow("encoded dot-dot") << QByteArray("/media/%2e%2e/secret.txt");
    QTest::newRow("encoded slashes") << QByteArray("/media/x%2f..%2f..%2fsecret.txt");
    QTest::newRow("backslashes") << QByteArray("/media/..%5csecret.txt");
    // This target has no dots at all, so it can be caught only by looking at where the link leads.
    QTest::newRow("a link out of the folder") << QByteArray("/media/link.txt");
}

// Sent by hand: QNetworkAccessManager would resolve the dot segments itself.
void LoopbackServerTest::refusesPathsOutsideTheFolder()
{
    QFETCH(QByteArray, target);
    RawClient client;
    QVERIFY(client.connectTo(m_server->port(), m_certificates.clientConfiguration()));
    const RawResponse response = client.exchange("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Refused with 403, which tells it apart from the 404 of a file that is merely missing.
    QCOMPARE(response.status, 403);
    QVERIFY(!response.body.contains("secret"));
}

void LoopbackServerTest::answersScripts_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("transferTimeoutMs");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Lower limits, because the network may split data further and a busy machine may take longer.
    // 0 means that the row does not care.
    QTest::addColumn<int>("minimumPieces");
    QTest::addColumn<int>("minimumMs");
    QTest::addColumn<int>("requests"); // QNetworkAccessManager resends when a connection closes before any answer

    const QByteArray alphabet = "abcdefghijklmnopqrstuvwxyz";
    const QByteArray large = QByteArray(300'000, 'z');

    // Fields of Answer that a row does not name keep their defaults, so a row shows just what is
    // special about it.
    QTest::newRow("status and headers") << Answer{.status = 503,
                                                  .headers = {{"Retry-After", "120"}, {"X-Probe", "ja"}},
                                                  .body = "später"}
                                        << waitMs << QNetworkReply::ServiceUnavailableError << 503
                                        << QByteArray("später") << 0 << 0 << 1;
    QTest::newRow("redirect, not followed")
        << Answer{.status = 301, .headers = {{"Location", "/elsewhere"}, {"X-Probe", "ja"}}} << waitMs
        << QNetworkReply::NoError << 301 << QByteArray() << 0 << 0 << 1;
    // The script has a body, but a 304 response must not carry one, so the client has to see none.
    QTest::newRow("not modified: no body") << Answer{.status = 304, .headers = {{"X-Probe", "ja"}}, .body = "ignored"}
                                           << waitMs << QNetworkReply::NoError << 304 << QByteArray() << 0 << 0 << 1;
    // 26 letters in chunks of 5 make five full chunks and a last one of a single letter.
    QTest::newRow("chunked") << Answer{.headers = {{"X-Probe", "ja"}},
                                       .body = alphabet,
                                       .framing = Answer::Framing::Chunked,
                                       .chunkSize = 5}
                             << waitMs << QNetworkReply::NoError << 200 << alphabet << 0 << 0 << 1;
    QTest::newRow("until close") << Answer{.headers = {{"X-Probe", "ja"}},
                                           .body = alphabet,
                                           .framing = Answer::Framing::UntilClose}
                                 << waitMs << QNetworkReply::NoError << 200 << alphabet << 0 << 0 << 1;
    // Three pieces of two bytes have two pauses of 60 ms between them, hence at least 120 ms.
    QTest::newRow("pieces with pauses") << Answer{.body = "aabbcc", .chunkSize = 2, .chunkDelayMs = 60} << waitMs
                                        << QNetworkReply::NoError << 200 << QByteArray("aabbcc") << 3 << 120 << 1;
    // Three pauses of 250 ms take 750 ms, longer than the timeout of 500 ms, yet the request
    // succeeds because each piece starts the timeout again.
    QTest::newRow("trickle outlasting the transfer timeout")
        << Answer{.body = "abcd", .chunkSize = 1, .chunkDelayMs = 250} << 500 << QNetworkReply::NoError << 200
        << QByteArray("abcd") << 4 << 750 << 1;
    QTest::newRow("head delay") << Answer{.body = "late", .headDelayMs = 150} << waitMs << QNetworkReply::NoError << 200
                                << QByteArray("late") << 0 << 150 << 1;
    // The client stops at the announced 4 bytes and sees a complete, correct response.
    QTest::newRow("length shorter than the body") << Answer{.body = alphabet, .declaredLength = 4} << waitMs
                                                  << QNetworkReply::NoError << 200 << QByteArray("abcd") << 0 << 0 << 1;
    // The connection closes 996 bytes short. That is an error for the client, but the status and
    // the 4 bytes it received are still reported.
    QTest::newRow("length longer than the body")
        << Answer{.body = "abcd", .declaredLength = 1000} << waitMs << QNetworkReply::RemoteHostClosedError << 200
        << QByteArray("abcd") << 0 << 0 << 1;
    QTest::newRow("cut mid-body") << Answer{.body = large, .cutAfterBytes = 100'000} << waitMs
                                  << QNetworkReply::RemoteHostClosedError << 200 << large.left(100'000) << 0 << 0 << 1;
    // Ten letters arrive and the closing chunk never does, which is how the client can tell that
    // the body is incomplete.
    QTest::newRow("chunked and cut") << Answer{.body = alphabet, .framing = Answer::Framing::Chunked, .cutAfterBytes = 10}
                                     << waitMs << QNetworkReply::RemoteHostClosedError << 200 << alphabet.left(10) << 0
                                     << 0 << 1;
    // No status line comes, so the status is 0. The count of 4 is the first attempt and three
    // repeats by the client.
    QTest::newRow("hang up") << Answer{.hangUp = true} << waitMs << QNetworkReply::RemoteHostClosedError << 0
                             << QByteArray() << 0 << 0 << 4;
    // The head and three bytes arrive before the silence, so the status is 200 although the
    // request ends in a timeout.
    QTest::newRow("stall ended by the transfer timeout")
        << Answer{.body = alphabet, .stallAfterBytes = 3} << 300 << QNetworkReply::OperationCanceledError << 200
        << QByteArray("abc") << 0 << 300 << 1;
    // Here the timeout strikes before the head is sent, so there is no status either.
    QTest::newRow("head delay beyond the transfer timeout")
        << Answer{.body = alphabet, .headDelayMs = 5000} << 300 << QNetworkReply::OperationCanceledError << 0
        << QByteArray() << 0 << 300 << 1;
}

void LoopbackServerTest::answersScripts()
{
    QFETCH(Answer, answer);
    QFETCH(int, transferTimeoutMs);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, minimumPieces);
    QFETCH(int, minimumMs);
    QFETCH(int, requests);

    // Has to be in place before the request is sent, since the server looks for its answer when
    // the request comes in.
    m_server->script("/scripted", answer);
    const Exchange exchange = fetch(m_server->url("/scripted"), "GET", {}, transferTimeoutMs);
    QCOMPARE(exchange.error, error);
    QCOMPARE(exchange.status, status);
    QCOMPARE(exchange.body, body);
    // Without a response there are no headers to compare. The name is lower-cased for the lookup
    // in Exchange.
    if (status != 0 && !answer.headers.isEmpty())
        QCOMPARE(exchange.header(answer.headers.last().first.toLower()), answer.headers.last().second);
    QVERIFY2(exchange.pieces >= minimumPieces, qPrintable(QString::number(exchange.pieces)));
    // Allows a tenth less than the nominal time, since timers may fire a little early: 750 ms
    // passes from 675 ms.
    QVERIFY2(exchange.elapsedMs >= minimumMs * 9 / 10, qPrintable(QString::number(exchange.elapsedMs)));
    QCOMPARE(m_server->requestCount("/scripted"), requests);
}

void LoopbackServerTest::endlessBodyRunsUntilTheClientStops()
{
    // The ten bytes are repeated without end. fetch() cannot be used here, because it waits for
    // the reply to finish.
    m_server->script("/endless", {.body = "0123456789", .endlessBody = true});
    QNetworkRequest request(m_server->url("/endless"));
    request.setSslConfiguration(m_certificates.clientConfiguration());
    QNetworkReply *reply = m_network->get(request);
    QByteArray received;
    QVERIFY(QTest::qWaitFor(
        [&] {
            received += reply->readAll();
            return received.size() >= 1'000'000 || reply->isFinished();
        },
        waitMs));
    // Still running after a megabyte, so the wait ended because of the amount received and not
    // because the server stopped.
    QVERIFY2(!reply->isFinished(), qPrintable(reply->errorString()));
    QVERIFY(reply->header(QNetworkRequest::ContentLengthHeader).isNull());
    // 25 bytes are two and a half repeats, which shows that the seams are right. Offset 999990 is
    // a multiple of 10, so a repeat starts there too.
    QCOMPARE(received.left(25), QByteArray("0123456789012345678901234"));
    QCOMPARE(received.mid(999'990, 10), QByteArray("0123456789"));

    reply->abort();
    reply->deleteLater();
    // The server learns of the abort through the event loop, so its count is polled until it falls
    // to 0.
    QTRY_COMPARE(m_server->openConnectionCount(), 0);
}

void LoopbackServerTest::scriptsCanBeReplacedAndCleared()
{
    // The path also names a real file in the media folder; a script takes precedence over it.
    m_server->script("/media/track.mp3", {.body = "first"});
    QCOMPARE(fetch(m_server->url("/media/track.mp3")).body, QByteArray("first"));
    m_server->script("/media/track.mp3", {.status = 500, .body = "second"});
    QCOMPARE(fetch(m_server->url("/media/track.mp3")).status, 500);
    m_server->script("/other", {.body = "other"});

    // Removing one script must leave the other in force, so the track still answers 500 below.
    m_server->removeScript("/other");
    QCOMPARE(fetch(m_server->url("/other")).status, 404);
    QCOMPARE(fetch(m_server->url("/media/track.mp3")).status, 500);
    m_server->clearScripts();
    QCOMPARE(fetch(m_server->url("/media/track.mp3")).body, m_track); // the folder's file again
}

void LoopbackServerTest::logsRequests()
{
    // The spy must exist before the first request, as it records only signals sent after its
    // creation.
    QSignalSpy received(m_server.get(), &LoopbackServer::requestReceived);
    // No script or file is set up for this path; the request is logged all the same.
    QNetworkRequest request(m_server->url("/wp-json/catalog?_v=29412345&x=a%20b"));
    request.setRawHeader("accept", "application/json");
    request.setRawHeader("cache-control", "no-cache");
    fetch(request);
    fetch(m_server->url("/media/Hörspiel/folge 1.mp3"), "HEAD");

    QCOMPARE(m_server->requestCount(), 2);
    // Requests are counted by decoded path without the query, so neither "?_v=..." nor
    // percent-encoding belongs in the argument.
    QCOMPARE(m_server->requestCount("/wp-json/catalog"), 1);
    QCOMPARE(m_server->requestCount("/media/Hörspiel/folge 1.mp3"), 1);
    QCOMPARE(m_server->requestCount("/nowhere"), 0);

    const ReceivedRequest first = m_server->lastRequest("/wp-json/catalog");
    QCOMPARE(first.method, QByteArray("GET"));
    QCOMPARE(first.query.queryItemValue("_v"), QString("29412345"));
    QCOMPARE(first.query.queryItemValue("x"), QString("a b"));
    // Headers were sent in lower case and are found in any case.
    QCOMPARE(first.header("Accept"), QByteArray("application/json"));
    QCOMPARE(first.header("CACHE-CONTROL"), QByteArray("no-cache"));
    // The client adds Host by itself, so the log holds what was on the wire and not just what the
    // test set.
    QVERIFY(first.hasHeader("host"));
    QVERIFY(!first.hasHeader("range"));
    QCOMPARE(m_server->requests().last().method, QByteArray("HEAD"));

    QCOMPARE(received.count(), 2);
    // The signal carries the request as its first argument, in the order in which the requests
    // came.
    QCOMPARE(received.first().first().value<ReceivedRequest>().path, QString("/wp-json/catalog"));

    m_server->clearRequests();
    QCOMPARE(m_server->requestCount(), 0);
}

void LoopbackServerTest::reusesConnections()
{
    // The requests run one after another, so the client has a free connection each time; a partial
    // file, a script and a 404 must all leave it open.
    QCOMPARE(fetch(m_server->url("/media/track.mp3"), "GET", "bytes=0-9").status, 206);
    QCOMPARE(fetch(m_server->url("/media/track.mp3"), "GET", "bytes=50000-").status, 206);
    m_server->script("/scripted", {.body = "x"});
    QCOMPARE(fetch(m_server->url("/scripted")).body, QByteArray("x"));
    QCOMPARE(fetch(m_server->url("/missing")).status, 404);

    QCOMPARE(m_server->connectionCount(), 1);
    const QList<ReceivedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 4);
    // The log tells which connection a request came on; the same value at both ends confirms the
    // count of 1.
    QCOMPARE(requests.last().connection, requests.first().connection);
}

// How a streaming client seeks: a new range request on the connection it holds.
void LoopbackServerTest::rangeRequestsFollowOnOneConnection()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->port(), m_certificates.clientConfiguration()));
    const QByteArray host = "Host: " + m_server->hostAndPort().toLatin1() + "\r\n";

    // The second argument tells exchange() not to wait for the 100000 bytes announced here.
    RawResponse response = client.exchange("HEAD /media/track.mp3 HTTP/1.1\r\n" + host + "\r\n", true);
    QCOMPARE(response.status, 200);
    QCOMPARE(response.header("content-length"), QByteArray("100000"));

    // 0-1023 is 1024 bytes. The Icy-MetaData header is one that streaming clients send; it must
    // not change the answer.
    response = client.exchange("GET /media/track.mp3 HTTP/1.1\r\n" + host
                               + "Range: bytes=0-1023\r\nIcy-MetaData: 1\r\n\r\n");
    QCOMPARE(response.status, 206);
    QCOMPARE(response.body, m_track.left(1024));

    // Jumps ahead on the same connection. The body is the remaining 27000 bytes, and any byte left
    // over from the previous response would spoil this one.
    response = client.exchange("GET /media/track.mp3 HTTP/1.1\r\n" + host + "Range: bytes=73000-\r\n\r\n");
    QCOMPARE(response.status, 206);
    QCOMPARE(response.header("content-range"), QByteArray("bytes 73000-99999/100000"));
    QCOMPARE(response.body, m_track.mid(73'000));

    // Asks the server to close after this response, which it must confirm in its own header and
    // then do.
    response = client.exchange("GET /catalog.json HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    QCOMPARE(response.status, 200);
    QCOMPARE(response.header("connection"), QByteArray("close"));
    QVERIFY(client.closedByServer());

    QCOMPARE(m_server->connectionCount(), 1);
    QCOMPARE(m_server->requestCount(), 4);
}

void LoopbackServerTest::closeRefusesFurtherRequests()
{
    QCOMPARE(fetch(m_server->url("/catalog.json")).status, 200);
    QCOMPARE(m_server->openConnectionCount(), 1); // kept alive for the client

    // Kept so that the server can be started again at the same port further down.
    const quint16 port = m_server->port();
    m_server->close();
    QVERIFY(!m_server->isListening());
    QCOMPARE(m_server->openConnectionCount(), 0);
    // The address can still be built after close(), but nobody listens there. The request never
    // reaches the server, so its log stays at 1.
    const Exchange refused = fetch(m_server->url("/catalog.json"));
    QCOMPARE(refused.error, QNetworkReply::ConnectionRefusedError);
    QCOMPARE(m_server->requestCount(), 1);

    QVERIFY2(m_server->listen(m_certificates.server(), port), qPrintable(m_server->errorString()));
    // Closing is not final: a second listen() serves the same folders again without setting them
    // up anew.
    QCOMPARE(fetch(m_server->url("/catalog.json")).status, 200);
}

void LoopbackServerTest::listensOnBothLoopbackAddresses()
{
    // One port on both addresses, so that a name resolving to both reaches it whichever it tries first.
    QCOMPARE(m_server->addresses(), (QList<QHostAddress>{QHostAddress::LocalHost, QHostAddress::LocalHostIPv6}));
    // The host is named explicitly to choose the address family. Two hosts mean two connections
    // for the client, hence the count of 2.
    QCOMPARE(fetch(m_server->url("/catalog.json", "127.0.0.1")).status, 200);
    QCOMPARE(fetch(m_server->url("/catalog.json", "::1")).status, 200);
    QCOMPARE(m_server->connectionCount(), 2);

    // A server told one address listens there alone.
    LoopbackServer ipv4Only;
    // Port 0 lets the system choose a free port, so this server does not collide with the one from
    // init().
    QVERIFY2(ipv4Only.listen(m_certificates.server(), 0, QHostAddress(QHostAddress::LocalHost)),
             qPrintable(ipv4Only.errorString()));
    QCOMPARE(ipv4Only.addresses(), QList<QHostAddress>{QHostAddress::LocalHost});
    QCOMPARE(fetch(ipv4Only.url("/catalog.json", "::1")).error, QNetworkReply::ConnectionRefusedError);
    QCOMPARE(ipv4Only.connectionCount(), 0);

    // An address outside the loopback is turned down with an error text, so a test server cannot
    // be opened to the network by mistake.
    QVERIFY(!ipv4Only.listen(m_certificates.server(), 0, QHostAddress("192.0.2.1")));
    QCOMPARE(ipv4Only.errorString(), "192.0.2.1 is not a loopback address");
}

void LoopbackServerTest::checksCertificates_data()
{
    // listenOn is the address the server binds, host the name the client asks for and checks the
    // certificate against; the two can differ.
    QTest::addColumn<Identity>("identity");
    QTest::addColumn<QString>("listenOn");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QSslError::SslError>("sslError"); // NoError: the request succeeds

    QTest::newRow("test CA, 127.0.0.1") << Identity::Trusted << "127.0.0.1"
                                        << "127.0.0.1" << QSslError::NoError;
    // Needs "localhost" to lead to the IPv4 loopback, since this row's server listens nowhere
    // else.
    QTest::newRow("test CA, localhost") << Identity::Trusted << "127.0.0.1"
                                        << "localhost" << QSslError::NoError;
    QTest::newRow("test CA, ::1") << Identity::Trusted << "::1"
                                  << "::1" << QSslError::NoError;
    // The client asks for the same host as in the first row; only the presented certificate
    // differs.
    QTest::newRow("wrong host name") << Identity::WrongHost << "127.0.0.1"
                                     << "127.0.0.1" << QSslError::HostNameMismatch;
    QTest::newRow("untrusted CA") << Identity::Untrusted << "127.0.0.1"
                                  << "localhost" << QSslError::UnableToGetLocalIssuerCertificate;
}

void LoopbackServerTest::checksCertificates()
{
    QFETCH(Identity, identity);
    QFETCH(QString, listenOn);
    QFETCH(QString, host);
    QFETCH(QSslError::SslError, sslError);

    const testing::ServerIdentity presented = identity == Identity::Trusted     ? m_certificates.server()
                                              : identity == Identity::WrongHost ? m_certificates.wrongHostServer()
                                                                                : m_certificates.untrustedServer();
    // init() has already started the server with the trusted identity. This call makes it present
    // the row's certificate on the row's single address.
    QVERIFY2(m_server->listen(presented, 0, QHostAddress(listenOn)), qPrintable(m_server->errorString()));
    const Exchange exchange = fetch(m_server->url("/catalog.json", host));

    if (sslError == QSslError::NoError) {
        QCOMPARE(exchange.error, QNetworkReply::NoError);
        QCOMPARE(exchange.status, 200);
        QCOMPARE(m_server->requestCount(), 1);
        return;
    }
    // fetch() records certificate errors but never tells Qt to ignore them, so the handshake
    // fails.
    QCOMPARE(exchange.error, QNetworkReply::SslHandshakeFailedError);
    // One certificate can cause several errors at once; the expected one just has to be among
    // them.
    QVERIFY2(std::any_of(exchange.sslErrors.begin(), exchange.sslErrors.end(),
                         [&](const QSslError &error) { return error.error() == sslError; }),
             qPrintable(exchange.errorString));
    // The client gives up during the handshake, before it sends a request, so nothing may appear
    // in the log.
    QCOMPARE(m_server->requestCount(), 0);
}

QTEST_GUILESS_MAIN(LoopbackServerTest)
#include "tst_loopbackserver.moc"
