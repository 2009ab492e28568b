// The saved audio against the loopback HTTPS server: saving an album, its
// resumption after an interruption, the failures and what they leave, removal,
// a catalog that changes, the operator's switch and the album screen's texts.

#include "OfflineFixture.h"

#include "album/OfflineAlbumState.h"
#include "home/OfflineTitles.h"
#include "offline/AlbumManifest.h"
#include "offline/OfflineAlbums.h"

#include "LoopbackServer.h"
#include "support/DualStackLocalhost.h"
#include "support/TestFolder.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kestrava;
using namespace std::chrono_literals;
using testing::Answer;

// The tests build an OfflineAlbums store over a new temporary folder, let it fetch albums from one
// local server, and compare three views of the result: what the store reports, what lies on the
// disk and which requests the server received. A fault is set up before the save, either as a
// fixed script on the server or through answerInTurn(), which picks the answer when a request
// arrives. Waits run the event loop, because the store's coroutines go on only there. Server,
// certificates and media files are shared by the whole run; init() renews the data folder and
// drops scripts and recorded requests, so request counts start at zero in each test.
Q_DECLARE_METATYPE(testing::Answer)

namespace {

constexpr int saveTimeoutMs = 30'000;

// Waits for a task of the store (remove, localFile) and hands back its value.
template<typename T>
std::optional<T> resultOf(QCoro::Task<T> task)
{
    // Empty means that the time ran out. For localFile() the value is itself an optional, so
    // callers see two levels: the outer one says whether the task ended, the inner one whether
    // there is a copy.
    std::optional<T> result;
    bool done = false;
    // The coroutine gets everything as parameters and captures nothing: parameters live in its
    // frame, while captures would die with the temporary lambda at the end of this statement,
    // before the task resumes.
    [](QCoro::Task<T> running, std::optional<T> &into, bool &finished) -> QCoro::Task<void> {
        into = co_await running;
        finished = true;
    }(std::move(task), result, done);
    if (!QTest::qWaitFor([&done] { return done; }, saveTimeoutMs))
        return std::nullopt;
    return result;
}

bool finish(QCoro::Task<void> task)
{
    // The variant for tasks without a value; true means that the task ended in time, not that it
    // achieved anything, so callers check the effect themselves.
    bool done = false;
    [](QCoro::Task<void> running, bool &finished) -> QCoro::Task<void> {
        co_await running;
        finished = true;
    }(std::move(task), done);
    return QTest::qWaitFor([&done] { return done; }, saveTimeoutMs);
}

} // namespace

class OfflineTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_media;
    // Replaced by init(), which deletes the folder of the test before. The store gets a sub-folder
    // of it that nobody has created yet, so a test can tell whether the store made one.
    std::unique_ptr<QTemporaryDir> m_data;
    QList<QByteArray> m_files; // eins.mp3, zwei.mp3, drei.mp3
    // The one live connection made by answerInTurn(). It has to be cut before scripts are cleared
    // for good, or the next request for its path would install a script again.
    QMetaObject::Connection m_switching;

    QUrl url(const QString &path) const { return m_server.url(path, "localhost"); }
    QUrl fileUrl(int index) const { return url(QStringLiteral("/media/%1.mp3").arg(names()[index])); }
    // The order is that of m_files, so one index gives a file's name, its URL and its expected
    // bytes.
    static QStringList names() { return {"eins", "zwei", "drei"}; }
    QString directory() const { return m_data->filePath("Offline"); }
    CatalogEntry album(const QString &slug = "jugend-201") const
    {
        return testing::albumOf(slug, {fileUrl(0), fileUrl(1), fileUrl(2)});
    }

    OfflineAlbums::Options options() const
    {
        // Short limits keep the failing cases quick. The 400 ms are the wait for more data, which
        // the stall row reports as "0.4 s". With no reserve, the space check asks only for the
        // album's own size; notEnoughSpace() sets its own figures.
        OfflineAlbums::Options options;
        options.timeouts = {2000ms, 2000ms, 400ms};
        options.allowedHosts = {"localhost"};
        options.maxRedirects = 3;
        options.maxResumes = 2;
        options.resumePause = 20ms;
        options.reserveBytes = 0;
        return options;
    }

    // Saves `entry` and waits until the save has ended, well or not.
    static bool save(OfflineAlbums &albums, const CatalogEntry &entry)
    {
        // The wait tests the status before it runs the event loop, so it relies on save() having
        // set "saving" by the time it returns. True covers a failed save too; callers look at
        // status() and failure() afterwards.
        albums.save(entry);
        return QTest::qWaitFor([&] { return albums.status(entry) != OfflineAlbums::Status::saving; }, saveTimeoutMs);
    }

    int gets(const QString &path) const
    {
        // HEAD requests are left out, so a test can demand that no file was fetched although the
        // store asked for sizes. requestCount() is the stricter check, as it counts both.
        int count = 0;
        for (const testing::ReceivedRequest &request : m_server.requests())
            count += request.path == path && request.method == "GET";
        return count;
    }

    // The file that the album's folder holds for the audio at `url`, as saved.
    QByteArray savedBytes(const QString &slug, const QUrl &audio) const
    {
        return testing::readFile(directory() + u'/' + slug + u'/' + savedFileName(audio));
    }

    std::optional<AlbumManifest> manifestOnDisk(const QString &slug) const
    {
        // Reads the manifest past the store, so a test sees what a later start would find and not
        // what the store remembers. A missing file and one that does not decode both give nullopt.
        const QByteArray bytes = testing::readFile(directory() + u'/' + slug + "/album.json");
        return bytes.isNull() ? std::nullopt : AlbumManifest::decode(bytes);
    }

    using Answering = std::function<Answer(const testing::ReceivedRequest &)>;

    // Answers the GET requests of `path` one after the other from `answers`
    // (the last one stays), HEAD requests with `head`, or from the folder.
    void answerInTurn(const QString &path, QList<Answering> answers, QList<testing::ReceivedRequest> *seen = nullptr,
                      std::optional<Answer> head = std::nullopt)
    {
        // One path at a time: a second call replaces the first. `answers` must hold at least one
        // entry, since the last one is reused when the turns run out. With three answers, GETs one
        // to four take the indexes 0, 1, 2 and 2.
        disconnect(m_switching);
        // Shared and on the heap because the slot outlives this call and has to keep counting
        // between requests.
        auto turn = std::make_shared<qsizetype>(0);
        // The slot sets the script for the very request that is being announced, so it depends on
        // the server sending this signal before it looks up its answer.
        m_switching = connect(&m_server, &testing::LoopbackServer::requestReceived, this,
                              [this, path, answers, turn, seen, head](const testing::ReceivedRequest &request) {
                                  if (request.path != path)
                                      return;
                                  if (seen)
                                      seen->append(request);
                                  // The script left by an earlier GET would also answer a HEAD. It
                                  // is therefore replaced or removed here, and a HEAD does not use
                                  // up a turn.
                                  if (request.method != "GET") {
                                      if (head)
                                          m_server.script(path, *head);
                                      else
                                          m_server.removeScript(path);
                                      return;
                                  }
                                  m_server.script(path, answers[std::min(*turn, answers.size() - 1)](request));
                                  ++*turn;
                              });
    }
    static Answering always(const Answer &answer)
    {
        return [answer](const testing::ReceivedRequest &) { return answer; };
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        // The default configuration applies to connections opened later, so it is set before any
        // test creates a store; without it the server's test certificate would be refused.
        QSslConfiguration::setDefaultConfiguration(m_certificates.clientConfiguration());
        testing::resolveLocalhostDualStack();
        // Different seeds make a swapped file show, and different sizes make each sum unambiguous:
        // together 4,900,001 bytes, the "4,9 MB" of notEnoughSpace(). The odd 700,001 also covers
        // a length that is no multiple of four.
        m_files = {testing::audioBytes(3'000'000, 1), testing::audioBytes(1'200'000, 2), testing::audioBytes(700'001, 3)};
        for (int i = 0; i < 3; ++i)
            QVERIFY(testing::writeFile(m_media.filePath(names()[i] + ".mp3"), m_files[i]));
        m_server.serveFolder("/media", m_media.path());
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
    }

    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        disconnect(m_switching);
        m_server.clearScripts();
        m_server.clearRequests();
    }

    // Three files, two at a time, each whole in the album's folder and named
    // by the manifest in album order; the copies are found by their catalog
    // URLs, also by a store that reads the folder afresh; a second save asks
    // the server for nothing.
    void savesAnAlbumWhole()
    {
        OfflineAlbums albums(directory(), options());
        const CatalogEntry entry = album();
        QVERIFY(save(albums, entry));
        QCOMPARE(albums.failure(entry.slug), QString());
        QCOMPARE(albums.status(entry), OfflineAlbums::Status::saved);
        QCOMPARE(albums.mark(entry), QStringLiteral("offline verfügbar"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(savedBytes(entry.slug, fileUrl(i)), m_files[i]);
        QCOMPARE(albums.totalBytes(), 3'000'000 + 1'200'000 + 700'001);

        const std::optional<AlbumManifest> manifest = manifestOnDisk(entry.slug);
        QVERIFY(manifest);
        QCOMPARE(manifest->title, entry.title);
        QCOMPARE(manifest->files.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(manifest->files[i].url, fileUrl(i));
            // The size in the manifest is what a later start can hold against the file on disk, as
            // readsTheFolderWithSuspicion() shows with a file that has shrunk.
            QCOMPARE(manifest->files[i].size, m_files[i].size());
            QVERIFY(!manifest->files[i].etag.isEmpty());
        }
        QCOMPARE(testing::partsIn(albums.albumFolder(entry.slug)), QStringList());
        for (int i = 0; i < 3; ++i) {
            // Without "identity" a server may compress the body, and then byte counts and range
            // offsets would no longer be those of the file.
            QCOMPARE(m_server.lastRequest("/media/" + names()[i] + ".mp3").header("accept-encoding"), "identity");
            QCOMPARE(gets("/media/" + names()[i] + ".mp3"), 1);
        }

        // A second store on the same folder knows nothing of the first one's memory, so what it
        // finds comes from the disk. The awaited localFile() also gives it time to read the folder
        // before status() is asked, which does not wait.
        OfflineAlbums again(directory(), options());
        const std::optional<std::optional<QString>> copy = resultOf(again.localFile(fileUrl(1)));
        QVERIFY(copy && *copy);
        QCOMPARE(testing::readFile(**copy), m_files[1]);
        QCOMPARE(again.status(entry), OfflineAlbums::Status::saved);
        QCOMPARE(*resultOf(again.localFile(url("/media/anderes.mp3"))), std::nullopt);

        m_server.clearRequests();
        QVERIFY(save(again, entry));
        // Not even a HEAD is allowed: a complete album has to be recognised from the manifest and
        // the files alone.
        QCOMPARE(m_server.requestCount(), 0);
        QCOMPARE(again.status(entry), OfflineAlbums::Status::saved);
    }

    // A body cut off in the middle goes on with a Range request that names
    // the validator; the download starts over when the server ignores the
    // range or the file has changed since.
    void resumesAfterAnInterruption_data()
    {
        QTest::addColumn<QString>("answer"); // what the server does with the request for the rest
        QTest::addColumn<int>("gets");
        QTest::addColumn<bool>("changed"); // the saved file is the new one
        QTest::newRow("the rest") << "206" << 2 << false;
        QTest::newRow("range ignored, the whole file") << "200" << 2 << false;
        // Three GETs: the first is cut off, the second brings a partial answer with the validator
        // "v2", which must not be joined to the "v1" bytes, and the third fetches the new file
        // from its start. A whole answer to the second request needs no third.
        QTest::newRow("another file's rest") << "206 other" << 3 << true;
        QTest::newRow("another file whole") << "200 other" << 2 << true;
    }

    void resumesAfterAnInterruption()
    {
        QFETCH(QString, answer);
        QFETCH(int, gets);
        QFETCH(bool, changed);

        const QString path = "/media/lang.mp3";
        const QByteArray first = testing::audioBytes(2'500'000, 7);
        const QByteArray second = testing::audioBytes(2'500'000, 8);
        // The server breaks off after 1,400,000 of 2,500,000 bytes, far enough in for a part worth
        // resuming and with 1,100,000 bytes still to come.
        constexpr qint64 cut = 1'400'000;
        const Answer cutOff{.headers = {{"ETag", "\"v1\""}}, .body = first, .cutAfterBytes = cut};
        const QByteArray rest = answer.contains("other") ? second : first;
        const testing::HeaderList versioned{{"ETag", answer.contains("other") ? "\"v2\"" : "\"v1\""}};
        // The rest from where the request asks for it, or the whole file.
        const Answering next = [answer, rest, versioned](const testing::ReceivedRequest &request) {
            // "bytes=1400000-" loses its first six characters and the final dash, which leaves
            // 1400000. Zero stands for no usable offset and leads to the whole file.
            const qint64 from = request.header("range").mid(6).chopped(1).toLongLong();
            if (!answer.startsWith("206") || from <= 0)
                return Answer{.headers = versioned, .body = rest};
            // The last position is inclusive, hence 2499999 for 2,500,000 bytes. A request from
            // 1400000 gets "bytes 1400000-2499999/2500000" and 1,100,000 bytes of body.
            const QByteArray range = "bytes " + QByteArray::number(from) + "-2499999/2500000";
            return Answer{.status = 206,
                          .headers = versioned + testing::HeaderList{{"Content-Range", range}},
                          .body = rest.mid(from)};
        };
        QList<testing::ReceivedRequest> seen;
        // HEAD requests get the headers of the first version, since this file exists only as a
        // script and not in the served folder. The third answer is reached only in the "206 other"
        // row.
        answerInTurn(path, {always(cutOff), next, always(Answer{.headers = versioned, .body = rest})}, &seen, cutOff);

        OfflineAlbums albums(directory(), options());
        const CatalogEntry entry = testing::albumOf("jugend-202", {url(path)});
        QVERIFY(save(albums, entry));
        QCOMPARE(albums.failure(entry.slug), QString());
        QCOMPARE(albums.status(entry), OfflineAlbums::Status::saved);
        QCOMPARE(savedBytes(entry.slug, url(path)), changed ? second : first);
        // `this->` is needed because the fetched column `gets` hides the method of that name.
        QCOMPARE(this->gets(path), gets);

        // The second request asks for the rest of the version it has.
        QList<testing::ReceivedRequest> requests;
        for (const testing::ReceivedRequest &request : seen) {
            if (request.method == "GET")
                requests.append(request);
        }
        QVERIFY(requests.size() >= 2);
        QVERIFY(!requests[0].hasHeader("range"));
        QVERIFY2(requests[1].header("range").startsWith("bytes="), requests[1].header("range").constData());
        const qint64 from = requests[1].header("range").mid(6).chopped(1).toLongLong();
        // The store may go on from fewer bytes than the server sent, as some can be lost with the
        // connection, but an offset beyond the cut would leave a hole in the file.
        QVERIFY2(from > 0 && from <= cut, qPrintable(QString::number(from)));
        // If-Range makes the range conditional: a server whose file still matches the validator
        // sends the rest, any other sends the whole new file. It spares the store a mixture of two
        // versions.
        QCOMPARE(requests[1].header("if-range"), "\"v1\"");
        if (gets == 3)
            QVERIFY(!requests[2].hasHeader("range"));
        QCOMPARE(testing::partsIn(albums.albumFolder(entry.slug)), QStringList());
    }

    // Redirects are followed to allowed addresses only; a refused one ends
    // the save before any file is fetched.
    void followsOnlyAllowedRedirects_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("failure");
        QTest::newRow("same host") << QByteArray("/media/eins.mp3") << QString();
        QTest::newRow("another host") << QByteArray("https://anderswo.example/eins.mp3")
                                      << "Speichern fehlgeschlagen: Weiterleitung an eine nicht erlaubte Adresse.";
        // Host and port stay those of the allowed server and only the scheme differs, so this row
        // fails for the missing TLS alone.
        QTest::newRow("plain http")
            << m_server.url("/media/eins.mp3", "localhost").toString().replace("https:", "http:").toUtf8()
            << "Speichern fehlgeschlagen: Weiterleitung an eine nicht erlaubte Adresse.";
    }

    void followsOnlyAllowedRedirects()
    {
        QFETCH(QByteArray, location);
        QFETCH(QString, failure);

        m_server.script("/umzug.mp3", {.status = 302, .headers = {{"Location", location}}});
        OfflineAlbums albums(directory(), options());
        const CatalogEntry entry = testing::albumOf("jugend-203", {url("/umzug.mp3")});
        // init() clears the requests but not this counter, so only the difference belongs to this
        // test.
        const int connectionsBefore = m_server.connectionCount();
        QVERIFY(save(albums, entry));
        QCOMPARE(albums.failure(entry.slug), failure);
        if (failure.isEmpty()) {
            // The copy is filed under the URL from the catalog, not under the redirect's target,
            // because the player will ask for it by the catalog's URL.
            QCOMPARE(savedBytes(entry.slug, url("/umzug.mp3")), m_files[0]);
            return;
        }
        QCOMPARE(albums.status(entry), OfflineAlbums::Status::notSaved);
        QVERIFY(!QFileInfo::exists(albums.albumFolder(entry.slug)));
        // Only the first request, on one connection to this server.
        QCOMPARE(m_server.requestCount(), 1);
        // The plain http target has the same port, so an attempt to follow it would appear here as
        // a second connection even if no request could be read from it.
        QCOMPARE(m_server.connectionCount() - connectionsBefore, 1);
    }

    // A failure of the second file: the first stays saved and named by the
    // manifest; nothing of the second is left, and the album says why.
    void aFailureKeepsWhatWasSaved_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("404") << Answer{.status = 404, .body = "weg"}
                             << "Speichern fehlgeschlagen: Der Server antwortet mit HTTP 404.";
        QTest::newRow("500") << Answer{.status = 500, .body = "kaputt"}
                             << "Speichern fehlgeschlagen: Der Server antwortet mit HTTP 500.";
        // 5,000 bytes arrive where 9,000 were announced. The same answer is given again on every
        // resumption, so the store runs out of attempts and has to report the file as incomplete.
        QTest::newRow("shorter than announced") << Answer{.body = QByteArray(5000, 'x'), .declaredLength = 9000}
                                                << "Speichern fehlgeschlagen: Die Datei kam unvollständig an.";
        QTest::newRow("stall") << Answer{.body = QByteArray(90'000, 'x'), .stallAfterBytes = 20'000}
                               << "Speichern fehlgeschlagen: Keine Daten vom Server innerhalb von 0.4 s.";
        QTest::newRow("empty body") << Answer{} << "Speichern fehlgeschlagen: Die Datei kam unvollständig an.";
    }

    void aFailureKeepsWhatWasSaved()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, failure);

        // The server announces the file, then fails to deliver it.
        answerInTurn("/media/zwei.mp3", {always(answer)});
        OfflineAlbums::Options sequential = options();
        // One at a time fixes the outcome: the first file is whole before the second fails, and
        // the third has not begun. With two at once the third might be saved as well, and the
        // manifest's count of one would depend on timing.
        sequential.parallel = 1;
        OfflineAlbums albums(directory(), sequential);
        const CatalogEntry entry = album();
        QVERIFY(save(albums, entry));
        QCOMPARE(albums.failure(entry.slug), failure);
        QCOMPARE(albums.status(entry), OfflineAlbums::Status::partlySaved);
        QCOMPARE(albums.mark(entry), QStringLiteral("teilweise offline verfügbar"));

        const QString folder = albums.albumFolder(entry.slug);
        QCOMPARE(testing::partsIn(folder), QStringList());
        QVERIFY(!QFileInfo::exists(folder + u'/' + savedFileName(fileUrl(1))));
        const std::optional<AlbumManifest> manifest = manifestOnDisk(entry.slug);
        QVERIFY(manifest);
        QCOMPARE(manifest->files.size(), 1);
        QCOMPARE(manifest->files[0].url, fileUrl(0));
        QCOMPARE(savedBytes(entry.slug, fileUrl(0)), m_files[0]);
        QCOMPARE(*resultOf(albums.localFile(fileUrl(1))), std::nullopt);

        // Once the server answers again, saving fetches only the rest.
        disconnect(m_switching);
        m_server.clearScripts();
        m_server.clearRequests();
        QVERIFY(save(albums, entry));
        QCOMPARE(albums.status(entry), OfflineAlbums::Status::saved);
        // The first file comes from the manifest of the failed save; only the second and the third
        // are fetched now.
        QCOMPARE(gets("/media/eins.mp3"), 0);
        QCOMPARE(savedBytes(entry.slug, fileUrl(1)), m_files[1]);
    }

    // The disk must hold what is left plus the reserve; a disk that fills up
    // during the save keeps what was saved before.
    void notEnoughSpace()
    {
        OfflineAlbums::Options tight = options();
        tight.reserveBytes = 10'000'000;
        // Replaces the real disk's figure. 4,900,001 bytes plus 10,000,000 of reserve exceed
        // 12,000,000, while either amount alone would fit, so the refusal proves that the two are
        // added.
        tight.freeSpace = [](const QString &) { return std::optional<qint64>(12'000'000); };
        OfflineAlbums albums(directory(), tight);
        const CatalogEntry entry = album();
        QVERIFY(save(albums, entry));
        QCOMPARE(albums.failure(entry.slug), QStringLiteral("Nicht genug Speicherplatz: gebraucht werden 4,9 MB und "
                                                            "10,0 MB Reserve, frei sind 12,0 MB."));
        // The sizes are known without any GET, so the refusal comes before a single file is
        // fetched.
        QCOMPARE(gets("/media/eins.mp3") + gets("/media/zwei.mp3") + gets("/media/drei.mp3"), 0);
        QVERIFY(!QFileInfo::exists(albums.albumFolder(entry.slug)));
    }

    void aFullDiskKeepsWhatWasSaved()
    {
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("needs /dev/full");
        OfflineAlbums::Options sequential = options();
        sequential.parallel = 1;
        OfflineAlbums albums(directory(), sequential);
        const CatalogEntry entry = album();
        // The store must have read its folder before the test adds to it: an album folder without
        // a manifest counts as a leftover and is deleted at that point, as the case of
        // "jugend-208" shows.
        QVERIFY(finish(albums.ready()));
        // The part of the second file is a disk without room.
        const QString folder = albums.albumFolder(entry.slug);
        QVERIFY(QDir().mkpath(folder));
        // Every write to /dev/full fails with "no space left on device". The link sits where the
        // store writes the unfinished second file, so the first file is saved normally and the
        // second meets a full disk.
        QVERIFY(QFile::link("/dev/full", folder + u'/' + savedFileName(fileUrl(1)) + ".teil"));
        QVERIFY(save(albums, entry));
        QCOMPARE(albums.failure(entry.slug), QStringLiteral("Nicht genug Speicherplatz"));
        QCOMPARE(albums.status(entry), OfflineAlbums::Status::partlySaved);
        QCOMPARE(savedBytes(entry.slug, fileUrl(0)), m_files[0]);
        QCOMPARE(manifestOnDisk(entry.slug)->files.size(), 1);
        QCOMPARE(testing::partsIn(folder), QStringList());
    }

    // Calling a save off, and removing a saved album, leave nothing of it.
    void cancelAndRemove()
    {
        // 1,200,000 bytes in pieces of 16,384 make 74 pieces, 30 ms apart: over two seconds,
        // enough to call the save off after the first 100,000 bytes and well before its end.
        m_server.script("/media/zwei.mp3", {.body = m_files[1], .chunkSize = 16'384, .chunkDelayMs = 30});
        OfflineAlbums albums(directory(), options());
        const CatalogEntry entry = testing::albumOf("jugend-204", {fileUrl(1)});
        albums.save(entry);
        QTRY_VERIFY_WITH_TIMEOUT(albums.progress(entry.slug) && albums.progress(entry.slug)->received > 100'000,
                                 saveTimeoutMs);
        albums.cancel(entry.slug);
        // Calling off takes effect only when the running download notices it, so the status is
        // awaited. The folder has a wait of its own below, since it may vanish later than the
        // status changes.
        QTRY_COMPARE_WITH_TIMEOUT(albums.status(entry), OfflineAlbums::Status::notSaved, saveTimeoutMs);
        // A save that the user ended is no failure and leaves no message.
        QCOMPARE(albums.failure(entry.slug), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(albums.albumFolder(entry.slug)), saveTimeoutMs);

        m_server.clearScripts();
        const CatalogEntry whole = album("jugend-205");
        QVERIFY(save(albums, whole));
        QCOMPARE(albums.status(whole), OfflineAlbums::Status::saved);
        QVERIFY(finish(albums.remove(whole.slug)));
        QCOMPARE(albums.status(whole), OfflineAlbums::Status::notSaved);
        QCOMPARE(albums.totalBytes(), 0);
        QVERIFY(!albums.hasSaved());
        QVERIFY(!QFileInfo::exists(albums.albumFolder(whole.slug)));
        QCOMPARE(*resultOf(albums.localFile(fileUrl(0))), std::nullopt);
    }

    // When the catalog gives a file of the album another URL, that file is
    // not saved; saving again fetches it alone and drops the old copy.
    void aCatalogChangeMakesAFileStale()
    {
        OfflineAlbums albums(directory(), options());
        const CatalogEntry before = album();
        QVERIFY(save(albums, before));
        // The file name follows from the URL, so the new address gets another name and the old
        // copy would stay behind unless the store deletes it.
        const QString oldCopy = albums.albumFolder(before.slug) + u'/' + savedFileName(fileUrl(1));
        QVERIFY(QFileInfo::exists(oldCopy));

        // The bytes are the same under a new URL, so only the address can make the copy stale. It
        // also keeps the expected total unchanged: an old copy still counted would add 1,200,000.
        QVERIFY(QFile::copy(m_media.filePath("zwei.mp3"), m_media.filePath("zwei-neu.mp3")));
        CatalogEntry after = before;
        after.audio[1].url = url("/media/zwei-neu.mp3");
        // The status is worked out for the entry passed in: the same slug is wholly saved for
        // `before` and partly for `after`.
        QCOMPARE(albums.status(after), OfflineAlbums::Status::partlySaved);
        QCOMPARE(*resultOf(albums.localFile(after.audio[1].url)), std::nullopt);
        QVERIFY(*resultOf(albums.localFile(after.audio[0].url)));

        m_server.clearRequests();
        QVERIFY(save(albums, after));
        QCOMPARE(albums.status(after), OfflineAlbums::Status::saved);
        QCOMPARE(gets("/media/zwei-neu.mp3"), 1);
        QCOMPARE(gets("/media/eins.mp3") + gets("/media/drei.mp3"), 0);
        QVERIFY(!QFileInfo::exists(oldCopy));
        const std::optional<AlbumManifest> manifest = manifestOnDisk(after.slug);
        QVERIFY(manifest);
        QCOMPARE(manifest->files.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(manifest->files[i].url, after.audio[i].url);
        QCOMPARE(albums.totalBytes(), 3'000'000 + 1'200'000 + 700'001);
    }

    // What a store reads from the folder: a file changed on disk, a damaged
    // manifest and the leftovers of a removal cut short count as not saved.
    void readsTheFolderWithSuspicion()
    {
        {
            // The scope ends this store before the folder is tampered with, so that the changes
            // are seen by a store that starts afterwards.
            OfflineAlbums albums(directory(), options());
            QVERIFY(save(albums, album("jugend-206")));
            QVERIFY(save(albums, album("jugend-207")));
            QVERIFY(save(albums, album("jugend-208")));
        }
        const QString folder = directory();
        // Four bytes instead of the 700,001 in the manifest: the size gives the change away. The
        // album's other two files stay valid, so it counts as partly saved.
        QVERIFY(testing::writeFile(folder + "/jugend-206/" + savedFileName(fileUrl(2)), "kurz"));
        QVERIFY(testing::writeFile(folder + "/jugend-207/album.json", "{\"title\": 3"));
        // A folder with audio but no manifest is what a removal leaves when it is cut short after
        // deleting the manifest. The next start finishes the job and deletes the folder.
        QVERIFY(QFile::remove(folder + "/jugend-208/album.json"));

        OfflineAlbums albums(directory(), options());
        QVERIFY(finish(albums.ready()));
        QCOMPARE(albums.status(album("jugend-206")), OfflineAlbums::Status::partlySaved);
        QCOMPARE(albums.status(album("jugend-207")), OfflineAlbums::Status::notSaved);
        QCOMPARE(albums.status(album("jugend-208")), OfflineAlbums::Status::notSaved);
        QCOMPARE(albums.savedSlugs(), QStringList{"jugend-206"});
        // Only the two intact files of "jugend-206" count. The audio of the other albums is
        // disregarded, although it was saved whole, because no readable manifest names it.
        QCOMPARE(albums.totalBytes(), 3'000'000 + 1'200'000);
        QVERIFY(!QFileInfo::exists(folder + "/jugend-208"));
    }

    // Built without saving: no saving, no copies, no folder, nothing on the album screen.
    void theSwitchOff()
    {
        QCOMPARE(OfflineAlbums::allowedByOperator(), bool(KESTRAVA_OFFLINE_AUDIO_BUILD));
        OfflineAlbums::Options off = options();
        // This option turns off one store at run time, so the test covers the disabled state in
        // builds of either kind.
        off.enabled = false;
        OfflineAlbums albums(directory(), off);
        const CatalogEntry entry = album();
        albums.save(entry);
        QCOMPARE(albums.status(entry), OfflineAlbums::Status::notSaved);
        QVERIFY(finish(albums.ready()));
        QCOMPARE(*resultOf(albums.localFile(fileUrl(0))), std::nullopt);
        QCOMPARE(albums.mark(entry), QString());

        OfflineAlbumState screen;
        screen.setAlbums(&albums);
        screen.setEntry(CatalogEntryValue(entry));
        QVERIFY(!screen.available());
        QVERIFY(!screen.canSave());
        // Called although canSave() is false: the refusal must lie in the code behind the button,
        // not only in its being hidden.
        screen.save();
        // Gives a request that was started by mistake the time to reach the server; without the
        // pause the count below would be zero too early to mean anything.
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount(), 0);
        QVERIFY(!QFileInfo::exists(directory()));
    }

    // The overview's row: the saved titles that the catalog holds, by title,
    // each saying how much of it is saved; it follows a removal.
    void theOverviewsRow()
    {
        OfflineAlbums albums(directory(), options());
        CatalogEntry zebra = album("jugend-210");
        zebra.title = "Zebra-Lieder";
        CatalogEntry apfel = album("jugend-211");
        // By code point "Ä" comes after "Z", so the expected order holds only with a comparison
        // that knows the language's alphabet.
        apfel.title = "Äpfel im Wald";
        CatalogEntry gone = album("jugend-212");
        QVERIFY(save(albums, zebra));
        QVERIFY(save(albums, apfel));
        QVERIFY(save(albums, gone));
        CatalogEntry changed = apfel;
        // The shelf holds this changed entry while the store saved the old one, which makes the
        // title partly saved. The new address needs no file, as nothing is fetched from it.
        changed.audio[2].url = url("/media/anders.mp3");

        Shelves shelves;
        shelves[YouthSection::music] = {ShelfItem{{CategoryPath{}}, zebra}};
        shelves[YouthSection::stories] = {ShelfItem{{CategoryPath{}}, changed}};
        OfflineTitles row;
        row.setShelves(shelves);
        row.setAlbums(&albums);
        // Two of the three saved albums: "jugend-212" is on no shelf, so the row has no entry to
        // show for it.
        QCOMPARE(row.count(), 2);
        QCOMPARE(row.titles()[0].entry.title, QStringLiteral("Äpfel im Wald"));
        QCOMPARE(row.titles()[0].description, QStringLiteral("Hörgeschichte, teilweise offline verfügbar"));
        QCOMPARE(row.titles()[1].description, QStringLiteral("Musik, offline verfügbar"));

        QVERIFY(finish(albums.remove(zebra.slug)));
        // The row is not given the store again, so it must have followed the store's own notice of
        // the removal.
        QCOMPARE(row.count(), 1);
        QCOMPARE(row.titles()[0].entry.slug, apfel.slug);
    }

    // The album screen's part through a save: the progress in its words, then
    // the saved state with its space, then a failure.
    void theAlbumScreensTexts()
    {
        m_server.script("/media/zwei.mp3", {.body = m_files[1], .chunkSize = 16'384, .chunkDelayMs = 20});
        OfflineAlbums albums(directory(), options());
        OfflineAlbumState screen;
        screen.setAlbums(&albums);
        const CatalogEntry entry = testing::albumOf("jugend-209", {fileUrl(1)});
        screen.setEntry(CatalogEntryValue(entry));
        // Saving is offered only once the store has read its folder, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(screen.canSave(), saveTimeoutMs);
        QVERIFY(!screen.saving() && !screen.saved());

        screen.save();
        QVERIFY(screen.saving());
        QVERIFY(!screen.canSave());
        // The first group is the percentage. Amounts use a decimal comma and units of 1,000,000
        // bytes, so 1,200,000 bytes read "1,2 MB".
        const QRegularExpression progress("^Wird gespeichert · ([0-9]+) % · ([0-9]+,[0-9]) von 1,2 MB$");
        // The text already matches at 0 %, so the percentage is checked as well; that proves that
        // the display moves. The slowed answer, 74 pieces 20 ms apart, keeps the save running for
        // about a second and a half meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(progress.match(screen.progressText()).hasMatch()
                                     && progress.match(screen.progressText()).captured(1).toInt() > 0,
                                 saveTimeoutMs);
        QVERIFY(screen.progressValue() > 0 && screen.progressValue() < 1);
        QTRY_VERIFY_WITH_TIMEOUT(screen.saved(), saveTimeoutMs);
        QCOMPARE(screen.progressText(), QString());
        // Both figures agree because this album is the only one in the store.
        QCOMPARE(screen.spaceText(),
                 QStringLiteral("Auf diesem Computer: 1,2 MB · alle gespeicherten Titel zusammen: 1,2 MB"));

        screen.remove();
        QTRY_VERIFY_WITH_TIMEOUT(screen.canSave(), saveTimeoutMs);
        m_server.script("/media/zwei.mp3", {.status = 404});
        screen.save();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.saving(), saveTimeoutMs);
        QCOMPARE(screen.failureText(), QStringLiteral("Speichern fehlgeschlagen: Der Server antwortet mit HTTP 404."));
        // A failure must not block the screen: the user can try again straight away.
        QVERIFY(screen.canSave());
    }
};

// Provides an application object with an event loop, which network and timers need, but no GUI, so
// the tests run without a display.
QTEST_GUILESS_MAIN(OfflineTest)
#include "tst_offline.moc"
