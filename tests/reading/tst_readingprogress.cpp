// The reading progress store on real files: what it writes, what it accepts
// when reading, the order of saves and reads, and its failures.

#include "core/AtomicSave.h"
#include "core/FileSystemError.h"
#include "reading/ReadingProgress.h"

#include "support/Completion.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QCoroTimer>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace kestrava;
using namespace std::chrono_literals;
using testing::finish;
using testing::follow;

// Drives a ReadingProgress store on a file in a temporary folder and compares bytes, positions and
// errors. Where only the outcome matters, finish brings a task to its result; where order matters,
// follow starts it and the test goes on, waiting later with QTRY_VERIFY, which keeps the event
// loop running. Contents that are no valid position read as none, while bytes that are not UTF-8,
// or a folder in the file's place, are errors. Two tests pass in their own writer to watch or
// disturb the saves. The metatype declarations let both types serve as data columns.
Q_DECLARE_METATYPE(std::optional<kestrava::ReadingPosition>)
Q_DECLARE_METATYPE(testing::Hostile)

namespace {

// Returns the optional, not the bare position, because a data row's value must have exactly the
// column's type.
std::optional<ReadingPosition> position(const QString &chapter, qint64 paragraph)
{
    return ReadingPosition{chapter, paragraph};
}

} // namespace

// A read's value is an optional within an optional: the outer one is filled once the read has
// succeeded, the inner one is empty if there is no position.
class ReadingProgressTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    // Nothing creates the Lesestand folder beforehand, so tests that save first also show that
    // saving makes it. The path follows m_folder and is valid only after init.
    QString file() const { return m_folder->filePath("Lesestand/buch.json"); }

private slots:
    // Gives every test and every data row an empty folder; the previous one is removed with its
    // QTemporaryDir.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    void theBooksFileLiesInTheDataFolder()
    {
        // Has to be set before forTitle, which takes the data folder from it. The variable stays
        // set for the rest of the process; the other tests name their file through onFile instead.
        qputenv("LOCALAPPDATA", m_folder->path().toLocal8Bit());
        const auto store = ReadingProgress::forTitle("die-insel-2");
        QCOMPARE(store->file(), m_folder->path() + "/kestrava-jugend/Lesestand/die-insel-2.json");
        QVERIFY(testing::entriesOf(m_folder->path()).isEmpty());
        // An id becomes a file name, so a path separator, a capital or an empty id is refused. The
        // exception comes from forTitle itself, before there is any task to follow.
        for (const char *id : {"../buch", "Buch", "", "a/b"})
            QVERIFY_THROWS_EXCEPTION(FileSystemError, ReadingProgress::forTitle(id));
    }

    void aBookNeverOpenedHasNoPositionAndReadingCreatesNothing()
    {
        const auto read = finish(ReadingProgress::onFile(file())->read());
        QVERIFY(read->done && !read->error);
        // The outer optional is dereferenced: the read succeeded, and its answer is "no position".
        QCOMPARE(*read->value, std::nullopt);
        QVERIFY(testing::entriesOf(m_folder->path()).isEmpty());
    }

    void savesCompactJsonAndReadsItBack()
    {
        const auto store = ReadingProgress::onFile(file());
        const auto saved = finish(store->save({"kapitel-\"1\"-ä", 12}));
        QVERIFY(saved->done && !saved->error);
        QCOMPARE(testing::readFile(file()), "{\"chapter\":\"kapitel-\\\"1\\\"-ä\",\"paragraph\":12}");
        // A second store reads, so the position must come from the file.
        const auto read = finish(ReadingProgress::onFile(file())->read());
        QCOMPARE(*read->value, position("kapitel-\"1\"-ä", 12));
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<ReadingPosition>>("expected");

        QTest::newRow("one-letter chapter, paragraph 0")
            << QByteArray("{\"chapter\":\"a\",\"paragraph\":0}") << position("a", 0);
        QTest::newRow("other order, further member")
            << QByteArray("{\"paragraph\":4,\"chapter\":\"k\",\"seit\":\"gestern\"}") << position("k", 4);
        QTest::newRow("white space") << QByteArray(" {\n \"chapter\" : \"a\" ,\t\"paragraph\" : 7 }\n")
                                     << position("a", 7);
        // Only members of the outermost object count: the fractions 2.5 and 1.5 lie deeper and
        // must not spoil the valid 2.
        QTest::newRow("nested members do not count")
            << QByteArray("{\"x\":{\"paragraph\":2.5},\"y\":[\"paragraph\",1.5],\"chapter\":\"a\",\"paragraph\":2}")
            << position("a", 2);
        // The chapter decodes to }",{ and so holds the very characters that separate members.
        // Looking for members in the raw text must skip strings, escaped quotes included.
        QTest::newRow("quotes and braces in the chapter")
            << QByteArray("{\"chapter\":\"}\\\",{\",\"paragraph\":1}") << position("}\",{", 1);
        QTest::newRow("escaped member name")
            << QByteArray("{\"chapter\":\"a\",\"parag\\u0072aph\":5}") << position("a", 5);
        // The last value wins, and the refused form 2.0 of the earlier one is not held against it.
        QTest::newRow("the last of twice the same member")
            << QByteArray("{\"chapter\":\"a\",\"paragraph\":2.0,\"paragraph\":3}") << position("a", 3);
        // This is 2^53 + 1, which a double cannot hold: a detour through double would give
        // 9007199254740992.
        QTest::newRow("a large paragraph")
            << QByteArray("{\"chapter\":\"a\",\"paragraph\":9007199254740993}") << position("a", 9007199254740993);

        // A typed empty value, as std::nullopt itself would not have the column's type.
        const std::optional<ReadingPosition> none;
        QTest::newRow("paragraph -1") << QByteArray("{\"chapter\":\"a\",\"paragraph\":-1}") << none;
        // The spelling decides, not the value: 2.0 and 2e0 equal 2 but are refused, since a
        // paragraph is written as a plain whole number.
        QTest::newRow("paragraph 2.0") << QByteArray("{\"chapter\":\"a\",\"paragraph\":2.0}") << none;
        QTest::newRow("paragraph 2e0") << QByteArray("{\"chapter\":\"a\",\"paragraph\":2e0}") << none;
        QTest::newRow("paragraph 3.5") << QByteArray("{\"chapter\":\"a\",\"paragraph\":3.5}") << none;
        QTest::newRow("paragraph 1e300") << QByteArray("{\"chapter\":\"a\",\"paragraph\":1e300}") << none;
        QTest::newRow("paragraph \"3\"") << QByteArray("{\"chapter\":\"a\",\"paragraph\":\"3\"}") << none;
        QTest::newRow("paragraph null") << QByteArray("{\"chapter\":\"a\",\"paragraph\":null}") << none;
        // The counterpart to the accepted 5 above: the spelling rule also holds when the member's
        // name is escaped.
        QTest::newRow("paragraph 2.0 under an escaped name")
            << QByteArray("{\"chapter\":\"a\",\"parag\\u0072aph\":2.0}") << none;
        QTest::newRow("no paragraph") << QByteArray("{\"chapter\":\"a\"}") << none;
        QTest::newRow("chapter a number") << QByteArray("{\"chapter\":5,\"paragraph\":1}") << none;
        QTest::newRow("chapter null") << QByteArray("{\"chapter\":null,\"paragraph\":1}") << none;
        // Valid JSON, but not an object, and so no position either.
        QTest::newRow("null") << QByteArray("null") << none;
        QTest::newRow("empty array") << QByteArray("[]") << none;
        QTest::newRow("truncated") << QByteArray("{\"chapter\":\"a\",\"para") << none;
        QTest::newRow("empty file") << QByteArray() << none;
    }

    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<ReadingPosition>, expected);
        QVERIFY(testing::writeFile(file(), content));
        const auto read = finish(ReadingProgress::onFile(file())->read());
        QVERIFY(read->done && !read->error);
        QCOMPARE(*read->value, expected);
        // Reading leaves damaged contents as they are, neither repaired nor deleted.
        QCOMPARE(testing::readFile(file()), content);
    }

    void readFailures_data()
    {
        // The text picks the state that the test builds; "no file" matches no branch and leaves
        // the folder empty. Nothing at the path is the normal case of an unread book, whereas
        // something there that cannot be read as text is an error.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("fails");
        QTest::newRow("no file") << "" << false;
        QTest::newRow("no folder") << "no folder" << false;
        QTest::newRow("a file in place of the folder") << "file for folder" << false;
        QTest::newRow("a folder in place of the file") << "folder for file" << true;
        // 0xe4 is ä in Latin-1, but in UTF-8 it opens a longer sequence that the following "s"
        // cannot continue. Unlike broken JSON, this is reported as an error.
        QTest::newRow("not UTF-8") << "latin-1" << true;
    }

    void readFailures()
    {
        QFETCH(QString, setup);
        QFETCH(bool, fails);
        QString path = file();
        if (setup == "no folder")
            path = m_folder->filePath("fehlt/Lesestand/buch.json");
        else if (setup == "file for folder")
            QVERIFY(testing::writeFile(m_folder->filePath("Lesestand"), "keine Mappe"));
        else if (setup == "folder for file")
            QVERIFY(QDir().mkpath(file()));
        else if (setup == "latin-1")
            QVERIFY(testing::writeFile(file(), "{\"chapter\":\"K\xe4se\",\"paragraph\":1}"));

        const auto read = finish(ReadingProgress::onFile(path)->read());
        QVERIFY(read->done);
        QCOMPARE(bool(read->error), fails);
        if (fails) {
            // An exception_ptr shows its type only when rethrown. The error has to name the path
            // that was asked for.
            try {
                std::rethrow_exception(read->error);
            } catch (const FileSystemError &error) {
                QVERIFY(error.path() == path);
            }
        } else {
            QCOMPARE(*read->value, std::nullopt);
        }
    }

    // What is no small regular file reads at once as no position, with one
    // diagnostic line, and is replaced by the next save.
    void somethingElseInTheFilesPlaceReadsAsNoPosition_data()
    {
        QTest::addColumn<testing::Hostile>("hostile");
        // Opening such a pipe for reading normally blocks until a writer comes, so the store must
        // not simply open and wait.
        QTest::newRow("a pipe without a writer") << testing::Hostile::Pipe;
        // /dev/zero never reaches an end, so reading until the end would not return.
        QTest::newRow("a link to /dev/zero") << testing::Hostile::EndlessDevice;
        // 65537 bytes, just over a round 64 KiB, so the refusal is tested close to the limit and
        // not only with a huge file.
        QTest::newRow("64 KiB and one byte") << testing::Hostile::Oversized;
        QTest::newRow("800 MB") << testing::Hostile::Huge;
    }

    void somethingElseInTheFilesPlaceReadsAsNoPosition()
    {
        QFETCH(testing::Hostile, hostile);
        QVERIFY(testing::placeHostile(file(), hostile));
        // A failed check returns from the function at once; the guard releases the pipe on that
        // way out too.
        const auto releasing = qScopeGuard([this] { testing::releasePipe(file()); });
        // Must be set before the read. Qt Test also fails the test if the announced message does
        // not come, so this checks the diagnostic line as well as silencing it.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Lesestand wird nicht gelesen: .*buch\\.json"));
        const std::shared_ptr<ReadingProgress> store = ReadingProgress::onFile(file());
        const auto read = finish(store->read(), 30000);
        QVERIFY(read->done && !read->error);
        QCOMPARE(*read->value, std::nullopt);

        // The same store goes on working after the refused read, and its save puts a regular file
        // in place of what was there.
        const auto saved = finish(store->save({"c2", 4}));
        QVERIFY(saved->done && !saved->error);
        QCOMPARE(*finish(store->read())->value, position("c2", 4));
    }

    void savesRunOneAfterTheOtherAndReadsWaitForThem()
    {
        QStringList log;
        // The first save is slow; the second must not start before it has ended.
        auto writer = [&log](QString file, QByteArray bytes) -> QCoro::Task<void> {
            // The writer sees only bytes, so it tells the saves apart by the quoted chapter.
            const bool slow = bytes.contains("\"eins\"");
            log.append((slow ? "start eins" : "start zwei"));
            if (slow) {
                QCoro::Task<void> pause = QCoro::sleepFor(200ms);
                co_await pause;
            }
            QCoro::Task<void> saving = saveAppFile(file, bytes);
            co_await saving;
            log.append((slow ? "end eins" : "end zwei"));
        };
        const auto store = ReadingProgress::onFile(file(), writer);
        // All three are requested before any waiting, so the second save and the read arrive while
        // the first save is pausing.
        const auto first = follow(store->save({"eins", 1}));
        const auto second = follow(store->save({"zwei", 2}));
        const auto read = follow(store->read());
        // The first save has started without the event loop; the second has not even entered the
        // writer.
        QCOMPARE(log, QStringList{"start eins"});

        // Waiting for the read is enough, as it ends only after both saves; the next line checks
        // that.
        QTRY_VERIFY(read->done);
        QVERIFY(first->done && second->done);
        QCOMPARE(log, (QStringList{"start eins", "end eins", "start zwei", "end zwei"}));
        // The read gives the second save's position, though it was requested while the first was
        // still under way.
        QCOMPARE(*read->value, position("zwei", 2));
    }

    void aFailedSaveReportsItsErrorAndLaterSavesStillRun()
    {
        // A file where the folder should be makes the atomic save fail.
        const QString blocker = m_folder->filePath("Lesestand");
        QVERIFY(testing::writeFile(blocker, "keine Mappe"));
        int attempts = 0;
        auto writer = [&attempts, blocker](QString file, QByteArray bytes) -> QCoro::Task<void> {
            // The obstacle goes away only when the second save reaches the writer, so the first is
            // sure to meet it.
            if (++attempts == 2)
                QFile::remove(blocker);
            QCoro::Task<void> saving = saveAppFile(file, bytes);
            co_await saving;
        };
        const auto store = ReadingProgress::onFile(file(), writer);
        const auto failing = follow(store->save({"eins", 1}));
        const auto next = follow(store->save({"zwei", 2}));
        QTRY_VERIFY(failing->done && next->done);
        try {
            std::rethrow_exception(failing->error);
        } catch (const FileSystemError &) {
        } catch (...) {
            QFAIL("the save's own error was expected");
        }
        QVERIFY(!next->error);
        // One call for each save: the failed one is not tried again.
        QCOMPARE(attempts, 2);
        QCOMPARE(*finish(store->read())->value, position("zwei", 2));
    }

    void aStoreLivesAsLongAsItsSaves()
    {
        auto store = ReadingProgress::onFile(file());
        const auto saved = follow(store->save({"eins", 3}));
        // Drops the test's own hold on the store straight after the save was requested. The
        // pending task has to keep alive whatever it still uses, or it would resume on a destroyed
        // object.
        store.reset();
        QTRY_VERIFY(saved->done);
        QVERIFY(!saved->error);
        QCOMPARE(testing::readFile(file()), "{\"chapter\":\"eins\",\"paragraph\":3}");
    }
};

// Supplies the application object whose event loop drives the timer in the slow writer and the
// tasks followed above.
QTEST_MAIN(ReadingProgressTest)
#include "tst_readingprogress.moc"
