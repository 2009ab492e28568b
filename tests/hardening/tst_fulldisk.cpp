// The application with its data folder on a full disk: a small tmpfs, filled
// up to the last byte, in a mount namespace of this test's own (nothing shows
// outside the process). The catalog's cache save is logged and the new catalog
// shown all the same; a book whose copy cannot be saved fails to open and
// offers to try again; a reading position that cannot be saved shows the
// banner. No file saved earlier changes, the application goes on answering,
// and once there is room again every save succeeds. The program itself, run
// on the full disk, ends normally.
//
// Needs root for the mount namespace; skips otherwise.

#include "catalog/YouthCatalog.h"
#include "reader/BookReaderState.h"
#include "support/LoopbackDeployment.h"
#include "support/Program.h"
#include "support/RunningApp.h"
#include "support/TestFolder.h"

#include "EpubFixture.h"
#include "LoopbackServer.h"

#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace kestrava;
using testing::RunningApp;

namespace {

const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");

// Why this process has no mount namespace of its own; empty when it has one.
QString isolationProblem;

// Must run before the first thread starts: a thread keeps the namespace it
// was started in.
void isolateMounts()
{
    if (::geteuid() != 0) {
        isolationProblem = QStringLiteral("nur als root: ein eigener Mount-Namensraum braucht CAP_SYS_ADMIN");
        return;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        isolationProblem = QStringLiteral("unshare(CLONE_NEWNS): ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Nothing mounted here may propagate back to the machine.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        isolationProblem = QStringLiteral("mount --make-rprivate /: ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Every diagnostic line of the run, for the lines the application must write.
QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void recordLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&logMutex);
        logLines.append(message);
    }
    previousHandler(type, context, message);
}

bool logged(const QString &start)
{
    QMutexLocker lock(&logMutex);
    return std::any_of(logLines.cbegin(), logLines.cend(),
                       [&start](const QString &line) { return line.startsWith(start); });
}

QStringList loggedStarting(const QString &start)
{
    QMutexLocker lock(&logMutex);
    QStringList found;
    for (const QString &line : logLines) {
        if (line.startsWith(start))
            found.append(line);
    }
    return found;
}

const QString noSpace = QStringLiteral("errno = %1").arg(ENOSPC);

// Writes a file until the file system has no byte left; its size, or -1.
qint64 fillUp(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const QByteArray block(64 * 1024, 'f');
    qint64 total = 0;
    for (qsizetype piece = block.size(); piece > 0; piece /= 4) {
        for (;;) {
            const ssize_t written = ::write(fd, block.constData(), size_t(piece));
            if (written <= 0)
                break;
            total += written;
        }
        if (errno != ENOSPC) {
            ::close(fd);
            return -1;
        }
    }
    ::close(fd);
    return total;
}

} // namespace

class FullDiskTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_books;
    QTemporaryDir m_localAppData;
    bool m_mounted = false;

    QByteArray m_oldCatalog;
    QByteArray m_newCatalog;
    QByteArray m_baumhaus;
    QByteArray m_hafen;
    const QByteArray m_brokenCopy = "PK\x03\x04 abgebrochene Kopie";
    const QByteArray m_oldPosition = "{\"chapter\":\"dach\",\"paragraph\":3}";

    QString dataFile(const QString &relative) const { return m_localAppData.filePath("kestrava-jugend/" + relative); }
    QString filler() const { return m_localAppData.filePath("fuellung"); }
    QString inodeFiller() const { return m_localAppData.filePath("fuellung-inodes"); }

    // The files saved before the disk ran full, exactly as they were.
    void verifyEarlierFiles()
    {
        QCOMPARE(testing::readFile(dataFile("Katalog/jugend.json")), m_oldCatalog);
        QCOMPARE(testing::readFile(dataFile("EPUB/jugend-301.epub")), m_baumhaus);
        QCOMPARE(testing::readFile(dataFile("EPUB/jugend-302.epub")), m_brokenCopy);
        QCOMPARE(testing::readFile(dataFile("Lesestand/jugend-301.json")), m_oldPosition);
        // No failed save left its temporary folder behind.
        QCOMPARE(testing::entriesOf(dataFile("Katalog")), QStringList{"jugend.json"});
        QCOMPARE(testing::entriesOf(dataFile("EPUB")), (QStringList{"jugend-301.epub", "jugend-302.epub"}));
        QCOMPARE(testing::entriesOf(dataFile("Lesestand")), QStringList{"jugend-301.json"});
    }

    // What an earlier run saved: the catalog, one good and one broken copy
    // of a book, and a reading position.
    void writeEarlierFiles()
    {
        QVERIFY(QDir(m_localAppData.filePath("kestrava-jugend")).removeRecursively());
        QVERIFY(testing::writeFile(dataFile("Katalog/jugend.json"), m_oldCatalog));
        QVERIFY(testing::writeFile(dataFile("EPUB/jugend-301.epub"), m_baumhaus));
        QVERIFY(testing::writeFile(dataFile("EPUB/jugend-302.epub"), m_brokenCopy));
        QVERIFY(testing::writeFile(dataFile("Lesestand/jugend-301.json"), m_oldPosition));
    }

    // Takes every free inode, so that not even a folder can be created.
    void useUpInodes()
    {
        QVERIFY(QDir().mkpath(inodeFiller()));
        for (int i = 0;; ++i) {
            const int fd = ::open(QFile::encodeName(inodeFiller() + '/' + QString::number(i)).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                QCOMPARE(errno, ENOSPC);
                break;
            }
            ::close(fd);
        }
        QVERIFY(!QDir().mkdir(m_localAppData.filePath("probe")));
    }

    void freeSpace()
    {
        QFile::remove(filler());
        QDir(inodeFiller()).removeRecursively();
    }

    void fillDisk()
    {
        QVERIFY(fillUp(filler()) > 0);
        // Not even one byte more fits.
        QFile probe(m_localAppData.filePath("probe"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.write("x");
        QVERIFY(!probe.flush());
        probe.close();
        probe.remove();
    }

    // From the shelf "Zum Vorlesen" to a book's reader, once it has loaded or failed.
    BookReaderState *openReader(RunningApp &app, const QString &title)
    {
        QQuickItem *card = nullptr;
        if (!QTest::qWaitFor([&] { return (card = app.accessible(title)) != nullptr; }, 5000))
            return nullptr;
        app.click(card);
        if (!QTest::qWaitFor([&] { return app.settledOn("bookDetail"); }, 5000))
            return nullptr;
        QQuickItem *button = testing::findByName(app.topPage(), "readButton");
        if (!button)
            return nullptr;
        app.click(button);
        if (!QTest::qWaitFor([&] { return app.settledOn("bookReader"); }, 5000))
            return nullptr;
        auto *state = qobject_cast<BookReaderState *>(app.topPage()->property("readerState").value<QObject *>());
        if (!state || !QTest::qWaitFor([state] { return state->loaded() || state->failed(); }, 15000))
            return nullptr;
        return state;
    }

    // Back from the reader and the detail screen to the shelf.
    bool backToShelf(RunningApp &app)
    {
        for (const char *page : {"bookDetail", "home"}) {
            QQuickItem *button = testing::findAccessible(app.topPage(), "Zurück");
            if (!button)
                return false;
            app.click(button);
            if (!QTest::qWaitFor([&] { return app.settledOn(page); }, 5000))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        if (!isolationProblem.isEmpty())
            QSKIP(qPrintable("Kein eigener Mount-Namensraum: " + isolationProblem));
        QVERIFY(m_localAppData.isValid() && m_books.isValid());
        if (::mount("kestrava-voll", QFile::encodeName(m_localAppData.path()).constData(), "tmpfs",
                    MS_NOSUID | MS_NODEV, "size=1m,nr_inodes=200,mode=0700")
            != 0)
            QSKIP(qPrintable("tmpfs nicht einhängbar: " + QString::fromLocal8Bit(std::strerror(errno))));
        m_mounted = true;

        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        const QByteArray port = QByteArray::number(m_server.port());

        QByteArray catalog = testing::readFile(KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/youth-catalog.json");
        QVERIFY(!catalog.isEmpty());
        catalog.replace("PORT", port);
        m_newCatalog = catalog;
        m_oldCatalog = QByteArray(catalog).replace("Das Baumhaus", "Das alte Baumhaus");
        m_server.script(catalogPath, {.headers = {{"Content-Type", "application/json"}}, .body = m_newCatalog});
        m_server.serveFolder("/media", KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/media");
        m_baumhaus = testing::bookOf({{"plan", "<h1>Der Plan</h1><p>Bretter.</p><p>Nägel.</p>"},
                                      {"dach", "<h1>Das Dach</h1><p>Eins.</p><p>Zwei.</p><p>Drei.</p><p>Vier.</p>"}});
        m_hafen = testing::bookOf({{"spuren", "<h1>Spuren</h1><p>Am Hafen.</p>"}});
        QVERIFY(testing::writeFile(m_books.filePath("baumhaus.epub"), m_baumhaus));
        QVERIFY(testing::writeFile(m_books.filePath("hafen.epub"), m_hafen));
        m_server.serveFolder("/media/books", m_books.path());

        writeEarlierFiles();

        ::testing::useLoopbackDeployment({.dataParent = m_localAppData.path(),
                                          .catalogHost = m_server.hostAndPort().toUtf8(),
                                          .caFile = m_certificates.caFile()});
        ::testing::registerApplicationModules();
        previousHandler = qInstallMessageHandler(recordLine);
    }

    void cleanupTestCase()
    {
        if (previousHandler)
            qInstallMessageHandler(previousHandler);
        if (m_mounted)
            QVERIFY(::umount2(QFile::encodeName(m_localAppData.path()).constData(), MNT_DETACH) == 0);
    }

    void savesFailAndTheApplicationGoesOn_data()
    {
        QTest::addColumn<bool>("noInodes");
        // No byte left: the write of the new content fails.
        QTest::newRow("kein Platz") << false;
        // No inode left: the temporary folder cannot even be created.
        QTest::newRow("keine Inodes") << true;
    }

    void savesFailAndTheApplicationGoesOn()
    {
        QFETCH(bool, noInodes);
        freeSpace();
        writeEarlierFiles();
        m_server.clearRequests();
        {
            QMutexLocker lock(&logMutex);
            logLines.clear();
        }
        if (noInodes)
            useUpInodes();
        else
            fillDisk();
        RunningApp app(QSize(1000, 760), {"--section", "ebooks", "--folder", "31"});
        QVERIFY(app.started());
        QVERIFY(QTest::qWaitFor([&app] { return app.entry()->isSettled(); }, 15000));

        // Catalog: the new document is shown and counts as loaded; its save is only logged.
        QTRY_VERIFY(logged("Jugendkatalog konnte nicht gespeichert werden: "));
        const QStringList catalogLines = loggedStarting("Jugendkatalog konnte nicht gespeichert werden: ");
        QCOMPARE(catalogLines.size(), 1);
        QVERIFY2(catalogLines[0].contains(noSpace), qPrintable(catalogLines[0]));
        QVERIFY(!logged("Jugendkatalog konnte nicht geladen werden: "));
        QVERIFY(!app.entry()->catalog()->offline());
        QVERIFY(app.accessible("Das Baumhaus"));
        QVERIFY(!app.accessible("Das alte Baumhaus"));

        // A book with a good copy opens at its saved position; saving a new one shows the banner.
        BookReaderState *state = openReader(app, "Das Baumhaus");
        QVERIFY(state && state->loaded());
        QCOMPARE(state->chapterIndex(), 1);
        QCOMPARE(state->startParagraph(), 3);
        QVERIFY(!state->progressError());
        QQuickItem *previous = testing::findAccessible(app.topPage(), "Vorheriges Kapitel");
        QVERIFY(previous && previous->isEnabled());
        app.click(previous);
        QTRY_VERIFY(state->progressError());
        QCOMPARE(state->chapterIndex(), 0);
        QQuickItem *banner = testing::findByName(app.topPage(), "progressBanner");
        QVERIFY(testing::isShown(banner));
        QCOMPARE(banner->childItems().value(0)->property("text").toString(),
                 "Der Lesestand konnte nicht gespeichert oder gelesen werden.");
        // Closing tries once more; that save fails as well, and quietly.
        QVERIFY(backToShelf(app));
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount("/media/books/baumhaus.epub"), 0);
        verifyEarlierFiles();

        // The application still answers: a second refresh runs and logs the save again.
        QQuickItem *refresh = app.find("refreshButton");
        QVERIFY(refresh && refresh->isEnabled());
        app.click(refresh);
        QTRY_COMPARE(loggedStarting("Jugendkatalog konnte nicht gespeichert werden: ").size(), 2);
        QTRY_VERIFY(!app.entry()->catalog()->refreshing());
        QVERIFY(!app.entry()->catalog()->offline());

        // A book whose downloaded copy cannot be saved fails to open.
        state = openReader(app, "Detektive am Hafen");
        QVERIFY(state);
        QVERIFY(state->failed());
        QVERIFY(testing::isShown(testing::findByName(app.topPage(), "failedView")));
        QVERIFY(logged("Lokale EPUB-Kopie wird erneut geladen: "));
        const QStringList bookLines = loggedStarting("EPUB konnte nicht geöffnet werden: ");
        QCOMPARE(bookLines.size(), 1);
        QVERIFY2(bookLines[0].contains(noSpace) && bookLines[0].contains("/kestrava-jugend/EPUB"),
                 qPrintable(bookLines[0]));
        QCOMPARE(m_server.requestCount("/media/books/hafen.epub"), 1);
        verifyEarlierFiles();

        // With room again, every save succeeds in the same run: the book on "Erneut versuchen", ...
        freeSpace();
        QQuickItem *retry = testing::findAccessible(app.topPage(), "Erneut versuchen");
        QVERIFY(retry);
        app.click(retry);
        QTRY_VERIFY(state->loaded());
        QCOMPARE(testing::readFile(dataFile("EPUB/jugend-302.epub")), m_hafen);
        QVERIFY(backToShelf(app));

        // ... the catalog on the next refresh ...
        app.click(refresh);
        QTRY_VERIFY(!app.entry()->catalog()->refreshing());
        QTRY_COMPARE(testing::readFile(dataFile("Katalog/jugend.json")), m_newCatalog);
        QCOMPARE(loggedStarting("Jugendkatalog konnte nicht gespeichert werden: ").size(), 2);

        // ... and the reading position, which the failed saves had left as it was.
        state = openReader(app, "Das Baumhaus");
        QVERIFY(state && state->loaded());
        QCOMPARE(state->chapterIndex(), 1);
        QCOMPARE(state->startParagraph(), 3);
        app.click(testing::findAccessible(app.topPage(), "Vorheriges Kapitel"));
        QTRY_COMPARE(testing::readFile(dataFile("Lesestand/jugend-301.json")), "{\"chapter\":\"plan\",\"paragraph\":0}");
        QVERIFY(!state->progressError());
        QVERIFY(backToShelf(app));
    }

    // The program on a full disk: the same failures, and a normal end.
    void theProgramEndsNormally()
    {
        // Back to what an earlier run saved, and the disk full again.
        freeSpace();
        writeEarlierFiles();
        fillDisk();

        QTemporaryDir pictures;
        const QString picture = pictures.filePath("leser.png");
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const testing::ProgramRun run = testing::runProgram(
            KESTRAVA_BINARY_DIR "/kestrava_jugend",
            {"--screenshot", picture, "--section", "ebooks", "--entry", "jugend-302", "--reader"}, environment, 90000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorText()));
        QVERIFY(QFileInfo(picture).size() > 0);
        QVERIFY2(run.errorText().contains("Jugendkatalog konnte nicht gespeichert werden: "),
                 qPrintable(run.errorText()));
        QVERIFY2(run.errorText().contains("EPUB konnte nicht geöffnet werden: "), qPrintable(run.errorText()));
        QVERIFY(!run.errorText().contains("Jugendkatalog konnte nicht geladen werden: "));
        verifyEarlierFiles();
    }
};

int main(int argc, char **argv)
{
    isolateMounts();
    QGuiApplication application(argc, argv);
    FullDiskTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
