// Faulty servers against the catalog fetch, the covers and the EPUB download:
// certificates that must not be accepted, servers that never answer or
// trickle, an endless catalog, all on the loopback interface.

#include "catalog/YouthCatalog.h"
#include "core/ErrorText.h"
#include "core/PendingWork.h"
#include "covers/CoverPicture.h"
#include "covers/MediaNetworkAccess.h"
#include "ebook/BookCache.h"
#include "ebook/ParseEpub.h"
#include "net/Deployment.h"
#include "net/Tls.h"
#include "support/ApplicationModules.h"

#include "FaultyPeers.h"
#include "LoopbackServer.h"
#include "TestCertificates.h"
#include "support/DualStackLocalhost.h"

#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;
using namespace std::chrono_literals;
using testing::Answer;
using testing::Peer;

namespace {

// Used both to script the good server and to form the endpoint; the two have to agree for the
// scripted answer to be found.
const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");

// One row's fault. The answer matters only together with Peer::good, so rows for the other peers
// leave it empty.
struct Fault
{
    Peer peer = Peer::good;
    Answer answer; // what the good server answers
};

// The steps of an exchange may take this long in these tests.
constexpr HttpTimeouts shortTimeouts{500ms, 500ms, 500ms};

// One byte at a time, each later than any step may take.
Answer trickle(const QByteArray &body)
{
    // The 1500 ms between bytes exceed the 500 ms steps as well as the 700 ms given to the covers.
    // A body of 2000 bytes would need 50 minutes, so only a limit on the wait for data can end the
    // exchange in time.
    return Answer{.body = body, .chunkSize = 1, .chunkDelayMs = 1500};
}

const QByteArray catalogDocument = QByteArray(
    R"({"sections":[{"id":1,"label":"Musik"},{"id":2,"label":"Hörgeschichten"},{"id":3,"label":"E-Books"}],)"
    R"("items":[]})");

// A message handler is a plain function and cannot capture anything, so the lines it collects have
// to live outside the test class.
QStringList catalogLines;
void captureCatalogLines(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Lines of other categories are dropped while the handler is installed, which lets the tests
    // count the catalog's lines exactly.
    if (qstrcmp(context.category, "kestrava.catalog") == 0)
        catalogLines.append(message);
}

} // namespace

// Needed before Fault can be a column of a test table, and it has to stand outside any namespace.
Q_DECLARE_METATYPE(Fault)

class ConnectionFaultsTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    // The servers run for the whole test class. Their scripts, request counts and held sockets are
    // therefore reset around each test.
    testing::FaultyPeers m_peers;
    QTemporaryDir m_folder;
    QString m_fallback;

    // Scripts the fault's answer and returns the address to ask.
    QUrl arrange(const Fault &fault, const QString &path)
    {
        // The script always goes to the good server and has no effect when the address returned
        // belongs to another peer.
        m_peers.good.script(path, fault.answer);
        return m_peers.url(fault.peer, path);
    }

    // A refused certificate means that no request was ever sent.
    void verifyNoRequestPastTheHandshake()
    {
        // HTTP requests travel inside the TLS connection, so a count of 0 shows that the client
        // gave up during the handshake. A failed QCOMPARE returns only from this helper, which is
        // why the tests call it last.
        QCOMPARE(m_peers.untrusted.requestCount(), 0);
        QCOMPARE(m_peers.wrongHost.requestCount(), 0);
    }

    // Adds rows to the table of the calling _data function, which must have declared a Fault
    // column and then a QString column. The "0.5 s" in the texts follows from the 500 ms of
    // shortTimeouts, and the two have to change together.
    static void addFaultRows(const QByteArray &body, const QString &timeoutText, bool withTrickle)
    {
        QTest::newRow("certificate of an untrusted CA") << Fault{Peer::untrustedCa, {}} << "ConnectionError: ";
        QTest::newRow("certificate for another host") << Fault{Peer::wrongHost, {}} << "ConnectionError: ";
        QTest::newRow("TLS handshake never answered")
            << Fault{Peer::silent, {}} << timeoutText + "Keine Verbindung zum Server innerhalb von 0.5 s";
        // The head would arrive after 3 s, within the 15 s the tests wait. A client without a time
        // limit would thus get its answer, and the row would fail instead of hanging.
        QTest::newRow("no response head") << Fault{Peer::good, Answer{.body = body, .headDelayMs = 3000}}
                                          << timeoutText + "Keine Antwort vom Server innerhalb von 0.5 s";
        if (withTrickle) {
            QTest::newRow("one byte every 1.5 s")
                << Fault{Peer::good, trickle(body)} << timeoutText + "Keine Daten vom Server innerhalb von 0.5 s";
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        // As at start-up: the system's CAs and the deployment's one.
        Deployment deployment = Deployment::current();
        // The test CA has to be trusted before the first connection. Otherwise the good server
        // would be refused too, and the certificate rows would prove nothing.
        deployment.trustedCaFile = m_certificates.caFile();
        QCOMPARE(trustDeploymentCertificates(deployment), QString());

        // "localhost" as on a fresh Debian system: ::1, then 127.0.0.1.
        testing::resolveLocalhostDualStack();
        // The servers must be listening before url() is asked for an address, because the address
        // contains the port.
        QCOMPARE(m_peers.listen(m_certificates), QString());
        for (testing::LoopbackServer *server : {&m_peers.untrusted, &m_peers.wrongHost})
            server->serveFolder("/", m_folder.path());

        // Blue is the fallback and red the cover. The red picture lies in the folder that the two
        // refused servers serve, so a client that accepted their certificates could really load
        // it.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        m_fallback = m_folder.filePath("fallback.png");
        QVERIFY(picture.save(m_fallback));
        picture.fill(Qt::red);
        QVERIFY(picture.save(m_folder.filePath("cover.png")));
        ::testing::registerApplicationModules();
    }

    void init()
    {
        // Runs before every row, not only once per test function, so the counts and log lines
        // checked at the end belong to that row alone.
        m_peers.good.clearScripts();
        for (testing::LoopbackServer *server : {&m_peers.good, &m_peers.untrusted, &m_peers.wrongHost})
            server->clearRequests();
        catalogLines.clear();
    }

    // The silent server never closes a connection by itself, so the sockets it holds are dropped
    // after each row.
    void cleanup() { m_peers.silent.dropAll(); }

    // The catalog refresh: every fault is a handled failure that keeps the
    // cache untouched.
    void catalogFetch_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("logged");
        addFaultRows(catalogDocument, "TimeoutError: ", false);
    }

    void catalogFetch()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, logged);

        YouthCatalog::Options options;
        options.endpoint = arrange(fault, catalogPath);
        options.timeouts = shortTimeouts;
        const QString cacheFile = m_folder.filePath("Katalog/jugend.json");
        YouthCatalog catalog(cacheFile, options);
        qInstallMessageHandler(captureCatalogLines);
        const QFuture<bool> refreshed = catalog.refresh();
        // The wait keeps the event loop running, which the silent server on this same thread needs
        // to accept connections. Blocking on the future would stop it.
        const bool ended = QTest::qWaitFor([&] { return refreshed.isFinished(); }, 15000);
        // Removed before the first check, since a failed QVERIFY returns at once and would leave
        // the handler installed.
        qInstallMessageHandler(nullptr);
        QVERIFY(ended);
        QVERIFY(!refreshed.result());
        QVERIFY(catalog.offline());
        QVERIFY(!QFileInfo::exists(cacheFile));
        QCOMPARE(catalogLines.size(), 1);
        QVERIFY2(catalogLines[0].startsWith("Jugendkatalog konnte nicht geladen werden: " + logged),
                 qPrintable(catalogLines[0]));
        verifyNoRequestPastTheHandshake();
    }

    // A body without end is cut where the catalog's limit is passed, and the
    // connection is closed then, long before the server would stop sending.
    void endlessCatalogIsCutAtTheLimit()
    {
        m_peers.good.script(
            catalogPath,
            Answer{.body = QByteArray(64 * 1024, ' '), .chunkSize = 64 * 1024, .chunkDelayMs = 10, .endlessBody = true});
        // The default timeouts stay in force. Data arrives every 10 ms, so the transfer does not
        // stall, and the expected error is the one about size and not a TimeoutError.
        YouthCatalog::Options options;
        options.endpoint = m_peers.url(Peer::good, catalogPath);
        YouthCatalog catalog(m_folder.filePath("Katalog/jugend.json"), options);
        qInstallMessageHandler(captureCatalogLines);
        const QFuture<bool> refreshed = catalog.refresh();
        const bool ended = QTest::qWaitFor([&] { return refreshed.isFinished(); }, 30000);
        qInstallMessageHandler(nullptr);
        QVERIFY(ended);
        QVERIFY(!refreshed.result());
        QCOMPARE(catalogLines, QStringList{"Jugendkatalog konnte nicht geladen werden: "
                                           "FormatException: Jugendkatalog ist zu groß"});
        // 64 MiB in pieces of 64 KiB every 10 ms would take the server
        // 8 s more; the client has hung up long before.
        QTRY_COMPARE_WITH_TIMEOUT(m_peers.good.openConnectionCount(), 0, 1000);
    }

    // The EPUB download: the open fails with the error, nothing is saved.
    void epubDownload_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("error");
        // The body is no EPUB, but the rows expect the text of the timeout, so a parser error
        // would not pass for it.
        addFaultRows(QByteArray(2000, 'x'), "TimeoutError: ", true);
    }

    void epubDownload()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, error);

        BookCache::Options options;
        options.timeouts = shortTimeouts;
        // Matches the host that FaultyPeers puts into every address, so the download gets as far
        // as the faulty server.
        options.allowedHosts = {"localhost"};
        BookCache cache(m_folder.filePath("EPUB"), &parseEpub, options);
        QFuture<QList<Chapter>> opened = cache.open("buch", arrange(fault, "/buch.epub"), {});
        QVERIFY(QTest::qWaitFor([&] { return opened.isFinished(); }, 15000));
        QString text;
        try {
            // Rethrows the exception stored in the future. If the open succeeded, the text would
            // stay empty and the prefix check would fail.
            opened.result();
        } catch (...) {
            text = errorText(std::current_exception());
        }
        QVERIFY2(text.startsWith(error), qPrintable(text));
        QVERIFY(!QFileInfo::exists(cache.localCopy("buch")));
        verifyNoRequestPastTheHandshake();
    }

    // Covers: a picture that cannot be fetched shows the fallback, also when
    // the server stalls.
    void covers_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("showsSource");
        const QByteArray png = [this] {
            QFile file(m_folder.filePath("cover.png"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Without this row, a client that never loads a cover at all would pass every other one.
        QTest::newRow("control: a good cover") << Fault{Peer::good, Answer{.body = png}} << true;
        QTest::newRow("certificate of an untrusted CA") << Fault{Peer::untrustedCa, {}} << false;
        QTest::newRow("certificate for another host") << Fault{Peer::wrongHost, {}} << false;
        QTest::newRow("TLS handshake never answered") << Fault{Peer::silent, {}} << false;
        QTest::newRow("no response head") << Fault{Peer::good, Answer{.body = png, .headDelayMs = 5000}} << false;
        QTest::newRow("one byte every 1.5 s") << Fault{Peer::good, trickle(png)} << false;
        // A PNG starts with an 8-byte signature and a 25-byte header chunk, so 20 bytes end inside
        // that header.
        QTest::newRow("stalls mid-picture") << Fault{Peer::good, Answer{.body = png, .stallAfterBytes = 20}} << false;
    }

    void covers()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, showsSource);

        QQmlEngine engine;
        MediaNetworkAccessFactory factory({"localhost"}, 700ms);
        // Set before the engine creates an object, so that the cover's requests go through this
        // factory with its 700 ms limit.
        engine.setNetworkAccessManagerFactory(&factory);
        engine.addImportPath("qrc:/");
        QQmlComponent component(&engine);
        component.setData("import Kestrava.Jugend\nCoverPicture { width: 16; height: 16 }", QUrl());
        // Creation is split in two, so that the source and the fallback are both set before the
        // component completes. The object has no parent and belongs to the unique_ptr.
        std::unique_ptr<CoverPicture> cover(qobject_cast<CoverPicture *>(component.beginCreate(engine.rootContext())));
        QVERIFY(cover);
        const QUrl source = arrange(fault, "/cover.png");
        cover->setSource(source);
        cover->setFallback(QUrl::fromLocalFile(m_fallback));
        component.completeCreate();

        // The fallback counts as Ready too, so the status alone does not tell the outcomes apart;
        // the shown address does.
        QTRY_VERIFY_WITH_TIMEOUT(cover->status() == CoverPicture::Status::Ready, 5000);
        QCOMPARE(cover->shownUrl(), showsSource ? source : QUrl::fromLocalFile(m_fallback));
        QVERIFY(!PendingWork::instance().busy());
        verifyNoRequestPastTheHandshake();
    }
};

// All tests run in one process, so the trusted CA and the name resolution set up in initTestCase
// hold for every one of them.
QTEST_MAIN(ConnectionFaultsTest)
#include "tst_connectionfaults.moc"
