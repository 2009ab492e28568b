// Covers over the application's network access, against the loopback HTTPS server.

#include "LoopbackServer.h"
#include "core/PendingWork.h"
#include "covers/CoverDiskCache.h"
#include "covers/CoverImages.h"
#include "covers/CoverPicture.h"
#include "covers/MediaNetworkAccess.h"
#include "net/UrlRule.h"
#include "support/ApplicationModules.h"
#include "support/BusyPool.h"
#include "support/DualStackLocalhost.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <zlib.h>

using namespace kestrava;
using testing::Answer;

Q_DECLARE_METATYPE(testing::Hostile)

namespace {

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

// A PNG of `width` x `height` in 8-bit RGB, all black: a few kilobytes for
// any number of pixels, since its rows compress to almost nothing. (Qt decodes
// such a picture row by row when it is to be shown smaller: the time grows
// with its pixels, not the memory.)
QByteArray blackPng(int width, int height)
{
    const auto bigEndian = [](quint32 value) {
        const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        const QByteArray typed = type + data;
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
        return bigEndian(quint32(data.size())) + typed + bigEndian(crc);
    };
    const QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height))
                              + QByteArray("\x08\x02\x00\x00\x00", 5);

    // Each row: filter type 0, then three zero bytes a pixel.
    const QByteArray row(1 + 3 * qsizetype(width), '\0');
    z_stream stream{};
    deflateInit(&stream, 1);
    QByteArray rows;
    char out[64 * 1024];
    for (int y = 0; y < height; ++y) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            rows.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", rows) + chunk("IEND", {});
}

// Covers in an engine of their own, as the screens show them: through the
// deployment's network access, with copies on disk when a folder is given.
class Pictures
{
public:
    Pictures(const QStringList &allowedHosts, const QString &cacheFolder = QString())
        : m_factory(allowedHosts, std::chrono::milliseconds(5000), cacheFolder)
    {
        m_engine.setNetworkAccessManagerFactory(&m_factory);
        m_engine.addImportPath("qrc:/");
    }

    ~Pictures() { m_pictures.clear(); }

    CoverPicture *show(const QUrl &source, const QUrl &fallback, QSize size = QSize(76, 40))
    {
        QQmlComponent component(&m_engine);
        component.setData("import Kestrava.Jugend\nCoverPicture {}", QUrl());
        std::unique_ptr<CoverPicture> cover(qobject_cast<CoverPicture *>(component.beginCreate(m_engine.rootContext())));
        if (!cover)
            return nullptr;
        cover->setSize(size);
        cover->setSource(source);
        cover->setFallback(fallback);
        component.completeCreate();
        m_pictures.push_back(std::move(cover));
        return m_pictures.back().get();
    }

    void drop(CoverPicture *picture)
    {
        std::erase_if(m_pictures, [picture](const std::unique_ptr<CoverPicture> &each) { return each.get() == picture; });
    }

    CoverImages &images() { return CoverImages::of(m_engine); }

private:
    MediaNetworkAccessFactory m_factory;
    QQmlEngine m_engine;
    std::vector<std::unique_ptr<CoverPicture>> m_pictures;
};

bool ready(CoverPicture *picture)
{
    return QTest::qWaitFor([picture] { return picture->status() == CoverPicture::Status::Ready; }, 10000);
}

} // namespace

class CoversTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_media;
    QString m_fallback;
    // Only "localhost" is the deployment's; the server also answers as 127.0.0.1.
    const QStringList m_allowedHosts{"localhost", "www.localhost"};

    QUrl allowed(const QString &path) const { return m_server.url(path, "localhost"); }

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
        QSslConfiguration::setDefaultConfiguration(m_certificates.clientConfiguration());
        // "localhost" resolves to ::1 and 127.0.0.1, as on a fresh Debian system.
        testing::resolveLocalhostDualStack();
        QImage picture(38, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(m_media.filePath("cover.png")));
        picture.fill(Qt::blue);
        m_fallback = m_media.filePath("fallback.png");
        QVERIFY(picture.save(m_fallback));
        m_server.serveFolder("/media", m_media.path());
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        m_server.script("/moved", {.status = 302, .headers = {{"Location", allowed("/media/cover.png").toEncoded()}}});
        m_server.script("/away",
                        {.status = 302, .headers = {{"Location", m_server.url("/media/cover.png").toEncoded()}}});
        m_server.script("/downgrade", {.status = 301, .headers = {{"Location", "http://localhost/media/cover.png"}}});
        ::testing::registerApplicationModules();
    }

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

    void onlyTheDeploymentsHostsOverHttps()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedUrl(url, m_allowedHosts), allowed);
    }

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
        QCOMPARE(cover->shownUrl(), showsSource ? allowed(path) : QUrl::fromLocalFile(m_fallback));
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
        QCOMPARE(one->pictureSize(), QSize(600, 316));
        QCOMPARE(m_server.requestCount("/big.png"), 1);
        const std::optional<CoverImage> decoded = pictures.images().cached(allowed("/big.png"), QSize(76, 40));
        QVERIFY(decoded);
        // Just covering 76 x 40: 600 x 316 scaled by 40 / 316.
        QCOMPARE(decoded->image.size(), QSize(76, 40));

        // A picture of another size gets a copy of its own, from the same bytes.
        CoverPicture *large = pictures.show(allowed("/big.png"), QUrl::fromLocalFile(m_fallback), QSize(300, 158));
        QVERIFY(ready(large));
        QCOMPARE(pictures.images().cached(allowed("/big.png"), QSize(300, 158))->image.size(), QSize(300, 158));
    }

    // Covers are decoded on threads of their own: work that holds every
    // thread of Qt's global pool does not keep a cover from showing.
    void aCoverIsDecodedWhileOtherWorkHoldsThePool()
    {
        const testing::BusyGlobalPool busy;
        QVERIFY(busy.busy());
        Pictures pictures(m_allowedHosts);
        CoverPicture *cover = pictures.show(allowed("/media/cover.png"), QUrl::fromLocalFile(m_fallback));
        QVERIFY(ready(cover));
        QCOMPARE(cover->shownUrl(), allowed("/media/cover.png"));
    }

    // While the first frame is made, pictures are asked for but neither read
    // nor decoded; a picture that goes meanwhile is never fetched.
    void heldPicturesWaitForTheRelease()
    {
        Pictures pictures(m_allowedHosts);
        pictures.images().hold();
        CoverPicture *kept = pictures.show(QUrl::fromLocalFile(m_media.filePath("cover.png")), QUrl());
        CoverPicture *gone = pictures.show(allowed("/media/cover.png"), QUrl::fromLocalFile(m_fallback));
        // The pictures ask once their item is complete.
        QTRY_COMPARE(pictures.images().pending(), 2);
        // A decode that had started would be done and delivered by now.
        QThreadPool::globalInstance()->waitForDone();
        CoverImages::decodeThreads().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(kept->status(), CoverPicture::Status::Loading);
        pictures.drop(gone);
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
        for (CoverPicture *picture : shown)
            pictures.drop(picture);
        QVERIFY(!PendingWork::instance().busy());
        QCOMPARE(pictures.images().pending(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnectionCount(), 0, 5000);
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount(), 6);
    }

    // Many covers at once: never more than six at a time from one host, all shown in the end.
    void atMostSixAtATimeFromAHost()
    {
        int asked = 0;
        int answered = 0;
        int mostAtOnce = 0;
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
            m_server.script(path, {.body = pngOf({38, 20}, Qt::red), .headDelayMs = 100});
            shown.append(pictures.show(allowed(path), QUrl::fromLocalFile(m_fallback)));
        }
        for (CoverPicture *picture : shown) {
            QVERIFY(ready(picture));
            QCOMPARE(picture->shownUrl().path().left(6), QStringLiteral("/many/"));
        }
        disconnect(received);
        disconnect(responded);
        QCOMPARE(asked, 20);
        QCOMPARE(mostAtOnce, 6);
    }

    // A cover cut short (more announced than sent, then the connection closed)
    // shows the fallback; the covers that waited for that connection are sent
    // again on a new one and show.
    void aCoverCutShortLeavesTheOthersWhole()
    {
        Pictures pictures(m_allowedHosts);
        QList<CoverPicture *> cut, whole;
        const QByteArray png = pngOf({38, 20}, Qt::red);
        for (int i = 0; i < 6; ++i) {
            const QString path = QStringLiteral("/cut/%1.png").arg(i);
            m_server.script(path, {.body = png.left(png.size() / 2), .declaredLength = png.size(), .headDelayMs = 300});
            cut.append(pictures.show(allowed(path), QUrl::fromLocalFile(m_fallback)));
        }
        for (int i = 0; i < 6; ++i) {
            const QString path = QStringLiteral("/whole/%1.png").arg(i);
            m_server.script(path, {.body = png});
            whole.append(pictures.show(allowed(path), QUrl::fromLocalFile(m_fallback)));
        }
        for (CoverPicture *picture : cut) {
            QVERIFY(ready(picture));
            QCOMPARE(picture->shownUrl(), QUrl::fromLocalFile(m_fallback));
        }
        for (CoverPicture *picture : whole) {
            QVERIFY(ready(picture));
            QCOMPARE(picture->shownUrl().path().left(7), QStringLiteral("/whole/"));
        }
    }

    // Each cover has its time: one that trickles in, with progress now and
    // then but no end, gives up at the deadline and shows the fallback.
    void aCoverThatNeverEndsGivesUpAtItsDeadline()
    {
        m_server.script("/trickle.png", {.body = pngOf({38, 20}, Qt::red), .chunkSize = 1, .chunkDelayMs = 300});
        Pictures pictures(m_allowedHosts);
        pictures.images().setFetchDeadline(std::chrono::milliseconds(2000));
        CoverPicture *cover = pictures.show(allowed("/trickle.png"), QUrl::fromLocalFile(m_fallback));
        QVERIFY(QTest::qWaitFor([cover] { return cover->status() == CoverPicture::Status::Ready; }, 20000));
        QCOMPARE(cover->shownUrl(), QUrl::fromLocalFile(m_fallback));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnectionCount(), 0, 10000);
    }

    // A picture of more pixels than a cover may have is told by its header and
    // never decoded (it would cost its decoding time, however small it is shown).
    void aCoverOfTooManyPixelsShowsTheFallback_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("4000 x 3000") << QSize(4000, 3000) << true;
        QTest::newRow("8000 x 6000") << QSize(8000, 6000) << false;
    }

    void aCoverOfTooManyPixelsShowsTheFallback()
    {
        QFETCH(QSize, size);
        QFETCH(bool, shown);
        const QString path = QStringLiteral("/pixels/%1x%2.png").arg(size.width()).arg(size.height());
        m_server.script(path, {.body = blackPng(size.width(), size.height())});
        Pictures pictures(m_allowedHosts);
        CoverPicture *cover = pictures.show(allowed(path), QUrl::fromLocalFile(m_fallback));
        QVERIFY(QTest::qWaitFor([cover] { return cover->status() == CoverPicture::Status::Ready; }, 60000));
        QCOMPARE(cover->shownUrl(), shown ? allowed(path) : QUrl::fromLocalFile(m_fallback));
    }

    // The copies on disk stand in when the server cannot be reached, so that
    // a start without network shows the covers it showed before.
    void theDiskCacheShowsCoversWhenTheServerIsDown()
    {
        QTemporaryDir cache;
        {
            Pictures online(m_allowedHosts, cache.path());
            CoverPicture *cover = online.show(allowed("/media/cover.png"), QUrl::fromLocalFile(m_fallback));
            QVERIFY(ready(cover));
            QCOMPARE(cover->shownUrl(), allowed("/media/cover.png"));
        }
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
        QVERIFY2(m_server.listen(m_certificates.server(), port), qPrintable(m_server.errorString()));
    }

    // A copy on disk that lost bytes is never shown: it is dropped and the
    // cover fetched again, or, without the server, the fallback shows. That
    // holds for a copy cut inside its head (what the cache knows of the
    // answer), which Qt would otherwise read for ever, as for one that lost
    // its end.
    void aDamagedCopyIsDroppedAndFetchedAgain_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<int>("keptBytes"); // of the file; below 0: all but that many
        for (const bool up : {true, false}) {
            const char *server = up ? "the server answers" : "the server is down";
            QTest::addRow("%s, the last 100 bytes lost", server) << up << -100;
            for (const int kept : {60, 100, 150})
                QTest::addRow("%s, cut at byte %d of the head", server, kept) << up << kept;
        }
    }

    void aDamagedCopyIsDroppedAndFetchedAgain()
    {
        QFETCH(bool, serverUp);
        QFETCH(int, keptBytes);
        // Fresh for an hour: the copy is taken without asking the server.
        const QByteArray picture = pngOf({380, 200}, Qt::darkCyan);
        m_server.script("/fresh.png", {.headers = {{"Cache-Control", "max-age=3600"}}, .body = picture});
        QTemporaryDir cache;
        {
            Pictures first(m_allowedHosts, cache.path());
            QVERIFY(ready(first.show(allowed("/fresh.png"), QUrl::fromLocalFile(m_fallback))));
        }
        QCOMPARE(m_server.requestCount("/fresh.png"), 1);
        int damaged = 0;
        for (QDirIterator files(cache.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 head = file.size() - picture.size();
            QVERIFY2(keptBytes < head, qPrintable(QStringLiteral("the head has %1 bytes").arg(head)));
            QVERIFY(file.resize(keptBytes < 0 ? file.size() + keptBytes : keptBytes));
            ++damaged;
        }
        QCOMPARE(damaged, 1);
        const quint16 port = m_server.port();
        if (!serverUp)
            m_server.close();
        {
            Pictures second(m_allowedHosts, cache.path());
            second.images().setFetchDeadline(std::chrono::milliseconds(20000));
            CoverPicture *cover = second.show(allowed("/fresh.png"), QUrl::fromLocalFile(m_fallback));
            QVERIFY(QTest::qWaitFor([cover] { return cover->status() == CoverPicture::Status::Ready; }, 15000));
            QCOMPARE(cover->shownUrl(), serverUp ? allowed("/fresh.png") : QUrl::fromLocalFile(m_fallback));
        }
        if (serverUp)
            QCOMPARE(m_server.requestCount("/fresh.png"), 2);
        else
            QVERIFY2(m_server.listen(m_certificates.server(), port), qPrintable(m_server.errorString()));
    }

    // In a copy's place, what is no regular file of a cover's size is neither
    // opened nor read whole: it goes, and the cover is fetched.
    void somethingElseInACopysPlaceIsDropped_data()
    {
        QTest::addColumn<testing::Hostile>("hostile");
        QTest::newRow("a pipe without a writer") << testing::Hostile::Pipe;
        QTest::newRow("a link to /dev/zero") << testing::Hostile::EndlessDevice;
        QTest::newRow("800 MB") << testing::Hostile::Huge;
    }

    void somethingElseInACopysPlaceIsDropped()
    {
        QFETCH(testing::Hostile, hostile);
        QTemporaryDir folder;
        const QString entry = CoverDiskCache(folder.path()).entryFile(allowed("/media/cover.png"));
        QVERIFY(testing::placeHostile(entry, hostile));
        const auto releasing = qScopeGuard([&entry] { testing::releasePipe(entry); });
        Pictures pictures(m_allowedHosts, folder.path());
        CoverPicture *cover = pictures.show(allowed("/media/cover.png"), QUrl::fromLocalFile(m_fallback));
        QVERIFY(ready(cover));
        QCOMPARE(cover->shownUrl(), allowed("/media/cover.png"));
        QVERIFY(QFileInfo(entry).isFile() && !QFileInfo(entry).isSymLink() && QFileInfo(entry).size() < 4096);
    }

    // A cover larger than 20 MiB shows the fallback, whether the server says
    // so in advance or keeps sending; such a copy is never kept on disk.
    void anOversizedCoverShowsTheFallback_data()
    {
        QTest::addColumn<Answer>("answer");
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
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnectionCount(), 0, 10000);
    }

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

    void theDiskCacheKeepsOnlyCoversOfAKnownLength()
    {
        QFETCH(QByteArray, contentLength);
        QFETCH(bool, kept);
        QTemporaryDir folder;
        CoverDiskCache cache(folder.path());
        QNetworkCacheMetaData metaData;
        metaData.setUrl(QUrl("https://localhost/cover.png"));
        metaData.setSaveToDisk(true);
        QNetworkCacheMetaData::RawHeaderList headers{{"Content-Type", "image/png"}};
        if (!contentLength.isEmpty())
            headers.append({"Content-Length", contentLength});
        metaData.setRawHeaders(headers);
        QIODevice *device = cache.prepare(metaData);
        QCOMPARE(device != nullptr, kept);
        if (device)
            cache.remove(metaData.url());
    }
};

Q_DECLARE_METATYPE(testing::Answer)

QTEST_MAIN(CoversTest)
#include "tst_covers.moc"
