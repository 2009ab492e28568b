// Runs the real host executable the way a user starts it.

#include "support/Program.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString host = QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_jugend");
const QString testServer = QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_testserver");
const QString fixtures = QStringLiteral(KESTRAVA_SOURCE_DIR "/tests/shell/fixtures");

struct Run
{
    int exitCode = -1;
    QString standardError;
};

// The program defaults to the built host; a test passes another path to start a copy that stands
// elsewhere.
Run runHost(const QStringList &arguments, const QProcessEnvironment &environment, const QString &program = host)
{
    const testing::ProgramRun run = testing::runProgram(program, arguments, environment);
    return Run{run.exitCode, run.errorText()};
}

// Starts from the tester's own environment and overrides only what the tests depend on. Inserting
// replaces an inherited value, so a real LOCALAPPDATA of the machine never reaches the host. The
// offscreen platform lets Qt run without a display.
QProcessEnvironment baseEnvironment(const QString &localAppData)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LOCALAPPDATA", localAppData);
    // No catalog: its host refuses at once, on the loopback interface.
    environment.insert("KESTRAVA_CATALOG_HOST", "127.0.0.1:1");
    return environment;
}

// The program kestrava_testserver serving a folder; stopped with the object.
class ServedFolder
{
public:
    // Starts the server and waits for its first output, at most ten seconds, because the port is
    // known only once the server prints it. A line such as "port 40123" sets m_port to 40123. If
    // the start, the wait or the format fails, the port stays 0, so a test has to check port() > 0
    // before it uses it.
    explicit ServedFolder(const QString &root)
    {
        m_process.setProgram(testServer);
        m_process.setArguments({"--root", root});
        m_process.start();
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10000)) {
            const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            if (words.size() == 2 && words[0] == "port")
                m_port = words[1].toInt();
        }
    }

    ~ServedFolder()
    {
        // Asks the process to end and kills it only if it is still running after five seconds. The
        // last wait lets a killed process finish before m_process is destroyed; it returns at once
        // if the process has already ended.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// Counts exact matches only, alpha included. qRgb() yields an opaque colour, so the picture should
// be in an opaque format such as RGB32; scaled or blended edge pixels of a cover are not counted.
int pixelsOf(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}

} // namespace

class HostTest : public QObject
{
    Q_OBJECT

private slots:
    void exitsWithAMessageWhenTheApplicationIsMissing()
    {
        QTemporaryDir folder;
        const QString lonelyHost = folder.filePath("kestrava_jugend");
        // Only the executable is copied, so the application it normally loads does not lie beside
        // it.
        QVERIFY(QFile::copy(host, lonelyHost));
        const Run run = runHost({}, baseEnvironment(folder.path()), lonelyHost);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("Die Anwendung fehlt"), qPrintable(run.standardError));
    }

    void exitsWithAMessageWithoutADataFolder()
    {
        QProcessEnvironment environment = baseEnvironment(QString());
        environment.remove("LOCALAPPDATA");
        // All three variables have to go: any one inherited from the tester could still lead the
        // host to a user folder.
        environment.remove("HOME");
        environment.remove("USERPROFILE");
        const Run run = runHost({}, environment);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("Benutzerordner nicht verfügbar"), qPrintable(run.standardError));
    }

    void screenshotShowsTheThemedWindow()
    {
        QTemporaryDir folder;
        const QString picture = folder.filePath("home.png");
        const Run run = runHost({"--screenshot", picture, "--size", "900x600"}, baseEnvironment(folder.path()));
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));

        const QImage image(picture);
        QCOMPARE(image.size(), QSize(900, 600));
        // A point two pixels from the left and lower edges lies on the plain background. The
        // colour is opaque with red 25, green 22 and blue 37.
        QCOMPARE(image.pixelColor(2, image.height() - 2), QColor::fromRgba(0xFF191625));
        // The title "KESTRAVA" stands in light text on the title bar.
        int lightPixels = 0;
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 200; ++x)
                lightPixels += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        QVERIFY2(lightPixels > 50, qPrintable(QString::number(lightPixels)));
    }

    // The picture of a folder waits for the catalog and for the covers it shows.
    void screenshotOfASectionShowsItsCovers()
    {
        QTemporaryDir folder;
        const QString root = folder.filePath("root");
        const QRgb sea = qRgb(0, 200, 255);
        const QRgb forest = qRgb(0, 160, 60);
        QVERIFY(QDir().mkpath(root + "/media/covers"));
        // Each cover is one flat colour, so counting the pixels of that colour tells which cover
        // was drawn.
        for (const auto &[name, colour] : {std::pair("meer", sea), std::pair("wald", forest)}) {
            QImage cover(380, 200, QImage::Format_RGB32);
            cover.fill(colour);
            QVERIFY(cover.save(QStringLiteral("%1/media/covers/%2.png").arg(root, name)));
        }
        // The server has to run before the catalog is written, because its port replaces PORT in
        // the fixture. It is declared after the temporary folder and therefore destroyed first, so
        // it has stopped serving when the folder is deleted.
        ServedFolder server(root);
        QVERIFY2(server.port() > 0, qPrintable(testServer));
        QVERIFY(testing::writeFile(
            root + "/wp-json/kestrava-youth/v1/catalog",
            testing::readFile(fixtures + "/youth-catalog.json").replace("PORT", QByteArray::number(server.port()))));

        QProcessEnvironment environment = baseEnvironment(folder.path());
        environment.insert("KESTRAVA_SITE_DOMAIN", "localhost");
        environment.insert("KESTRAVA_DOWNLOAD_HOST", "localhost");
        environment.insert("KESTRAVA_CATALOG_HOST", QStringLiteral("127.0.0.1:%1").arg(server.port()));
        environment.insert("KESTRAVA_CA_FILE", KESTRAVA_BINARY_DIR "/testca/ca.pem");
        const QString picture = folder.filePath("music.png");
        const Run run = runHost({"--screenshot", picture, "--size", "420x800", "--section", "musik", "--folder", "11"},
                                environment);
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));

        // Both cards of the folder show their covers.
        const QImage image = QImage(picture).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(420, 800));
        // A source cover has 380 x 200 = 76000 pixels. Requiring a little more than half of them
        // leaves room for scaling and for blended edges, but not for a missing cover.
        QVERIFY2(pixelsOf(image, sea) > 40000, qPrintable(QString::number(pixelsOf(image, sea))));
        QVERIFY2(pixelsOf(image, forest) > 40000, qPrintable(QString::number(pixelsOf(image, forest))));
    }

    // The first frame needs nothing of the screens that open later: neither
    // their modules nor the libraries of the player, the EPUB reader and the
    // speech engine with Qt Multimedia, minizip and Qt TextToSpeech, nor Qt Quick Controls with any of its styles
    // (the first screen's controls are built on Qt Quick Templates). The
    // dynamic loader reports every library it opens (LD_DEBUG=files) into the
    // stream that the host's "erstes Bild" goes to.
    void firstFrameLoadsOnlyTheFirstScreen()
    {
        QTemporaryDir folder;
        QProcessEnvironment environment = baseEnvironment(folder.path());
        environment.insert("LD_DEBUG", "files");
        QProcess process;
        process.setProcessEnvironment(environment);
        // With both channels in one buffer, a position in the output splits it into what came
        // before the first picture and what came after.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(host, {"--report-start"});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray output = process.readAll();
        QCOMPARE(process.exitCode(), 0);
        // Position 0 is refused as well as -1, since the loader must have reported something
        // before the first picture.
        const qsizetype firstFrame = output.indexOf("erstes Bild\n");
        QVERIFY2(firstFrame > 0, output.right(2000).constData());

        const QByteArray before = output.left(firstFrame);
        // Shows that the loader's report is really there. Without this check an empty report would
        // satisfy all the negative checks below.
        QVERIFY2(before.contains("/Kestrava/Jugend/libapp.so"), "the application module was not reported");
        // Entries are matched as parts of the output, so "libQt6QuickControls2" also covers
        // libraries whose names continue after it.
        for (const char *later :
             {"libapp_audio.so", "libapp_reader.so", "libkestrava_player.so", "libkestrava_epub.so",
              "libkestrava_speech.so", "libQt6TextToSpeech", "libspeechd", "libQt6Multimedia.so", "libminizip",
              "libQt6QuickControls2", "materialstyle", "basicstyle", "fusionstyle", "universalstyle", "imaginestyle"}) {
            QVERIFY2(!before.contains(later), later);
        }
    }

    void rejectsAnUnknownSection()
    {
        QTemporaryDir folder;
        const Run run = runHost({"--screenshot", folder.filePath("x.png"), "--section", "comics"},
                                baseEnvironment(folder.path()));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("Unbekannter Bereich „comics“"), qPrintable(run.standardError));
        // The refusal must come before anything is saved, so no picture may be left behind.
        QVERIFY(!QFile::exists(folder.filePath("x.png")));
    }

    void rejectsABadSize()
    {
        const Run run = runHost({"--size", "gross"}, baseEnvironment(QDir::tempPath()));
        // A malformed option value ends with 2, unlike the refusals tested above, which end with
        // 1.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.standardError.contains("--size"));
    }
};

QTEST_MAIN(HostTest)
#include "tst_host.moc"
