#pragma once

#include <QNetworkAccessManager>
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
    QStringList m_allowedHosts;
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
