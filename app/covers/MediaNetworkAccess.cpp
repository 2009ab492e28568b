/*
 * Decides for each request whether it is refused or sent, and keeps account of the sent and unsent
 * ones by host and port. createRequest checks the address and hands an accepted reply to follow,
 * which enters it in m_waiting and moves it on as its signals come. encrypted reads that account
 * and may open a connection ahead; this call comes back through createRequest under a scheme of
 * its own and is noted as `ahead`. The factory builds these managers and gives a disk cache only
 * to those of the application's main thread.
 */
#include "covers/MediaNetworkAccess.h"

#include "covers/CoverDiskCache.h"
#include "net/Http1Only.h"
#include "net/UrlRule.h"

#include <QCoreApplication>
#include <QThread>

#include <QNetworkReply>
#include <QTimer>

#include <memory>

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
        // The caller can connect to the reply only after it has been returned, so the signals wait
        // for the event loop. If the reply is deleted before that, the timer's call is dropped.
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

// connectToHostEncrypted issues a GET with this scheme, by which createRequest recognises it.
const QString preconnectScheme = QStringLiteral("preconnect-https");

QString hostKey(const QUrl &url)
{
    return url.host(QUrl::FullyEncoded) + u':' + QString::number(url.port(443));
}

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
    setTransferTimeout(int(transferTimeout.count()));
}

QNetworkReply *MediaNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                        QIODevice *outgoingData)
{
    const bool reading = operation == GetOperation || operation == HeadOperation;
    // A connection opened ahead (connectToHostEncrypted) to an allowed host.
    const bool ahead = operation == GetOperation && request.url().scheme() == preconnectScheme && [&] {
        // The rule accepts only https, so the address is put to it under that scheme.
        QUrl https = request.url();
        https.setScheme(QStringLiteral("https"));
        return isAllowedUrl(https, m_allowedHosts);
    }();
    if (!ahead && (!reading || !isAllowedUrl(request.url(), m_allowedHosts)))
        return new RefusedReply(request, operation, this);

    QNetworkRequest checked(request);
    // With this policy Qt stops at each redirect until redirectAllowed is emitted or the reply is
    // aborted; the handler below decides.
    checked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    checked.setMaximumRedirectsAllowed(maxRedirects);
    speakHttp1Only(checked);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, checked, outgoingData);
    if (ahead) {
        // Nobody else takes care of this reply, so it deletes itself. It is not passed to follow:
        // it carries no request and must not count as one that waits.
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        m_waiting[hostKey(request.url())].ahead = reply;
        return reply;
    }
    // The target may be relative, so it is resolved against the current address before the check.
    connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl &target) {
        if (isAllowedUrl(reply->url().resolved(target), m_allowedHosts))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    follow(reply);
    return reply;
}

void MediaNetworkAccessManager::follow(QNetworkReply *reply)
{
    // Taken once and kept by `reach`: a redirect changes the reply's address, but the reply must
    // leave the same entry that it joined.
    const QString key = hostKey(reply->url());
    m_waiting[key].unsent.append(reply);
    enum class Stage { waiting, sent, over };
    // Shared by the copies of `reach` in the connections below, which outlive this call.
    auto stage = std::make_shared<Stage>(Stage::waiting);
    // Moves the request on to `next`, never back.
    const auto reach = [this, key, reply, stage](Stage next) {
        // finished and destroyed both report the end, and requestSent may come again after a
        // redirect; each stage is counted once.
        if (*stage == Stage::over || *stage == next)
            return;
        Waiting &waiting = m_waiting[key];
        // With A and B waiting, unsent is [A, B]. Sending A leaves [B] and inFlight 1; its end
        // brings inFlight to 0, while B keeps the entry. A reply that ends unsent leaves the list
        // directly.
        if (*stage == Stage::waiting)
            waiting.unsent.removeOne(reply);
        else
            --waiting.inFlight;
        if (next == Stage::sent) {
            ++waiting.inFlight;
            // What waited goes out: the connection opened ahead has done its part.
            if (QNetworkReply *ahead = waiting.ahead.get())
                ahead->abort();
        }
        *stage = next;
        if (waiting.unsent.isEmpty() && waiting.inFlight == 0) {
            if (QNetworkReply *ahead = waiting.ahead.get())
                ahead->abort();
            // Ends the life of what `waiting` refers to, so nothing may use it afterwards.
            m_waiting.remove(key);
        }
    };
    connect(reply, &QNetworkReply::encrypted, this, [this, reply] { encrypted(reply); });
    connect(reply, &QNetworkReply::requestSent, this, [reach] { reach(Stage::sent); });
    connect(reply, &QNetworkReply::finished, this, [reach] { reach(Stage::over); });
    // For a reply deleted before it finished. `reach` only compares the pointer and does not
    // follow it.
    connect(reply, &QObject::destroyed, this, [reach] { reach(Stage::over); });
}

void MediaNetworkAccessManager::encrypted(QNetworkReply *reply)
{
    const QString key = hostKey(reply->url());
    const auto found = m_waiting.constFind(key);
    if (found == m_waiting.constEnd() || found->inFlight > 0)
        return;
    // This request goes out now; when others wait with no answer under way, Qt
    // may be holding them until this one's answer has ended.
    if (!found->ahead && (found->unsent.size() > 1 || (found->unsent.size() == 1 && found->unsent.first() != reply)))
        connectToHostEncrypted(reply->url().host(), quint16(reply->url().port(443)));
}

MediaNetworkAccessFactory::MediaNetworkAccessFactory(QStringList allowedHosts,
                                                     std::chrono::milliseconds transferTimeout, QString coverCacheFolder)
    : m_allowedHosts(std::move(allowedHosts))
    , m_transferTimeout(transferTimeout)
    , m_coverCacheFolder(std::move(coverCacheFolder))
{
}

// The engine may call this on several threads; the members are const and only read.
QNetworkAccessManager *MediaNetworkAccessFactory::create(QObject *parent)
{
    auto *network = new MediaNetworkAccessManager(m_allowedHosts, m_transferTimeout, parent);
    // The cache is a child of the manager and goes with it. An empty folder name means no cache.
    if (!m_coverCacheFolder.isEmpty() && QThread::currentThread() == QCoreApplication::instance()->thread())
        network->setCache(new CoverDiskCache(m_coverCacheFolder, network));
    return network;
}

} // namespace kestrava
