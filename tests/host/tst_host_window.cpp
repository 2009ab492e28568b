// The host's main window and engine project: the window's place under the
// monitor's scaling, as the real host executable reports it, and the project
// that the host hands to the application.

#include "EngineProject.h"
#include "support/TestFolder.h"

#include "support/Program.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Two kinds of tests stand side by side. The first two start the host with a reporting option and
// compare its whole standard output, so one extra line already fails them. The others call
// EngineProject::beside and argumentText directly in this process, without a window or a child,
// and compare the results with fixed values.
class HostWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void windowFollowsTheScaling_data()
    {
        QTest::addColumn<QByteArray>("scaleFactor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("100 %") << QByteArray("1")
                               << QString("logisch 10,10 1280x720; physisch 10,10 1280x720; Skalierung 1; Bild 1280x720");
        // The logical size stays the same and the physical one is multiplied: 1280 x 1.25 = 1600
        // and 720 x 1.25 = 900. The position 10 x 1.25 = 12.5 is expected as 12, without its
        // fraction. At 150 % it comes out even, at 15.
        QTest::newRow("125 %") << QByteArray(
            "1.25") << QString("logisch 10,10 1280x720; physisch 12,12 1600x900; Skalierung 1.25; Bild 1600x900");
        QTest::newRow("150 %") << QByteArray(
            "1.5") << QString("logisch 10,10 1280x720; physisch 15,15 1920x1080; Skalierung 1.5; Bild 1920x1080");
    }

    void windowFollowsTheScaling()
    {
        QFETCH(QByteArray, scaleFactor);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Set only in the child's environment, so each row can have its own factor while this test
        // process keeps its scaling.
        environment.insert("QT_SCALE_FACTOR", QString::fromLatin1(scaleFactor));
        environment.insert("LOCALAPPDATA", home.path());
        // No catalog: its host refuses at once, on the loopback interface.
        environment.insert("KESTRAVA_CATALOG_HOST", "127.0.0.1:1");
        const testing::ProgramRun run = testing::runProgram(QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_jugend"),
                                                            {"--print-geometry"}, environment);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorText()));
        // The frame's size is what was really rendered, in physical pixels.
        QCOMPARE(QString::fromUtf8(run.standardOutput).trimmed(), expected);
    }

    // The start report of the benchmarks: the first frame, then the settled application, then the end.
    void reportStartFollowsTheFirstFrame()
    {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LOCALAPPDATA", home.path());
        // This host refuses the connection, so "bereit" has to be reported even though no catalog
        // can be fetched.
        environment.insert("KESTRAVA_CATALOG_HOST", "127.0.0.1:1");
        const testing::ProgramRun run = testing::runProgram(QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_jugend"),
                                                            {"--report-start"}, environment);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorText()));
        // Compared untrimmed, with both line ends: order, spelling and newlines are all fixed.
        // tst_host.cpp searches for the same first line to split the loader's report.
        QCOMPARE(QString::fromUtf8(run.standardOutput), QString("erstes Bild\nbereit\n"));
    }

    void projectLiesInTheDataFolder()
    {
        // The folder need not exist, because only the composed paths are compared. The arguments
        // must come through unchanged and in order.
        const EngineProject project = EngineProject::beside("/opt/k", {"--section", "musik"});
        QCOMPARE(project.dataFolder, QString("/opt/k/data"));
        QCOMPARE(project.assetFolder, QString("/opt/k/data/assets"));
        QCOMPARE(project.applicationQmldir, QString("/opt/k/data/Kestrava/Jugend/qmldir"));
        QCOMPARE(project.entryArguments, QStringList({"--section", "musik"}));
    }

    void argumentsInUtf8_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("--folder") << QString("--folder");
        QTest::newRow("umlauts") << QByteArray("H\xc3\xb6rgeschichten") << QString("Hörgeschichten");
        QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x8e\xb5") << QString::fromUtf8("\xf0\x9f\x8e\xb5");
        // From here on the rows are not valid UTF-8, and the whole argument is expected to become
        // empty. The truncated row shows this best: its readable beginning "ab" is not kept
        // either.
        QTest::newRow("latin-1") << QByteArray("H\xf6rspiel") << QString();
        QTest::newRow("truncated sequence") << QByteArray("ab\xc3") << QString();
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QString();
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QString();
    }

    void argumentsInUtf8()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QString, text);
        // QCOMPARE treats a null and an empty QString as equal, so the bad rows do not tell which
        // of the two is returned.
        QCOMPARE(argumentText(argument), text);
        // A bad argument keeps its place as an empty text.
        const EngineProject project = EngineProject::beside("/k", {"a", argument, "b"});
        // For a bad argument the list is "a", "", "b", still three entries. If it were dropped,
        // later arguments would move up and an option could take the wrong one as its value.
        QCOMPARE(project.entryArguments, QStringList({"a", text, "b"}));
    }
};

QTEST_MAIN(HostWindowTest)
#include "tst_host_window.moc"
