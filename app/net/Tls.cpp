#include "net/Tls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#ifdef Q_OS_WIN
#include <QtNetwork/private/qsslsocket_p.h>
#endif

namespace kestrava {

QString trustDeploymentCertificates(const Deployment &deployment)
{
    if (deployment.trustedCaFile.isEmpty())
        return QString();
    QFile file(deployment.trustedCaFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("CA-Datei %1 kann nicht gelesen werden: %2").arg(deployment.trustedCaFile, file.errorString());
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return QStringLiteral("CA-Datei %1 enthält kein Zertifikat").arg(deployment.trustedCaFile);

#ifdef Q_OS_WIN
    // Windows keeps only some of its trusted roots on the machine and fetches
    // the others when a chain first needs them. CA certificates set on a
    // configuration replace the system's roots and turn that off, so that a
    // public server whose root the machine has not fetched yet would be
    // refused; added to the default list this way (Qt has no public call for
    // it), they are trusted beside the system's roots, which still load on
    // demand.
    QList<QSslCertificate> added;
    const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
    for (const QSslCertificate &certificate : certificates) {
        if (!trusted.contains(certificate) && !added.contains(certificate))
            added.append(certificate);
    }
    QSslSocketPrivate::addDefaultCaCertificates(added);
#else
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> trusted = configuration.caCertificates();
    for (const QSslCertificate &certificate : certificates) {
        if (!trusted.contains(certificate))
            trusted.append(certificate);
    }
    configuration.setCaCertificates(trusted);
    QSslConfiguration::setDefaultConfiguration(configuration);
#endif
    return QString();
}

} // namespace kestrava
