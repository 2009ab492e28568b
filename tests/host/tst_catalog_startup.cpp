// The real application against a catalog served on the loopback interface.

#include "support/Program.h"
#include "support/TestFolder.h"

#include "LoopbackServer.h"
#include "TestCertificates.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testing::Answer;
using testing::readFile;

namespace {

const QString host = QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_jugend");
const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");

// The text is one line of JSON with a closing newline. It is served as the response body and later
// compared byte for byte with the cache file. It holds exactly one item, which is where the "1
// Titel" expected of the offline run comes from.
const QByteArray catalog =
    QStringLiteral(R"({"sections":[{"id":1,"label":"Musik"},{"id":2,"label":"Hörgeschichten"},{"id":3,"label":"E-Books"}],)"
                   R"("items":[{"id":4,"name":"Lied","url":"https://kestrava.example/lied","cats":[1],)"
                   R"("html":"<a href='https://download.kestrava.example/lied.mp3'>Lied</a>"}]})"
                   "\n")
        .toUtf8();

struct Run
{
    int exitCode = -1;
    QString standardError;
};

} // namespace

// The one test runs the program twice over the same data folder: first with the server answering,
// so that the catalog is saved, then with it closed, so that only the saved file can supply the
// titles. The second run means nothing without the first.
class CatalogStartupTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    // Belongs to the test object and not to a single run, because the offline run must find the
    // cache file that the online run wrote.
    QTemporaryDir m_localAppData;

    // Runs the application until its first refresh has ended, keeping this
    // process's event loop (and so the server) running meanwhile.
    Run runApplication()
    {
        QTemporaryDir pictures;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LOCALAPPDATA", m_localAppData.path());
        environment.insert("KESTRAVA_CATALOG_HOST", m_server.hostAndPort());
        environment.insert("KESTRAVA_CA_FILE", m_certificates.caFile());
        // Enables the debug messages of this category in the child process. The test judges each
        // run by the lines in its error output.
        environment.insert("QT_LOGGING_RULES", "kestrava.catalog.debug=true");
        const testing::ProgramRun run = testing::runProgram(host, {"--screenshot", pictures.filePath("home.png")},
                                                            environment);
        return Run{run.exitCode, run.errorText()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        QVERIFY(m_server.listen(m_certificates));
        m_server.script(catalogPath,
                        Answer{.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = catalog});
    }

    void savesTheServedCatalogAndOpensItOffline()
    {
        const QString cacheFile = m_localAppData.filePath("kestrava-jugend/Katalog/jugend.json");
        const Run online = runApplication();
        QVERIFY2(online.exitCode == 0, qPrintable(online.standardError));
        QCOMPARE(m_server.requestCount(catalogPath), 1);
        QCOMPARE(readFile(cacheFile), catalog);
        // This shorter prefix covers both a failed load and a failed save, since the two messages
        // differ only after "nicht".
        QVERIFY2(!online.standardError.contains("Jugendkatalog konnte nicht"), qPrintable(online.standardError));

        // Must come before the second run, whose request has to fail for the cache to be used.
        m_server.close();
        const Run offline = runApplication();
        QVERIFY2(offline.exitCode == 0, qPrintable(offline.standardError));
        QVERIFY2(offline.standardError.contains("Jugendkatalog konnte nicht geladen werden: "),
                 qPrintable(offline.standardError));
        QVERIFY2(offline.standardError.contains("Jugendkatalog aus dem Zwischenspeicher geladen: 1 Titel"),
                 qPrintable(offline.standardError));
        // The failed refresh must leave the saved catalog as it was, neither emptied nor rewritten
        // in another form.
        QCOMPARE(readFile(cacheFile), catalog);
    }
};

QTEST_GUILESS_MAIN(CatalogStartupTest)
#include "tst_catalog_startup.moc"
