// Covers over the application's network access, against the loopback HTTPS server.

#include "LoopbackServer.h"
#include "core/PendingWork.h"
#include "net/UrlRule.h"
#include "shell/CoverDiskCache.h"
#include "shell/CoverImages.h"
#include "shell/CoverPicture.h"
#include "shell/MediaNetworkAccess.h"
#include "support/ApplicationModules.h"
#include "support/TestFolder.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace kestrava;
using testing::Answer;

namespace {

// The buffer writes straight into bytes, so the finished PNG is returned without touching the
// disk. One flat colour keeps the body small whatever the size asked for.
QByteArray pngOf(QSize size, Qt::GlobalColor color)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Covers in an engine of their own, as the screens show them: through the
// deployment's network access, with copies on disk when a folder is given.
class Pictures
{
public:
    // The factory has to be in place before the engine makes its first network manager, so it is
    // set before any component is loaded.
    Pictures(const QStringList &allowedHosts, const QString &cacheFolder = QString())
        : m_factory(allowedHosts, std::chrono::milliseconds(5000), cacheFolder)
    {
        m_engine.setNetworkAccessManagerFactory(&m_factory);
        m_engine.addImportPath("qrc:/");
    }

    // The pictures go first, while their engine still exists. The members then go in reverse
    // order: the engine, and last the factory it points to.
    ~Pictures() { m_pictures.clear(); }

    // Returns null when no CoverPicture could be made. Otherwise the pointer still belongs to
    // m_pictures: it holds until drop() or the end of this object, and callers must not delete it.
    CoverPicture *show(const QUrl &source, const QUrl &fallback, QSize size = QSize(76, 40))
    {
        QQmlComponent component(&m_engine);
        component.setData("import Kestrava.Jugend\nCoverPicture {}", QUrl());
        // beginCreate() stops before the component is complete, which leaves room to set the
        // properties first. The picture then never starts out with a source but no size or
        // fallback.
        std::unique_ptr<CoverPicture> cover(qobject_cast<CoverPicture *>(component.beginCreate(m_engine.rootContext())));
        if (!cover)
            return nullptr;
        cover->setSize(size);
        cover->setSource(source);
        cover->setFallback(fallback);
        // Only now does the item count as complete, with size, source and fallback all known.
        component.completeCreate();
        m_pictures.push_back(std::move(cover));
        return m_pictures.back().get();
    }

    // Destroys the picture at once, so the caller's pointer dangles afterwards. A pointer that is
    // not in the list changes nothing.
    void drop(CoverPicture *picture)
    {
        std::erase_if(m_pictures, [picture](const std::unique_ptr<CoverPicture> &each) { return each.get() == picture; });
    }

    // Looked up through the engine, so hold(), pending() and cached() concern the pictures of this
    // object and not those of another Pictures.
    CoverImages &images() { return CoverImages::of(m_engine); }

private:
    // Declared before the engine, and so destroyed after it: the engine keeps a plain pointer to
    // the factory and does not own it.
    MediaNetworkAccessFactory m_factory;
    QQmlEngine m_engine;
    std::vector<std::unique_ptr<CoverPicture>> m_pictures;
};

// Runs the event loop until the picture is ready, and gives false after ten seconds. The fallback
// counts as ready too, so a test that cares which picture is shown must also compare shownUrl().
bool ready(CoverPicture *picture)
{
    return QTest::qWaitFor([picture] { return picture->status() == CoverPicture::Status::Ready; }, 10000);
}

} // namespace

// One server and one media folder serve all the tests. The request counts start anew for each data
// row, but the answers scripted in initTestCase() stay, so a test that closes the server has to
// open it again for those that follow.
class CoversTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_media;
    // A plain file path, filled in by initTestCase(); the tests turn it into a URL with
    // QUrl::fromLocalFile().
    QString m_fallback;
    // Only "localhost" is the deployment's; the server also answers as 127.0.0.1.
    const QStringList m_allowedHosts{"localhost", "www.localhost"};

    // The server under its permitted name. m_server.url() without a host gives the same server
    // under a name that is not in m_allowedHosts, which is how the tests reach "another host"
    // without a second server.
    QUrl allowed(const QString &path) const { return m_server.url(path, "localhost"); }

    // Each call has a network manager of its own, so no open connection carries over between rows.
    // The reply is declared after the manager and therefore goes before it. No row expects
    // TimeoutError, so a request that hangs fails the comparison.
    QNetworkReply::NetworkError fetch(const QUrl &url)
    {
        MediaNetworkAccessManager network(m_allowedHosts);
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000))
            return QNetworkReply::TimeoutError;
        return reply->error();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        // Requests without a configuration of their own use the default one, so it must be set
        // before the first request goes out; otherwise the handshake with the test server would
        // not accept its certificate.
        QSslConfiguration::setDefaultConfiguration(m_certificates.clientConfiguration());
        // Cover and fallback have the same size and differ only in colour, so the tests tell them
        // apart by shownUrl() and not by their dimensions.
        QImage picture(38, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(m_media.filePath("cover.png")));
        picture.fill(Qt::blue);
        m_fallback = m_media.filePath("fallback.png");
        QVERIFY(picture.save(m_fallback));
        m_server.serveFolder("/media", m_media.path());
        // The redirect answers below contain full addresses of this server, port included, so it
        // has to be listening before they are scripted.
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        m_server.script("/moved", {.status = 302, .headers = {{"Location", allowed("/media/cover.png").toEncoded()}}});
        m_server.script("/away",
                        {.status = 302, .headers = {{"Location", m_server.url("/media/cover.png").toEncoded()}}});
        // An allowed host, but over http: only the scheme is a reason to refuse this one.
        m_server.script("/downgrade", {.status = 301, .headers = {{"Location", "http://localhost/media/cover.png"}}});
        ::testing::registerApplicationModules();
    }

    // QtTest calls this before every row of a data-driven test, so the counts in one row do not
    // include requests of the row before.
    void init() { m_server.clearRequests(); }

    void onlyTheDeploymentsHostsOverHttps_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("allowed host, any port") << QUrl("https://localhost:8443/a.png") << true;
        QTest::newRow("the www form") << QUrl("https://WWW.localhost/a.png") << true;
        QTest::newRow("other host") << QUrl("https://127.0.0.1/a.png") << false;
        QTest::newRow("http") << QUrl("http://localhost/a.png") << false;
        QTest::newRow("user information") << QUrl("https://me@localhost/a.png") << false;
        QTest::newRow("file") << QUrl("file:///etc/passwd") << false;
    }

    // Tests the rule alone, without sending anything. The fetched bool hides the member function
    // allowed() inside this body.
    void onlyTheDeploymentsHostsOverHttps()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedUrl(url, m_allowedHosts), allowed);
    }

    // The two errors tell when a request was stopped. ContentAccessDenied means the first address
    // was refused, so nothing went out; OperationCanceledError means the server was asked and the
    // redirect it answered with was refused.
    void requestsAndRedirects_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("viaAllowedHost");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::newRow("a cover") << "/media/cover.png" << true << QNetworkReply::NoError;
        QTest::newRow("redirect within the deployment") << "/moved" << true << QNetworkReply::NoError;
        QTest::newRow("redirect to another host") << "/away" << true << QNetworkReply::OperationCanceledError;
        QTest::newRow("redirect to http") << "/downgrade" << true << QNetworkReply::OperationCanceledError;
        QTest::newRow("another host is not asked") << "/media/cover.png" << false << QNetworkReply::ContentAccessDenied;
    }

    void requestsAndRedirects()
    {
        QFETCH(QString, path);
        QFETCH(bool, viaAllowedHost);
        QFETCH(QNetworkReply::NetworkError, error);
        m_server.clearRequests();
        const QNetworkReply::NetworkError result = fetch(viaAllowedHost ? allowed(path) : m_server.url(path));
        QCOMPARE(result, error);
        // A refused target is never requested.
        if (!viaAllowedHost || path == "/away" || path == "/downgrade")
            QCOMPARE(m_server.requestCount("/media/cover.png"), 0);
    }

    // The failing rows end in different places: an answer without the file, an answer that does
    // not decode, and a redirect that is refused. All must lead to the same fallback.
    void aCoverThatCannotBeLoadedShowsTheFallback_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("showsSource");
        QTest::newRow("loaded") << "/media/cover.png" << true;
        QTest::newRow("redirected within the deployment") << "/moved" << true;
        QTest::newRow("missing") << "/media/none.png" << false;
        QTest::newRow("not a picture") << "/media" << false;
        QTest::newRow("redirected elsewhere") << "/away" << false;
    }

    void aCoverThatCannotBeLoadedShowsTheFallback()
    {
        QFETCH(QString, path);
        QFETCH(bool, showsSource);

        QQmlEngine engine;
        MediaNetworkAccessFactory factory(m_allowedHosts);
        engine.setNetworkAccessManagerFactory(&factory);
        engine.addImportPath("qrc:/");
        QQmlComponent component(&engine);
        component.setData("import Kestrava.Jugend\nCoverPicture { width: 76; height: 40 }", QUrl());
        std::unique_ptr<CoverPicture> cover(qobject_cast<CoverPicture *>(component.beginCreate(engine.rootContext())));
        QVERIFY(cover);
        cover->setSource(allowed(path));
        cover->setFallback(QUrl::fromLocalFile(m_fallback));
        component.completeCreate();

        QTRY_VERIFY_WITH_TIMEOUT(cover->status() == CoverPicture::Status::Ready, 10000);
        // After a redirect shownUrl() is still the address that was set: the "/moved" row expects
        // "/moved", not "/media/cover.png".
        QCOMPARE(cover->shownUrl(), showsSource ? allowed(path) : QUrl::fromLocalFile(m_fallback));
        // PendingWork is a single instance for the whole process, so work left over here would
        // also upset the check in aPictureThatGoesCancelsItsDownload().
        QVERIFY(!PendingWork::instance().busy());
    }

    // Decoded at the size shown, not larger, and shared by the pictures of
    // one address and size: one download, one decoded copy.
    void aCoverIsDecodedAtTheSizeShownAndShared()
    {
        m_server.script("/big.png", {.body = pngOf({600, 316}, Qt::darkGreen)});
        Pictures pictures(m_allowedHosts);
        CoverPicture *one = pictures.show(allowed("/big.png"), QUrl::fromLocalFile(m_fallback));
        CoverPicture *two = pictures.show(allowed("/big.png"), QUrl::fromLocalFile(m_fallback));
        QVERIFY(ready(one) && ready(two));
        QCOMPARE(one->shownUrl(), allowed("/big.png"));
        // The size of the picture as the server sent it, not of the smaller decoded copy checked
        // below.
        QCOMPARE(one->pictureSize(), QSize(600, 316));
        QCOMPARE(m_server.requestCount("/big.png"), 1);
        const std::optional<CoverImage> decoded = pictures.images().cached(allowed("/big.png"), QSize(76, 40));
        QVERIFY(decoded);
        // Just covering 76 x 40: 600 x 316 scaled by 40 / 316.
        QCOMPARE(decoded->image.size(), QSize(76, 40));

        // A picture of another size gets a copy of its own, from the same bytes.
        CoverPicture *large = pictures.show(allowed("/big.png"), QUrl::fromLocalFile(m_fallback), QSize(300, 158));
        QVERIFY(ready(large));
        // Exactly half: 600 x 316 scaled by 300 / 600 gives 300 x 158, so nothing is rounded.
        QCOMPARE(pictures.images().cached(allowed("/big.png"), QSize(300, 158))->image.size(), QSize(300, 158));
    }

    // While the first frame is made, pictures are asked for but neither read
    // nor decoded; a picture that goes meanwhile is never fetched.
    void heldPicturesWaitForTheRelease()
    {
        Pictures pictures(m_allowedHosts);
        // Has to come before the first show(), or a picture could start loading before the hold
        // takes effect.
        pictures.images().hold();
        // This one is a local file and the next one comes from the server. Any request for the
        // cover can therefore only stem from the picture that is dropped.
        CoverPicture *kept = pictures.show(QUrl::fromLocalFile(m_media.filePath("cover.png")), QUrl());
        CoverPicture *gone = pictures.show(allowed("/media/cover.png"), QUrl::fromLocalFile(m_fallback));
        // The pictures ask once their item is complete.
        QTRY_COMPARE(pictures.images().pending(), 2);
        // A decode that had started would be done and delivered by now.
        QThreadPool::globalInstance()->waitForDone();
        // Waiting for the pool does not run this thread's event loop, so whatever the workers
        // posted here is handled now, before the status is read.
        QCoreApplication::processEvents();
        QCOMPARE(kept->status(), CoverPicture::Status::Loading);
        pictures.drop(gone);
        // Dropping a held picture withdraws its request at once, from two to one, without the
        // event loop running in between.
        QCOMPARE(pictures.images().pending(), 1);

        pictures.images().release();
        QVERIFY(ready(kept));
        QCOMPARE(m_server.requestCount("/media/cover.png"), 0);
    }

    // A picture that goes before its cover arrives takes the download with it;
    // those still waiting for a connection are never sent.
    void aPictureThatGoesCancelsItsDownload()
    {
        Pictures pictures(m_allowedHosts);
        QList<CoverPicture *> shown;
        // Ten covers against six connections leave four waiting. Every path is different because
        // pictures of one address share a single download, and the answers are held back for three
        // seconds so that no connection becomes free while the requests are counted.
        for (int i = 0; i < 10; ++i) {
            const QString path = QStringLiteral("/slow/%1.png").arg(i);
            m_server.script(path, {.body = pngOf({38, 20}, Qt::red), .headDelayMs = 3000});
            shown.append(pictures.show(allowed(path), QUrl::fromLocalFile(m_fallback)));
        }
        // HTTP/1.1 asks a host on six connections at most.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 6, 5000);
        // The waiting ones go first, so that none of them takes the place of a
        // download that goes.
        std::reverse(shown.begin(), shown.end());
        // The pointers in the list dangle after this loop; it is not used again.
        for (CoverPicture *picture : shown)
            pictures.drop(picture);
        // Checked without running the event loop since the last drop, so cancelling has to take
        // effect within the drop itself.
        QVERIFY(!PendingWork::instance().busy());
        QCOMPARE(pictures.images().pending(), 0);
        // Closing the sockets does need the event loop on both sides, so this one is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnectionCount(), 0, 5000);
        // Gives a wrongly sent seventh request the time to arrive; without the pause the count
        // below could be read too early to notice it.
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount(), 6);
    }

    // Many covers at once: never more than six at a time from one host, all shown in the end.
    void atMostSixAtATimeFromAHost()
    {
        int asked = 0;
        int answered = 0;
        int mostAtOnce = 0;
        // Requests received less answers begun is the number in progress. With nine asked and
        // three answered, for example, six are open, and the highest such value is kept.
        const auto received = connect(&m_server, &testing::LoopbackServer::requestReceived, this, [&] {
            ++asked;
            mostAtOnce = std::max(mostAtOnce, asked - answered);
        });
        const auto responded = connect(&m_server, &testing::LoopbackServer::responding, this,
                                       [&answered] { ++answered; });
        Pictures pictures(m_allowedHosts);
        QList<CoverPicture *> shown;
        for (int i = 0; i < 20; ++i) {
            const QString path = QStringLiteral("/many/%1.png").arg(i);
            // The short delay makes the requests overlap. Twenty covers over six connections take
            // at least four rounds, about 400 ms, well within the limit of ready().
            m_server.script(path, {.body = pngOf({38, 20}, Qt::red), .headDelayMs = 100});
            shown.append(pictures.show(allowed(path), QUrl::fromLocalFile(m_fallback)));
        }
        for (CoverPicture *picture : shown) {
            QVERIFY(ready(picture));
            // A fallback would be ready as well, but its path does not begin with "/many/", which
            // is six characters long.
            QCOMPARE(picture->shownUrl().path().left(6), QStringLiteral("/many/"));
        }
        // The lambdas write to locals of this function while the server lives on, so they are
        // disconnected before those locals go.
        disconnect(received);
        disconnect(responded);
        QCOMPARE(asked, 20);
        // Equal to six, not merely below it: this also fails when the covers are loaded one after
        // the other.
        QCOMPARE(mostAtOnce, 6);
    }

    // The copies on disk stand in when the server cannot be reached, so that
    // a start without network shows the covers it showed before.
    void theDiskCacheShowsCoversWhenTheServerIsDown()
    {
        // Declared outside both blocks, so that the folder outlasts the first engine and the
        // second one finds the copies in it.
        QTemporaryDir cache;
        {
            // The block ends this engine and the images it holds in memory. What the offline part
            // shows can then only come from the folder.
            Pictures online(m_allowedHosts, cache.path());
            CoverPicture *cover = online.show(allowed("/media/cover.png"), QUrl::fromLocalFile(m_fallback));
            QVERIFY(ready(cover));
            QCOMPARE(cover->shownUrl(), allowed("/media/cover.png"));
        }
        // Read before closing, so that the server can come back at the same place.
        const quint16 port = m_server.port();
        m_server.close();
        {
            Pictures offline(m_allowedHosts, cache.path());
            CoverPicture *cover = offline.show(allowed("/media/cover.png"), QUrl::fromLocalFile(m_fallback));
            QVERIFY(ready(cover));
            QCOMPARE(cover->shownUrl(), allowed("/media/cover.png"));
            // One that was never shown has no copy: the fallback.
            CoverPicture *other = offline.show(allowed("/media/other.png"), QUrl::fromLocalFile(m_fallback));
            QVERIFY(ready(other));
            QCOMPARE(other->shownUrl(), QUrl::fromLocalFile(m_fallback));
        }
        // The same port as before, because the redirect answers scripted in initTestCase() have it
        // written into their addresses.
        QVERIFY2(m_server.listen(m_certificates.server(), port), qPrintable(m_server.errorString()));
    }

    // A copy on disk that lost bytes is never shown: it is dropped and the
    // cover fetched again, or, without the server, the fallback shows.
    void aDamagedCopyIsDroppedAndFetchedAgain_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("the server answers") << true;
        QTest::newRow("the server is down") << false;
    }

    void aDamagedCopyIsDroppedAndFetchedAgain()
    {
        QFETCH(bool, serverUp);
        // Fresh for an hour: the copy is taken without asking the server.
        m_server.script("/fresh.png",
                        {.headers = {{"Cache-Control", "max-age=3600"}}, .body = pngOf({380, 200}, Qt::darkCyan)});
        QTemporaryDir cache;
        {
            Pictures first(m_allowedHosts, cache.path());
            QVERIFY(ready(first.show(allowed("/fresh.png"), QUrl::fromLocalFile(m_fallback))));
        }
        // The starting count: the refetch further down is then the second request.
        QCOMPARE(m_server.requestCount("/fresh.png"), 1);
        // Cut the end off every file of the cache.
        int damaged = 0;
        // The cache may sort its files into subfolders, so the whole tree is searched.
        for (QDirIterator files(cache.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
            QFile file(files.next());
            // Opened for reading and writing, as write-only would empty the file and leave nothing
            // of the copy to be found damaged.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() - 100));
            ++damaged;
        }
        // Without this, a cache that had stored nothing would pass unnoticed, since the cover
        // would be fetched a second time anyway.
        QCOMPARE(damaged, 1);
        const quint16 port = m_server.port();
        if (!serverUp)
            m_server.close();
        {
            Pictures second(m_allowedHosts, cache.path());
            CoverPicture *cover = second.show(allowed("/fresh.png"), QUrl::fromLocalFile(m_fallback));
            QVERIFY(ready(cover));
            QCOMPARE(cover->shownUrl(), serverUp ? allowed("/fresh.png") : QUrl::fromLocalFile(m_fallback));
        }
        // One request from the first engine and one to replace the damaged copy make two. In the
        // other row the server is down and has to be opened again for the next test.
        if (serverUp)
            QCOMPARE(m_server.requestCount("/fresh.png"), 2);
        else
            QVERIFY2(m_server.listen(m_certificates.server(), port), qPrintable(m_server.errorString()));
    }

    // A cover larger than 20 MiB shows the fallback, whether the server says
    // so in advance or keeps sending; such a copy is never kept on disk.
    void anOversizedCoverShowsTheFallback_data()
    {
        QTest::addColumn<Answer>("answer");
        // The body is a small and valid picture, so only the declared length can be the reason to
        // refuse it. The second row announces nothing and has to be stopped while it arrives: 320
        // chunks of 64 KiB make 20 MiB.
        QTest::newRow("announced") << Answer{.body = pngOf({38, 20}, Qt::red),
                                             .declaredLength = CoverImages::maxCoverBytes + 1};
        QTest::newRow("no length, without end")
            << Answer{.body = QByteArray(64 * 1024, 'x'), .chunkSize = 64 * 1024, .endlessBody = true};
    }

    void anOversizedCoverShowsTheFallback()
    {
        QFETCH(Answer, answer);
        m_server.script("/huge.png", answer);
        QTemporaryDir cache;
        Pictures pictures(m_allowedHosts, cache.path());
        CoverPicture *cover = pictures.show(allowed("/huge.png"), QUrl::fromLocalFile(m_fallback));
        QVERIFY(ready(cover));
        QCOMPARE(cover->shownUrl(), QUrl::fromLocalFile(m_fallback));
        // The picture still exists here, so it is not its removal that ends the transfer: the
        // endless answer has to be broken off because of its size.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnectionCount(), 0, 10000);
    }

    // The limit itself is still allowed: maxCoverBytes is kept, one byte more is not. A missing or
    // unreadable length is refused like one that is too large.
    void theDiskCacheKeepsOnlyCoversOfAKnownLength_data()
    {
        QTest::addColumn<QByteArray>("contentLength"); // empty: none
        QTest::addColumn<bool>("kept");
        QTest::newRow("announced") << QByteArray("1200") << true;
        QTest::newRow("the largest cover") << QByteArray::number(CoverImages::maxCoverBytes) << true;
        QTest::newRow("larger") << QByteArray::number(CoverImages::maxCoverBytes + 1) << false;
        QTest::newRow("no length") << QByteArray() << false;
        QTest::newRow("not a number") << QByteArray("viel") << false;
    }

    // Asks the cache directly, without engine or server. A null device from prepare() is its way
    // of declining to store an answer.
    void theDiskCacheKeepsOnlyCoversOfAKnownLength()
    {
        QFETCH(QByteArray, contentLength);
        QFETCH(bool, kept);
        QTemporaryDir folder;
        CoverDiskCache cache(folder.path());
        QNetworkCacheMetaData metaData;
        metaData.setUrl(QUrl("https://localhost/cover.png"));
        // Without this flag an answer is not meant for the disk at all; with it set in every row,
        // the length alone decides.
        metaData.setSaveToDisk(true);
        QNetworkCacheMetaData::RawHeaderList headers{{"Content-Type", "image/png"}};
        if (!contentLength.isEmpty())
            headers.append({"Content-Length", contentLength});
        metaData.setRawHeaders(headers);
        QIODevice *device = cache.prepare(metaData);
        QCOMPARE(device != nullptr, kept);
        // The device belongs to the cache and is not deleted here. Nothing is written or inserted,
        // so remove() with the same URL gives up the copy that was begun.
        if (device)
            cache.remove(metaData.url());
    }
};

Q_DECLARE_METATYPE(testing::Answer)

QTEST_MAIN(CoversTest)
#include "tst_covers.moc"
