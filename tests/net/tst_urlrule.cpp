// The URL acceptance rule as its callers apply it: the catalog to the URLs of a
// post, the book cache to a redirect of an EPUB download, the screens' network
// access to a cover. Every address of the catalog's and the covers' URL tests
// gets the same verdict from each of them.

#include "catalog/SiteUrl.h"
#include "covers/MediaNetworkAccess.h"
#include "net/UrlRule.h"

#include <QNetworkReply>
#include <QTest>

using namespace kestrava;

namespace {

const QStringList siteHosts{"kestrava.example", "www.kestrava.example", "download.kestrava.example"};
const QStringList coverHosts{"localhost", "www.localhost"};
const QString article = QStringLiteral("https://kestrava.example/a/b/post");

// Whether the screens' network access sends a request for url: a refused one
// has failed before get() returns; one that is sent is aborted before it starts.
bool mediaAccessSends(const QUrl &url, const QStringList &allowedHosts)
{
    MediaNetworkAccessManager network(allowedHosts);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    const bool refused = reply->isFinished() && reply->error() == QNetworkReply::ContentAccessDenied;
    reply->abort();
    return !refused;
}

} // namespace

class UrlRuleTest : public QObject
{
    Q_OBJECT

private slots:
    void everyCallerAgrees_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<bool>("accepted");

        const auto row = [](const char *name, const QString &address, const QString &base, bool accepted,
                            const QStringList &hosts = siteHosts) {
            QTest::newRow(name) << address << base << hosts << accepted;
        };
        // The catalog's URL test.
        row("site", "https://kestrava.example/x.mp3", "", true);
        row("www", "https://www.kestrava.example/x", "", true);
        row("download", "https://download.kestrava.example/b.epub", "", true);
        row("trimmed", " \n https://kestrava.example/x\t", "", true);
        row("nbsp trimmed", QString::fromUtf16(u"\u00A0https://kestrava.example/x"), "", true);
        row("upper-case scheme and host", "HTTPS://KESTRAVA.Example/X", "", true);
        row("port ignored", "https://kestrava.example:8443/x", "", true);
        row("lenient encoding", "https://kestrava.example/a b/ä.mp3?q=1 2", "", true);
        row("stray percent", "https://kestrava.example/100%", "", true);
        row("empty user info", "https://@kestrava.example/x", "", true);
        row("relative", "../c.mp3", article, true);
        row("relative sibling", "c.mp3", article, true);
        row("path-absolute", "/c.mp3", article, true);
        row("too many dot-dots", "../../../../c", article, true);
        row("query only", "?q", article, true);
        row("network-path to allowed host", "//download.kestrava.example/d.epub", article, true);
        row("absolute with dots against base", "https://kestrava.example/a/./b/../c", article, true);
        row("absolute with dots without base", "https://kestrava.example/a/./c", "", true);
        row("refused: empty", "", "", false);
        row("refused: blank", "  \n ", "", false);
        row("refused: http", "http://kestrava.example/x", "", false);
        row("refused: ftp", "ftp://kestrava.example/x", "", false);
        row("refused: other host", "https://evil.example/x", "", false);
        row("refused: suffix host", "https://kestrava.example.evil/x", "", false);
        row("refused: sub-domain", "https://cdn.kestrava.example/x", "", false);
        row("refused: trailing dot", "https://kestrava.example./x", "", false);
        row("refused: user", "https://user@kestrava.example/x", "", false);
        row("refused: user and password", "https://u:p@kestrava.example/x", "", false);
        row("refused: empty password", "https://:@kestrava.example/x", "", false);
        row("refused: relative without base", "/x.mp3", "", false);
        row("refused: scheme-relative without base", "//kestrava.example/x", "", false);
        row("refused: network-path to other host", "//evil.example/x", article, false);
        row("refused: absolute other host with base", "https://evil.example/x", article, false);
        row("refused: http with base", "http://kestrava.example/x", article, false);
        row("refused: javascript", "javascript:alert(1)", article, false);
        row("refused: data", "data:audio/mp3;base64,AA==", article, false);
        row("refused: https without authority", "https:x.mp3", "", false);
        row("refused: bad host", "https://kestrava example/x", "", false);
        row("refused: bad port", "https://kestrava.example:port/x", "", false);
        // The covers' URL test.
        row("cover: allowed host, any port", "https://localhost:8443/a.png", "", true, coverHosts);
        row("cover: the www form", "https://WWW.localhost/a.png", "", true, coverHosts);
        row("cover: other host", "https://127.0.0.1/a.png", "", false, coverHosts);
        row("cover: http", "http://localhost/a.png", "", false, coverHosts);
        row("cover: user information", "https://me@localhost/a.png", "", false, coverHosts);
        row("cover: file", "file:///etc/passwd", "", false, coverHosts);
        // An international host name is compared in its ACE form, by every caller.
        row("international host, ACE setting", QString::fromUtf16(u"https://b\u00FCcher.de/x"), "", true,
            {"xn--bcher-kva.de"});
        row("international host, Unicode setting", QString::fromUtf16(u"https://b\u00FCcher.de/x"), "", false,
            {QString::fromUtf16(u"b\u00FCcher.de")});
    }

    void everyCallerAgrees()
    {
        QFETCH(QString, address);
        QFETCH(QString, base);
        QFETCH(QStringList, hosts);
        QFETCH(bool, accepted);
        const QUrl baseUrl(base);
        const QUrl *relativeTo = base.isEmpty() ? nullptr : &baseUrl;

        // The catalog: a post's JSON value and an attribute of its content.
        QCOMPARE(detail::siteUrl(QJsonValue(address), relativeTo, hosts).has_value(), accepted);
        QCOMPARE(detail::siteUrl(std::optional<QString>(address), relativeTo, hosts).has_value(), accepted);
        // The book cache: the Location of a redirect.
        const std::optional<QUrl> url = acceptedUrl(address, relativeTo, hosts);
        QCOMPARE(url.has_value(), accepted);
        // The screens: the address as the catalog resolved it, or as it reads
        // when the catalog refused it.
        QUrl candidate(address.trimmed(), QUrl::TolerantMode);
        if (relativeTo)
            candidate = relativeTo->resolved(candidate);
        QCOMPARE(mediaAccessSends(url.value_or(candidate), hosts), accepted);
        QCOMPARE(isAllowedUrl(candidate, hosts), accepted);
    }
};

QTEST_GUILESS_MAIN(UrlRuleTest)
#include "tst_urlrule.moc"
