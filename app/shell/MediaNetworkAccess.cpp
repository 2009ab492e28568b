/*
 * Restricts the network access of QML to reads from allowed addresses. The factory builds the
 * managers and passes on the hosts, the timeout and, on the application's thread, a disk cache for
 * covers. A manager checks each request before sending it and each redirect before following it. A
 * refused request still gets a reply object, which reports its error like a failed transfer.
 */
#include "shell/MediaNetworkAccess.h"

#include "net/Http1Only.h"
#include "net/UrlRule.h"
#include "shell/CoverDiskCache.h"

#include <QCoreApplication>
#include <QThread>

#include <QNetworkReply>
#include <QTimer>

namespace kestrava {

namespace {

// The answer to a request that is not sent: it fails at once, as a refused transfer.
class RefusedReply : public QNetworkReply
{
public:
    RefusedReply(const QNetworkRequest &request, QNetworkAccessManager::Operation operation, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        QNetworkReply::open(QIODevice::ReadOnly);
        setError(ContentAccessDenied, QStringLiteral("Adresse nicht erlaubt: %1").arg(request.url().toDisplayString()));
        setFinished(true);
        // The caller can connect to the reply only once it has been returned, so the signals wait
        // for the event loop; with the reply as context they are dropped if it is deleted first.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(error());
            emit finished();
        });
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

MediaNetworkAccessManager::MediaNetworkAccessManager(QStringList allowedHosts, QObject *parent)
    : MediaNetworkAccessManager(std::move(allowedHosts), defaultTransferTimeout, parent)
{
}

MediaNetworkAccessManager::MediaNetworkAccessManager(QStringList allowedHosts,
                                                     std::chrono::milliseconds transferTimeout, QObject *parent)
    : QNetworkAccessManager(parent)
    , m_allowedHosts(std::move(allowedHosts))
{
    // Zero would switch Qt's transfer timeout off.
    setTransferTimeout(int(transferTimeout.count()));
}

QNetworkReply *MediaNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                        QIODevice *outgoingData)
{
    const bool reading = operation == GetOperation || operation == HeadOperation;
    if (!reading || !isAllowedUrl(request.url(), m_allowedHosts))
        return new RefusedReply(request, operation, this);

    QNetworkRequest checked(request);
    // With this policy Qt stops at a redirect until redirectAllowed() is emitted, so the handler
    // below decides about every hop.
    checked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    checked.setMaximumRedirectsAllowed(maxRedirects);
    speakHttp1Only(checked);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, checked, outgoingData);
    connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl &target) {
        // The target may be relative: from "/a/x.jpg" the target "y.jpg" becomes "/a/y.jpg" on the
        // same host, and only the full address can be checked.
        if (isAllowedUrl(reply->url().resolved(target), m_allowedHosts))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    return reply;
}

MediaNetworkAccessFactory::MediaNetworkAccessFactory(QStringList allowedHosts,
                                                     std::chrono::milliseconds transferTimeout, QString coverCacheFolder)
    : m_allowedHosts(std::move(allowedHosts))
    , m_transferTimeout(transferTimeout)
    , m_coverCacheFolder(std::move(coverCacheFolder))
{
}

QNetworkAccessManager *MediaNetworkAccessFactory::create(QObject *parent)
{
    auto *network = new MediaNetworkAccessManager(m_allowedHosts, m_transferTimeout, parent);
    // An empty folder name means no disk cache. setCache() makes the manager the owner of the
    // cache.
    if (!m_coverCacheFolder.isEmpty() && QThread::currentThread() == QCoreApplication::instance()->thread())
        network->setCache(new CoverDiskCache(m_coverCacheFolder, network));
    return network;
}

} // namespace kestrava
