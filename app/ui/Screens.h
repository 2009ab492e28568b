#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The screens that the first one opens later, by URL: the album screen and
// the now-playing bar of Kestrava.Jugend.Audio, the book detail screen (with
// the reader) of Kestrava.Jugend.Reader, and the first module's own shelf,
// search results and progress line, which the home screen shows only when it
// needs them. The
// files of the two other modules lie in their plugins, which the engine loads
// with the first URL asked for. After the first frame, prepare() compiles the
// screens in the background, so that the first push only creates its screen.
class Screens : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Screens(QQmlEngine *engine, QObject *parent = nullptr);

    Q_INVOKABLE QUrl albumPlayer();
    Q_INVOKABLE QUrl nowPlayingBar();
    Q_INVOKABLE QUrl bookDetail();
    // The screen „Einstellungen“, whose QML lies in Kestrava.Jugend.Reader.
    Q_INVOKABLE QUrl settings();
    Q_INVOKABLE static QUrl shelf();
    Q_INVOKABLE static QUrl searchResults();
    Q_INVOKABLE static QUrl progressLine();
    Q_INVOKABLE static QUrl offlineRow();

    // Compiles the album and book screens, the shelf, the search results, the progress line and the now-playing bar
    // without blocking; once only.
    void prepare();
    // Whether every screen that prepare() compiles is ready; one that fails
    // to compile is reported in the log and fails again when it is opened.
    bool isPrepared() const;

    static Screens *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    // The engine's instance, made on first use; none when the module's types are not registered.
    static Screens *of(QQmlEngine &engine);

signals:
    // All of them are ready.
    void prepared();

private:
    struct Module
    {
        const char *uri;
        bool imported = false;
    };

    // A file of `module`, whose plugin the engine loads now if it has not yet.
    QUrl fileOf(Module &module, const char *path);
    void compiled(QQmlComponent *component);

    QPointer<QQmlEngine> m_engine;
    Module m_audio{"Kestrava.Jugend.Audio"};
    Module m_reader{"Kestrava.Jugend.Reader"};
    QList<QQmlComponent *> m_compiling;
    bool m_announced = false;
};

} // namespace kestrava
