// GLib's headers come before Qt's, whose "signals" keyword they use as a name.
#if KESTRAVA_MEDIA_GIO_TLS
#include <gio/gio.h>
#endif

#include "audio/MediaTls.h"

#include "net/Tls.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>

#include <memory>
#include <vector>

namespace kestrava {

namespace {

struct CertificateFile
{
    QList<QSslCertificate> certificates;
    QString error;
};

CertificateFile readCertificates(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("CA-Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString())};
    QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return {{}, QStringLiteral("CA-Datei %1 enthält kein Zertifikat").arg(path)};
    return {certificates, QString()};
}

#if KESTRAVA_MEDIA_GIO_TLS

// The system's certificates in PEM: the bundle file that the system keeps,
// read as it is, where there is one (parsing every certificate that Qt finds
// takes a quarter of a second); else those certificates.
QByteArray systemAnchors()
{
    static const char *const bundles[] = {
        "/etc/ssl/certs/ca-certificates.crt",                // Debian, Ubuntu, Arch
        "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", // Fedora, RHEL
        "/etc/pki/tls/certs/ca-bundle.crt",
        "/etc/ssl/ca-bundle.pem", // openSUSE
        "/etc/ssl/cert.pem",      // Alpine
    };
    for (const char *bundle : bundles) {
        QFile file(QString::fromLatin1(bundle));
        if (file.open(QIODevice::ReadOnly)) {
            if (QByteArray pem = file.readAll(); pem.contains("-----BEGIN CERTIFICATE-----"))
                return pem.endsWith('\n') ? pem : pem + '\n';
        }
    }
    QByteArray pem;
    for (const QSslCertificate &certificate : QSslConfiguration::systemCaCertificates())
        pem += certificate.toPem();
    return pem;
}

// GIO's file database reads its file again for every connection that it
// verifies, so the file has to stay for the rest of the run.
QString keepAnchorFile(const QByteArray &pem)
{
    static std::vector<std::unique_ptr<QTemporaryFile>> files;
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/kestrava-media-ca-XXXXXX.pem"));
    if (!file->open() || file->write(pem) != pem.size())
        return QString();
    if (!file->flush())
        return QString();
    const QString path = file->fileName();
    files.push_back(std::move(file));
    return path;
}

// Called for every element that any GStreamer bin receives; an HTTP source
// (souphttpsrc) is added to its bin before it sends the first request.
gboolean withoutRedirects(GSignalInvocationHint *, guint count, const GValue *values, gpointer)
{
    if (count < 2 || !G_VALUE_HOLDS_OBJECT(&values[1]))
        return TRUE;
    GObject *element = G_OBJECT(g_value_get_object(&values[1]));
    if (element != nullptr && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "automatic-redirect"))
        g_object_set(element, "automatic-redirect", FALSE, nullptr);
    return TRUE; // stay installed
}

#endif

} // namespace

void refuseMediaRedirects()
{
#if KESTRAVA_MEDIA_GIO_TLS
    static bool installed = false;
    if (installed)
        return;
    // GStreamer's bin type exists once the backend has initialised GStreamer.
    const GType bin = g_type_from_name("GstBin");
    if (bin == 0)
        return;
    const guint elementAdded = g_signal_lookup("element-added", bin);
    if (elementAdded == 0)
        return;
    g_signal_add_emission_hook(elementAdded, 0, &withoutRedirects, nullptr, nullptr);
    installed = true;
#endif
}

bool backendFetchesUnderTheRules()
{
#if KESTRAVA_MEDIA_GIO_TLS
    // GStreamer's bin type exists once the backend has initialised GStreamer.
    return g_type_from_name("GstBin") != 0;
#else
    return false;
#endif
}

QString trustDeploymentCertificatesForMedia(const Deployment &deployment)
{
    if (deployment.trustedCaFile.isEmpty())
        return QString();
    const CertificateFile extra = readCertificates(deployment.trustedCaFile);
    if (!extra.error.isEmpty())
        return extra.error;
    // For the streams that the player fetches itself (NetworkMediaStream).
    if (const QString problem = trustDeploymentCertificates(deployment); !problem.isEmpty())
        return problem;

#if KESTRAVA_MEDIA_GIO_TLS
    QByteArray anchors = systemAnchors();
    for (const QSslCertificate &certificate : extra.certificates)
        anchors += certificate.toPem();
    const QString anchorFile = keepAnchorFile(anchors);
    if (anchorFile.isEmpty())
        return QStringLiteral("Die Zertifikate für die Audiowiedergabe können nicht abgelegt werden.");

    GError *error = nullptr;
    GTlsDatabase *database = g_tls_file_database_new(QFile::encodeName(anchorFile).constData(), &error);
    if (database == nullptr) {
        const QString message = QStringLiteral("Die Zertifikate für die Audiowiedergabe können nicht geladen werden: %1")
                                    .arg(QString::fromUtf8(error->message));
        g_error_free(error);
        return message;
    }
    g_tls_backend_set_default_database(g_tls_backend_get_default(), database);
    g_object_unref(database);
#endif
    return QString();
}

} // namespace kestrava
