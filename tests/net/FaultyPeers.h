#pragma once

#include "LoopbackServer.h"
#include "SilentServer.h"
#include "TestCertificates.h"

#include <QString>
#include <QUrl>

namespace testing {

// Who answers: the test CA's server, a server whose certificate must be
// refused (from an untrusted CA, or for another host name), or one that never
// completes a TLS handshake.
enum class Peer { good, untrustedCa, wrongHost, silent };

// One server of each kind, all on the loopback interface.
struct FaultyPeers
{
    LoopbackServer good;
    LoopbackServer untrusted;
    LoopbackServer wrongHost;
    SilentServer silent;

    // Starts the servers with their certificates; the first failure's text, or empty.
    QString listen(const TestCertificates &certificates)
    {
        if (!good.listen(certificates))
            return good.errorString();
        if (!untrusted.listen(certificates.untrustedServer()))
            return untrusted.errorString();
        if (!wrongHost.listen(certificates.wrongHostServer()))
            return wrongHost.errorString();
        if (!silent.isListening())
            return QStringLiteral("the silent server does not listen");
        return QString();
    }

    // The address of `path` on the peer, always named "localhost", the one
    // allowed host of the tests.
    QUrl url(Peer peer, const QString &path) const
    {
        switch (peer) {
        case Peer::good: return good.url(path, "localhost");
        case Peer::untrustedCa: return untrusted.url(path, "localhost");
        case Peer::wrongHost: return wrongHost.url(path, "localhost");
        case Peer::silent: break;
        }
        QUrl address(QStringLiteral("https://localhost") + path);
        address.setPort(silent.serverPort());
        return address;
    }
};

} // namespace testing
