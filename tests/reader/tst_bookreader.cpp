// The reader's rules, driven without a window: where a book opens, which
// position a scroll saves, when nothing is saved, the banner, failures and
// closing.

#include "core/AtomicSave.h"
#include "core/FileSystemError.h"
#include "reader/BookReaderState.h"
#include "reading/ReadingProgress.h"

#include "support/Completion.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace kestrava;

// Drives a BookReaderState through its public calls and checks both what it shows and what it
// hands to the store for writing. The usual path is reader() or openReader(), chapters given
// through Loader, paragraph places reported with setPositions(), then a trigger such as
// savePosition(), selectChapter() or close(). Loader, the write log and the count of failing
// writes are shared through the test object, and init() resets them. Loading and saving finish
// asynchronously, so results are polled for, and that nothing was written is checked after a short
// wait.
Q_DECLARE_METATYPE(QList<kestrava::ParagraphPlace>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Each paragraph carries the chapter id and its own index, so comparing lists also catches a wrong
// chapter or order: chapter("c1", 3) gives "c1 0" to "c1 2".
Chapter chapter(const QString &id, int paragraphs)
{
    Chapter made{id, {}, "Kapitel " + id};
    for (int i = 0; i < paragraphs; ++i)
        made.paragraphs.append(QStringLiteral("<p>%1 %2</p>").arg(id).arg(i));
    return made;
}

// The lengths differ on purpose for the tests below: the last valid paragraph is 2 in c1, 4 in c2
// and 19 in c3.
const QList<Chapter> book{chapter("c1", 3), chapter("c2", 5), chapter("c3", 20)};

// A chapter loader whose result the test gives.
struct Loader
{
    // Belongs to the latest call of the loader function; deliver() and fail() settle that call
    // alone.
    QPromise<QList<Chapter>> promise;
    // The callback the reader passed in last. Tests call it with nullopt for a download of unknown
    // size, or with a fraction.
    DownloadProgress progress;
    int calls = 0;

    // The returned function captures this, so the Loader must stay in place while a reader can
    // still call it.
    ChapterLoader function()
    {
        return [this](DownloadProgress onProgress) {
            ++calls;
            progress = std::move(onProgress);
            // A finished promise takes no further result, so every call, such as the one retry()
            // causes, needs a new one.
            promise = QPromise<QList<Chapter>>();
            promise.start();
            return promise.future();
        };
    }

    // The result has to be added before finish(), because a finished promise ignores it. The
    // reader takes it up later, so callers wait for loaded().
    void deliver(const QList<Chapter> &chapters)
    {
        promise.addResult(chapters);
        promise.finish();
    }

    // The exception is stored with its concrete type, which the message expected in
    // downloadProgressFailureAndRetry() names.
    void fail()
    {
        promise.setException(std::make_exception_ptr(FileSystemError("Kein Platz", "/x")));
        promise.finish();
    }
};

// Positions the list would report: paragraphs `first` to `last`, each a fifth
// of the visible height, the first one starting `offset` above the top edge.
QList<ParagraphPlace> places(int first, int last, double offset)
{
    QList<ParagraphPlace> list;
    for (int i = first; i <= last; ++i) {
        // The visible area runs from 0 to 1. With places(6, 13, 0.3), paragraph 6 spans -0.3 to
        // -0.1, 7 spans -0.1 to 0.1, 12 spans 0.9 to 1.1 and 13 starts at 1.1.
        const double leading = (i - first) * 0.2 - offset;
        list.append({i, leading, leading + 0.2});
    }
    return list;
}

} // namespace

class BookReaderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    Loader m_loader;
    // The bytes of each write that was not made to fail, oldest first. An entry is added before
    // the file is saved, so a reached count does not prove that the file is on disk.
    QList<QByteArray> m_written;
    // How many of the next writes throw; each failure counts it down by one.
    int m_failingWrites = 0;

    QString file() const { return m_folder->filePath("Lesestand/buch.json"); }
    QString typeSizeFile() const { return m_folder->filePath("Leseschrift.json"); }

    // A store on the test's file whose writes are logged and may be made to fail.
    std::shared_ptr<ReadingProgress> store()
    {
        // The coroutine takes its parameters by value because it still needs them after a
        // suspension. It uses the test object and not the reader, so a write can go on after the
        // reader is gone.
        return ReadingProgress::onFile(file(), [this](QString file, QByteArray bytes) -> QCoro::Task<void> {
            if (m_failingWrites > 0) {
                --m_failingWrites;
                // Thrown before the append below, so a failed write never shows up in m_written.
                throw FileSystemError("Datei konnte nicht geschrieben werden", file, 28);
            }
            m_written.append(bytes);
            QCoro::Task<void> saving = saveAppFile(file, bytes);
            co_await saving;
        });
    }

    // Everything is set before start(), which reads the saved state and calls the loader. On
    // return the load is pending, so a test can use m_loader.progress() or deliver() at once.
    std::unique_ptr<BookReaderState> reader(const QString &startChapter = QString())
    {
        auto state = std::make_unique<BookReaderState>();
        state->setLoader(m_loader.function());
        state->setProgressStore(store());
        state->setStartChapter(startChapter);
        state->setTypeSizeSetting(TypeSizeSetting::onFile(typeSizeFile()));
        state->start();
        return state;
    }

    // A reader that has opened the book.
    std::unique_ptr<BookReaderState> openReader(const QString &startChapter = QString())
    {
        auto state = reader(startChapter);
        m_loader.deliver(book);
        // QVERIFY cannot be used in a function that returns a value, so a book that does not open
        // within five seconds is reported as null, and callers check for it.
        if (!QTest::qWaitFor([&state] { return state->loaded(); }, 5000))
            return nullptr;
        return state;
    }

    // The count is the total since init(), not the number of writes since the last wait.
    void waitForWrites(int count) { QTRY_COMPARE(m_written.size(), count); }

private slots:
    // Qt Test runs this before every test function and every data row, so each row starts with an
    // empty folder and no saved position.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_loader = Loader();
        m_written.clear();
        m_failingWrites = 0;
    }

    // A reader that goes away at the end of a test saves once more.
    void cleanup()
    {
        // Work in the thread pool ends first, then the event loop gets time to run what that work
        // queued. Otherwise a late save could reach into the next test's log or folder.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(20);
    }

    void whereTheBookOpens_data()
    {
        QTest::addColumn<QByteArray>("saved"); // the position file; empty: none
        QTest::addColumn<QString>("startChapter");
        QTest::addColumn<int>("chapterIndex");
        QTest::addColumn<int>("startParagraph");
        QTest::addColumn<bool>("banner");

        QTest::newRow("first opening") << QByteArray() << "" << 0 << 0 << false;
        QTest::newRow("saved position") << QByteArray("{\"chapter\":\"c2\",\"paragraph\":3}") << "" << 1 << 3 << false;
        // c2 has five paragraphs, so 99 is cut to the last index, 4.
        QTest::newRow("saved paragraph past the end")
            << QByteArray("{\"chapter\":\"c2\",\"paragraph\":99}") << "" << 1 << 4 << false;
        QTest::newRow("saved chapter gone")
            << QByteArray("{\"chapter\":\"alt\",\"paragraph\":2}") << "" << 0 << 0 << false;
        // The saved paragraph 2 belongs to the missing chapter and is dropped with it; c3 opens at
        // 0.
        QTest::newRow("saved chapter gone, start chapter given")
            << QByteArray("{\"chapter\":\"alt\",\"paragraph\":2}") << "c3" << 2 << 0 << false;
        QTest::newRow("start chapter") << QByteArray() << "c2" << 1 << 0 << false;
        QTest::newRow("unknown start chapter") << QByteArray() << "c9" << 0 << 0 << false;
        QTest::newRow("saved position beats the start chapter")
            << QByteArray("{\"chapter\":\"c3\",\"paragraph\":7}") << "c2" << 2 << 7 << false;
        // The word "folder" is a marker for the test and not file content. A position that cannot
        // be read shows the banner but still lets the start chapter apply.
        QTest::newRow("unreadable position") << QByteArray("folder") << "c2" << 1 << 0 << true;
    }

    void whereTheBookOpens()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QString, startChapter);
        QFETCH(int, chapterIndex);
        QFETCH(int, startParagraph);
        QFETCH(bool, banner);
        if (saved == "folder")
            QVERIFY(QDir().mkpath(file())); // reading it fails
        else if (!saved.isEmpty())
            QVERIFY(testing::writeFile(file(), saved));

        // The position file must exist by now, since the reader reads it while opening.
        const auto state = openReader(startChapter);
        QVERIFY(state);
        QCOMPARE(state->chapterIndex(), chapterIndex);
        QCOMPARE(state->startParagraph(), startParagraph);
        QCOMPARE(state->progressError(), banner);
        QCOMPARE(state->chapterTitles(), (QStringList{"Kapitel c1", "Kapitel c2", "Kapitel c3"}));
        QCOMPARE(state->paragraphs()->paragraphs(), book[chapterIndex].paragraphs);
        // Nothing is written by opening.
        QTest::qWait(50);
        QVERIFY(m_written.isEmpty());
    }

    // The chapter bar shows each run of white space in a title as one space,
    // and the chapter on screen gets the book's pictures inline.
    void titlesAndPicturesAsTheyShow()
    {
        auto pictures = std::make_shared<BookPictures>();
        const qsizetype picture = pictures->add("image/png", "iVBORw0KGgo=");
        // The second title also has white space at both ends and a no-break space in the middle;
        // the ends are trimmed and the middle becomes one plain space.
        const QList<Chapter> shown{{"a",
                                    {"<p><img src=\"" + BookPictures::reference(picture) + "\" alt=\"x\"></p>"},
                                    "Getting Around: Navigating an\n\t\t\tEPUB",
                                    pictures},
                                   {"b", {"<p>b</p>"}, " Zwei \u00a0 Teile ", pictures}};
        const auto state = reader();
        m_loader.deliver(shown);
        QTRY_VERIFY(state->loaded());
        QCOMPARE(state->chapterTitles(), (QStringList{"Getting Around: Navigating an EPUB", "Zwei Teile"}));
        // The reference in the paragraph is replaced by a data URL built from the media type and
        // the base64 text given to add().
        QCOMPARE(state->paragraphs()->paragraphs(),
                 QStringList{"<p><img src=\"data:image/png;base64,iVBORw0KGgo=\" alt=\"x\"></p>"});
    }

    void theFirstPartlyVisibleParagraphIsSaved()
    {
        const auto state = openReader("c3");
        QVERIFY(state);
        // 6 is above the top edge, 7 partly visible to 12 partly visible, 13 below the bottom edge.
        state->setPositions(places(6, 13, 0.3));
        // Reporting places writes nothing by itself; this call is the trigger.
        state->savePosition();
        waitForWrites(1);
        QCOMPARE(m_written.last(), "{\"chapter\":\"c3\",\"paragraph\":7}");
        QCOMPARE(state->lastSaved(), (ReadingPosition{"c3", 7}));
    }

    void visibility_data()
    {
        QTest::addColumn<QList<ParagraphPlace>>("reported");
        QTest::addColumn<std::optional<int>>("first");
        QTest::newRow("nothing reported") << QList<ParagraphPlace>{} << std::optional<int>();
        // Paragraph 2 ends exactly at the top edge, 0, and does not count as visible.
        QTest::newRow("all above") << QList<ParagraphPlace>{{1, -0.5, -0.2}, {2, -0.2, 0}} << std::optional<int>();
        QTest::newRow("7 partly to 12") << places(6, 13, 0.3) << std::optional<int>(7);
        // A paragraph starting exactly at the bottom edge, 1, is not visible either.
        QTest::newRow("all below") << QList<ParagraphPlace>{{5, 1, 1.3}} << std::optional<int>();
        // All three are at least partly visible; the answer is the topmost, not the one reported
        // first.
        QTest::newRow("reported out of order")
            << QList<ParagraphPlace>{{9, 0.5, 0.9}, {8, 0.1, 0.5}, {10, 0.9, 1.2}} << std::optional<int>(8);
        // Neither of its edges lies inside the view, yet it fills it.
        QTest::newRow("one taller than the view") << QList<ParagraphPlace>{{3, -1, 2}} << std::optional<int>(3);
    }

    void visibility()
    {
        QFETCH(QList<ParagraphPlace>, reported);
        QFETCH(std::optional<int>, first);
        QCOMPARE(firstVisibleParagraph(reported), first);
    }

    void withoutVisibleParagraphsTheStartParagraphIsSaved()
    {
        QVERIFY(testing::writeFile(file(), "{\"chapter\":\"c3\",\"paragraph\":9}"));
        const auto state = openReader();
        QVERIFY(state);
        // Opening read c3/9: the unchanged position is not written again.
        state->savePosition();
        QTest::qWait(50);
        QVERIFY(m_written.isEmpty());
        state->setPositions(places(11, 15, 0));
        state->savePosition();
        waitForWrites(1);
        // With nothing visible the reader falls back to paragraph 9, where the book opened, and
        // not to 11, the last one saved. As 9 differs from 11, it is written.
        state->setPositions({});
        state->savePosition();
        waitForWrites(2);
        QCOMPARE(m_written.last(), "{\"chapter\":\"c3\",\"paragraph\":9}");
    }

    void aScrollEndingWhereTheLastSaveWasWritesNothing()
    {
        const auto state = openReader("c3");
        QVERIFY(state);
        state->setPositions(places(4, 9, 0));
        state->savePosition();
        waitForWrites(1);
        // Paragraph 4 now spans -0.05 to 0.15. Only chapter and paragraph are compared, so the
        // shift does not count as a new position.
        state->setPositions(places(4, 9, 0.05)); // moved, but 4 is still the first visible
        state->savePosition();
        QTest::qWait(50);
        QCOMPARE(m_written.size(), 1);
    }

    void aFailedSaveShowsTheBannerAndIsRepeatedAtTheNextTrigger()
    {
        const auto state = openReader("c3");
        QVERIFY(state);
        m_failingWrites = 1;
        state->setPositions(places(2, 8, 0));
        state->savePosition();
        QTRY_VERIFY(state->progressError());
        // The failed position must not stay recorded as saved, or the next trigger would take it
        // for unchanged and skip it.
        QCOMPARE(state->lastSaved(), std::nullopt);

        // The same position again: saved this time, and the banner goes away.
        state->savePosition();
        waitForWrites(1);
        QCOMPARE(m_written.last(), "{\"chapter\":\"c3\",\"paragraph\":2}");
        QTRY_VERIFY(!state->progressError());
    }

    void aFailedSaveKeepsANewerLastSaved()
    {
        const auto state = openReader("c3");
        QVERIFY(state);
        m_failingWrites = 1;
        state->setPositions(places(2, 8, 0));
        state->savePosition(); // fails
        state->setPositions(places(5, 8, 0));
        state->savePosition(); // handed over before the first one failed
        waitForWrites(1);
        // The late failure of paragraph 2 must neither take back the record of 5 nor leave the
        // banner up. Both are polled together because they settle asynchronously.
        QTRY_VERIFY(!state->progressError() && state->lastSaved() == (ReadingPosition{"c3", 5}));
    }

    void choosingAChapter()
    {
        const auto state = openReader();
        QVERIFY(state);
        QSignalSpy shown(state.get(), &BookReaderState::chapterShown);
        // Paragraph 1 differs from the opening position 0, so a save wrongly caused by choosing
        // the current chapter would appear in the log.
        state->setPositions(places(1, 2, 0));

        state->selectChapter(0); // the current one
        QCOMPARE(shown.size(), 0);
        QTest::qWait(50);
        QVERIFY(m_written.isEmpty());

        state->selectChapter(2);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(state->chapterIndex(), 2);
        QCOMPARE(state->startParagraph(), 0);
        QCOMPARE(state->paragraphs()->paragraphs(), book[2].paragraphs);
        waitForWrites(1);
        // The new chapter's start is saved; the places reported for c1 no longer count.
        QCOMPARE(m_written.last(), "{\"chapter\":\"c3\",\"paragraph\":0}");

        state->selectChapter(3); // there is none
        QCOMPARE(state->chapterIndex(), 2);
    }

    // The type size opens as saved and steps to its ends; a change keeps the
    // paragraph at the top, as much of it above the edge as before, and
    // writes the setting but no reading position.
    void theTypeSizeKeepsTheParagraphAtTheTop()
    {
        QVERIFY(testing::writeFile(typeSizeFile(), R"({"pixelSize":28})"));
        const auto state = openReader("c3");
        QVERIFY(state);
        QCOMPARE(state->typeSize(), 28);
        QVERIFY(state->smallerTypeAvailable() && state->largerTypeAvailable());
        QSignalSpy resized(state.get(), &BookReaderState::typeResized);

        // 7 is at the top, a quarter of it above the edge.
        state->setPositions(places(7, 12, 0.05));
        state->largerType();
        QCOMPARE(state->typeSize(), 32);
        QCOMPARE(state->startParagraph(), 7);
        // The offset is a share of the paragraph's own height: 0.05 above the edge of 0.2 is 0.25.
        // A share still fits when the new type size changes the height.
        QCOMPARE(state->startOffset(), 0.25);
        QCOMPARE(resized.size(), 1);
        QVERIFY(!state->largerTypeAvailable());
        state->largerType();
        QCOMPARE(resized.size(), 1);
        QTRY_COMPARE(testing::readFile(typeSizeFile()), R"({"pixelSize":32})");

        // Before the list reports again, the paragraph is still the same one.
        state->defaultType();
        QCOMPARE(state->typeSize(), 18);
        QCOMPARE(state->startParagraph(), 7);
        QCOMPARE(state->startOffset(), 0.25);
        QTest::qWait(50);
        QVERIFY(m_written.isEmpty());
        state->savePosition();
        waitForWrites(1);
        QCOMPARE(m_written.last(), "{\"chapter\":\"c3\",\"paragraph\":7}");

        // Two steps lead from 18 to 14 and the third does nothing. With the changes to 32 and to
        // 18, that makes four signals.
        for (int i = 0; i < 3; ++i)
            state->smallerType();
        QCOMPARE(state->typeSize(), 14);
        QVERIFY(!state->smallerTypeAvailable() && state->largerTypeAvailable());
        QCOMPARE(resized.size(), 4);
        QTRY_COMPARE(testing::readFile(typeSizeFile()), R"({"pixelSize":14})");

        // A chapter starts at its top.
        state->selectChapter(1);
        QCOMPARE(state->startOffset(), 0.0);
    }

    void theTypeSizeWaitsForTheBook()
    {
        const auto state = reader();
        QVERIFY(!state->smallerTypeAvailable() && !state->largerTypeAvailable());
        // Ignored while no book is loaded, so the size stays at 18, the value used without a saved
        // setting.
        state->largerType();
        QCOMPARE(state->typeSize(), 18);
        m_loader.deliver(book);
        QTRY_VERIFY(state->loaded());
        QVERIFY(state->smallerTypeAvailable() && state->largerTypeAvailable());
    }

    void downloadProgressFailureAndRetry()
    {
        const auto state = reader();
        QVERIFY(!state->loaded() && !state->failed() && !state->downloading());
        m_loader.progress(std::nullopt);
        QVERIFY(state->downloading() && !state->downloadFractionKnown());
        m_loader.progress(0.25);
        QCOMPARE(state->downloadFraction(), 0.25);

        // Must be set up before fail(), and the test fails if the message never comes.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^EPUB konnte nicht geöffnet werden: FileSystemError: Kein Platz"));
        m_loader.fail();
        QTRY_VERIFY(state->failed());

        state->retry();
        // The old fraction 0.25 is cleared at once, before the second load reports anything.
        QVERIFY(!state->failed() && !state->downloading() && !state->downloadFractionKnown());
        QCOMPARE(m_loader.calls, 2);
        m_loader.deliver(book);
        QTRY_VERIFY(state->loaded());
        QVERIFY(!state->failed());
    }

    void closingWhileLoadingSavesNothingAndIgnoresTheLateBook()
    {
        auto state = reader();
        state->close();
        // The loader still holds the callback after close(), so the reader has to ignore late
        // reports.
        m_loader.progress(0.5);
        QVERIFY(!state->downloading());
        m_loader.deliver(book);
        QTest::qWait(100);
        QVERIFY(!state->loaded());
        // Destroying a reader saves its position, but this one never showed a book and has none.
        state.reset();
        QTest::qWait(50);
        QVERIFY(m_written.isEmpty());
    }

    void closingSavesThePositionOnScreenAndTheSaveOutlivesTheReader()
    {
        auto state = openReader("c3");
        QVERIFY(state);
        state->setPositions(places(12, 16, 0.1));
        state.reset();
        waitForWrites(1);
        // Polled, because the log entry is made before the file is complete.
        QTRY_COMPARE(testing::readFile(file()), "{\"chapter\":\"c3\",\"paragraph\":12}");
    }

    void nothingChangesAfterClose()
    {
        const auto state = openReader("c3");
        QVERIFY(state);
        // Closing writes c3 with paragraph 0, since no position was saved before. The calls after
        // it must not add a second write or change the chapter.
        state->close();
        waitForWrites(1);
        state->setPositions(places(4, 6, 0));
        state->savePosition();
        state->selectChapter(0);
        QTest::qWait(50);
        QCOMPARE(m_written.size(), 1);
        QCOMPARE(state->chapterIndex(), 2);
    }
};

QTEST_MAIN(BookReaderTest)
#include "tst_bookreader.moc"
