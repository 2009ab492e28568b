// The reader's type size: its steps and their ends, and the setting on real
// files: what it writes, what it makes of damaged files, the order of saves
// and a failed save.

#include "core/AtomicSave.h"
#include "core/FileSystemError.h"
#include "reading/TypeSize.h"
#include "reading/TypeSizeSetting.h"

#include "support/Completion.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace kestrava;
using testing::finish;

// Two kinds of check share this class. The step functions are compared with a table of sizes,
// while the setting is run against files in a temporary folder that is new for each run. Sizes go
// in through save() or as raw bytes written to the file, and come back through read(), either from
// the same setting object, which shows what it remembers, or from a new one, which shows what the
// file gives. finish() is used where the result is needed next, follow() where further saves are
// to be issued meanwhile.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(testing::Hostile)

class TypeSizeTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    QString file() const { return m_folder->filePath("Leseschrift.json"); }

    // Builds a new setting for each call, so that a size remembered by an earlier object cannot
    // hide what the file holds. A read that yields no value becomes -1, which matches no expected
    // size and so fails the comparison.
    int readFresh() const
    {
        const auto read = finish(TypeSizeSetting::onFile(file())->read());
        return read->value.value_or(-1);
    }

private slots:
    // Runs before each test function and each data row. Assigning the new folder destroys the
    // previous one with its files, so no row sees what another left.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    void steps_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<std::optional<int>>("larger");
        QTest::addColumn<std::optional<int>>("smaller");
        QTest::newRow("smallest") << 14 << std::optional(16) << std::optional<int>();
        QTest::newRow("16") << 16 << std::optional(18) << std::optional(14);
        QTest::newRow("default") << 18 << std::optional(21) << std::optional(16);
        QTest::newRow("21") << 21 << std::optional(24) << std::optional(18);
        QTest::newRow("24") << 24 << std::optional(28) << std::optional(21);
        QTest::newRow("28") << 28 << std::optional(32) << std::optional(24);
        // The ends have one neighbour only: 32 has nothing larger, so the step down to 28 is all
        // that is left.
        QTest::newRow("largest") << 32 << std::optional<int>() << std::optional(28);
        // 20 lies between the steps 18 and 21, yet it is not rounded to either: both directions
        // are empty.
        QTest::newRow("no step") << 20 << std::optional<int>() << std::optional<int>();
        QTest::newRow("below the steps") << 12 << std::optional<int>() << std::optional<int>();
    }

    void steps()
    {
        QFETCH(int, size);
        QFETCH(std::optional<int>, larger);
        QFETCH(std::optional<int>, smaller);
        QCOMPARE(typeSize::larger(size), larger);
        QCOMPARE(typeSize::smaller(size), smaller);
        // The expectation comes from the row itself: a step has at least one neighbour. 14 has
        // only 16 and still counts, 20 has none and does not.
        QCOMPARE(typeSize::isStep(size), larger.has_value() || smaller.has_value());
        QVERIFY(typeSize::isStep(typeSize::defaultSize));
    }

    void theSettingLiesInTheDataFolder()
    {
        // Has to be set before shared() is asked, because the expected path is built from this
        // folder.
        qputenv("LOCALAPPDATA", m_folder->path().toLocal8Bit());
        const auto setting = TypeSizeSetting::shared();
        QCOMPARE(setting->file(), m_folder->path() + "/kestrava-jugend/Leseschrift.json");
        QCOMPARE(TypeSizeSetting::shared(), setting);
        // Asking for the setting creates neither the folder nor the file.
        QVERIFY(testing::entriesOf(m_folder->path()).isEmpty());
    }

    void theFileAsItIsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("size");
        QTest::newRow("a step") << QByteArray(R"({"pixelSize":21})") << 21;
        QTest::newRow("the smallest") << QByteArray(R"({"pixelSize":14})") << 14;
        QTest::newRow("the largest, with white space") << QByteArray(" {\n \"pixelSize\" : 32 }\n") << 32;
        QTest::newRow("a further member") << QByteArray(R"({"x":[1],"pixelSize":28})") << 28;
        QTest::newRow("empty") << QByteArray() << 18;
        QTest::newRow("truncated") << QByteArray(R"({"pixelSize":2)") << 18;
        QTest::newRow("null") << QByteArray("null") << 18;
        QTest::newRow("an array") << QByteArray("[21]") << 18;
        QTest::newRow("no member") << QByteArray("{}") << 18;
        QTest::newRow("a string") << QByteArray(R"({"pixelSize":"21"})") << 18;
        QTest::newRow("no step") << QByteArray(R"({"pixelSize":20})") << 18;
        // Cutting off the fraction would give 21, a valid step, so the expected 18 shows that the
        // number is refused and not truncated.
        QTest::newRow("a fraction") << QByteArray(R"({"pixelSize":21.5})") << 18;
        QTest::newRow("negative") << QByteArray(R"({"pixelSize":-18})") << 18;
        // This is 2^32 + 21. Narrowed to 32 bits it would become 21 and pass for a step.
        QTest::newRow("huge") << QByteArray(R"({"pixelSize":4294967317})") << 18;
        QTest::newRow("not UTF-8") << QByteArray("{\"pixelSize\":21,\"\xff\":1}") << 18;
    }

    void theFileAsItIsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, size);
        QVERIFY(testing::writeFile(file(), bytes));
        QCOMPARE(readFresh(), size);
        // Reading leaves damaged bytes as they are; the default is not written over them.
        QCOMPARE(testing::readFile(file()), bytes);
    }

    // No file, no folder, or a folder where the file should be: the default, without an error.
    void aMissingOrUnreadableFileGivesTheDefault()
    {
        QCOMPARE(readFresh(), 18);
        QVERIFY(testing::entriesOf(m_folder->path()).isEmpty());
        const auto below = finish(TypeSizeSetting::onFile(m_folder->filePath("fehlt/Leseschrift.json"))->read());
        QCOMPARE(below->value, 18);
        // A folder now takes the file's own name, so the path exists but cannot be read as a file.
        QVERIFY(QDir(m_folder->path()).mkdir("Leseschrift.json"));
        QCOMPARE(readFresh(), 18);
    }

    // What is no small regular file is read neither for ever nor whole.
    void somethingElseInTheFilesPlaceGivesTheDefault_data()
    {
        QTest::addColumn<testing::Hostile>("hostile");
        QTest::newRow("a pipe without a writer") << testing::Hostile::Pipe;
        QTest::newRow("a link to /dev/zero") << testing::Hostile::EndlessDevice;
        QTest::newRow("800 MB") << testing::Hostile::Huge;
    }

    void somethingElseInTheFilesPlaceGivesTheDefault()
    {
        QFETCH(testing::Hostile, hostile);
        QVERIFY(testing::placeHostile(file(), hostile));
        // Runs on every way out of the function, including the early return of a failed check
        // below.
        const auto releasing = qScopeGuard([this] { testing::releasePipe(file()); });
        // Must be registered before the read that logs it. The test also fails if the message does
        // not come.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Schriftgröße konnte nicht gelesen werden: .*Leseschrift"));
        const auto read = finish(TypeSizeSetting::onFile(file())->read(), 30000);
        QVERIFY(read->done && !read->error);
        QCOMPARE(read->value, 18);
    }

    // Saved sizes replace the file whole, in the order they were issued.
    void savesAreWrittenInOrderAndReadBack()
    {
        const auto setting = TypeSizeSetting::onFile(file());
        // The first two saves are only followed, so the third is issued without waiting for them.
        // Had they been written out of order, 24 or 28 would be left in the file instead of 16.
        const auto first = testing::follow(setting->save(24));
        const auto second = testing::follow(setting->save(28));
        const auto third = finish(setting->save(16));
        QVERIFY(first->done && second->done && third->done);
        QVERIFY(!first->error && !second->error && !third->error);
        QCOMPARE(testing::readFile(file()), QByteArray(R"({"pixelSize":16})"));
        // No temporary file is left beside the setting.
        QCOMPARE(testing::entriesOf(m_folder->path()), QStringList{"Leseschrift.json"});
        QCOMPARE(finish(setting->read())->value, 16);
        QCOMPARE(readFresh(), 16);
    }

    // A save that fails reports its error; the size holds for this run, and
    // the next save is still made.
    void aFailedSaveKeepsTheSizeForThisRun()
    {
        QVERIFY(testing::writeFile(file(), R"({"pixelSize":21})"));
        int attempts = 0;
        // The writer is a coroutine, so its exception ends up in the task and reaches the caller
        // on awaiting. It takes file and bytes by value, which keeps them valid across the
        // suspension. The counter is captured by reference and is declared before the setting so
        // that it outlives it.
        const auto setting =
            TypeSizeSetting::onFile(file(), [&attempts](QString file, QByteArray bytes) -> QCoro::Task<void> {
                if (++attempts == 1)
                    throw FileSystemError("Datei konnte nicht geschrieben werden", file, 28);
                QCoro::Task<void> saving = saveAppFile(file, bytes);
                co_await saving;
            });
        const auto failed = finish(setting->save(32));
        QVERIFY(failed->error);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, std::rethrow_exception(failed->error));
        // The two reads differ on purpose: the object that tried to save answers 32, a new one
        // still finds 21 in the file.
        QCOMPARE(finish(setting->read())->value, 32);
        QCOMPARE(readFresh(), 21);

        // The second attempt passes the counter and goes through the real save.
        const auto saved = finish(setting->save(14));
        QVERIFY(!saved->error);
        QCOMPARE(readFresh(), 14);
    }

    // The real atomic save into a folder that cannot be made: the old file stays.
    void aSaveBelowAFileFails()
    {
        // A plain file takes the name of the parent folder, so no folder can be made there.
        QVERIFY(testing::writeFile(m_folder->filePath("kein-ordner"), "x"));
        const auto setting = TypeSizeSetting::onFile(m_folder->filePath("kein-ordner/Leseschrift.json"));
        const auto failed = finish(setting->save(24));
        QVERIFY(failed->error);
        QCOMPARE(finish(setting->read())->value, 24);
        QCOMPARE(testing::readFile(m_folder->filePath("kein-ordner")), QByteArray("x"));
    }
};

QTEST_GUILESS_MAIN(TypeSizeTest)
#include "tst_typesize.moc"
