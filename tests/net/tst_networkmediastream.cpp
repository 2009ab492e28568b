// The audio file as the player hands it to a media backend that would
// otherwise fetch it itself (Media Foundation, FFmpeg): read on a thread of
// the backend, with jumps, under the application's rules for connections.

#include "audio/NetworkMediaStream.h"
#include "net/Tls.h"

#include "FaultyPeers.h"
#include "TaskOutcome.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

using namespace kestrava;
using namespace std::chrono_literals;
using kestrava::testing::failureOf;
using ::testing::Peer;

namespace {

// A file of distinct bytes, so that a read from the wrong place shows.
QByteArray fileOf(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

struct Read
{
    QByteArray bytes;
    QString error; // the device's error string after a failed read
};

// Reads `count` bytes from `from` on a thread of its own, in the backends'
// pieces, while this thread serves the requests.
Read readOn(NetworkMediaStream &stream, qint64 from, qint64 count)
{
    QFuture<Read> reading = QtConcurrent::run([&stream, from, count] {
        Read read;
        if (from != stream.pos() && !stream.seek(from)) {
            read.error = QStringLiteral("seek failed");
            return read;
        }
        while (read.bytes.size() < count) {
            char piece[32768];
            const qint64 got = stream.read(piece, std::min<qint64>(sizeof piece, count - read.bytes.size()));
            if (got < 0) {
                read.error = stream.errorString();
                break;
            }
            if (got == 0)
                break;
            read.bytes.append(piece, got);
        }
        return read;
    });
    if (!QTest::qWaitFor([&reading] { return reading.isFinished(); }, 60000))
        return Read{{}, QStringLiteral("the read never ended")};
    return reading.result();
}

} // namespace

class NetworkMediaStreamTest : public QObject
{
    Q_OBJECT

    ::testing::TestCertificates m_certificates = ::testing::TestCertificates::fromBuild();
    ::testing::FaultyPeers m_peers;
    const QByteArray m_file = fileOf(5 * 1024 * 1024 + 333);
    QTemporaryDir m_folder;

    QUrl scripted(const ::testing::Answer &answer)
    {
        m_peers.good.script("/scripted.mp3", answer);
        return m_peers.url(Peer::good, "/scripted.mp3");
    }

    QStringList rangesAsked(const QString &path) const
    {
        QStringList ranges;
        for (const ::testing::ReceivedRequest &request : m_peers.good.requests()) {
            if (request.path == path)
                ranges << QString::fromLatin1(request.header("range"));
        }
        return ranges;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        // As at start-up: every connection trusts the deployment's CA too.
        Deployment deployment;
        deployment.trustedCaFile = m_certificates.caFile();
        QCOMPARE(trustDeploymentCertificates(deployment), QString());
        QVERIFY(m_folder.isValid());
        QFile file(m_folder.filePath("datei.mp3"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(m_file) == m_file.size());
        file.close();
        for (::testing::LoopbackServer *server : {&m_peers.good, &m_peers.untrusted, &m_peers.wrongHost})
            server->serveFolder("/media", m_folder.path());
        QCOMPARE(m_peers.listen(m_certificates), QString());
    }

    void init()
    {
        for (::testing::LoopbackServer *server : {&m_peers.good, &m_peers.untrusted, &m_peers.wrongHost})
            server->clearRequests();
    }

    // The whole file, then jumps far ahead and back: each jump asks for its
    // range; the bytes are those of the file.
    void readsTheFileAndJumps()
    {
        const QUrl address = m_peers.url(Peer::good, "/media/datei.mp3");
        NetworkMediaStream stream(address, {.timeout = 10s, .window = 512 * 1024});
        QCOMPARE(failureOf(stream.start()), QString());
        QVERIFY(!stream.isSequential());
        QCOMPARE(stream.size(), m_file.size());

        Read read = readOn(stream, 0, m_file.size());
        QCOMPARE(read.error, QString());
        QVERIFY(read.bytes == m_file);
        QVERIFY(stream.atEnd());

        for (const qint64 place : {qint64(4'000'000), qint64(1'000), qint64(2'500'000)}) {
            read = readOn(stream, place, 100'000);
            QCOMPARE(read.error, QString());
            QVERIFY2(read.bytes == m_file.mid(place, 100'000), qPrintable(QString::number(place)));
        }
        QCOMPARE(rangesAsked("/media/datei.mp3"),
                 (QStringList{"bytes=0-", "bytes=4000000-", "bytes=1000-", "bytes=2500000-"}));
    }

    // The rules for every connection: https only, a verified certificate of
    // the right host, no redirect, not even within the deployment; and a
    // server that does not answer.
    void refusedStreams_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("because");
        using ::testing::Answer;
        const auto redirect = [](const QString &location) {
            return Answer{.status = 302, .headers = {{"Location", location.toUtf8()}}};
        };
        QTest::newRow("plain http") << QUrl("http://localhost:1/datei.mp3") << "nur über https";
        QTest::newRow("untrusted CA") << m_peers.url(Peer::untrustedCa, "/media/datei.mp3") << "konnte nicht geladen";
        QTest::newRow("certificate for another host")
            << m_peers.url(Peer::wrongHost, "/media/datei.mp3") << "konnte nicht geladen";
        QTest::newRow("redirect within the deployment")
            << scripted(redirect(m_peers.url(Peer::good, "/media/datei.mp3").toString())) << "umgeleitet";
        QTest::newRow("HTTP 404") << m_peers.url(Peer::good, "/nicht-da.mp3") << "HTTP 404";
        QTest::newRow("no answer") << m_peers.url(Peer::silent, "/datei.mp3") << "antwortet nicht";
    }

    void refusedStreams()
    {
        QFETCH(QUrl, address);
        QFETCH(QString, because);
        NetworkMediaStream stream(address, {.timeout = 2s});
        const QString failure = failureOf(stream.start());
        QVERIFY2(failure.contains(because), qPrintable(failure));
        QVERIFY(!stream.isOpen());
        // The redirect's target is never asked for; a refused certificate sends no request.
        QCOMPARE(rangesAsked("/media/datei.mp3"), QStringList());
        QCOMPARE(m_peers.untrusted.requestCount(), 0);
        QCOMPARE(m_peers.wrongHost.requestCount(), 0);
    }

    // A server without ranges (a scripted answer ignores them): the file
    // reads on from its start.
    void aServerWithoutRangesReadsOnOnly()
    {
        NetworkMediaStream stream(scripted({.body = m_file}), {.timeout = 5s});
        QCOMPARE(failureOf(stream.start()), QString());
        QVERIFY(stream.isSequential());
        QCOMPARE(stream.size(), m_file.size());
        const Read read = readOn(stream, 0, m_file.size());
        QCOMPARE(read.error, QString());
        QVERIFY(read.bytes == m_file);
    }

    // A stream that stops flowing fails the read that waits for it, once its
    // time is up, and says why.
    void aStallFailsTheWaitingRead()
    {
        NetworkMediaStream stream(scripted({.body = m_file, .stallAfterBytes = 100'000}), {.timeout = 2s});
        QCOMPARE(failureOf(stream.start()), QString());
        const Read read = readOn(stream, 0, m_file.size());
        QCOMPARE(read.bytes.size(), 100'000);
        QVERIFY2(read.error.contains("kein Byte"), qPrintable(read.error));
    }

    // Closed while a read waits: the read ends at once, failed.
    void closingEndsAWaitingRead()
    {
        auto stream = std::make_unique<NetworkMediaStream>(scripted({.body = m_file, .stallAfterBytes = 1000}),
                                                           NetworkMediaStream::Options{.timeout = 60s});
        QCOMPARE(failureOf(stream->start()), QString());
        NetworkMediaStream *device = stream.get();
        QFuture<qint64> waiting = QtConcurrent::run([device] {
            char bytes[4096];
            qint64 got = 0;
            for (qint64 read = 0; got < 1000 && read >= 0; got += read)
                read = device->read(bytes, 1000 - got);
            return device->read(bytes, sizeof bytes);
        });
        QTest::qWait(300); // the read waits now, for a byte that never comes
        stream.reset();
        QTRY_VERIFY_WITH_TIMEOUT(waiting.isFinished(), 10000);
        QCOMPARE(waiting.result(), -1);
    }
};

QTEST_GUILESS_MAIN(NetworkMediaStreamTest)
#include "tst_networkmediastream.moc"
