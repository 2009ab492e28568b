// Covers over the application's network access, against the loopback HTTPS server.

#include "LoopbackServer.h"
#include "core/PendingWork.h"
#include "net/UrlRule.h"
#include "shell/CoverPicture.h"
#include "shell/MediaNetworkAccess.h"
#include "support/ApplicationModules.h"

#include <QImage>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;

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
};

QTEST_MAIN(CoversTest)
#include "tst_covers.moc"
