#pragma once

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlNetworkAccessManagerFactory>
#include <QStringList>

#include <chrono>

namespace kestrava {

// The network access of the screens (covers): requests go only to addresses
// that the URL acceptance rule allows (isAllowedUrl: https on the deployment's
// hosts), and a redirect is followed only to such an address. TLS uses the process's default configuration, which holds
// the deployment's trusted certificates. A transfer that makes no progress
// for `transferTimeout` (connecting, waiting for the answer, or between two
// pieces of it) is given up, so a stalled server neither keeps a picture from
// its fallback nor holds on to a connection that later pictures wait for.
//
// A host with addresses of both kinds (IPv4 and IPv6) is first reached over
// one connection to each, and Qt (6.4 to 6.8, HTTP/1.1 over TLS) then sends
// the requests that wait meanwhile only once the first answer has ended: the
// first picture of a shelf would hold up the others. So as soon as the first
// connection is ready while others wait, the manager opens one more
// connection ahead (connectToHostEncrypted, which sends no request), and
// queueing it makes Qt send what waits; it is withdrawn as soon as one of them
// is sent, so that it never keeps a connection of its own.
class MediaNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    static constexpr int maxRedirects = 5;
    static constexpr std::chrono::milliseconds defaultTransferTimeout{15'000};

    explicit MediaNetworkAccessManager(QStringList allowedHosts, QObject *parent = nullptr);
    MediaNetworkAccessManager(QStringList allowedHosts, std::chrono::milliseconds transferTimeout,
                              QObject *parent = nullptr);

    const QStringList &allowedHosts() const { return m_allowedHosts; }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    void follow(QNetworkReply *reply);
    void encrypted(QNetworkReply *reply);

    QStringList m_allowedHosts;
    // The requests of each host and port that are not yet sent, and how many
    // are sent but not yet answered.
    struct Waiting
    {
        QList<QNetworkReply *> unsent;
        int inFlight = 0;
        QPointer<QNetworkReply> ahead; // the connection opened ahead, while it is asked for
    };
    QHash<QString, Waiting> m_waiting;
};

// Gives every network access manager of the QML engine (also those of its
// loader threads) the deployment's rules. With a `coverCacheFolder`, the one of
// the user-interface thread, which loads the covers, keeps copies of them on
// disk there (CoverDiskCache); a cache folder is not shared between threads.
class MediaNetworkAccessFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit MediaNetworkAccessFactory(
        QStringList allowedHosts,
        std::chrono::milliseconds transferTimeout = MediaNetworkAccessManager::defaultTransferTimeout,
        QString coverCacheFolder = QString());
    QNetworkAccessManager *create(QObject *parent) override;

private:
    const QStringList m_allowedHosts;
    const std::chrono::milliseconds m_transferTimeout;
    const QString m_coverCacheFolder;
};

} // namespace kestrava
