#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace testing {

// What a server presents in the TLS handshake.
struct ServerIdentity
{
    QSslCertificate certificate;
    QSslKey privateKey;
    // Sent after the certificate in the handshake, as servers send their chain.
    QList<QSslCertificate> issuers;

    bool isNull() const { return certificate.isNull() || privateKey.isNull(); }
};

// The certificates that scripts/make-test-certificates.sh generates into the
// build tree at build time (no private key is committed):
//   server()           signed by the test CA for localhost, www.localhost, 127.0.0.1 and ::1
//   wrongHostServer()  signed by the test CA, but only for "wrong-host.invalid"
//   untrustedServer()  for the loopback names, signed by a second CA that nobody trusts
class TestCertificates
{
public:
    // Reads the files from `folder`; see isValid() and errorString().
    static TestCertificates load(const QString &folder);
#ifdef KESTRAVA_TEST_CA_DIR
    // The certificates of this build (the folder the build generated them into).
    static TestCertificates fromBuild()
    {
        return load(QStringLiteral(KESTRAVA_TEST_CA_DIR));
    }
#endif

    bool isValid() const
    {
        return m_error.isEmpty();
    }
    // Why loading failed; empty when it succeeded.
    QString errorString() const
    {
        return m_error;
    }

    QString folder() const
    {
        return m_folder;
    }
    // The test CA's certificate as a PEM file, e.g. for KESTRAVA_CA_FILE.
    QString caFile() const;
    QSslCertificate ca() const
    {
        return m_ca;
    }
    QSslCertificate untrustedCa() const
    {
        return m_untrustedCa;
    }

    ServerIdentity server() const
    {
        return m_server;
    }
    ServerIdentity wrongHostServer() const
    {
        return m_wrongHost;
    }
    ServerIdentity untrustedServer() const
    {
        return m_untrusted;
    }

    // The default client configuration with the test CA as the only trusted
    // CA: what a client in a test sets on its requests (or as the default).
    QSslConfiguration clientConfiguration() const;

private:
    QString m_folder;
    QString m_error;
    QSslCertificate m_ca;
    QSslCertificate m_untrustedCa;
    ServerIdentity m_server;
    ServerIdentity m_wrongHost;
    ServerIdentity m_untrusted;
};

} // namespace testing
