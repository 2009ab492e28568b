/*
 * Extends the process-wide default TLS configuration with certificates from a PEM file. The
 * default is replaced only after the file was read and gave at least one certificate, so an error
 * leaves it unchanged. Connections set up earlier keep their old configuration, so this belongs
 * before the first request.
 */
#include "net/Tls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace kestrava {

QString trustDeploymentCertificates(const Deployment &deployment)
{
    // Having no file configured is not an error and gives the same empty text as success.
    if (deployment.trustedCaFile.isEmpty())
        return QString();
    QFile file(deployment.trustedCaFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("CA-Datei %1 kann nicht gelesen werden: %2").arg(deployment.trustedCaFile, file.errorString());
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return QStringLiteral("CA-Datei %1 enthält kein Zertifikat").arg(deployment.trustedCaFile);

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> trusted = configuration.caCertificates();
    for (const QSslCertificate &certificate : certificates) {
        // Skips certificates already present, also those repeated within the file.
        if (!trusted.contains(certificate))
            trusted.append(certificate);
    }
    configuration.setCaCertificates(trusted);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return QString();
}

} // namespace kestrava
