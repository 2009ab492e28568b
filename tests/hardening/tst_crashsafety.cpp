// Killing the application's writers at random moments: a program that keeps
// the catalog store, the book cache and the reading progress store saving
// (hardening_saver) is killed with SIGKILL again and again, and so is the
// application program while it starts, refreshes the catalog, downloads a
// book into the reader and saves the position on closing. After every kill
// each file of the data folder holds one whole version that was saved (or is
// absent before its first save), and nothing else lies beside it but the
// temporary folders of interrupted saves. At the end the stores save once more
// beside those leftovers and read everything back through their own load paths.
//
// KESTRAVA_CRASH_SEED repeats a run; KESTRAVA_CRASH_KILLS and
// KESTRAVA_CRASH_PROGRAM_KILLS lengthen it.

#include "HardeningData.h"

#include "catalog/YouthCatalog.h"
#include "core/AtomicSave.h"
#include "ebook/BookCache.h"
#include "ebook/ParseEpub.h"
#include "net/Deployment.h"
#include "net/Tls.h"
#include "reading/ReadingProgress.h"
#include "support/LoopbackDeployment.h"
#include "support/TestFolder.h"

#include "support/Completion.h"

#include "LoopbackServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <dirent.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace kestrava;

namespace {

// A file of the data folder and the versions it may hold.
struct Target
{
    QString folder; // below the data folder
    QString name;   // the file in it
    QList<QByteArray> versions;
    // Any whole reading position will do (the application saves where the reader stands).
    bool anyWholePosition = false;

    bool holdsKnownVersion(const QByteArray &bytes) const
    {
        if (versions.contains(bytes))
            return true;
        if (!anyWholePosition)
            return false;
        try {
            const std::optional<ReadingPosition> position = ReadingProgress::decode(bytes, name);
            return position && ReadingProgress::encode(*position) == bytes;
        } catch (const QException &) {
            return false; // not even UTF-8
        }
    }
};

// mkdtemp's six characters, the only other entries a folder may hold.
const QRegularExpression temporaryName(QStringLiteral("^[A-Za-z0-9]{6}$"));

// Kills a process with SIGKILL a moment after a new temporary folder appears
// in `folder`, i.e. while a save there has begun. It looks every 100 µs on a
// thread of its own, so that the test's event loop (and its server) goes on.
class SaveWatch
{
public:
    SaveWatch(const QString &folder, const QStringList &before, qint64 pid, int delayMicroseconds)
        : m_pidfd(int(::syscall(SYS_pidfd_open, pid_t(pid), 0)))
    {
        m_thread = std::thread([this, path = QFile::encodeName(folder), before, delayMicroseconds] {
            while (!m_stop) {
                if (hasNewTemporaryFolder(path, before)) {
                    ::usleep(useconds_t(delayMicroseconds));
                    // Through the pidfd: never another process, even once this one is reaped.
                    ::syscall(SYS_pidfd_send_signal, m_pidfd, SIGKILL, nullptr, 0);
                    return;
                }
                ::usleep(100);
            }
        });
    }

    ~SaveWatch()
    {
        m_stop = true;
        m_thread.join();
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

private:
    static bool hasNewTemporaryFolder(const QByteArray &folder, const QStringList &before)
    {
        DIR *directory = ::opendir(folder.constData());
        if (!directory)
            return false;
        bool found = false;
        while (const dirent *entry = ::readdir(directory)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name.size() == 6 && !before.contains(name) && temporaryName.match(name).hasMatch()) {
                found = true;
                break;
            }
        }
        ::closedir(directory);
        return found;
    }

    int m_pidfd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace

class CrashSafetyTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_localAppData;
    QList<Target> m_targets;
    QByteArray m_catalogs[2];
    QByteArray m_books[2];

    QString dataFolder() const { return m_localAppData.filePath(QStringLiteral("kestrava-jugend")); }
    QString pathOf(const Target &target) const { return dataFolder() + '/' + target.folder + '/' + target.name; }

    // Empty when every target holds a known version and its folder holds
    // nothing but temporary folders; else what is wrong. Counts the
    // temporary folders into *leftovers.
    QString checkFolders(int *leftovers) const
    {
        for (const Target &target : m_targets) {
            const QString folder = dataFolder() + '/' + target.folder;
            for (const QString &entry : testing::entriesOf(folder)) {
                const QFileInfo info(folder + '/' + entry);
                if (entry == target.name) {
                    if (!info.isFile())
                        return entry + " ist keine Datei";
                    continue;
                }
                if (!info.isDir() || !temporaryName.match(entry).hasMatch())
                    return "unerwarteter Eintrag " + info.filePath();
                const QStringList inside = testing::entriesOf(info.filePath());
                if (!inside.isEmpty() && inside != QStringList{"datei"})
                    return "unerwarteter Inhalt in " + info.filePath() + ": " + inside.join(',');
                ++*leftovers;
            }
            const QString file = pathOf(target);
            if (!QFileInfo::exists(file))
                continue;
            const QByteArray bytes = testing::readFile(file);
            if (!target.holdsKnownVersion(bytes))
                return QStringLiteral("%1 hält keine gespeicherte Fassung (%2 Bytes)").arg(file).arg(bytes.size());
        }
        return {};
    }

    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LOCALAPPDATA", m_localAppData.path());
        environment.insert("KESTRAVA_SITE_DOMAIN", "localhost");
        environment.insert("KESTRAVA_DOWNLOAD_HOST", "localhost");
        environment.insert("KESTRAVA_CA_FILE", m_certificates.caFile());
        return environment;
    }

    QUrl origin() const { return m_server.url(QString(), QStringLiteral("localhost")); }

    quint32 seed() const
    {
        static const quint32 value = qEnvironmentVariableIsSet("KESTRAVA_CRASH_SEED")
                                         ? quint32(qEnvironmentVariableIntValue("KESTRAVA_CRASH_SEED"))
                                         : QRandomGenerator::system()->generate();
        return value;
    }

    static int count(const char *variable, int otherwise)
    {
        return qEnvironmentVariableIsSet(variable) ? qEnvironmentVariableIntValue(variable) : otherwise;
    }

    // The application's own catalog endpoint and book link serve this version.
    void serveForProgram(int version)
    {
        m_server.script(QStringLiteral("/wp-json/kestrava-youth/v1/catalog"),
                        {.headers = {{"Content-Type", "application/json"}}, .body = m_catalogs[version]});
        m_server.script(QStringLiteral("/media/books/baumhaus.epub"),
                        {.headers = {{"Content-Type", "application/epub+zip"}}, .body = m_books[version]});
    }

    QStringList programArguments() const
    {
        return {"--screenshot", m_localAppData.filePath("bild.png"),
                "--size",       "800x600",
                "--section",    "ebooks",
                "--entry",      hardening::bookKey,
                "--reader"};
    }

    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = childEnvironment();
        environment.insert("KESTRAVA_CATALOG_HOST", m_server.hostAndPort());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        QVERIFY(m_localAppData.isValid());
        m_server.serveFolder("/media", KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/media");
        for (int version = 0; version < 2; ++version) {
            m_catalogs[version] = hardening::catalog(version, QByteArray::number(m_server.port()));
            m_books[version] = hardening::book(version);
            QVERIFY(m_catalogs[version].size() > 2'000'000 && m_books[version].size() > 1'000'000);
            m_server.script(hardening::catalogPath(version),
                            {.headers = {{"Content-Type", "application/json"}}, .body = m_catalogs[version]});
            m_server.script(hardening::bookPath(version),
                            {.headers = {{"Content-Type", "application/epub+zip"}}, .body = m_books[version]});
        }
        QList<QByteArray> positions;
        for (const ReadingPosition &position : hardening::positions())
            positions.append(ReadingProgress::encode(position));
        m_targets = {
            {"Katalog", "jugend.json", {m_catalogs[0], m_catalogs[1]}},
            {"EPUB", hardening::bookKey + ".epub", {hardening::staleCopy(), m_books[0], m_books[1]}},
            {"Lesestand", hardening::bookKey + ".json", positions, true},
        };

        // The stores of this process read and save the same folder as the program.
        ::testing::useLoopbackDeployment({.dataParent = m_localAppData.path(), .caFile = m_certificates.caFile()});
        QCOMPARE(trustDeploymentCertificates(Deployment::current()), QString());
    }

    void killedWhileSaving()
    {
        const int kills = count("KESTRAVA_CRASH_KILLS", 80);
        qInfo("Zufallswert %u (KESTRAVA_CRASH_SEED), mindestens %d Abbrüche", seed(), kills);
        QRandomGenerator random(seed());

        QElapsedTimer clock;
        clock.start();
        int saves[3] = {};
        int killsWithLeftovers = 0;
        int previousLeftovers = 0;
        // A loaded machine gets less done before each kill: the runs go on
        // (up to four times as many) until every file was replaced often enough.
        const auto enoughSaves = [&] { return saves[0] >= kills / 8 && saves[1] >= kills / 8 && saves[2] >= kills / 8; };
        int kill = 1;
        for (; kill <= kills || (!enoughSaves() && kill <= 4 * kills); ++kill) {
            QProcess saver;
            saver.setProcessEnvironment(childEnvironment());
            saver.start(QStringLiteral(HARDENING_SAVER), {origin().toString()});
            QVERIFY2(waitFor([&] { return saver.canReadLine() || saver.state() == QProcess::NotRunning; }, 20000),
                     "Das Programm meldet sich nicht");
            QVERIFY2(saver.readLine() == "bereit\n", saver.readAllStandardError().constData());

            // Most kills fall into the first saves of a run, some later.
            const int delayMs = random.bounded(kill % 4 == 0 ? 1000 : 350);
            QTest::qWait(delayMs);
            QVERIFY2(saver.state() == QProcess::Running, saver.readAllStandardError().constData());
            saver.kill();
            QVERIFY(saver.waitForFinished(10000));
            QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

            for (const QByteArray &line : saver.readAllStandardOutput().split('\n')) {
                saves[0] += line.startsWith("katalog ");
                saves[1] += line.startsWith("buch ");
                saves[2] += line.startsWith("lesestand ");
            }
            int leftovers = 0;
            const QString problem = checkFolders(&leftovers);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(QStringLiteral("nach Abbruch %1 (nach %2 ms): %3").arg(kill).arg(delayMs).arg(problem)));
            killsWithLeftovers += leftovers > previousLeftovers;
            previousLeftovers = leftovers;
        }
        qInfo("%d Abbrüche mit SIGKILL in %lld ms; bis dahin fertig gespeichert: %d Kataloge, %d Bücher, %d Lesestände; "
              "%d Abbrüche mitten in einem Speichern (liegengebliebene temporäre Ordner: %d)",
              kill - 1, qint64(clock.elapsed()), saves[0], saves[1], saves[2], killsWithLeftovers, previousLeftovers);
        // The runs got far enough to replace every file several times.
        QVERIFY(enoughSaves());
    }

    // The application program, killed during a run that refreshes the catalog,
    // downloads the book (its copy made stale before each run) into the
    // reader, and saves the position when the reader closes at the end: at a
    // random moment, or just after one of its saves has begun.
    void programKilledWhileSaving()
    {
        const int kills = count("KESTRAVA_CRASH_PROGRAM_KILLS", 24);
        QRandomGenerator random(seed() ^ 0x5a5a5a5a);
        const QString copy = dataFolder() + "/EPUB/" + hardening::bookKey + ".epub";
        const QString position = dataFolder() + "/Lesestand/" + hardening::bookKey + ".json";

        // A whole run first: how long it takes, and that it saves all three files.
        serveForProgram(0);
        QVERIFY_THROWS_NO_EXCEPTION(saveAppFileNow(copy, hardening::staleCopy()));
        QVERIFY_THROWS_NO_EXCEPTION(saveAppFileNow(position, m_targets[2].versions[0]));
        QElapsedTimer clock;
        clock.start();
        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start(QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_jugend"), programArguments());
        QVERIFY(waitFor([&] { return program.state() == QProcess::NotRunning; }, 90000));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 program.readAllStandardError().constData());
        const int runMs = int(clock.elapsed());
        QCOMPARE(testing::readFile(dataFolder() + "/Katalog/jugend.json"), m_catalogs[0]);
        QCOMPARE(testing::readFile(copy), m_books[0]);
        QCOMPARE(testing::readFile(position), "{\"chapter\":\"plan\",\"paragraph\":0}");
        int leftovers = 0;
        QString problem = checkFolders(&leftovers);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        clock.restart();
        int killsWithLeftovers = 0;
        int killedRuns = 0;
        int previousLeftovers = leftovers;
        for (int kill = 1; kill <= kills; ++kill) {
            serveForProgram(kill % 2);
            QVERIFY_THROWS_NO_EXCEPTION(saveAppFileNow(copy, hardening::staleCopy()));
            // A position in a chapter the book lacks: the reader starts at the
            // first chapter and saves that when it closes.
            QVERIFY_THROWS_NO_EXCEPTION(
                saveAppFileNow(position, m_targets[2].versions[kill % m_targets[2].versions.size()]));
            // Every other run is killed within a few milliseconds after a save
            // begins in one of the three folders (its temporary folder
            // appears), the others at any moment.
            const bool onSave = kill % 2 == 0;
            const Target &watched = m_targets[(kill / 2) % m_targets.size()];
            const QStringList before = testing::entriesOf(dataFolder() + '/' + watched.folder);
            QProcess killed;
            killed.setProcessEnvironment(programEnvironment());
            killed.start(QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_jugend"), programArguments());
            QVERIFY(killed.waitForStarted(10000));
            const int delayMs = onSave ? 0 : random.bounded(runMs * 3 / 4);
            if (onSave) {
                SaveWatch watch(dataFolder() + '/' + watched.folder, before, killed.processId(), random.bounded(4000));
                QVERIFY(waitFor([&] { return killed.state() == QProcess::NotRunning; }, 90000));
            } else {
                QTest::qWait(delayMs);
            }
            if (killed.state() == QProcess::Running) {
                killed.kill();
                QVERIFY(killed.waitForFinished(10000));
            }
            if (killed.exitStatus() == QProcess::CrashExit)
                ++killedRuns;
            else
                QVERIFY2(killed.exitCode() == 0, killed.readAllStandardError().constData());
            leftovers = 0;
            problem = checkFolders(&leftovers);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(QStringLiteral("nach Abbruch %1 (nach %2 ms): %3").arg(kill).arg(delayMs).arg(problem)));
            killsWithLeftovers += leftovers > previousLeftovers;
            previousLeftovers = leftovers;
        }
        qInfo("kestrava_jugend: ein ganzer Lauf %d ms; %d Läufe in %lld ms, davon %d mit SIGKILL abgebrochen, "
              "%d mitten in einem Speichern",
              runMs, kills, qint64(clock.elapsed()), killedRuns, killsWithLeftovers);
    }

    // After all those kills the stores go on as if nothing had happened: they
    // save beside the leftovers, leave them alone, and read their files back.
    void savesAndReadsBesideLeftovers()
    {
        // Each folder gets a leftover like an interrupted save's, should the kills have left none.
        for (const Target &target : m_targets) {
            const QString folder = dataFolder() + '/' + target.folder;
            QDir().mkpath(folder);
            const QStringList entries = testing::entriesOf(folder);
            const bool hasLeftover = std::any_of(entries.cbegin(), entries.cend(), [](const QString &entry) {
                return temporaryName.match(entry).hasMatch();
            });
            if (!hasLeftover)
                QVERIFY(testing::writeFile(folder + "/Rest00/datei", target.versions.last().left(1000)));
        }
        QMap<QString, QByteArray> leftovers;
        for (const Target &target : m_targets) {
            const QString folder = dataFolder() + '/' + target.folder;
            for (const QString &entry : testing::entriesOf(folder)) {
                if (entry != target.name)
                    leftovers.insert(folder + '/' + entry, testing::readFile(folder + '/' + entry + "/datei"));
            }
        }

        // Catalog: a refresh saves the document; a store started later shows it without a connection.
        const QString cacheFile = dataFolder() + "/Katalog/jugend.json";
        {
            YouthCatalog::Options options;
            options.endpoint = origin().resolved(QUrl(hardening::catalogPath(1)));
            YouthCatalog catalog(cacheFile, options);
            QFuture<bool> refreshing = catalog.refresh();
            QVERIFY(waitFor([&] { return refreshing.isFinished(); }, 30000));
            QVERIFY(refreshing.result());
            QCOMPARE(testing::readFile(cacheFile), m_catalogs[1]);
        }
        {
            YouthCatalog::Options options;
            options.endpoint = origin().resolved(QUrl(QStringLiteral("/nirgends")));
            YouthCatalog catalog(cacheFile, options);
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression(
                                     "^Jugendkatalog konnte nicht geladen werden: HttpError: Jugendkatalog HTTP 404"));
            catalog.startInBackground();
            QVERIFY(waitFor([&] { return catalog.hasShelves() && !catalog.refreshing(); }, 30000));
            QVERIFY(catalog.offline());
            const QList<ShelfItem> &books = (*catalog.shelves())[YouthSection::books];
            QVERIFY(std::any_of(books.cbegin(), books.cend(), [](const ShelfItem &item) {
                return item.post.title == QStringLiteral("Das neue Baumhaus");
            }));
        }

        // Book: a download replaces the stale copy; the next opening reads the copy and downloads nothing.
        {
            BookCache books(dataFolder() + "/EPUB", &parseEpub);
            QVERIFY_THROWS_NO_EXCEPTION(saveAppFileNow(books.localCopy(hardening::bookKey), hardening::staleCopy()));
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Lokale EPUB-Kopie wird erneut geladen: "));
            QFuture<QList<Chapter>> downloading = books.open(hardening::bookKey,
                                                             origin().resolved(QUrl(hardening::bookPath(1))), {});
            QVERIFY(waitFor([&] { return downloading.isFinished(); }, 30000));
            QCOMPARE(downloading.result().first().title, QStringLiteral("Das Dach"));
            QCOMPARE(testing::readFile(books.localCopy(hardening::bookKey)), m_books[1]);

            const int requests = m_server.requestCount();
            QFuture<QList<Chapter>> reopening = books.open(hardening::bookKey,
                                                           origin().resolved(QUrl(hardening::bookPath(0))), {});
            QVERIFY(waitFor([&] { return reopening.isFinished(); }, 30000));
            QCOMPARE(reopening.result().first().title, QStringLiteral("Das Dach"));
            QCOMPARE(m_server.requestCount(), requests);
        }

        // Reading position: saved, then read by a store of its own.
        {
            const ReadingPosition position{QStringLiteral("dach"), 12};
            const auto saved = testing::finish(ReadingProgress::forTitle(hardening::bookKey)->save(position), 10000);
            QVERIFY(saved->done && !saved->error);
            const auto read = testing::finish(ReadingProgress::forTitle(hardening::bookKey)->read(), 10000);
            QVERIFY(read->done && !read->error);
            QCOMPARE(*read->value, std::optional<ReadingPosition>(position));
        }

        // The leftovers are still there as they were, and no save added one.
        QMap<QString, QByteArray> after;
        for (const Target &target : m_targets) {
            const QString folder = dataFolder() + '/' + target.folder;
            for (const QString &entry : testing::entriesOf(folder)) {
                if (entry != target.name)
                    after.insert(folder + '/' + entry, testing::readFile(folder + '/' + entry + "/datei"));
            }
        }
        QCOMPARE(after, leftovers);
        qInfo("%lld liegengebliebene temporäre Ordner störten die Speicherungen nicht", qint64(leftovers.size()));
    }
};

int main(int argc, char **argv)
{
    // A lengthened run needs more than QtTest's five minutes per function.
    const int kills = std::max(qEnvironmentVariableIntValue("KESTRAVA_CRASH_KILLS"),
                               qEnvironmentVariableIntValue("KESTRAVA_CRASH_PROGRAM_KILLS"));
    if (kills > 0 && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(std::max(300'000, kills * 5'000)));
    QCoreApplication application(argc, argv);
    CrashSafetyTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_crashsafety.moc"
