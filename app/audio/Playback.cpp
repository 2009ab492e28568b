/*
 * Runs playback as coroutines over one player that engine() makes on demand. play() and seek() set
 * m_busy before their first wait and clear it after the last, which keeps them from overlapping on
 * the shared members. Meanwhile the player's signals write state and length into those same
 * members. An exception from the player is caught inside the coroutine and ends in m_failedUrl,
 * which also decides how the next play() treats that file.
 */
#include "audio/Playback.h"

#include "audio/PlaybackTurn.h"
#include "audio/PlayerLibrary.h"

#include <QJSEngine>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(playbackLog, "kestrava.audio")

namespace kestrava {

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PlayerError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

qint64 wholeMilliseconds(microseconds duration)
{
    // Cuts off the fraction: 1999 microseconds give 1 millisecond.
    return duration.count() / 1000;
}

} // namespace

Playback::Playback(PlayerFactory createPlayer, QObject *parent)
    : QObject(parent)
    , m_createPlayer(std::move(createPlayer))
{
}

Playback::~Playback() = default;

PlatformPlayer &Playback::engine()
{
    if (m_player)
        return *m_player;
    // A factory that throws leaves m_player empty, so the next call tries again.
    m_player = m_createPlayer();
    connect(m_player.get(), &PlatformPlayer::stateChanged, this, &Playback::onStateChanged);
    connect(m_player.get(), &PlatformPlayer::durationChanged, this, &Playback::onDurationChanged);
    connect(m_player.get(), &PlatformPlayer::positionChanged, this, &Playback::onPositionChanged);
    connect(m_player.get(), &PlatformPlayer::errorOccurred, this, &Playback::_error);
    m_player->setVolume(m_volume);
    return *m_player;
}

QCoro::Task<void> Playback::play(NowPlaying item, PlayOptions options)
{
    if (m_busy)
        co_return;
    m_busy = true;
    m_gaveWay = false;
    if (!options.givingWay)
        emit playRequested();

    const QUrl url = item.source.url;
    const bool same = m_current && m_current->source.url == url;
    // Another file, a failed last attempt, or a file that ended or never
    // started is started anew; otherwise the loaded file goes on.
    const bool fresh = !(same && !m_failedUrl && m_state != EngineState::completed && m_state != EngineState::stopped);
    // Cleared only after `fresh` was worked out from it: a paused file whose last attempt failed
    // is loaded anew, while one paused without a failure resumes.
    m_failedUrl.reset();
    notify();

    try {
        PlatformPlayer &player = engine();
        if (same && options.toggle && m_state == EngineState::playing) {
            auto pausing = player.pause();
            co_await pausing;
            m_gaveWay = options.givingWay;
        } else {
            if (fresh) {
                // The item's own length stands in until onDurationChanged() brings one from the
                // player.
                m_durationMs = item.source.durationMs;
                QCoro::Task<QString> choosing = playerSource(url);
                const QString source = co_await choosing;
                auto starting = player.play(source, milliseconds(options.startMs.value_or(0)));
                co_await starting;
                m_positionMs = options.startMs.value_or(0);
            } else {
                if (options.startMs) {
                    auto seeking = player.seek(milliseconds(*options.startMs));
                    co_await seeking;
                    m_positionMs = *options.startMs;
                }
                auto resuming = player.resume();
                co_await resuming;
            }
            // Reached only once the player has started or resumed, so another file that fails to
            // start never becomes current; the handler below empties m_current instead.
            m_current = std::move(item);
            setActiveUrl(url);
        }
        m_state = player.state();
    } catch (...) {
        m_failedUrl = url;
        if (!same)
            m_current.reset();
        qCDebug(playbackLog).noquote() << QStringLiteral("KESTRAVA-Audioplayer: ") + describe(std::current_exception());
    }

    // Cleared before the last notify(): a handler of changed() may call play() at once, as
    // PlaybackTurn does, and would be dropped while busy.
    m_busy = false;
    notify();
}

QCoro::Task<void> Playback::seek(qint64 milliseconds)
{
    if (m_busy || !m_current)
        co_return;
    m_busy = true;
    notify();

    try {
        auto seeking = engine().seek(std::chrono::milliseconds(milliseconds));
        co_await seeking;
        m_positionMs = milliseconds;
    } catch (...) {
        // Marks the current file as failed, so the next play() that does not pause it loads it
        // anew instead of resuming.
        _error(describe(std::current_exception()));
    }

    m_busy = false;
    notify();
}

QCoro::Task<QString> Playback::playerSource(QUrl url)
{
    if (m_localCopies) {
        QCoro::Task<std::optional<QString>> looking = m_localCopies(url);
        if (const std::optional<QString> copy = co_await looking)
            co_return QUrl::fromLocalFile(*copy).toString();
    }
    co_return url.toString();
}

void Playback::setVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_player)
        m_player->setVolume(m_volume);
}

void Playback::togglePlayback()
{
    // The returned task is dropped, but the coroutine runs on; it holds its own copy of the item,
    // so replacing m_current meanwhile does not touch it.
    if (m_current)
        play(*m_current, {.toggle = true});
}

void Playback::seekInBackground(qint64 milliseconds)
{
    seek(milliseconds);
}

void Playback::onStateChanged(EngineState state)
{
    m_state = state;
    notify();
}

void Playback::onDurationChanged(microseconds duration)
{
    // Zero or less means not known yet and must not wipe the length taken from the item.
    if (duration > microseconds::zero())
        m_durationMs = wholeMilliseconds(duration);
    notify();
}

void Playback::onPositionChanged(microseconds position)
{
    // A seek or start in progress decides the position when it ends.
    if (m_busy)
        return;
    m_positionMs = wholeMilliseconds(position);
    notify();
}

void Playback::_error(const QString &message)
{
    m_failedUrl = m_current ? std::optional<QUrl>(m_current->source.url) : std::nullopt;
    qCDebug(playbackLog).noquote() << QStringLiteral("KESTRAVA-Audioplayer: ") + message;
    notify();
}

void Playback::setActiveUrl(const QUrl &url)
{
    if (m_activeUrl == url)
        return;
    m_activeUrl = url;
    emit activeUrlChanged();
}

void Playback::notify()
{
    emit changed();
}

Playback *Playback::create(QQmlEngine *, QJSEngine *)
{
    Playback *playback = &_playback();
    // Otherwise the QML engine would own the singleton and delete it on its own end, while C++
    // code still refers to it.
    QJSEngine::setObjectOwnership(playback, QJSEngine::CppOwnership);
    return playback;
}

Playback &_playback()
{
    // Built once, on the first call, and never deleted, so no destructor runs at exit.
    // PlaybackTurn is the engine's child and lives as long.
    static Playback *const playback = [] {
        auto *made = new Playback(&playerFromLibrary);
        new PlaybackTurn(*made, SoundTurn::shared(), made);
        return made;
    }();
    return *playback;
}

} // namespace kestrava
