// Runs the real host executable the way a user starts it.

#include "support/TestFolder.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString host = QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_jugend");

struct Run
{
    int exitCode = -1;
    QString standardError;
};

Run runHost(const QStringList &arguments, const QProcessEnvironment &environment, const QString &program = host)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    Run run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QProcessEnvironment baseEnvironment(const QString &localAppData)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LOCALAPPDATA", localAppData);
    return environment;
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
        QVERIFY(QFile::copy(host, lonelyHost));
        const Run run = runHost({}, baseEnvironment(folder.path()), lonelyHost);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("Die Anwendung fehlt"), qPrintable(run.standardError));
    }

    void exitsWithAMessageWithoutADataFolder()
    {
        QProcessEnvironment environment = baseEnvironment(QString());
        environment.remove("LOCALAPPDATA");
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
        QCOMPARE(image.pixelColor(2, image.height() - 2), QColor::fromRgba(0xFF191625));
        // The title "KESTRAVA" stands in light text on the title bar.
        int lightPixels = 0;
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 200; ++x)
                lightPixels += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        QVERIFY2(lightPixels > 50, qPrintable(QString::number(lightPixels)));
    }

    void screenshotOfASection()
    {
        QTemporaryDir folder;
        const QString picture = folder.filePath("books.png");
        const Run run = runHost({"--screenshot", picture, "--size", "420x800", "--section", "ebooks", "--folder", "4,9"},
                                baseEnvironment(folder.path()));
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        QCOMPARE(QImage(picture).size(), QSize(420, 800));
    }

    void rejectsAnUnknownSection()
    {
        QTemporaryDir folder;
        const Run run = runHost({"--screenshot", folder.filePath("x.png"), "--section", "comics"},
                                baseEnvironment(folder.path()));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("Unbekannter Bereich „comics“"), qPrintable(run.standardError));
        QVERIFY(!QFile::exists(folder.filePath("x.png")));
    }

    void rejectsABadSize()
    {
        const Run run = runHost({"--size", "gross"}, baseEnvironment(QDir::tempPath()));
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.standardError.contains("--size"));
    }
};

QTEST_MAIN(HostTest)
#include "tst_host.moc"
