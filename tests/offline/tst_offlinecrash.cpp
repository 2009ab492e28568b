// A save cut off by SIGKILL at each of its points, and a removal cut off in
// its middle: afterwards every file under its own name is whole, the manifest
// names only such files, a store that reads the folder agrees with it, and
// the next save completes the album, going on with the part of a file that
// the kill cut short.

#include "OfflineFixture.h"

#include "offline/AlbumManifest.h"
#include "offline/OfflineAlbums.h"

#include "LoopbackServer.h"
#include "support/Program.h"
#include "support/TestFolder.h"

#include <QCoroTask>
#include <QDir>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;
using testing::Answer;

namespace {

// Each wait gets this full minute for itself: the run of the child program, the reading of the
// folder and the completing save.
constexpr int timeoutMs = 60'000;

// The save to be killed runs in a program of its own, so that SIGKILL takes that process and
// leaves the test alive to look at the folder.
const QString saver = QStringLiteral(OFFLINE_SAVER);

} // namespace

// The server and the three media files are shared by all rows, while each row gets a fresh data
// folder. A row runs the child until it is killed, checks the folder, opens a store on it in this
// process and then saves the album to its end.
class OfflineCrashTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_media;
    QList<QByteArray> m_files;
    // Kept so that a later row can take off the slow answer that an earlier one connected.
    QMetaObject::Connection m_pacing;

    // The order matters: one index picks the name here, the URL in fileUrl() and the content in
    // m_files.
    static QStringList names() { return {"eins", "zwei", "drei"}; }
    QUrl fileUrl(int index) const { return m_server.url(QStringLiteral("/media/%1.mp3").arg(names()[index])); }

    // The content that the file named `name` of an album folder must have, if any.
    std::optional<QByteArray> expectedContent(const QString &name) const
    {
        for (int i = 0; i < 3; ++i) {
            if (name == savedFileName(fileUrl(i)))
                return m_files[i];
        }
        return std::nullopt;
    }

    // Everything under a name of its own is whole; the manifest names only such files.
    void verifyOnlyWholeFiles(const QString &folder)
    {
        // A folder that does not exist gives an empty list, so a kill before anything was written
        // passes the loop below.
        const QStringList names = QDir(folder).entryList(QDir::Files);
        for (const QString &name : names) {
            // Parts and their .teil.json companions may be cut short at any byte, so their content
            // is not judged here.
            if (name == QLatin1String(manifestName) || name.endsWith(".teil") || name.endsWith(".teil.json"))
                continue;
            const std::optional<QByteArray> expected = expectedContent(name);
            QVERIFY2(expected, qPrintable("a file of no album: " + name));
            QVERIFY2(testing::readFile(folder + u'/' + name) == *expected, qPrintable("not whole: " + name));
        }
        const QByteArray bytes = testing::readFile(folder + u'/' + QLatin1String(manifestName));
        // No manifest is a valid state after a kill. One that is there must decode, so a
        // half-written manifest fails the test.
        if (bytes.isNull())
            return;
        const std::optional<AlbumManifest> manifest = AlbumManifest::decode(bytes);
        QVERIFY2(manifest, bytes.constData());
        for (const SavedFile &file : manifest->files) {
            QVERIFY2(names.contains(file.file), qPrintable("the manifest names a missing file: " + file.file));
            QCOMPARE(file.file, savedFileName(file.url));
            QCOMPARE(file.size, expectedContent(file.file)->size());
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        // The store in this process takes its trust in the test certificate from the default
        // configuration; the child gets the CA file as an argument instead.
        QSslConfiguration::setDefaultConfiguration(m_certificates.clientConfiguration());
        // The first file is large enough to be cut at 2,600,000 bytes with 1,400,000 still to
        // come. The sizes all differ, so a file saved under another's name fails the comparison.
        m_files = {testing::audioBytes(4'000'000, 11), testing::audioBytes(1'000'000, 12),
                   testing::audioBytes(500'000, 13)};
        for (int i = 0; i < 3; ++i)
            QVERIFY(testing::writeFile(m_media.filePath(names()[i] + ".mp3"), m_files[i]));
        m_server.serveFolder("/media", m_media.path());
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
    }

    void aKillLeavesOnlyWholeFiles_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("step");
        // For the step "bytes" this is an amount of bytes; for the others it says which occurrence
        // of the step is meant, so "bodyStarted" with 2 is the second body.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("saved");    // files the manifest names after the kill
        QTest::addColumn<bool>("resumes"); // the next save asks for the rest of the first file
        QTest::newRow("first body begun") << "save"
                                          << "bodyStarted" << 1 << 0 << false;
        QTest::newRow("in the middle of the first file") << "save"
                                                         << "bytes" << 2'600'000 << 0 << true;
        QTest::newRow("first file whole, under its part's name") << "save"
                                                                 << "fileComplete" << 1 << 0 << false;
        QTest::newRow("first file in place, not in the manifest") << "save"
                                                                  << "fileInPlace" << 1 << 0 << false;
        QTest::newRow("first manifest saved") << "save"
                                              << "manifestSaved" << 1 << 1 << false;
        QTest::newRow("second body begun") << "save"
                                           << "bodyStarted" << 2 << 1 << false;
        // The manifest is saved after each file, so here it is one behind the folder: three files
        // in place, two named.
        QTest::newRow("third file in place") << "save"
                                             << "fileInPlace" << 3 << 2 << false;
        QTest::newRow("last manifest saved") << "save"
                                             << "manifestSaved" << 3 << 3 << false;
        // The manifest goes first. In the other order a kill would leave it naming files already
        // deleted.
        QTest::newRow("removal: manifest gone, files not") << "remove"
                                                           << "removing" << 1 << 0 << false;
    }

    void aKillLeavesOnlyWholeFiles()
    {
        QFETCH(QString, mode);
        QFETCH(QString, step);
        QFETCH(int, count);
        QFETCH(int, saved);
        QFETCH(bool, resumes);

        QTemporaryDir data;
        const QString directory = data.filePath("Offline");
        // The last part must equal the slug given to albumOf() below, or the check after the kill
        // would look into a folder that isn't there and find nothing wrong.
        const QString folder = directory + "/jugend-201";
        m_server.clearRequests();
        disconnect(m_pacing);
        if (resumes) {
            // The first file's first answer comes slowly, with the folder's own
            // validators, so that the kill finds it half received.
            const QFileInfo served(m_media.filePath("eins.mp3"));
            // Size and modification time in milliseconds, both in hex: 4,000,000 bytes begin the
            // tag with "3d0900-. It has to match the tag the folder serves, because the resumed
            // request is answered from the folder and a different tag would bring the whole file
            // again.
            const QByteArray etag = '"' + QByteArray::number(served.size(), 16) + '-'
                                    + QByteArray::number(served.lastModified().toMSecsSinceEpoch(), 16) + '"';
            // At 65,536 bytes every 15 ms, the 2,600,000 bytes take 40 chunks, about 0.6 s, and
            // the whole file would take 62.
            m_pacing = connect(&m_server, &testing::LoopbackServer::requestReceived, this,
                               [this, etag](const testing::ReceivedRequest &request) {
                                   if (request.path != "/media/eins.mp3" || request.method != "GET")
                                       return;
                                   // The script always sends the whole body, so it must go before
                                   // a request for a range is answered.
                                   if (request.hasHeader("range"))
                                       m_server.removeScript(request.path);
                                   else
                                       m_server.script(request.path, {.headers = {{"ETag", etag}},
                                                                      .body = m_files[0],
                                                                      .chunkSize = 65'536,
                                                                      .chunkDelayMs = 15});
                               });
        }
        QStringList arguments{directory, m_certificates.caFile(), mode, step, QString::number(count)};
        for (int i = 0; i < 3; ++i)
            arguments.append(fileUrl(i).toString());
        const testing::ProgramRun run = testing::runProgram(saver, arguments, QProcessEnvironment::systemEnvironment(),
                                                            timeoutMs);
        // A child that ends by itself never reached the step, and the row would prove nothing.
        QVERIFY2(run.exitCode == -1, qPrintable("not killed: " + run.errorText()));

        verifyOnlyWholeFiles(folder);
        // A failed QVERIFY2 in the helper returns only from the helper, so the row has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;

        OfflineAlbums::Options options;
        options.allowedHosts = {"127.0.0.1"};
        options.reserveBytes = 0;
        OfflineAlbums albums(directory, options);
        const CatalogEntry entry = testing::albumOf("jugend-201", {fileUrl(0), fileUrl(1), fileUrl(2)});
        bool read = false;
        // The references are parameters, not captures: the lambda object is gone after this
        // statement, while the coroutine may still be waiting in ready(). Parameters live in the
        // coroutine's frame.
        [](OfflineAlbums &store, bool &done) -> QCoro::Task<void> {
            co_await store.ready();
            done = true;
        }(albums, read);
        QTRY_VERIFY_WITH_TIMEOUT(read, timeoutMs);
        const AlbumManifest *manifest = albums.manifest(entry.slug);
        QCOMPARE(manifest ? manifest->files.size() : 0, saved);
        QCOMPARE(albums.status(entry), saved == 3  ? OfflineAlbums::Status::saved
                                       : saved > 0 ? OfflineAlbums::Status::partlySaved
                                                   : OfflineAlbums::Status::notSaved);

        // Forgets the killed child's requests, so that lastRequest() below can only find one made
        // by this save.
        m_server.clearRequests();
        albums.save(entry);
        QTRY_VERIFY_WITH_TIMEOUT(albums.status(entry) != OfflineAlbums::Status::saving, timeoutMs);
        // Compared before the status, so that a failed save shows its reason in the test output.
        QCOMPARE(albums.failure(entry.slug), QString());
        QCOMPARE(albums.status(entry), OfflineAlbums::Status::saved);
        verifyOnlyWholeFiles(folder);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(testing::readFile(folder + u'/' + savedFileName(fileUrl(i))), m_files[i]);
        QCOMPARE(testing::partsIn(folder), QStringList());
        if (resumes) {
            const QByteArray range = m_server.lastRequest("/media/eins.mp3").header("range");
            QVERIFY2(range.startsWith("bytes="), range.constData());
            // "bytes=2600000-" loses its first six characters and the final dash, leaving 2600000.
            // The bound is only 1 MiB, as the part on disk may hold less than was received when
            // the kill came. A start of 0, or text that is no number, gives 0 and fails.
            QVERIFY2(range.mid(6).chopped(1).toLongLong() >= 1024 * 1024, range.constData());
            // Without If-Range, a file changed on the server in the meantime could have its new
            // end joined to the old beginning.
            QVERIFY(m_server.lastRequest("/media/eins.mp3").hasHeader("if-range"));
        }
    }
};

QTEST_GUILESS_MAIN(OfflineCrashTest)
#include "tst_offlinecrash.moc"
