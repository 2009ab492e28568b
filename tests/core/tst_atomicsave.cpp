/*
 * Checks that saving a file leaves either the old content or the new, whole, under a failed
 * rename, a failed write, a read-only folder, overlapping saves and a killed process. Most tests
 * go through save(), which runs the asynchronous saveAppFile on the event loop and hands back its
 * error. The two that need a process of their own call the blocking saveAppFileNow there. Listing
 * the folder afterwards shows whether a temporary folder was left behind. The program also serves
 * as its own child: started with --save-loop, it saves without end until it is killed.
 */
#include "core/AtomicSave.h"
#include "core/FileSystemError.h"
#include "support/BusyPool.h"
#include "support/TestFolder.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kestrava::FileSystemError;
using kestrava::saveAppFile;
using kestrava::saveAppFileNow;
using testing::entriesOf;
using testing::readFile;
using testing::writeFile;

namespace {

// Runs a save to completion on the event loop and returns the error it failed with, if any.
std::optional<FileSystemError> save(const QString &file, const QByteArray &bytes)
{
    std::optional<FileSystemError> failure;
    bool finished = false;
    // The error surfaces at co_await, so the try block has to be inside the coroutine. The closure
    // and the variables it refers to stay alive because save() does not return before `finished`
    // is set.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await saveAppFile(file, bytes);
        } catch (const FileSystemError &error) {
            failure = error;
        }
        finished = true;
    };
    // The returned task is dropped on purpose: a QCoro task starts when called and runs on without
    // its handle.
    run();
    if (!QTest::qWaitFor([&] { return finished; }, 20000))
        qFatal("save did not finish");
    return failure;
}

// Two contents that differ in every block, so that any mix of them shows.
QByteArray content(char fill, qsizetype size)
{
    return QByteArray(size, fill);
}

// 4 MiB, large enough that a kill or a second save can fall into the middle of the writing.
constexpr qsizetype bigSize = 4 * 1024 * 1024;

} // namespace

class AtomicSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void createsMissingFolders()
    {
        QTemporaryDir root;
        const QString target = root.filePath("Katalog/tief/jugend.json");
        QVERIFY(!save(target, "{}"));
        QCOMPARE(readFile(target), QByteArray("{}"));
        // The exact list also proves that no temporary folder remains beside the target.
        QCOMPARE(entriesOf(root.filePath("Katalog/tief")), QStringList{"jugend.json"});
    }

    void replacesAnExistingFileWhole()
    {
        QTemporaryDir root;
        const QString target = root.filePath("jugend.json");
        // The old content is 10,000 bytes and the new one 3, so writing over the old file in place
        // would leave a tail that the comparison finds.
        QVERIFY(writeFile(target, content('a', 10000)));
        QVERIFY(!save(target, "neu"));
        QCOMPARE(readFile(target), QByteArray("neu"));
        QCOMPARE(entriesOf(root.path()), QStringList{"jugend.json"});
    }

    void savesEmptyContent()
    {
        QTemporaryDir root;
        const QString target = root.filePath("leer");
        QVERIFY(writeFile(target, "alt"));
        QVERIFY(!save(target, QByteArray()));
        // The size of a missing file is reported as 0 too, so the file's existence is checked
        // first.
        QVERIFY(QFileInfo(target).isFile());
        QCOMPARE(QFileInfo(target).size(), 0);
    }

    void failedRenameLeavesTheTargetAndNoTemporaryFolder()
    {
        // A directory in the target's place cannot be replaced by a file.
        QTemporaryDir root;
        const QString target = root.filePath("jugend.json");
        // writeFile creates the folders on the way, which turns the target itself into a folder
        // with something in it.
        QVERIFY(writeFile(target + "/inhalt", "alt"));
        const auto failure = save(target, "neu");
        QVERIFY(failure);
        // The error names the file the caller asked for, not the temporary one.
        QCOMPARE(failure->path(), target);
        QVERIFY(failure->osErrorCode() != 0);
        QCOMPARE(readFile(target + "/inhalt"), QByteArray("alt"));
        QCOMPARE(entriesOf(root.path()), QStringList{"jugend.json"});
    }

    void failedWriteLeavesTheTargetAndNoTemporaryFolder()
    {
        // A file size limit makes the write itself fail, whoever runs the test.
        QTemporaryDir root;
        const QString target = root.filePath("buch.epub");
        QVERIFY(writeFile(target, "alt"));

        struct rlimit previous
        {
        };
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write fail with EFBIG instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = previous;
        // Only the soft limit is lowered, here to 1024 bytes against a save of 65,536. The hard
        // limit stays, so the old value can be put back without privileges.
        limited.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const auto failure = save(target, content('b', 64 * 1024));
        // Limit and handler apply to the whole process, so they are restored before the first
        // check that could return early.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(failure);
        QCOMPARE(failure->osErrorCode(), EFBIG);
        QCOMPARE(readFile(target), QByteArray("alt"));
        QCOMPARE(entriesOf(root.path()), QStringList{"buch.epub"});
    }

    void readOnlyParentFailsBeforeTouchingAnything()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("Lesestand");
        const QString target = folder + "/buch.json";
        QVERIFY(writeFile(target, "alt"));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // Permissions do not bind root, so the save runs as an ordinary user then.
        ::chmod(root.path().toLocal8Bit().constData(), 0755);

        // The child uses the blocking save, as a fork copies only the calling thread and the event
        // loop cannot be relied on there. It leaves through _exit, since a normal return would run
        // the destructor of `root` and delete the folder under the parent.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The group is changed first, because after giving up root's user id the process may
            // no longer do so. Exit code 3 means this failed, 2 an unexpected error, 1 a save that
            // wrongly succeeded, and 0 the expected EACCES.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            try {
                saveAppFileNow(target, "neu");
            } catch (const FileSystemError &error) {
                ::_exit(error.osErrorCode() == EACCES ? 0 : 2);
            }
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(readFile(target), QByteArray("alt"));
        QCOMPARE(entriesOf(folder), QStringList{"buch.json"});
        // The folder needs its write permission back, or the temporary directory could not delete
        // the file in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Saves have threads of their own: work that holds every thread of Qt's
    // global pool does not hold them up.
    void aSaveIsNotHeldUpByOtherWork()
    {
        QTemporaryDir root;
        const QString target = root.filePath("Lesestand/buch.json");
        const testing::BusyGlobalPool busy;
        // Confirms that the pool's threads are really taken; otherwise the save below would prove
        // nothing.
        QVERIFY(busy.busy());
        bool finished = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await saveAppFile(target, "{}");
            finished = true;
        };
        run();
        QVERIFY(QTest::qWaitFor([&] { return finished; }, 20000));
        QCOMPARE(readFile(target), QByteArray("{}"));
        QVERIFY(kestrava::waitForSaves(std::chrono::milliseconds(20000)));
    }

    void overlappingSavesNeverMix()
    {
        QTemporaryDir root;
        const QString target = root.filePath("jugend.json");
        bool firstDone = false;
        bool secondDone = false;
        auto one = [&](char fill, bool &done) -> QCoro::Task<void> {
            co_await saveAppFile(target, content(fill, bigSize));
            done = true;
        };
        // Both saves are started before the event loop runs again. Which of them ends last is not
        // fixed, so either content is accepted, but no mixture.
        one('a', firstDone);
        one('b', secondDone);
        QVERIFY(QTest::qWaitFor([&] { return firstDone && secondDone; }, 20000));
        const QByteArray result = readFile(target);
        QVERIFY(result == content('a', bigSize) || result == content('b', bigSize));
        QCOMPARE(entriesOf(root.path()), QStringList{"jugend.json"});
    }

    void killedSavesLeaveOldOrNewContent()
    {
        // A child process saves two contents in turn until it is killed at a random moment.
        QTemporaryDir root;
        const QString target = root.filePath("jugend.json");
        const QByteArray a = content('a', bigSize);
        const QByteArray b = content('b', bigSize);
        QVERIFY(writeFile(target, a));

        for (int round = 0; round < 12; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--save-loop", target});
            QVERIFY(child.waitForStarted());
            // Waits 20 to 119 ms, so that over the twelve rounds the kills fall at different
            // points of the child's start and saves.
            QTest::qWait(QRandomGenerator::global()->bounded(20, 120));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            // The child must have ended before the file is read, or it might still be replacing
            // it.
            QVERIFY(child.waitForFinished());
            const QByteArray now = readFile(target);
            QVERIFY2(now == a || now == b,
                     qPrintable(QString("round %1: %2 bytes of mixed content").arg(round).arg(now.size())));
        }
        // Temporary folders that the kills left behind do not disturb the next save.
        QVERIFY(!save(target, "zuletzt"));
        QCOMPARE(readFile(target), QByteArray("zuletzt"));
    }
};

// Child mode for the kill test: saves 'a' and 'b' contents in turn, forever.
static int saveLoop(const char *target)
{
    const QString file = QString::fromLocal8Bit(target);
    // Begins with 'b' because the parent first writes 'a', so the very first save already changes
    // the file.
    for (int i = 0;; ++i)
        saveAppFileNow(file, content(i % 2 == 0 ? 'b' : 'a', bigSize));
}

int main(int argc, char **argv)
{
    // Handled before the application object and the tests exist. Without this branch the child
    // would run the test suite again in place of the loop.
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0)
        return saveLoop(argv[2]);
    QCoreApplication app(argc, argv);
    AtomicSaveTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atomicsave.moc"
