// Faulty servers against audio streaming: the media backend fetches the stream
// itself, past Qt's network stack, so it gets the same faults as the other
// connections: certificates that must not be accepted, servers that never
// answer or trickle, and redirects that lead away from the allowed hosts.

#include "audio/MediaTls.h"
#include "audio/MultimediaPlayer.h"

#include "FaultyPeers.h"
#include "TaskOutcome.h"
#include "TestCertificates.h"

#include "support/FakeAudioSink.h"

#include <QCoreApplication>
#include <QTest>

using namespace kestrava;
using namespace std::chrono_literals;
using kestrava::testing::failureOf;
using ::testing::Peer;

namespace {

struct Fault
{
    Peer peer = Peer::good;
    // The good server's answer for the file; none: the file itself.
    std::optional<::testing::Answer> answer;
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class MediaFaultsTest : public QObject
{
    Q_OBJECT

    ::testing::TestCertificates m_certificates = ::testing::TestCertificates::fromBuild();
    ::testing::FaultyPeers m_peers;
    QByteArray m_tone;

    // A redirect from the good server to `location`.
    static ::testing::Answer redirectTo(const QString &location)
    {
        return ::testing::Answer{.status = 302, .headers = {{"Location", location.toUtf8()}}};
    }

    QString silentAddress(const QString &form) const { return form.arg(m_peers.silent.serverPort()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        QFile tone(QStringLiteral(KESTRAVA_AUDIO_TEST_MEDIA "/ton.mp3"));
        QVERIFY(tone.open(QIODevice::ReadOnly));
        m_tone = tone.readAll();

        // As at start-up: the media backend trusts the system's CAs and the deployment's one.
        Deployment deployment;
        deployment.trustedCaFile = m_certificates.caFile();
        QCOMPARE(trustDeploymentCertificatesForMedia(deployment), QString());

        for (::testing::LoopbackServer *server : {&m_peers.good, &m_peers.untrusted, &m_peers.wrongHost})
            server->serveFolder("/media", QStringLiteral(KESTRAVA_AUDIO_TEST_MEDIA));
        QCOMPARE(m_peers.listen(m_certificates), QString());
    }

    void init()
    {
        m_peers.good.clearScripts();
        for (::testing::LoopbackServer *server : {&m_peers.good, &m_peers.untrusted, &m_peers.wrongHost})
            server->clearRequests();
    }

    void cleanup() { m_peers.silent.dropAll(); }

    // A stream that stops flowing after it started: the backend gives up
    // after its own timeout of 15 s, tries again, and then reports the
    // failure, so the engine shows it instead of waiting for ever.
    void aStreamThatStallsMidwayIsReported()
    {
        m_peers.good.script("/stall.mp3", ::testing::Answer{.body = m_tone, .stallAfterBytes = 12000});
        MultimediaPlayer player(MultimediaPlayer::Options{.timeout = 3000ms});
        QStringList errors;
        connect(&player, &PlatformPlayer::errorOccurred, this, [&errors](const QString &error) { errors << error; });
        QCOMPARE(failureOf(player.play(m_peers.url(Peer::good, "/stall.mp3").toString(), 0us)), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 40000);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(player.state(), EngineState::stopped);
    }

    void streaming_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("plays");

        using ::testing::Answer;
        QTest::newRow("control: the file") << Fault{Peer::good, {}} << true;
        QTest::newRow("certificate of an untrusted CA") << Fault{Peer::untrustedCa, {}} << false;
        QTest::newRow("certificate for another host") << Fault{Peer::wrongHost, {}} << false;
        QTest::newRow("TLS handshake never answered") << Fault{Peer::silent, {}} << false;
        QTest::newRow("no response head") << Fault{Peer::good, Answer{.body = m_tone, .headDelayMs = 15000}} << false;
        QTest::newRow("one byte every 1.5 s")
            << Fault{Peer::good, Answer{.body = m_tone, .chunkSize = 1, .chunkDelayMs = 1500}} << false;
        // The backend follows no redirect at all, not even one within the deployment.
        QTest::newRow("redirect within the deployment")
            << Fault{Peer::good, redirectTo(m_peers.url(Peer::good, "/media/ton.mp3").toString())} << false;
        QTest::newRow("redirect to another host")
            << Fault{Peer::good, redirectTo(silentAddress("https://127.0.0.1:%1/ton.mp3"))} << false;
        QTest::newRow("redirect to plain http")
            << Fault{Peer::good, redirectTo(silentAddress("http://localhost:%1/ton.mp3"))} << false;
        QTest::newRow("redirect with user information")
            << Fault{Peer::good, redirectTo(silentAddress("https://ich@localhost:%1/ton.mp3"))} << false;
    }

    void streaming()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, plays);

        QUrl address = m_peers.url(fault.peer, "/media/ton.mp3");
        if (fault.answer) {
            m_peers.good.script("/stream.mp3", *fault.answer);
            address = m_peers.url(Peer::good, "/stream.mp3");
        }
        const int silentBefore = m_peers.silent.accepted();
        MultimediaPlayer player(MultimediaPlayer::Options{.timeout = 5000ms});
        const QString failure = failureOf(player.play(address.toString(), 0us));
        if (plays) {
            QCOMPARE(failure, QString());
            QCOMPARE(player.state(), EngineState::playing);
        } else {
            QVERIFY2(!failure.isEmpty(), "the stream played");
            QCOMPARE(player.state(), EngineState::stopped);
        }
        // A refused certificate means that no request was sent; an address
        // outside the deployment is never connected to.
        QCOMPARE(m_peers.untrusted.requestCount(), 0);
        QCOMPARE(m_peers.wrongHost.requestCount(), 0);
        if (fault.peer != Peer::silent)
            QCOMPARE(m_peers.silent.accepted(), silentBefore);
    }
};

int main(int argc, char **argv)
{
    ::testing::playIntoFakeAudioSink();
    QCoreApplication application(argc, argv);
    MediaFaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediafaults.moc"
