#pragma once

// A playback engine on a scripted platform player, with a sleep timer on a
// clock that the test moves, for the tests of the playback screens and their
// view models.

#include "ManualSleepClock.h"
#include "ScriptedPlayer.h"

#include "audio/Playback.h"
#include "audio/SleepTimer.h"

#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

namespace kestrava::testing {

struct EngineRig
{
    EngineRig() = default;
    EngineRig(const EngineRig &) = delete;
    EngineRig &operator=(const EngineRig &) = delete;
    // Lets every operation that still waits end, so that no caller is left suspended.
    ~EngineRig()
    {
        while (player != nullptr && player->waiting() > 0)
            player->finish();
    }

    ScriptedPlayer *player = nullptr;
    Playback engine{[this] {
        auto created = std::make_unique<ScriptedPlayer>();
        player = created.get();
        return std::unique_ptr<PlatformPlayer>(std::move(created));
    }};
    ManualSleepClock clock;
    SleepTimer sleepTimer{engine, clock};

    // Plays `what` from `startMs` and lets the player start.
    void startPlaying(const NowPlaying &what, std::optional<qint64> startMs = std::nullopt)
    {
        auto starting = engine.play(what, {.startMs = startMs});
        player->finish();
        QVERIFY(starting.isReady());
        QVERIFY(engine.hasCurrent());
    }

    void reportPosition(qint64 ms) { player->reportPosition(std::chrono::milliseconds(ms)); }
};

inline AudioSource audioFile(const QString &url, std::optional<QString> title = std::nullopt,
                             std::optional<qint64> durationMs = std::nullopt, QList<Track> tracks = {})
{
    AudioSource source;
    source.url = QUrl(url);
    source.title = std::move(title);
    source.durationMs = durationMs;
    source.tracks = std::move(tracks);
    return source;
}

inline CatalogEntry album(const QString &title, QList<AudioSource> files, std::optional<QUrl> cover = std::nullopt)
{
    CatalogEntry entry;
    entry.slug = QStringLiteral("jugend-1");
    entry.title = title;
    entry.audio = std::move(files);
    entry.image = std::move(cover);
    return entry;
}

// What the album screen plays for a file of `entry`.
inline NowPlaying nowPlaying(const CatalogEntry &entry, int file)
{
    return NowPlaying{entry.title, entry.audio[file], entry.image, entry.audio, AlbumOpener()};
}

} // namespace kestrava::testing
