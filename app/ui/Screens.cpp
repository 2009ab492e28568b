/*
 * Hands out the URLs of later screens and compiles six of them ahead of use. URLs in the audio and
 * reader modules go through fileOf(), which first imports their module; the others are fixed
 * resource paths. prepare() starts one asynchronous component per screen, compiled() hears of
 * their progress, and prepared() is emitted once when all of them are ready.
 */
#include "ui/Screens.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcScreens, "kestrava.screens")

namespace kestrava {

Screens::Screens(QQmlEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
}

Screens *Screens::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return new Screens(qmlEngine);
}

Screens *Screens::of(QQmlEngine &engine)
{
    // Looked up once and kept, even when it is -1, so the module's types must be registered before
    // the first call.
    static const int type = qmlTypeId("Kestrava.Jugend", 1, 0, "Screens");
    return type < 0 ? nullptr : engine.singletonInstance<Screens *>(type);
}

QUrl Screens::albumPlayer()
{
    return fileOf(m_audio, "AlbumPlayer.qml");
}

QUrl Screens::nowPlayingBar()
{
    return fileOf(m_audio, "NowPlayingBar.qml");
}

QUrl Screens::bookDetail()
{
    return fileOf(m_reader, "BookDetail.qml");
}

QUrl Screens::settings()
{
    return fileOf(m_reader, "Settings.qml");
}

QUrl Screens::shelf()
{
    return QUrl(QStringLiteral("qrc:/Kestrava/Jugend/Shelf.qml"));
}

QUrl Screens::searchResults()
{
    return QUrl(QStringLiteral("qrc:/Kestrava/Jugend/SearchResultsView.qml"));
}

QUrl Screens::progressLine()
{
    return QUrl(QStringLiteral("qrc:/Kestrava/Jugend/ProgressLine.qml"));
}

QUrl Screens::offlineRow()
{
    return QUrl(QStringLiteral("qrc:/Kestrava/Jugend/OfflineRow.qml"));
}

QUrl Screens::fileOf(Module &module, const char *path)
{
    const QString uri = QString::fromLatin1(module.uri);
    if (!module.imported && m_engine) {
        // An import alone loads the module's plugin and its qmldir; its types
        // are compiled when they are used.
        QQmlComponent importer(m_engine);
        // The empty QtObject is there because a QML document needs a root object; it is compiled
        // but not created.
        importer.setData("import " + uri.toUtf8() + "\nimport QtQml\nQtObject {}\n", QUrl());
        // After a failure this stays false, so the next request tries the import again; the URL is
        // returned either way.
        module.imported = importer.isReady();
        if (!module.imported)
            qCWarning(lcScreens).noquote() << importer.errorString();
    }
    // "Kestrava.Jugend.Audio" with "AlbumPlayer.qml" becomes
    // "qrc:/Kestrava/Jugend/Audio/AlbumPlayer.qml".
    return QUrl(QStringLiteral("qrc:/") + QString(uri).replace(u'.', u'/') + u'/' + QString::fromLatin1(path));
}

void Screens::prepare()
{
    if (!m_engine || !m_compiling.isEmpty())
        return;
    // Building this list already imports the audio and reader modules; just the compilation of the
    // screens is left to the background.
    for (const QUrl &url : {albumPlayer(), bookDetail(), shelf(), searchResults(), progressLine(), nowPlayingBar()}) {
        // Kept for the whole run, so that the compiled screens stay in the engine's cache.
        auto *component = new QQmlComponent(m_engine, url, QQmlComponent::Asynchronous, this);
        m_compiling.append(component);
        connect(component, &QQmlComponent::statusChanged, this, [this, component] { compiled(component); });
    }
    // Files of the plugins' resources may be ready at once.
    for (QQmlComponent *component : std::as_const(m_compiling)) {
        // Such a component may have changed its status before the connection was made. The check
        // waits until the list is complete, because isPrepared() on a half-filled list could
        // announce too early.
        if (!component->isLoading())
            compiled(component);
    }
}

bool Screens::isPrepared() const
{
    // all_of is true for an empty list, so the first test keeps this false before prepare() has
    // run.
    return !m_compiling.isEmpty()
           && std::all_of(m_compiling.begin(), m_compiling.end(),
                          [](const QQmlComponent *component) { return component->isReady(); });
}

void Screens::compiled(QQmlComponent *component)
{
    if (component->isError())
        qCWarning(lcScreens).noquote() << component->errorString();
    // Several components can arrive here when all are ready; the flag limits the signal to one. If
    // a screen fails, the signal does not come.
    if (!m_announced && isPrepared()) {
        m_announced = true;
        emit prepared();
    }
}

} // namespace kestrava
