// The entry of the player library (see PlayerLibrary.h): the platform player
// on Qt Multimedia, built with its own copies of what it uses from the audio
// library, so that nothing in it depends on the application module.

#include "audio/MediaTls.h"
#include "audio/MultimediaPlayer.h"
#include "audio/PlayerLibrary.h"
#include "net/Deployment.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

Q_LOGGING_CATEGORY(lcPlayerLibrary, "kestrava.audio")

namespace kestrava {

namespace {

// Qt Multimedia's player, whose streams wait until the media backend trusts
// the deployment's CA file too. A broken file only means that its hosts fail
// verification.
class TrustingPlayer final : public PlatformPlayer
{
public:
    explicit TrustingPlayer(QFuture<void> trusted)
        : m_trusted(std::move(trusted))
    {
        connect(&m_player, &PlatformPlayer::stateChanged, this, &PlatformPlayer::stateChanged);
        connect(&m_player, &PlatformPlayer::durationChanged, this, &PlatformPlayer::durationChanged);
        connect(&m_player, &PlatformPlayer::positionChanged, this, &PlatformPlayer::positionChanged);
        connect(&m_player, &PlatformPlayer::errorOccurred, this, &PlatformPlayer::errorOccurred);
    }

    EngineState state() const override { return m_player.state(); }

    QCoro::Task<void> play(QString url, std::chrono::microseconds start) override
    {
        if (!m_trusted.isFinished()) {
            QFuture<void> trusted = m_trusted;
            co_await trusted;
        }
        QCoro::Task<void> playing = m_player.play(std::move(url), start);
        co_await playing;
    }
    QCoro::Task<void> pause() override { return m_player.pause(); }
    QCoro::Task<void> resume() override { return m_player.resume(); }
    QCoro::Task<void> seek(std::chrono::microseconds position) override { return m_player.seek(position); }
    void setVolume(float volume) override { m_player.setVolume(volume); }

private:
    QFuture<void> m_trusted;
    MultimediaPlayer m_player;
};

} // namespace

} // namespace kestrava

extern "C" Q_DECL_EXPORT kestrava::PlatformPlayer *kestrava_create_platform_player()
{
    using namespace kestrava;
    // Reading the certificates takes a while; it runs on a worker thread
    // from the first player on, while the media backend starts.
    static const QFuture<void> trusted = QtConcurrent::run([] {
        if (const QString problem = trustDeploymentCertificatesForMedia(Deployment::current()); !problem.isEmpty())
            qCInfo(lcPlayerLibrary).noquote() << problem;
    });
    return new TrustingPlayer(trusted);
}

// The entry's type is the one the engine resolves.
static_assert(std::is_same_v<decltype(&kestrava_create_platform_player), kestrava::PlayerLibraryEntry>);
