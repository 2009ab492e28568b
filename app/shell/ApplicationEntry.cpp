#include "shell/ApplicationEntry.h"

#include "catalog/YouthCatalog.h"
#include "ebook/BookCache.h"
#include "legal/LicenseRegistry.h"
#include "net/Deployment.h"
#include "net/Tls.h"
#include "shell/DataFolder.h"
#include "shell/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcStartup, "kestrava.startup")

namespace kestrava {

ApplicationEntry::ApplicationEntry(QObject *parent)
    : QObject(parent)
{
}

ApplicationEntry::~ApplicationEntry()
{
    delete m_root;
}

void ApplicationEntry::componentComplete()
{
    run();
}

void ApplicationEntry::run()
{
    // The host has created the GUI application before loading this module.
    if (qGuiApp == nullptr) {
        fail(QStringLiteral("Die grafische Oberfläche ist nicht initialisiert."));
        return;
    }
    loadFonts();
    registerFontLicense();

    QString dataFolder;
    try {
        dataFolder = appDataDirectory();
    } catch (const FileSystemError &error) {
        fail(error.toString());
        return;
    }

    // A deployment's own CA is trusted in addition to the system's; a broken
    // file only means that its hosts fail verification.
    if (const QString problem = trustDeploymentCertificates(Deployment::current()); !problem.isEmpty())
        qCInfo(lcStartup).noquote() << problem;

    m_catalog = new YouthCatalog(dataFolder + QStringLiteral("/Katalog/jugend.json"), this);
    m_books = new BookCache(dataFolder + QStringLiteral("/EPUB"), this);
    connect(m_catalog, &YouthCatalog::settled, this, [this] {
        if (!m_settled) {
            m_settled = true;
            emit settledChanged();
        }
    });

    QQmlEngine *engine = qmlEngine(this);
    QQmlComponent component(engine);
    component.setData("import Kestrava.Jugend\nYouthApp {}\n", QUrl());
    if (!component.isReady()) {
        fail(component.errorString());
        return;
    }
    QObject *created = component.createWithInitialProperties(
        {{QStringLiteral("catalog"), QVariant::fromValue(m_catalog)},
         {QStringLiteral("books"), QVariant::fromValue(m_books)}},
        qmlContext(this));
    m_root = qobject_cast<QQuickItem *>(created);
    if (m_root == nullptr) {
        delete created;
        fail(component.errorString());
        return;
    }
}

void ApplicationEntry::loadFonts() const
{
    const QDir fonts(m_assetFolder + QStringLiteral("/fonts"));
    for (const QString &name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        if (QFontDatabase::addApplicationFont(fonts.filePath(name)) < 0)
            qCInfo(lcStartup).noquote() << "Schrift konnte nicht geladen werden:" << fonts.filePath(name);
    }
}

void ApplicationEntry::registerFontLicense() const
{
    const QString licenseFile = m_assetFolder + QStringLiteral("/fonts/OFL.txt");
    LicenseRegistry::instance().add([licenseFile] {
        QFile file(licenseFile);
        QString text;
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            text = QString::fromUtf8(file.readAll());
        return LicenseEntry{{QStringLiteral("Bricolage Grotesque")}, licenseParagraphs(text)};
    });
}

void ApplicationEntry::fail(const QString &message)
{
    m_errorString = message;
    qCInfo(lcStartup).noquote() << "Start fehlgeschlagen:" << message;
}

} // namespace kestrava
