/*
 * Loads PEM certificates and private keys from one folder and builds a client TLS configuration
 * from the result. A single error string passes through all the helpers, which write to it only
 * while it is empty. Loading therefore carries on after a failure, keeps the first message, and
 * leaves null whatever could not be read.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>

namespace testing {

namespace {

QByteArray readAll(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error->isEmpty())
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        // The empty result makes the caller's parsing fail too, but its vaguer message is dropped
        // because the error is already set.
        return QByteArray();
    }
    return file.readAll();
}

QSslCertificate certificateFrom(const QString &path, QString *error)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(readAll(path, error), QSsl::Pem);
    if (certificates.isEmpty()) {
        if (error->isEmpty())
            *error = QStringLiteral("%1 holds no certificate").arg(path);
        return QSslCertificate();
    }
    // Further certificates in the same file are ignored, so a chain is not loaded.
    return certificates.first();
}

ServerIdentity identityFrom(const QDir &folder, const QString &name, QString *error)
{
    ServerIdentity identity;
    identity.certificate = certificateFrom(folder.filePath(name + QStringLiteral(".pem")), error);
    const QString keyFile = folder.filePath(name + QStringLiteral(".key"));
    const QByteArray key = readAll(keyFile, error);
    // QSslKey must be told the algorithm and is null when the data does not fit it. An RSA key
    // fails the first try and loads on the second.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa}) {
        identity.privateKey = QSslKey(key, algorithm, QSsl::Pem);
        if (!identity.privateKey.isNull())
            break;
    }
    if (identity.privateKey.isNull() && error->isEmpty())
        *error = QStringLiteral("%1 holds no usable private key").arg(keyFile);
    return identity;
}

} // namespace

TestCertificates TestCertificates::load(const QString &folder)
{
    TestCertificates certificates;
    certificates.m_folder = folder;
    const QDir dir(folder);
    // Points into the object being filled, so isValid() reflects every load below.
    QString *error = &certificates.m_error;
    certificates.m_ca = certificateFrom(dir.filePath(QStringLiteral("ca.pem")), error);
    certificates.m_untrustedCa = certificateFrom(dir.filePath(QStringLiteral("untrusted-ca.pem")), error);
    certificates.m_server = identityFrom(dir, QStringLiteral("server"), error);
    certificates.m_wrongHost = identityFrom(dir, QStringLiteral("wrong-host"), error);
    certificates.m_untrusted = identityFrom(dir, QStringLiteral("untrusted-server"), error);
    return certificates;
}

QString TestCertificates::caFile() const
{
    return QDir(m_folder).filePath(QStringLiteral("ca.pem"));
}

QSslConfiguration TestCertificates::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the default CA list instead of adding to it, so a server signed by the second CA
    // fails verification.
    configuration.setCaCertificates({m_ca});
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

} // namespace testing
