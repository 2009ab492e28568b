#pragma once

#include "audio/ListeningKeeper.h"
#include "audio/NowPlaying.h"
#include "audio/Playback.h"
#include "audio/SleepTimer.h"

#include <QJSEngine>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The playback engine, its record of what plays and the sleep timer, as the
// screens know them. They are built in the audio library; these declarations
// put them into the application's QML module.

struct PlaybackForeign
{
    Q_GADGET
    QML_FOREIGN(kestrava::Playback)
    QML_NAMED_ELEMENT(Playback)
    QML_SINGLETON

public:
    // Every QML engine shares the application's one engine.
    static Playback *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
    {
        return Playback::create(qmlEngine, jsEngine);
    }
};

struct SleepTimerForeign
{
    Q_GADGET
    QML_FOREIGN(kestrava::SleepTimer)
    QML_NAMED_ELEMENT(SleepTimer)
    QML_SINGLETON

public:
    // Every QML engine shares the application's one sleep timer.
    static SleepTimer *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
    {
        return SleepTimer::create(qmlEngine, jsEngine);
    }
};

// Keeps the listening position of the stories that the application's engine plays.
struct ListeningKeeperForeign
{
    Q_GADGET
    QML_FOREIGN(kestrava::ListeningKeeper)
    QML_NAMED_ELEMENT(ListeningKeeper)
    QML_SINGLETON

public:
    static ListeningKeeper *create(QQmlEngine *, QJSEngine *)
    {
        ListeningKeeper *keeper = &ListeningKeeper::forApplication();
        QJSEngine::setObjectOwnership(keeper, QJSEngine::CppOwnership);
        return keeper;
    }
};

struct NowPlayingForeign
{
    Q_GADGET
    QML_FOREIGN(kestrava::NowPlaying)
    QML_VALUE_TYPE(nowPlaying)
    QML_UNCREATABLE("Das Album legt fest, was spielt.")
};

} // namespace kestrava
