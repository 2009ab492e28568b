#include "audio/MultimediaPlayer.h"

#include "audio/MediaTls.h"

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <optional>

namespace kestrava {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Tells waiting operations that the media player has changed. A wait gets a
// future that finishes at the next change, or when its time is up, and it
// resumes through the event loop, not inside the media player's signal.
class MultimediaPlayer::Watch : public QObject
{
public:
    explicit Watch(QMediaPlayer &player)
    {
        connect(&player, &QMediaPlayer::playbackStateChanged, this, &Watch::changed);
        connect(&player, &QMediaPlayer::mediaStatusChanged, this, &Watch::changed);
        connect(&player, &QMediaPlayer::seekableChanged, this, &Watch::changed);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Watch::changed);
    }

    QFuture<void> nextChange(milliseconds within)
    {
        if (!m_change) {
            m_change.emplace();
            m_change->start();
        }
        if (!m_timer.isActive() || within < milliseconds(m_timer.remainingTime()))
            m_timer.start(within);
        return m_change->future();
    }

    void changed()
    {
        if (!m_change)
            return;
        QPromise<void> change = std::move(*m_change);
        m_change.reset();
        m_timer.stop();
        change.finish();
    }

private:
    std::optional<QPromise<void>> m_change;
    QTimer m_timer;
};

// Marks the time during which an operation waits, so that errors go to it.
class MultimediaPlayer::Operation
{
public:
    explicit Operation(MultimediaPlayer &player)
        : m_player(player)
    {
        ++m_player.m_operations;
    }
    ~Operation() { --m_player.m_operations; }
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

private:
    MultimediaPlayer &m_player;
};

MultimediaPlayer::MultimediaPlayer(QObject *parent)
    : MultimediaPlayer(Options{}, parent)
{
}

MultimediaPlayer::MultimediaPlayer(Options options, QObject *parent)
    : PlatformPlayer(parent)
    , m_options(options)
{
    m_player.setAudioOutput(&m_output);
    // The backend exists now; its streams stay on the addresses they are given.
    refuseMediaRedirects();

    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &MultimediaPlayer::reportStateIfChanged);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia)
            m_sourceLoaded = true;
        if (status == QMediaPlayer::InvalidMedia)
            recordFailure(m_player.errorString());
        reportStateIfChanged();
    });
    connect(&m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &message) { recordFailure(message); });
    connect(&m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit durationChanged(milliseconds(ms)); });
    connect(&m_player, &QMediaPlayer::positionChanged, this,
            [this](qint64 ms) { emit positionChanged(milliseconds(ms)); });
    m_watch = std::make_unique<Watch>(m_player);
}

MultimediaPlayer::~MultimediaPlayer() = default;

EngineState MultimediaPlayer::state() const
{
    if (m_failed)
        return EngineState::stopped;
    if (m_player.mediaStatus() == QMediaPlayer::EndOfMedia)
        return EngineState::completed;
    switch (m_player.playbackState()) {
    case QMediaPlayer::PlayingState: return EngineState::playing;
    case QMediaPlayer::PausedState: return EngineState::paused;
    case QMediaPlayer::StoppedState: break;
    }
    return EngineState::stopped;
}

QCoro::Task<void> MultimediaPlayer::play(QString url, microseconds start)
{
    Operation operation(*this);
    // Loading anew also restarts a file whose stream failed or ended.
    m_player.setSource(QUrl());
    m_failed = false;
    m_failure.clear();
    m_sourceLoaded = false;
    m_player.setSource(QUrl(url));

    auto loading = waitUntil([this] { return isLoaded(); },
                             QStringLiteral("Die Audiodatei wurde nicht rechtzeitig geladen."));
    co_await loading;

    const milliseconds startMs = duration_cast<milliseconds>(start);
    if (startMs > milliseconds::zero()) {
        auto seekable = waitUntil([this] { return m_player.isSeekable(); },
                                  QStringLiteral("In der Audiodatei kann nicht gesprungen werden."));
        co_await seekable;
        m_player.setPosition(startMs.count());
    }

    m_player.play();
    auto starting = waitUntil([this] { return hasStarted(); },
                              QStringLiteral("Die Wiedergabe hat nicht rechtzeitig begonnen."));
    co_await starting;
}

QCoro::Task<void> MultimediaPlayer::pause()
{
    Operation operation(*this);
    throwIfFailed();
    m_player.pause();
    auto pausing = waitUntil([this] { return m_player.playbackState() != QMediaPlayer::PlayingState; },
                             QStringLiteral("Die Wiedergabe hat nicht rechtzeitig angehalten."));
    co_await pausing;
}

QCoro::Task<void> MultimediaPlayer::resume()
{
    Operation operation(*this);
    throwIfFailed();
    m_player.play();
    auto resuming = waitUntil([this] { return hasStarted(); },
                              QStringLiteral("Die Wiedergabe wurde nicht rechtzeitig fortgesetzt."));
    co_await resuming;
}

QCoro::Task<void> MultimediaPlayer::seek(microseconds position)
{
    Operation operation(*this);
    throwIfFailed();
    auto seekable = waitUntil([this] { return m_player.isSeekable(); },
                              QStringLiteral("In der Audiodatei kann nicht gesprungen werden."));
    co_await seekable;
    m_player.setPosition(duration_cast<milliseconds>(position).count());
    throwIfFailed();
}

QCoro::Task<void> MultimediaPlayer::waitUntil(std::function<bool()> condition, QString timeoutMessage)
{
    const QDeadlineTimer deadline(m_options.timeout);
    for (;;) {
        throwIfFailed();
        if (condition())
            co_return;
        const milliseconds remaining(deadline.remainingTime());
        if (remaining <= milliseconds::zero())
            throw PlayerError(timeoutMessage);
        QFuture<void> change = m_watch->nextChange(remaining);
        co_await change;
    }
}

bool MultimediaPlayer::isLoaded() const
{
    // Buffering messages of the previous file can still arrive after the
    // switch and set a status that looks loaded; only the new file's own
    // report counts.
    if (!m_sourceLoaded)
        return false;
    switch (m_player.mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia: return true;
    default: return false;
    }
}

bool MultimediaPlayer::hasStarted() const
{
    const QMediaPlayer::MediaStatus status = m_player.mediaStatus();
    // A start at or past the end finishes at once; that counts as started.
    if (status == QMediaPlayer::EndOfMedia)
        return true;
    return m_player.playbackState() == QMediaPlayer::PlayingState
           && (status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::BufferedMedia);
}

void MultimediaPlayer::throwIfFailed() const
{
    if (m_failed)
        throw PlayerError(m_failure);
}

void MultimediaPlayer::recordFailure(const QString &message)
{
    // A broken stream raises several errors in a row; the first one says why.
    if (m_failed)
        return;
    m_failed = true;
    m_failure = message.isEmpty() ? QStringLiteral("Die Audiodatei kann nicht abgespielt werden.") : message;
    reportStateIfChanged();
    if (m_operations > 0)
        m_watch->changed();
    else
        emit errorOccurred(m_failure);
}

void MultimediaPlayer::reportStateIfChanged()
{
    const EngineState current = state();
    if (current == m_reportedState)
        return;
    m_reportedState = current;
    emit stateChanged(current);
}

} // namespace kestrava
