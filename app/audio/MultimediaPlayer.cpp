#include "audio/MultimediaPlayer.h"

#include "audio/MediaTls.h"

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace kestrava {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// How far from the target playing may go on and still count as landed there:
// the backend jumps to the frame before the target, and its reports come
// every 100 ms.
constexpr milliseconds landingTolerance{1'500};
// How long the first reports after a seek may take to arrive.
constexpr milliseconds landingWait{3'000};
// How long the backend may take to tell the length once the stream flows.
constexpr milliseconds lengthWait{3'000};
// Seeks that did not land before the file is loaded anew, and loads in all.
constexpr int seeksPerLoad = 2;
constexpr int loads = 2;

} // namespace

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
        connect(&player, &QMediaPlayer::durationChanged, this, &Watch::changed);
        connect(&player, &QMediaPlayer::positionChanged, this, &Watch::changed);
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

// While the player finds the place to play from, it plays and pauses on its
// own: the output stays silent meanwhile, and those states are not reported.
class MultimediaPlayer::Placing
{
public:
    explicit Placing(MultimediaPlayer &player)
        : m_player(player)
    {
        if (m_player.m_placing++ == 0) {
            m_wasMuted = m_player.m_output.isMuted();
            m_player.m_output.setMuted(true);
        }
    }
    ~Placing()
    {
        if (--m_player.m_placing == 0) {
            m_player.m_output.setMuted(m_wasMuted);
            m_player.reportStateIfChanged();
        }
    }
    Placing(const Placing &) = delete;
    Placing &operator=(const Placing &) = delete;

private:
    MultimediaPlayer &m_player;
    bool m_wasMuted = false;
};

namespace {

// A saved audio file on a thread of its own, as the network stream is: Media
// Foundation reads a device through events to the device's thread, which
// then never wait behind the interface.
class SavedAudioFile : public QFile
{
public:
    explicit SavedAudioFile(const QString &name)
        : QFile(name)
    {
        m_thread.setObjectName(QStringLiteral("Audiodatei lesen"));
        m_thread.start();
        if (open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            moveToThread(&m_thread);
    }
    ~SavedAudioFile() override
    {
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
};

} // namespace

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
    m_ownNetwork = !backendFetchesUnderTheRules();

    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &MultimediaPlayer::reportStateIfChanged);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia)
            m_sourceLoaded = true;
        if (status == QMediaPlayer::InvalidMedia)
            recordFailure(m_player.errorString());
        // FFmpeg takes a failed read for the end of the file.
        if (status == QMediaPlayer::EndOfMedia && m_stream && !m_stream->failure().isEmpty())
            recordFailure(m_stream->failure());
        reportStateIfChanged();
    });
    connect(&m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &message) { recordFailure(message); });
    connect(&m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit durationChanged(milliseconds(ms)); });
    connect(&m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        ++m_positionReports;
        emit positionChanged(milliseconds(ms));
    });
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
    auto loading = load(url);
    co_await loading;

    const milliseconds startMs = duration_cast<milliseconds>(start);
    if (startMs > milliseconds::zero()) {
        const Placing placing(*this);
        for (int attempt = 1;; ++attempt) {
            auto moving = moveTo(startMs);
            co_await moving;
            auto landing = playsFrom(startMs);
            if (co_await landing)
                break;
            if (attempt == seeksPerLoad * loads)
                throw PlayerError(QStringLiteral("Die Wiedergabe hat nicht an der gewählten Stelle begonnen."));
            // A backend that dropped the seek again and again gets the file anew.
            if (attempt % seeksPerLoad == 0) {
                auto reloading = load(url);
                co_await reloading;
            }
        }
    }

    m_player.play();
    auto starting = waitUntil([this] { return hasStarted(); },
                              QStringLiteral("Die Wiedergabe hat nicht rechtzeitig begonnen."));
    co_await starting;
}

QCoro::Task<void> MultimediaPlayer::load(const QString &url)
{
    // Loading anew also restarts a file whose stream failed or ended.
    m_player.setSource(QUrl());
    m_failed = false;
    m_failure.clear();
    m_sourceLoaded = false;
    // The backend has let go of the old stream or file.
    m_stream.reset();
    m_file.reset();
    const QUrl source(url);
    if (m_ownNetwork && source.isLocalFile()) {
        // A file saved on this computer (offline listening) needs no network.
        auto file = std::make_unique<SavedAudioFile>(source.toLocalFile());
        if (file->isOpen()) {
            m_file = std::move(file);
            // Its name tells the backend the format. Not as a file URL: for
            // one, Media Foundation's session rebuilds the audio route as the
            // file starts, and under Wine the start then fails.
            m_player.setSourceDevice(m_file.get(), QUrl(QStringLiteral("saved:") + source.fileName()));
        } else {
            recordFailure(
                QStringLiteral("Die gespeicherte Audiodatei kann nicht gelesen werden: %1").arg(file->errorString()));
        }
    } else if (m_ownNetwork) {
        auto stream = std::make_unique<NetworkMediaStream>(QUrl(url),
                                                           NetworkMediaStream::Options{.timeout = m_options.timeout});
        auto starting = stream->start();
        co_await starting;
        m_stream = std::move(stream);
        m_player.setSourceDevice(m_stream.get(), QUrl(url));
    } else {
        m_player.setSource(QUrl(url));
    }

    auto loading = waitUntil([this] { return isLoaded(); },
                             QStringLiteral("Die Audiodatei wurde nicht rechtzeitig geladen."));
    co_await loading;
}

QCoro::Task<void> MultimediaPlayer::moveTo(milliseconds target)
{
    auto seekable = waitUntil([this] { return m_player.isSeekable(); },
                              QStringLiteral("In der Audiodatei kann nicht gesprungen werden."));
    co_await seekable;
    if (!knowsLengthPast(target)) {
        auto learning = learnLength();
        co_await learning;
    }
    m_player.setPosition(target.count());
    throwIfFailed();
}

QCoro::Task<void> MultimediaPlayer::learnLength()
{
    // The backend reads the length again when it pauses a stream that flows.
    const Placing placing(*this);
    const bool wasPlaying = m_player.playbackState() == QMediaPlayer::PlayingState;
    m_player.play();
    const quint64 reportsBefore = m_positionReports;
    auto flowing = waitAtMost(lengthWait, [this, reportsBefore] {
        return knowsLengthPast(milliseconds::zero()) || m_positionReports > reportsBefore + 1;
    });
    co_await flowing;
    if (!knowsLengthPast(milliseconds::zero())) {
        m_player.pause();
        auto pausing = waitAtMost(lengthWait, [this] { return m_player.playbackState() != QMediaPlayer::PlayingState; });
        co_await pausing;
        m_player.play();
        auto telling = waitAtMost(lengthWait, [this] { return knowsLengthPast(milliseconds::zero()); });
        co_await telling;
    }
    if (!wasPlaying)
        m_player.pause();
}

QCoro::Task<bool> MultimediaPlayer::playsFrom(milliseconds target)
{
    // Positions are reported while playing only; the first report after a
    // seek is the seek's own target, made up before the backend has moved.
    const bool wasPlaying = m_player.playbackState() == QMediaPlayer::PlayingState;
    m_player.play();
    const quint64 reportsBefore = m_positionReports;
    auto reporting = waitAtMost(landingWait, [this, reportsBefore] {
        return m_player.mediaStatus() == QMediaPlayer::EndOfMedia || m_positionReports >= reportsBefore + 3;
    });
    co_await reporting;
    if (!wasPlaying)
        m_player.pause();
    if (m_player.mediaStatus() == QMediaPlayer::EndOfMedia)
        co_return true;
    const milliseconds position(m_player.position());
    co_return position >= target - landingTolerance &&position <= target + landingWait + landingTolerance;
}

bool MultimediaPlayer::knowsLengthPast(milliseconds target) const
{
    return milliseconds(m_player.duration()) > target;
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
    const milliseconds target = duration_cast<milliseconds>(position);
    auto moving = moveTo(target);
    co_await moving;
    // A paused file is not played to check the jump; a playing one gets a second seek when needed.
    if (m_player.playbackState() != QMediaPlayer::PlayingState)
        co_return;
    auto landing = playsFrom(target);
    if (co_await landing)
        co_return;
    auto again = moveTo(target);
    co_await again;
}

QCoro::Task<bool> MultimediaPlayer::waitAtMost(milliseconds within, std::function<bool()> condition)
{
    const QDeadlineTimer deadline(std::min(within, m_options.timeout));
    for (;;) {
        throwIfFailed();
        if (condition())
            co_return true;
        const milliseconds remaining(deadline.remainingTime());
        if (remaining <= milliseconds::zero())
            co_return false;
        QFuture<void> change = m_watch->nextChange(remaining);
        co_await change;
    }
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
    // The backend only sees that its reads fail; the stream knows why.
    const QString streamFailure = m_stream ? m_stream->failure() : QString();
    m_failure = !streamFailure.isEmpty() ? streamFailure
                : message.isEmpty()      ? QStringLiteral("Die Audiodatei kann nicht abgespielt werden.")
                                         : message;
    reportStateIfChanged();
    if (m_operations > 0)
        m_watch->changed();
    else
        emit errorOccurred(m_failure);
}

void MultimediaPlayer::reportStateIfChanged()
{
    if (m_placing > 0)
        return;
    const EngineState current = state();
    if (current == m_reportedState)
        return;
    m_reportedState = current;
    emit stateChanged(current);
}

} // namespace kestrava
