// The end of the real program while its work is stuck: a read that never
// returns (as from a file system that no longer answers), a book download
// that stalls, the decoding of a cover that never ends. A preloaded library
// (stall.so) makes the read and the decoding hang. Closing the window (Ctrl+Q
// on a display of the test's own) or SIGTERM ends the program within two
// seconds with exit code 0, and the state files kept before hold what they held.

#include "support/Program.h"
#include "support/TestFolder.h"

#include "LoopbackServer.h"
#include "TestCertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

const QString program = QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_jugend");
const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");
const QString bookPath = QStringLiteral("/media/books/baumhaus.epub");
// The promise: the window is gone and the process has ended within this.
constexpr qint64 endWithinMs = 2000;
// Generous: the sanitizer build on a busy machine starts slowly.
constexpr int startTimeoutMs = 90'000;

// A child that outlives a failed test is ended with it.
void endWithTheTest()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// The state files kept before the run, which the program reads and must leave whole.
const QList<std::pair<QString, QByteArray>> keptFiles{
    {"Hörstand/jugend-202.json", R"({"url":"https://localhost/media/audio/mond.mp3","positionMs":61000})"},
    {"Lesestand/jugend-302.json", R"({"chapter":"plan","paragraph":3})"},
    {"Leseschrift.json", R"({"pixelSize":21})"},
};

} // namespace

class ShutdownTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_work;
    QProcess m_display;
    QString m_displayName;
    QString m_xdotool;

    QString dataFolder() const { return m_work.filePath("data/kestrava-jugend"); }
    QString stallLog() const { return m_work.filePath("stall.log"); }

    bool xdotool(const QStringList &arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_displayName);
        tool.setProcessEnvironment(environment);
        tool.start(m_xdotool, arguments);
        return tool.waitForFinished(30'000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    QProcessEnvironment environment(const QString &stall, bool onDisplay) const
    {
        QProcessEnvironment environment = testing::programEnvironment(m_work.filePath("data"), m_server.hostAndPort(),
                                                                      m_certificates.caFile());
        // An end by the deadline skips the leak check; leaks are not this test's question.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0");
        // "… gezeigt nach … ms" once a screen asked for at the start is on screen.
        environment.insert("QT_LOGGING_RULES", "kestrava.timing.debug=true");
        if (onDisplay) {
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("DISPLAY", m_displayName);
        }
        environment.insert("LD_PRELOAD", testing::preloading(QStringLiteral(KESTRAVA_STALL_LIBRARY)));
        environment.insert("KESTRAVA_STALL_LOG", stallLog());
        if (stall == "inflate")
            environment.insert("KESTRAVA_STALL_INFLATE", "1");
        else if (stall.startsWith("open:"))
            environment.insert("KESTRAVA_STALL_OPEN", stall.mid(5));
        return environment;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        QVERIFY(m_work.isValid());
        QByteArray catalog = testing::readFile(KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/youth-catalog.json");
        QVERIFY(!catalog.isEmpty());
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        m_server.script(catalogPath, {.headers = {{"Content-Type", "application/json"}},
                                      .body = catalog.replace("PORT", QByteArray::number(m_server.port()))});
        m_server.serveFolder("/media", KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/media");
        // A download that sends its first kilobyte and then nothing.
        m_server.script(bookPath, {.headers = {{"Content-Type", "application/epub+zip"}},
                                   .body = QByteArray(200'000, 'x'),
                                   .stallAfterBytes = 1000});

        // A display of the test's own for closing the window, when Xvfb and xdotool are here.
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        m_xdotool = QStandardPaths::findExecutable("xdotool");
        if (!xvfb.isEmpty() && !m_xdotool.isEmpty()) {
            m_display.setChildProcessModifier(endWithTheTest);
            m_display.start(xvfb, {"-displayfd", "1", "-screen", "0", "1100x800x24", "-nolisten", "tcp"});
            QVERIFY(m_display.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(m_display.canReadLine(), 30'000);
            m_displayName = ":" + QString::fromUtf8(m_display.readLine()).trimmed();
        }
    }

    void cleanupTestCase()
    {
        if (m_display.state() != QProcess::NotRunning) {
            m_display.terminate();
            m_display.waitForFinished();
        }
    }

    void endsInTime_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stall");     // "open:SUFFIX", "inflate" or none
        QTest::addColumn<QString>("stuckWhen"); // "stalled", or the request that shows it
        QTest::addColumn<QString>("shownWhen"); // the line of the program that tells its screen is up, or none
        QTest::addColumn<bool>("byWindow");     // Ctrl+Q closes the window; else SIGTERM

        const QStringList album{"--section", "hoergeschichten", "--entry", "jugend-201"};
        const QString keptPlace = "open:/Hörstand/jugend-201.json";
        const QString albumShown = "albumPlayer gezeigt";
        QTest::newRow("nothing under way, SIGTERM")
            << QStringList{"--section", "musik"} << QString() << catalogPath << QString() << false;
        QTest::newRow("a read that blocks, SIGTERM") << album << keptPlace << "stalled" << albumShown << false;
        QTest::newRow("a read that blocks, window closed") << album << keptPlace << "stalled" << albumShown << true;
        QTest::newRow("a download that stalls, window closed")
            << QStringList{"--section", "ebooks", "--entry", "jugend-301", "--reader"} << QString() << bookPath
            << QString() << true;
        QTest::newRow("a decode that never ends, window closed")
            << QStringList{"--section", "hoergeschichten", "--folder", "21"} << "inflate"
            << "stalled" << QString() << true;
    }

    void endsInTime()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stall);
        QFETCH(QString, stuckWhen);
        QFETCH(QString, shownWhen);
        QFETCH(bool, byWindow);
        if (byWindow && m_displayName.isEmpty())
            QSKIP("Xvfb and xdotool are needed to close the window (scripts/install-deps.sh)");

        QDir(m_work.filePath("data")).removeRecursively();
        QFile::remove(stallLog());
        for (const auto &[name, content] : keptFiles)
            QVERIFY(testing::writeFile(dataFolder() + '/' + name, content));
        m_server.clearRequests();

        QProcess running;
        running.setChildProcessModifier(endWithTheTest);
        running.setProcessEnvironment(environment(stall, byWindow));
        running.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QByteArray errors;
        connect(&running, &QProcess::readyReadStandardError, this, [&] { errors += running.readAllStandardError(); });
        running.start(program, QStringList{"--size", "1000x700"} + arguments);
        QVERIFY(running.waitForStarted());
        // Closed once its screen is up (a window still starting would take the close later) and the work hangs.
        const auto stuck = [&] {
            return (shownWhen.isEmpty() || errors.contains(shownWhen.toUtf8()))
                   && (stuckWhen == "stalled" ? !testing::readFile(stallLog()).isEmpty()
                                              : m_server.requestCount(stuckWhen) > 0);
        };
        QVERIFY2(QTest::qWaitFor([&] { return stuck() || running.state() == QProcess::NotRunning; }, startTimeoutMs),
                 "the work never got stuck");
        QVERIFY2(running.state() == QProcess::Running, errors.constData());

        QElapsedTimer clock;
        if (byWindow) {
            QVERIFY(xdotool({"search", "--sync", "--name", "KESTRAVA Dadoro", "windowfocus", "--sync"}));
            QVERIFY(xdotool({"key", "--clearmodifiers", "ctrl+q"}));
        } else {
            ::kill(pid_t(running.processId()), SIGTERM);
        }
        clock.start();
        // Ended: the process is gone, or a zombie that waits for the test to collect it.
        const QString status = QStringLiteral("/proc/%1/stat").arg(running.processId());
        const auto gone = [&status] {
            const QByteArray fields = testing::readFile(status);
            const qsizetype name = fields.lastIndexOf(')');
            return fields.isEmpty() || (name > 0 && fields.size() > name + 2 && fields[name + 2] == 'Z');
        };
        const bool ended = QTest::qWaitFor(gone, 60'000);
        const qint64 tookMs = clock.elapsed();
        qInfo("%s: beendet nach %lld ms", QTest::currentDataTag(), tookMs);
        QVERIFY2(ended, "the program did not end");
        QVERIFY2(tookMs <= endWithinMs, qPrintable(QStringLiteral("%1 ms").arg(tookMs)));
        QVERIFY(QTest::qWaitFor([&] { return running.state() == QProcess::NotRunning; }, 60'000));
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
        QCOMPARE(running.exitCode(), 0);

        for (const auto &[name, content] : keptFiles) {
            const QByteArray now = testing::readFile(dataFolder() + '/' + name);
            QVERIFY2(now == content, qPrintable(name + ": " + QString::fromUtf8(now)));
        }
        // Whatever the run saved is whole.
        for (const QString &folder : {QStringLiteral("Hörstand"), QStringLiteral("Lesestand")}) {
            for (const QFileInfo &file : QDir(dataFolder() + '/' + folder).entryInfoList({"*.json"}, QDir::Files)) {
                QJsonParseError error;
                QVERIFY2(QJsonDocument::fromJson(testing::readFile(file.filePath()), &error).isObject(),
                         qPrintable(file.filePath()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(ShutdownTest)
#include "tst_shutdown.moc"
