// The real program, started by scripts/demo/start.sh against the demo library
// on its loopback server: it plays a story, opens a book and shows a legal
// page, each as a screenshot with a data folder of its own.

#include "support/FakeAudioSink.h"
#include "support/Program.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString startScript = QStringLiteral(KESTRAVA_SOURCE_DIR "/scripts/demo/start.sh");
const QString demoDir = QStringLiteral(KESTRAVA_DEMO_DIR);

struct DemoRun
{
    testing::ProgramRun program;
    QString serverLog;
    QString dataFolder;
    QString picture;
};

} // namespace

class DemoProgramTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    int m_runs = 0;

    // One start of the demo; `dataFolder` empty: a fresh one.
    DemoRun runDemo(const QStringList &arguments, const QString &dataFolder = {})
    {
        const QString run = m_folder.filePath(QString::number(++m_runs));
        DemoRun result{{},
                       {},
                       dataFolder.isEmpty() ? run + QStringLiteral("/data") : dataFolder,
                       run + QStringLiteral("/picture.png")};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DEMO_DATA", result.dataFolder);
        environment.insert("DEMO_SERVER_LOG", run + QStringLiteral("/server.log"));
        environment.insert("QT_LOGGING_RULES", "kestrava.*=true");
        // Silent: GStreamer plays into a fake sink.
        environment.insert("GST_PLUGIN_FEATURE_RANK", ::testing::fakeAudioSinkRanks);
        QDir().mkpath(run);
        result.program = testing::runProgram(
            "bash", QStringList{startScript, KESTRAVA_BINARY_DIR, "--screenshot", result.picture} + arguments,
            environment);
        result.serverLog = QString::fromUtf8(testing::readFile(run + QStringLiteral("/server.log")));
        return result;
    }

    static void verifyPicture(const DemoRun &run)
    {
        QVERIFY2(run.program.exitCode == 0, qPrintable(run.program.errorText()));
        QVERIFY(QFileInfo(run.picture).size() > 0);
        // The catalog came from the demo server, with its port filled in.
        QVERIFY2(run.serverLog.contains(QRegularExpression("GET /wp-json/kestrava-youth/v1/catalog\\?_v=\\S+ -> 200")),
                 qPrintable(run.serverLog));
        QVERIFY2(!run.program.errorText().contains("Jugendkatalog konnte nicht"), qPrintable(run.program.errorText()));
    }

private slots:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void playsTheStoryWithChapters()
    {
        const DemoRun run = runDemo({"--section", "hoergeschichten", "--entry", "jugend-201", "--play"});
        verifyPicture(run);
        QVERIFY2(run.serverLog.contains(QRegularExpression("GET /media/audio/fridolin\\.mp3.* -> 20[06]")),
                 qPrintable(run.serverLog));
        QVERIFY2(!run.program.errorText().contains("KESTRAVA-Audioplayer: "), qPrintable(run.program.errorText()));
    }

    void opensABookInTheReader()
    {
        const DemoRun run = runDemo({"--section", "ebooks", "--entry", "jugend-301", "--reader"});
        verifyPicture(run);
        QVERIFY2(!run.program.errorText().contains("EPUB konnte nicht"), qPrintable(run.program.errorText()));
        // The book was downloaded into the demo's own data folder, byte for byte.
        const QByteArray served = testing::readFile(demoDir + QStringLiteral("/root/media/books/lotta.epub"));
        QVERIFY(!served.isEmpty());
        QCOMPARE(testing::readFile(run.dataFolder + QStringLiteral("/kestrava-jugend/EPUB/jugend-301.epub")), served);
    }

    // The application opens the start entry from the catalog it kept, before
    // the refresh: its URLs must name the server of this run.
    void aSecondStartOpensBooksThroughTheKeptCatalog()
    {
        const DemoRun first = runDemo({"--section", "ebooks", "--entry", "jugend-301"});
        verifyPicture(first);
        const auto rememberedPort = [&first] {
            return testing::readFile(first.dataFolder + QStringLiteral("/demo-port")).trimmed().toUShort();
        };
        const quint16 port = rememberedPort();
        QVERIFY(port > 0);
        const auto verifyBook = [](const DemoRun &run, const QString &slug, const QString &file) {
            verifyPicture(run);
            QVERIFY2(!run.program.errorText().contains("EPUB konnte nicht"), qPrintable(run.program.errorText()));
            QCOMPARE(testing::readFile(run.dataFolder + "/kestrava-jugend/EPUB/" + slug + ".epub"),
                     testing::readFile(demoDir + "/root/media/books/" + file));
        };

        // The port is free again: the demo serves there once more.
        const DemoRun again = runDemo({"--section", "ebooks", "--entry", "jugend-302", "--reader"}, first.dataFolder);
        verifyBook(again, "jugend-302", "robo.epub");
        QVERIFY(again.program.errorText().contains("Jugendkatalog aus dem Zwischenspeicher geladen"));
        QCOMPARE(rememberedPort(), port);

        // Something else listens there now: another port, and the kept catalog goes.
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::LocalHost, port));
        const DemoRun moved = runDemo({"--section", "ebooks", "--entry", "jugend-303", "--reader"}, first.dataFolder);
        verifyBook(moved, "jugend-303", "wolken.epub");
        QVERIFY(rememberedPort() != port);
    }

    void legalPages_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("privacy notice") << QStringList{"--legal", "datenschutz"} << 0 << "";
        QTest::newRow("licences") << QStringList{"--legal", "lizenzen"} << 0 << "";
        QTest::newRow("unknown page") << QStringList{"--legal", "agb"} << 1 << "Unbekannte Seite „agb“";
        QTest::newRow("with an entry") << QStringList{"--legal", "impressum", "--section",
                                                      "musik",   "--entry",   "jugend-101"}
                                       << 1 << "--legal geht nicht zusammen mit --entry";
    }

    void legalPages()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const DemoRun run = runDemo(arguments);
        if (exitCode == 0) {
            verifyPicture(run);
            return;
        }
        QCOMPARE(run.program.exitCode, exitCode);
        QVERIFY2(run.program.errorText().contains(message), qPrintable(run.program.errorText()));
        QVERIFY(!QFileInfo::exists(run.picture));
    }
};

QTEST_GUILESS_MAIN(DemoProgramTest)
#include "tst_demo_program.moc"
