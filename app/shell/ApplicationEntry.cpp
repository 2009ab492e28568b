#include "shell/ApplicationEntry.h"

#include "reading/ReaderLook.h"

#include "audio/ListeningKeeper.h"
#include "audio/Playback.h"
#include "audio/PlayerLibrary.h"
#include "catalog/YouthCatalog.h"
#include "ebook/BookCache.h"
#include "ebook/EpubLibrary.h"
#include "legal/ComponentLicenses.h"
#include "legal/LicenseRegistry.h"
#include "net/Deployment.h"
#include "net/Tls.h"
#include "offline/OfflineAlbums.h"
#ifdef KESTRAVA_MEDIA_CONTROLS
#include "desktop/MediaPlayerService.h"
#endif
#include "core/ApplicationLibrary.h"
#include "core/DataFolder.h"
#include "core/FileSystemError.h"
#include "core/PendingWork.h"
#include "covers/CoverImages.h"
#include "covers/MediaNetworkAccess.h"
#include "covers/SectionInfo.h"
#include "home/StartOptions.h"
#include "shell/FirstScreenText.h"
#include "ui/MaterialTheme.h"
#include "ui/RequestTiming.h"
#include "ui/Screens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>

#include <utility>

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
    // Before any screen with the Material style compiles.
    applyAppThemeToMaterialStyle();
    // The root's QML compiles on the engine's loader thread meanwhile.
    QQmlEngine *engine = qmlEngine(this);
    const QUrl rootFile(QStringLiteral("qrc:/Kestrava/Jugend/YouthApp.qml"));
    QQmlComponent compiling(engine, rootFile, QQmlComponent::Asynchronous);
    loadFonts();
    registerFontLicense();
    registerComponentLicenses(LicenseRegistry::instance(), m_assetFolder);
    AppAssets::setFolder(m_assetFolder);
    // The player and the EPUB reader lie beside the assets, in the data folder of the installation.
    ApplicationLibrary::setFolder(QFileInfo(m_assetFolder).path());

    const StartOptions start = StartOptions::parse(m_arguments);
    if (!start.error.isEmpty()) {
        fail(start.error);
        return;
    }

    QString dataFolder;
    try {
        dataFolder = appDataDirectory();
    } catch (const FileSystemError &error) {
        fail(error.toString());
        return;
    }

    // A deployment's own CA is trusted in addition to the system's; a broken
    // file only means that its hosts fail verification.
    // (The player library does the same for the media backend, PlayerLibrary.h.)
    if (const QString problem = trustDeploymentCertificates(Deployment::current()); !problem.isEmpty())
        qCInfo(lcStartup).noquote() << problem;

    m_catalog = new YouthCatalog(dataFolder + QStringLiteral("/Katalog/jugend.json"), this);
    m_books = new BookCache(dataFolder + QStringLiteral("/EPUB"), &chaptersFromEpubLibrary, this);
    // The stories keep their listening position from the first start on, and on close.
    ListeningKeeper::forApplication();
    // Saved albums play from their copies on this computer.
    if (OfflineAlbums &offline = OfflineAlbums::forApplication(); offline.enabled())
        _playback().setLocalCopies([&offline](QUrl url) { return offline.localFile(std::move(url)); });
    // The pictures that the first content starts loading belong to the settled state.
    connect(m_catalog, &YouthCatalog::settled, this,
            [this] { QTimer::singleShot(0, this, &ApplicationEntry::settleOncePicturesShow); });

    // Covers load only from the deployment's hosts over https, and their
    // copies stay in the data folder for the next start, also offline.
    static MediaNetworkAccessFactory mediaNetworkAccess(Deployment::current().allowedHosts(),
                                                        MediaNetworkAccessManager::defaultTransferTimeout,
                                                        dataFolder + QStringLiteral("/Titelbilder"));
    engine->setNetworkAccessManagerFactory(&mediaNetworkAccess);

    // While the loader thread compiles, this thread gets the first screen's
    // fonts and glyphs ready. Between two texts it answers the loader, which
    // waits for this thread to set up the plugins it imports (its calls come
    // as posted events of type QEvent::User), and it stops once the
    // compilation has ended, so that the root is made as early as before.
    prepareTexts(firstScreenTexts(), [&compiling] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
        return compiling.isLoading();
    });
    // The first frame shows the cards without their pictures: the pictures
    // are read and decoded (with the image format plugins) once it is drawn.
    CoverImages::of(*engine).hold();
    // Waits for what the loader thread has not compiled yet.
    QQmlComponent component(engine, rootFile);
    if (!component.isReady()) {
        fail(component.errorString());
        return;
    }
    QObject *created = component.createWithInitialProperties({{QStringLiteral("catalog"), QVariant::fromValue(m_catalog)},
                                                              {QStringLiteral("books"), QVariant::fromValue(m_books)},
                                                              {QStringLiteral("start"), QVariant::fromValue(start)}},
                                                             qmlContext(this));
    m_root = qobject_cast<QQuickItem *>(created);
    if (m_root == nullptr) {
        delete created;
        fail(component.errorString());
        return;
    }
    continueAfterFirstFrame();
    timeFirstPlay();
}

void ApplicationEntry::continueAfterFirstFrame()
{
    // The host puts the root into its window once it is built.
    connect(m_root, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
        if (window == nullptr || m_firstFrameShown)
            return;
        connect(window, &QQuickWindow::frameSwapped, this, &ApplicationEntry::firstFrameShown,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    });
    // A window that draws nothing (one started minimised) holds nothing up for long.
    QTimer::singleShot(firstFrameLimitMs, this, &ApplicationEntry::firstFrameShown);
}

void ApplicationEntry::firstFrameShown()
{
    if (std::exchange(m_firstFrameShown, true))
        return;
    // Behind what else the first frame was waited for by (the host's report of it).
    QTimer::singleShot(0, this, &ApplicationEntry::continueStart);
}

void ApplicationEntry::continueStart()
{
    QQmlEngine *engine = qmlEngine(this);
    CoverImages::of(*engine).release();
    // The cached catalog is decoded on all the cores of the thread pool, and
    // the session bus answers when it does: neither holds up the first frame.
    m_catalog->startInBackground();
#ifdef KESTRAVA_MEDIA_CONTROLS
    // Media keys and the desktop's media controls reach the one playback engine.
    publishMediaControls(this);
#endif
    QPointer<Screens> screens = Screens::of(*engine);
    // Behind the work that the calls above started.
    QTimer::singleShot(0, this, [screens] {
        if (screens)
            screens->prepare();
        openPlayerLibraryAhead();
        // What is saved for listening offline, for the overview's row and the cards' marks.
        OfflineAlbums::forApplication().start();
    });
}

void ApplicationEntry::timeFirstPlay()
{
    if (!RequestTiming::enabled())
        return;
    RequestTiming::instance().setRoot(m_root);
    // The engine is busy from the moment it is asked to play.
    Playback *engine = &_playback();
    m_firstPlay = connect(engine, &Playback::changed, this, [this, engine] {
        if (!engine->busy())
            return;
        disconnect(m_firstPlay);
        RequestTiming::instance().begin(QStringLiteral("nowPlayingBar"));
    });
}

void ApplicationEntry::settleOncePicturesShow()
{
    if (m_settled)
        return;
    PendingWork &pending = PendingWork::instance();
    if (pending.busy()) {
        connect(&pending, &PendingWork::idle, this, &ApplicationEntry::settleOncePicturesShow, Qt::SingleShotConnection);
        return;
    }
    m_settled = true;
    emit settledChanged();
}

void ApplicationEntry::loadFonts() const
{
    const QDir fonts(m_assetFolder + QStringLiteral("/fonts"));
    // The reader's typefaces come when a text first asks for one.
    setReaderFontFolder(fonts.path());
    for (const QString &name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        if (isReaderFontFile(name))
            continue;
        if (QFontDatabase::addApplicationFont(fonts.filePath(name)) < 0)
            qCInfo(lcStartup).noquote() << "Schrift konnte nicht geladen werden:" << fonts.filePath(name);
    }
}

void ApplicationEntry::registerFontLicense() const
{
    // The application's typeface and the reader's two, each with the licence text of its package.
    const struct
    {
        const char *name;
        const char *file;
    } licensed[] = {
        {"Bricolage Grotesque", "OFL.txt"},
        {"Atkinson Hyperlegible", "AtkinsonHyperlegible-OFL.txt"},
        {"Lexend", "Lexend-OFL.txt"},
    };
    for (const auto &font : licensed) {
        const QString licenseFile = m_assetFolder + QStringLiteral("/fonts/") + QLatin1String(font.file);
        const QString name = QString::fromUtf8(font.name);
        LicenseRegistry::instance().add([licenseFile, name] {
            QFile file(licenseFile);
            QString text;
            if (file.open(QIODevice::ReadOnly | QIODevice::Text))
                text = QString::fromUtf8(file.readAll());
            return LicenseEntry{{name}, licenseParagraphs(text)};
        });
    }
}

void ApplicationEntry::fail(const QString &message)
{
    m_errorString = message;
    qCInfo(lcStartup).noquote() << "Start fehlgeschlagen:" << message;
}

} // namespace kestrava
