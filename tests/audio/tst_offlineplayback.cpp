// An album saved on this computer, played through Qt Multimedia into the
// fake audio sink after its server has gone: every file plays from its copy,
// named by its catalog URL as ever; a file that was not saved fails as before.

#include "AudioLog.h"
#include "TaskOutcome.h"

#include "audio/MultimediaPlayer.h"
#include "audio/Playback.h"
#include "offline/OfflineAlbums.h"

#include "LoopbackServer.h"
#include "TestCertificates.h"

#include "support/FakeAudioSink.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;
using kestrava::testing::AudioLog;
using kestrava::testing::failureOf;
using namespace std::chrono_literals;

// Saves an album of three files over HTTPS from the loopback server, closes that server and then
// plays each file through an engine that is given the album store's lookup for local copies. The
// set-up has to succeed first, as it fills the served folder, sets the TLS default and starts the
// server. The log lines and the request count taken after the close then show how playback got on
// without it.
class OfflinePlaybackTest : public QObject
{
    Q_OBJECT

    ::testing::TestCertificates m_certificates = ::testing::TestCertificates::fromBuild();
    ::testing::LoopbackServer m_server;
    // Served under /media, while the saved copies go to m_data, so the two never share a folder.
    QTemporaryDir m_media;
    QTemporaryDir m_data;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        QSslConfiguration::setDefaultConfiguration(m_certificates.clientConfiguration());
        // Four names for the same MP3. The last one is served like the others but never enters the
        // album, which gives the test a catalog URL without a copy.
        for (const char *name : {"eins", "zwei", "drei", "ungespeichert"}) {
            QVERIFY(QFile::copy(QStringLiteral(KESTRAVA_AUDIO_TEST_MEDIA "/ton.mp3"),
                                m_media.filePath(QString::fromLatin1(name) + ".mp3")));
        }
        m_server.serveFolder("/media", m_media.path());
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
    }

    void aSavedAlbumPlaysWithTheServerGone()
    {
        CatalogEntry entry;
        entry.slug = "jugend-201";
        entry.title = "Drei Töne";
        for (const char *name : {"eins", "zwei", "drei"}) {
            AudioSource source;
            source.url = m_server.url(QStringLiteral("/media/%1.mp3").arg(QString::fromLatin1(name)));
            entry.audio.append(source);
        }
        OfflineAlbums::Options options;
        options.allowedHosts = {"127.0.0.1"};
        options.reserveBytes = 0;
        OfflineAlbums albums(m_data.filePath("Offline"), options);
        albums.save(entry);
        // save() hands back no result here, so the status is polled for up to 30 s. The server may
        // close only after this, or the download would lose its source.
        QTRY_COMPARE_WITH_TIMEOUT(albums.status(entry), OfflineAlbums::Status::saved, 30'000);

        const QUrl unsaved = m_server.url("/media/ungespeichert.mp3");
        m_server.close();
        const int requestsBefore = m_server.requestCount();

        AudioLog log;
        Playback engine([] { return std::make_unique<MultimediaPlayer>(); });
        // The lookup holds albums by reference; albums is declared before the engine and therefore
        // destroyed after it.
        engine.setLocalCopies([&albums](QUrl url) { return albums.localFile(std::move(url)); });
        for (const AudioSource &file : std::as_const(entry.audio)) {
            const NowPlaying item{entry.title, file, std::nullopt, entry.audio, AlbumOpener()};
            QCOMPARE(failureOf(engine.play(item)), QString());
            QCOMPARE(engine.failedUrl(), QUrl());
            QCOMPARE(engine.state(), EngineState::playing);
            QCOMPARE(engine.activeUrl(), file.url);
            QCOMPARE(engine.current()->source.url, file.url);
            // The playing state alone does not show that the position moves on; 300 ms of progress
            // does.
            const qint64 startedAt = engine.positionMs();
            QTRY_VERIFY_WITH_TIMEOUT(engine.positionMs() >= startedAt + 300, 10'000);
        }
        // Empty at this point, so the single line expected below belongs to the unsaved file.
        QCOMPARE(log.lines(), QStringList());

        // A file of the catalog without a copy streams as ever, and fails without its server.
        AudioSource other;
        other.url = unsaved;
        // The task ends without a failure although the file cannot play: the engine tells it
        // through failedUrl() and the log.
        QCOMPARE(failureOf(engine.play({"Anderes", other, std::nullopt, {other}, AlbumOpener()})), QString());
        QCOMPARE(engine.failedUrl(), unsaved);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("KESTRAVA-Audioplayer: "));
        QCOMPARE(m_server.requestCount(), requestsBefore);
    }
};

int main(int argc, char **argv)
{
    ::testing::playIntoFakeAudioSink();
    QCoreApplication application(argc, argv);
    OfflinePlaybackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_offlineplayback.moc"
