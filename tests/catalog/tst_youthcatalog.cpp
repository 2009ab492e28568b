// The catalog store against a real HTTPS server on the loopback interface.

#include "catalog/FormatError.h"
#include "catalog/YouthCatalog.h"
#include "catalog/YouthShelf.h"
#include "net/Deployment.h"
#include "net/Tls.h"
#include "support/DualStackLocalhost.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include "LoopbackServer.h"
#include "TestCertificates.h"

#include <QCoroFuture>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;
using testing::Answer;
using testing::LoopbackServer;
using testing::readFile;
using testing::writeFile;

namespace {

// The same constant forms the endpoint URL and keys the scripted answers and request counts, so a
// request for another path, such as the redirect's target, is counted apart.
const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");

// A valid document whose one music item carries `id`, padded with spaces to
// `size` bytes when that is given.
QByteArray catalogDocument(int id, qsizetype size = 0)
{
    // The item's only category is folder 10, whose parent is section 1, so a parsed document has
    // one entry on the music shelf. The three sections are all present because a document with
    // sections missing is rejected. The size is taken after the conversion to UTF-8, where the ö
    // counts as two bytes.
    QByteArray document =
        QStringLiteral(
            R"({"sections":[{"id":1,"label":"Musik"},{"id":2,"label":"Hörgeschichten"},{"id":3,"label":"E-Books"}],)"
            R"("folders":{"a":{"id":10,"parent":1,"label":"Lieder"}},)"
            R"("items":[{"id":%1,"name":"Lied %1","url":"https://kestrava.example/lied-%1","cats":[10],)"
            R"("html":"<a href='https://download.kestrava.example/lied-%1.mp3'>Lied</a>"}]})")
            .arg(id)
            .toUtf8();
    // JSON allows white space after the last brace, so padding changes the length and nothing
    // else. A requested size below the natural length leaves the document as it is; it is never
    // cut.
    if (size > document.size())
        document.append(QByteArray(size - document.size(), ' '));
    return document;
}

Answer json(const QByteArray &body)
{
    return Answer{.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = body};
}

// Captures the store's diagnostic lines.
QStringList diagnostics;
// Messages of other categories are dropped, not passed to the handler that was installed before.
// That includes the text of the qFatal calls below, though Qt still ends the program after them.
void captureDiagnostics(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "kestrava.catalog") == 0)
        diagnostics.append(message);
}

// What the screens would see at each notification.
struct Seen
{
    bool refreshing;
    bool offline;
    bool hasShelves;
    // Lets QCOMPARE compare whole lists of notifications, so their order and number are checked
    // along with their values.
    bool operator==(const Seen &) const = default;
};

// Records the store's public state at the moment of each notification, not afterwards. The tests
// declare it after the catalog it refers to, so it is destroyed first and its connection ends with
// it.
class Observer : public QObject
{
public:
    explicit Observer(YouthCatalog &catalog)
    {
        connect(&catalog, &YouthCatalog::changed, this, [this, &catalog] {
            seen.append({catalog.refreshing(), catalog.offline(), catalog.hasShelves()});
        });
    }
    QList<Seen> seen;
};

// Waits by running the event loop, which the store's coroutines need in order to go on; blocking
// on the future would stall them. A timeout ends the whole program through qFatal, because QVERIFY
// returns without a value and so cannot stand in a function that returns bool.
bool await(const QFuture<bool> &future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 30000))
        qFatal("the refresh did not end");
    return future.result();
}

void awaitTask(QCoro::Task<void> task)
{
    bool done = false;
    // The task is a parameter, not a capture, so it moves into the coroutine's own frame. The
    // captured flag is reached through the closure, which therefore has to outlive the coroutine.
    // It does, since this function returns only once the flag is set.
    auto finish = [&](QCoro::Task<void> inner) -> QCoro::Task<void> {
        co_await inner;
        done = true;
    };
    finish(std::move(task));
    if (!QTest::qWaitFor([&] { return done; }, 30000))
        qFatal("the task did not end");
}

} // namespace

// Each test scripts an answer on the server, builds a store on the cache path, drives it through
// refresh() or start(), and then compares the shelves, the cache file, the requests received and
// the diagnostic lines. The server and the folder are shared by all tests, so init() has to bring
// both back to a known state.
class YouthCatalogTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    LoopbackServer m_server;
    QTemporaryDir m_folder;

    // The folder Katalog does not exist when a test begins, so a successful save must create it
    // first. One test blocks exactly that step by putting a file in the folder's place.
    QString cacheFile() const { return m_folder.filePath("Katalog/jugend.json"); }

    YouthCatalog::Options options(HttpTimeouts timeouts = {}) const
    {
        YouthCatalog::Options options;
        // "localhost" resolves to ::1 and 127.0.0.1, as on a fresh Debian system.
        options.endpoint = m_server.url(catalogPath, "localhost");
        options.timeouts = timeouts;
        return options;
    }

    // The 400 ms limits lie between the delays in the rows of stallsTimeOut: far below 1000 and
    // 5000 ms, which must fail, and well above 100 ms, which must pass each single step.
    static HttpTimeouts shortTimeouts()
    {
        using std::chrono::milliseconds;
        return HttpTimeouts{milliseconds(2000), milliseconds(400), milliseconds(400)};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        // A copy of the current deployment gets the test's own CA file. This has to happen before
        // the first request, or the loopback server's certificate would not be accepted.
        Deployment deployment = Deployment::current();
        deployment.trustedCaFile = m_certificates.caFile();
        QCOMPARE(trustDeploymentCertificates(deployment), QString());
        testing::resolveLocalhostDualStack();
        QVERIFY(m_server.listen(m_certificates));
        // Installed last, so that messages from the setup above still reach the test's normal
        // output.
        qInstallMessageHandler(captureDiagnostics);
    }

    // QtTest calls this before each test and each data row. Because the recorded requests and
    // diagnostics are emptied here, the tests can compare with absolute counts.
    void init()
    {
        m_server.clearScripts();
        m_server.clearRequests();
        // Removes the folder itself with its content, hence the mkpath that follows; the path kept
        // in m_folder stays the same.
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        diagnostics.clear();
    }

    void defaultsToTheOperatorsEndpoint()
    {
        QCOMPARE(YouthCatalog::defaultEndpoint(),
                 QUrl("https://" + Deployment::current().catalogHost + "/wp-json/kestrava-youth/v1/catalog"));
        const YouthCatalog::Options defaults;
        QCOMPARE(defaults.timeouts.connect, std::chrono::milliseconds(10000));
        QCOMPARE(defaults.timeouts.response, std::chrono::milliseconds(15000));
        QCOMPARE(defaults.timeouts.chunk, std::chrono::milliseconds(15000));
        QCOMPARE(defaults.timeouts.whole, std::chrono::milliseconds(300000));
        // 12 MiB, that is 12 * 1,048,576 bytes. The tests for a body at the limit and one byte
        // beyond it repeat this number, so a new limit has to be entered in all three places.
        QCOMPARE(defaults.maxBodyBytes, 12'582'912);
    }

    void refreshLoadsSavesAndNotifies()
    {
        const QByteArray body = catalogDocument(7);
        m_server.script(catalogPath, json(body));
        YouthCatalog catalog(cacheFile(), options());
        Observer observer(catalog);

        QVERIFY(await(catalog.refresh()));
        QCOMPARE(*catalog.shelves(), parseYouthShelfBytes(body));
        QCOMPARE(catalog.shelves()->operator[](YouthSection::music).size(), 1);
        QVERIFY(!catalog.offline());
        QCOMPARE(readFile(cacheFile()), body);
        // Two notifications are expected: one as the refresh begins, still without shelves, and
        // one at its end with the new shelves already in place. A screen that redraws on the
        // second never sees the refresh ended but the shelves missing.
        QCOMPARE(observer.seen, (QList<Seen>{{true, false, false}, {false, false, true}}));

        const testing::ReceivedRequest request = m_server.lastRequest(catalogPath);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(request.header("cache-control"), QByteArray("no-cache"));
        // The single query item is the `_v` parameter, whose value the next test examines.
        QCOMPARE(request.query.queryItems().size(), 1);
        QVERIFY(diagnostics.isEmpty());
    }

    void versionParameterCountsWholeMinutes()
    {
        m_server.script(catalogPath, json(catalogDocument(7)));
        // One second into minute 29,000,000. Adding 58 s gives second 59 of the same minute; the
        // further 2 s reach second 61, which is minute 29,000,001.
        qint64 now = 29'000'000LL * 60'000 + 1'000;
        YouthCatalog::Options withClock = options();
        // The clock reads the local variable by reference, so advancing `now` between refreshes
        // moves the store's time without waiting.
        withClock.clock = [&now] { return now; };
        YouthCatalog catalog(cacheFile(), withClock);

        QVERIFY(await(catalog.refresh()));
        now += 58'000; // still the same minute
        QVERIFY(await(catalog.refresh()));
        now += 2'000;
        QVERIFY(await(catalog.refresh()));
        const QList<testing::ReceivedRequest> requests = m_server.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].query.queryItemValue("_v"), QStringLiteral("29000000"));
        QCOMPARE(requests[1].query.queryItemValue("_v"), QStringLiteral("29000000"));
        QCOMPARE(requests[2].query.queryItemValue("_v"), QStringLiteral("29000001"));
    }

    // The message column holds only the start of the expected text. Where it ends after the colon,
    // the detail that follows is left open.
    void handledFailuresKeepTheOldCatalog_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("message");

        // The target is scripted with a valid catalog, so a redirect that was followed would
        // succeed and be noticed through the request count.
        Answer moved{.status = 301, .headers = {{"Location", "/elsewhere"}}};
        QTest::newRow("redirect is not followed") << moved << "HttpError: Jugendkatalog HTTP 301";
        QTest::newRow("not modified") << Answer{.status = 304} << "HttpError: Jugendkatalog HTTP 304";
        QTest::newRow("server error") << Answer{.status = 503, .body = "busy"} << "HttpError: Jugendkatalog HTTP 503";
        // The limit is 12,582,912 bytes. The document is valid apart from its length, so nothing
        // but the size check can refuse it.
        QTest::newRow("one byte too many")
            << json(catalogDocument(8, 12'582'913)) << "FormatException: Jugendkatalog ist zu groß";
        // The byte 0xFF occurs in no valid UTF-8 text.
        QTest::newRow("invalid UTF-8") << json("{\"sections\":[],\"items\":[\"\xff\"]}") << "FormatException: ";
        QTest::newRow("invalid JSON") << json("{\"sections\":") << "FormatException: ";
        QTest::newRow("not a catalog") << json(R"({"sections":{}, "items":[]})")
                                       << "FormatException: Ungültiger Jugendkatalog";
        QTest::newRow("sections incomplete") << json(R"({"sections":[{"id":1,"label":"Musik"}], "items":[]})")
                                             << "FormatException: Ungültige Jugendrubriken";
        QTest::newRow("body cut short") << Answer{.status = 200, .body = catalogDocument(9), .cutAfterBytes = 40}
                                        << "ConnectionError: ";
    }

    void handledFailuresKeepTheOldCatalog()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, message);
        const QByteArray cached = catalogDocument(7);
        m_server.script(catalogPath, json(cached));
        m_server.script("/elsewhere", json(catalogDocument(99)));
        // The first refresh must succeed, so that there are shelves and a cache file which the
        // failing one could damage.
        YouthCatalog catalog(cacheFile(), options());
        QVERIFY(await(catalog.refresh()));
        const Shelves before = *catalog.shelves();

        m_server.script(catalogPath, answer);
        // Attached after the first refresh, so it records the two notifications of the failing one
        // alone. Both show shelves, as the old catalog stays visible while the refresh runs and
        // after it fails.
        Observer observer(catalog);
        QVERIFY(!await(catalog.refresh()));
        QVERIFY(catalog.offline());
        QCOMPARE(*catalog.shelves(), before);
        QCOMPARE(readFile(cacheFile()), cached);
        QCOMPARE(m_server.requestCount("/elsewhere"), 0);
        QCOMPARE(observer.seen, (QList<Seen>{{true, false, true}, {false, true, true}}));
        QCOMPARE(diagnostics.size(), 1);
        QVERIFY2(diagnostics[0].startsWith("Jugendkatalog konnte nicht geladen werden: " + message),
                 qPrintable(diagnostics[0]));
    }

    void bodyAtTheLimitIsAccepted()
    {
        const QByteArray body = catalogDocument(8, 12'582'912);
        // Sent in pieces of 1 MiB, so the body arrives in twelve parts and the limit is tested
        // against their sum.
        m_server.script(catalogPath, Answer{.status = 200, .body = body, .chunkSize = 1 << 20});
        YouthCatalog catalog(cacheFile(), options());
        QVERIFY(await(catalog.refresh()));
        // The cache holds the bytes as received, padding included, and not a document written anew
        // from the parsed shelves.
        QCOMPARE(readFile(cacheFile()), body);
    }

    void stallsTimeOut_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("no response head") << Answer{.status = 200, .body = catalogDocument(7), .headDelayMs = 5000};
        QTest::newRow("body stalls") << Answer{.status = 200, .body = catalogDocument(7), .stallAfterBytes = 10};
        QTest::newRow("body trickles too slowly")
            << Answer{.status = 200, .body = catalogDocument(7), .chunkSize = 1, .chunkDelayMs = 1000};
        // Each byte in time for the step's limit, the whole far too slow.
        QTest::newRow("body trickles just fast enough for each step")
            << Answer{.status = 200, .body = catalogDocument(7), .chunkSize = 1, .chunkDelayMs = 100};
    }

    void stallsTimeOut()
    {
        QFETCH(Answer, answer);
        m_server.script(catalogPath, answer);
        HttpTimeouts timeouts = shortTimeouts();
        // The row with one byte every 100 ms never reaches a 400 ms limit, so this one has to end
        // it. After 1500 ms about 15 of the document's several hundred bytes have come; the whole
        // would take more than 20 s.
        timeouts.whole = std::chrono::milliseconds(1500);
        YouthCatalog catalog(cacheFile(), options(timeouts));
        QVERIFY(!await(catalog.refresh()));
        QVERIFY(catalog.offline());
        QVERIFY(!catalog.hasShelves());
        // value(0) gives an empty string when nothing was logged, so the check fails in the
        // ordinary way, where an index into an empty list would be an error of its own.
        QVERIFY2(diagnostics.value(0).contains("TimeoutError"), qPrintable(diagnostics.value(0)));
        QVERIFY(!QFileInfo::exists(cacheFile()));
    }

    void unreachableServerIsAHandledFailure()
    {
        LoopbackServer down;
        QVERIFY(down.listen(m_certificates));
        const QUrl endpoint = down.url(catalogPath, "localhost");
        // Listening first yields a port that was really assigned; once the server is closed,
        // nothing answers there. A separate server is used so that the shared one stays up for the
        // other tests.
        down.close();
        YouthCatalog::Options unreachable = options();
        unreachable.endpoint = endpoint;
        YouthCatalog catalog(cacheFile(), unreachable);
        QVERIFY(!await(catalog.refresh()));
        QVERIFY(catalog.offline());
        QVERIFY(diagnostics.value(0).startsWith("Jugendkatalog konnte nicht geladen werden: ConnectionError: "));
    }

    void failingSaveStillShowsTheNewCatalog()
    {
        // The cache's folder cannot be created where a file stands.
        QVERIFY(writeFile(m_folder.filePath("Katalog"), "kein Ordner"));
        const QByteArray body = catalogDocument(7);
        m_server.script(catalogPath, json(body));
        YouthCatalog catalog(cacheFile(), options());
        // The result tells whether a catalog was loaded, not whether it was saved. A failed save
        // therefore leaves it true and offline() false, and shows in the diagnostics alone.
        QVERIFY(await(catalog.refresh()));
        QCOMPARE(*catalog.shelves(), parseYouthShelfBytes(body));
        QVERIFY(!catalog.offline());
        QCOMPARE(diagnostics.size(), 1);
        QVERIFY2(diagnostics[0].startsWith("Jugendkatalog konnte nicht gespeichert werden: FileSystemError: "),
                 qPrintable(diagnostics[0]));
    }

    void quickRefreshesShareOneRequest()
    {
        // The delay keeps the first request unanswered while the second refresh is asked for.
        m_server.script(catalogPath, Answer{.status = 200, .body = catalogDocument(7), .headDelayMs = 200});
        YouthCatalog catalog(cacheFile(), options());
        const QFuture<bool> first = catalog.refresh();
        const QFuture<bool> second = catalog.refresh();
        // True before the event loop has run again, so refresh() sets the state during the call
        // itself.
        QVERIFY(catalog.refreshing());
        QVERIFY(await(first));
        QVERIFY(await(second));
        QCOMPARE(m_server.requestCount(catalogPath), 1);
        QVERIFY(!catalog.refreshing());
    }

    void startReadsTheCacheThenRefreshes_data()
    {
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<bool>("usable");
        QTest::newRow("good cache") << catalogDocument(5) << true;
        QTest::newRow("broken cache") << QByteArray("{\"sections\":[") << false;
        // A null array, unlike an empty one, is the sign for writing no cache file at all.
        QTest::newRow("no cache") << QByteArray() << false;
    }

    void startReadsTheCacheThenRefreshes()
    {
        QFETCH(QByteArray, cache);
        QFETCH(bool, usable);
        if (!cache.isNull())
            QVERIFY(writeFile(cacheFile(), cache));
        // The refresh is made to fail, so any shelves present at the end must come from the cache.
        m_server.script(catalogPath, Answer{.status = 503});
        YouthCatalog catalog(cacheFile(), options());
        Observer observer(catalog);
        awaitTask(catalog.start());

        QCOMPARE(catalog.hasShelves(), usable);
        if (usable)
            QCOMPARE(*catalog.shelves(), parseYouthShelfBytes(cache));
        QVERIFY(catalog.offline());
        QCOMPARE(m_server.requestCount(catalogPath), 1);
        QList<Seen> expected{{true, false, usable}, {false, true, usable}};
        // A usable cache adds a notification of its own before the refresh begins: {false, false,
        // true}, then {true, false, true}, then {false, true, true}. An unusable one adds none.
        if (usable)
            expected.prepend({false, false, true});
        QCOMPARE(observer.seen, expected);
        // The cache is left as it was; a broken or missing one goes unmentioned.
        QCOMPARE(readFile(cacheFile()), cache);
        QCOMPARE(diagnostics.size(), usable ? 2 : 1);
        QVERIFY(diagnostics.last().startsWith(
            "Jugendkatalog konnte nicht geladen werden: HttpError: Jugendkatalog HTTP 503"));
    }

    // What is no cache file of at most a catalog's size is read neither for
    // ever nor whole: one line, then the refresh as without a cache.
    void somethingElseInTheCachesPlaceIsNoCache_data()
    {
        QTest::addColumn<int>("hostile"); // testing::Hostile
        QTest::newRow("a pipe without a writer") << int(testing::Hostile::Pipe);
        QTest::newRow("a link to /dev/zero") << int(testing::Hostile::EndlessDevice);
        QTest::newRow("800 MB") << int(testing::Hostile::Huge);
    }

    void somethingElseInTheCachesPlaceIsNoCache()
    {
        QFETCH(int, hostile);
        QVERIFY(testing::placeHostile(cacheFile(), testing::Hostile(hostile)));
        // The guard also runs when a failing QVERIFY returns early. Declared before the catalog,
        // it runs after the catalog has been destroyed.
        const auto releasing = qScopeGuard([this] { testing::releasePipe(cacheFile()); });
        m_server.script(catalogPath, Answer{.status = 503});
        YouthCatalog catalog(cacheFile(), options());
        awaitTask(catalog.start());
        QVERIFY(!catalog.hasShelves() && catalog.offline());
        QCOMPARE(m_server.requestCount(catalogPath), 1);
        // One line for the cache and one for the refresh, in that order, so the first is the one
        // to examine.
        QCOMPARE(diagnostics.size(), 2);
        QVERIFY2(diagnostics.first().startsWith("Jugendkatalog konnte nicht geladen werden: FileSystemError: "),
                 qPrintable(diagnostics.first()));
    }

    void aRefreshThatEndsFirstWinsOverTheCache()
    {
        QVERIFY(writeFile(cacheFile(), catalogDocument(5)));
        const QByteArray fresh = catalogDocument(6);
        m_server.script(catalogPath, json(fresh));
        YouthCatalog catalog(cacheFile(), options());
        QVERIFY(await(catalog.refresh()));
        awaitTask(catalog.start());
        QCOMPARE(*catalog.shelves(), parseYouthShelfBytes(fresh));
    }

    void aStoreDestroyedMidwayIsLeftAlone()
    {
        QVERIFY(writeFile(cacheFile(), catalogDocument(5)));
        m_server.script(catalogPath, Answer{.status = 200, .body = catalogDocument(7), .headDelayMs = 200});
        auto *catalog = new YouthCatalog(cacheFile(), options());
        catalog->startInBackground();
        // The future is held outside the store and outlives it. It must still finish, with false,
        // or whoever waits on it would wait for ever.
        const QFuture<bool> refreshing = catalog->refresh();
        delete catalog;
        QVERIFY(!await(refreshing));
        // Retries for a while, since the request may reach the server only after the store is
        // gone.
        QTRY_COMPARE(m_server.requestCount(catalogPath), 1);
        // Longer than the 200 ms by which the answer is delayed, so a refresh that was still alive
        // would have had time to overwrite the cache with item 7.
        QTest::qWait(300);
        QCOMPARE(readFile(cacheFile()), catalogDocument(5));
    }

    void disposeSilencesARunningRefresh()
    {
        const QByteArray body = catalogDocument(7);
        m_server.script(catalogPath, Answer{.status = 200, .body = body, .headDelayMs = 200});
        YouthCatalog catalog(cacheFile(), options());
        const QFuture<bool> refreshing = catalog.refresh();
        // Connected after refresh() was called, so the notification that announces its beginning
        // is not counted.
        QSignalSpy changes(&catalog, &YouthCatalog::changed);
        catalog.dispose();
        QVERIFY(await(refreshing));
        QCOMPARE(changes.count(), 0);
        // The refresh still completed: fields updated, cache written.
        QVERIFY(catalog.hasShelves());
        QCOMPARE(readFile(cacheFile()), body);
        // After dispose(), start() still completes but sends no request and notifies nobody: the
        // count stays at the one request made before.
        awaitTask(catalog.start());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_server.requestCount(catalogPath), 1);
    }
};

// Creates a QCoreApplication, which supplies the event loop, and needs no display.
QTEST_GUILESS_MAIN(YouthCatalogTest)
#include "tst_youthcatalog.moc"
