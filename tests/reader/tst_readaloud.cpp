// Reading aloud in the reader's state, on a speech engine that the test
// scripts: where it starts, what it reads and skips, pausing and going on,
// the next chapter, what stops it, the position it keeps, the turns it takes
// with the playback engine and the sleep timer, and an engine that cannot
// speak.

#include "EngineRig.h"

#include "audio/PlaybackTurn.h"
#include "core/AtomicSave.h"
#include "core/SoundTurn.h"
#include "reader/BookReaderState.h"
#include "reading/ReadingProgress.h"

#include "support/ScriptedSpeech.h"
#include "support/TestFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace kestrava;
using namespace std::chrono_literals;
using kestrava::testing::EngineRig;
using ::testing::ScriptedSpeech;

namespace {

const QString picture = QStringLiteral("data:image/png;base64,iVBORw0KGgo=");

QList<Chapter> book()
{
    return {
        {QStringLiteral("c1"),
         {QStringLiteral("<h1>Der Anfang</h1>"),
          QStringLiteral("<p>Lotta wohnt am Meer. Sie hat einen Hund. Er heißt Kapitän.</p>"),
          QStringLiteral("<p><img src=\"%1\" alt=\"\"></p>").arg(picture),
          QStringLiteral("<p><img src=\"%1\" alt=\"Ein Leuchtturm im Sturm\"></p>").arg(picture),
          QStringLiteral("<p>Am 3. Mai kam der Sturm. <img src=\"%1\" alt=\"Nicht lesen\"> Alle blieben drinnen.</p>")
              .arg(picture),
          QStringLiteral("<p>Hallo <script>alert(1)</script><style>p{color:red}</style><!-- Kommentar --> "
                         "Welt.<svg><text>Nein</text></svg></p>")},
         QStringLiteral("Der Anfang")},
        {QStringLiteral("c2"),
         {QStringLiteral("<h2>Die Nacht</h2>"), QStringLiteral("<p>Es wurde dunkel.</p>")},
         QStringLiteral("Die Nacht")},
    };
}

CatalogEntry story()
{
    return kestrava::testing::album(
        QStringLiteral("Die Reise zum Mond"),
        {kestrava::testing::audioFile(QStringLiteral("https://kestrava.example/hoeren/mond.mp3"),
                                      QStringLiteral("Teil 1"), 3'600'000)});
}

} // namespace

class ReadAloudTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    QList<QByteArray> m_written;
    ScriptedSpeech m_speech;
    SoundTurn m_turn;

    // A reader with `chapters` open, reading aloud on the scripted engine and the test's turn.
    std::unique_ptr<BookReaderState> openReader(const QList<Chapter> &chapters = book())
    {
        auto state = std::make_unique<BookReaderState>();
        state->setLoader([chapters](DownloadProgress) {
            QPromise<QList<Chapter>> promise;
            promise.start();
            promise.addResult(chapters);
            promise.finish();
            return promise.future();
        });
        const QString file = m_folder->filePath("Lesestand/buch.json");
        state->setProgressStore(ReadingProgress::onFile(file, [this](QString file, QByteArray bytes) -> QCoro::Task<void> {
            m_written.append(bytes);
            QCoro::Task<void> saving = saveAppFile(file, bytes);
            co_await saving;
        }));
        state->setTypeSizeSetting(TypeSizeSetting::onFile(m_folder->filePath("Leseschrift.json")));
        state->readAloud()->setEngine(&m_speech);
        state->readAloud()->setTurn(&m_turn);
        state->start();
        if (!QTest::qWaitFor([&state] { return state->loaded(); }, 5000))
            return nullptr;
        return state;
    }

    // The position saved last, as "chapter/paragraph".
    QString lastSaved() const
    {
        if (m_written.isEmpty())
            return QString();
        const QJsonObject saved = QJsonDocument::fromJson(m_written.back()).object();
        return saved.value("chapter").toString() + "/" + QString::number(saved.value("paragraph").toInt());
    }

    // Lets the voice finish what it says and waits for the next text.
    void sayNext(const QString &expected)
    {
        const qsizetype before = m_speech.said.size();
        m_speech.finish();
        QTRY_COMPARE(m_speech.said.size(), before + 1);
        QCOMPARE(m_speech.said.back(), expected);
    }

    // The data folder of the settings (the stored speed among them).
    QTemporaryDir m_localAppData;

private slots:
    void initTestCase() { qputenv("LOCALAPPDATA", m_localAppData.path().toLocal8Bit()); }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_written.clear();
        m_speech.said.clear();
        m_speech.stops = 0;
        m_speech.setStatus(SpeechEngine::Status::ready);
    }

    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    // From the sentence at the top of the text on, sentence by sentence, each
    // one marked; headings are read, a picture only by the alt text it stands
    // alone with, markup that is not text never; at the chapter's end the next
    // chapter follows, at the book's end reading stops. The position follows
    // each paragraph read.
    void readsFromTheTopSentenceToTheEndOfTheBook()
    {
        const auto state = openReader();
        QVERIFY(state);
        ReadAloud &readAloud = *state->readAloud();
        // Half of the paragraph about Lotta lies above the edge: its second sentence stands at the top.
        state->setPositions({{1, -0.5, 0.5}, {2, 0.5, 1.2}});

        readAloud.toggle();
        QVERIFY(readAloud.reading());
        QTRY_COMPARE(m_speech.said, QStringList{"Sie hat einen Hund."});
        QCOMPARE(readAloud.markedParagraph(), 1);
        QCOMPARE(readAloud.markedSentence(), QString("Sie hat einen Hund."));
        QCOMPARE(state->paragraphs()->markedRow(), 1);
        QCOMPARE(m_turn.holder(), SoundTurn::Sound::reading);
        QVERIFY(m_turn.sounding(SoundTurn::Sound::reading));
        QTRY_COMPARE(lastSaved(), QString("c1/1"));

        sayNext("Er heißt Kapitän.");
        // The picture without alt text is passed by.
        sayNext("Ein Leuchtturm im Sturm");
        QCOMPARE(readAloud.markedParagraph(), 3);
        QTRY_COMPARE(lastSaved(), QString("c1/3"));
        sayNext("Am 3. Mai kam der Sturm.");
        sayNext("Alle blieben drinnen.");
        sayNext("Hallo Welt.");

        sayNext("Die Nacht");
        QCOMPARE(state->chapterIndex(), 1);
        QCOMPARE(readAloud.markedParagraph(), 0);
        QTRY_COMPARE(lastSaved(), QString("c2/0"));
        sayNext("Es wurde dunkel.");
        QTRY_COMPARE(lastSaved(), QString("c2/1"));

        m_speech.finish();
        QTRY_VERIFY(!readAloud.reading());
        QCOMPARE(readAloud.markedParagraph(), -1);
        QCOMPARE(state->paragraphs()->markedRow(), -1);
        QCOMPARE(m_turn.holder(), SoundTurn::Sound::none);
        QVERIFY(!m_turn.sounding(SoundTurn::Sound::reading));
        QCOMPARE(m_speech.said.size(), 8);
    }

    // Pausing keeps the sentence marked; going on says it again from its start.
    void pausesAndGoesOnWithTheSameSentence()
    {
        const auto state = openReader();
        QVERIFY(state);
        ReadAloud &readAloud = *state->readAloud();
        readAloud.toggle();
        QTRY_COMPARE(m_speech.said, QStringList{"Der Anfang"});
        sayNext("Lotta wohnt am Meer.");

        readAloud.toggle();
        QVERIFY(readAloud.paused());
        QVERIFY(!readAloud.reading());
        QVERIFY(!m_speech.speaking());
        QVERIFY(!m_turn.sounding(SoundTurn::Sound::reading));
        QCOMPARE(readAloud.markedSentence(), QString("Lotta wohnt am Meer."));

        readAloud.toggle();
        QVERIFY(readAloud.reading());
        QCOMPARE(m_speech.said, (QStringList{"Der Anfang", "Lotta wohnt am Meer.", "Lotta wohnt am Meer."}));
        sayNext("Sie hat einen Hund.");
    }

    // Another chapter chosen and the reader left both stop reading; leaving
    // keeps the paragraph that was read, a scroll by hand the one on screen.
    void choosingAChapterAndLeavingStopReading()
    {
        const auto state = openReader();
        QVERIFY(state);
        ReadAloud &readAloud = *state->readAloud();
        readAloud.toggle();
        QTRY_COMPARE(m_speech.said.size(), 1);

        state->selectChapter(1);
        QVERIFY(!readAloud.reading());
        QVERIFY(!m_speech.speaking());
        QCOMPARE(state->paragraphs()->markedRow(), -1);
        QTRY_COMPARE(lastSaved(), QString("c2/0"));

        readAloud.toggle();
        QTRY_COMPARE(m_speech.said.back(), QString("Die Nacht"));
        sayNext("Es wurde dunkel.");
        QTRY_COMPARE(lastSaved(), QString("c2/1"));

        // Scrolled by hand to the top: that is the position now.
        state->setPositions({{0, 0, 0.4}, {1, 0.4, 0.6}});
        state->savePosition();
        QTRY_COMPARE(lastSaved(), QString("c2/0"));
        QVERIFY(readAloud.reading());

        readAloud.stop();
        readAloud.toggle();
        QTRY_COMPARE(m_speech.said.back(), QString("Die Nacht"));
        sayNext("Es wurde dunkel.");
        QTRY_COMPARE(lastSaved(), QString("c2/1"));
        // The list still shows paragraph 0 at the top; leaving keeps the paragraph read.
        const qsizetype writes = m_written.size();
        state->close();
        QVERIFY(!readAloud.reading());
        QVERIFY(!m_speech.speaking());
        QTest::qWait(50);
        QCOMPARE(m_written.size(), writes);
        QCOMPARE(lastSaved(), QString("c2/1"));
    }

    // Reading pauses what plays, as a pause that gives way: the sleep timer
    // runs on. A play of the engine stops the reading.
    void playbackAndReadingTakeTurns()
    {
        EngineRig rig;
        PlaybackTurn turns(rig.engine, m_turn);
        rig.startPlaying(kestrava::testing::nowPlaying(story(), 0));
        QCOMPARE(m_turn.holder(), SoundTurn::Sound::playback);
        QVERIFY(m_turn.sounding(SoundTurn::Sound::playback));
        rig.sleepTimer.runFor(15);

        const auto state = openReader();
        QVERIFY(state);
        ReadAloud &readAloud = *state->readAloud();
        readAloud.toggle();
        QTRY_COMPARE(rig.player->waiting(), 1);
        QCOMPARE(rig.player->calls().back().operation, QString("pause"));
        rig.player->finish();
        QVERIFY(!rig.engine.isPlaying());
        QVERIFY(!m_turn.sounding(SoundTurn::Sound::playback));
        QVERIFY(rig.sleepTimer.active());
        QTRY_COMPARE(m_speech.said, QStringList{"Der Anfang"});

        // Play pressed again.
        auto resuming = rig.engine.play(*rig.engine.current(), {.toggle = true});
        QVERIFY(!readAloud.reading());
        QVERIFY(!m_speech.speaking());
        QCOMPARE(m_turn.holder(), SoundTurn::Sound::playback);
        rig.player->finish();
        QVERIFY(resuming.isReady());
        QVERIFY(rig.engine.isPlaying());

        // A file that is only starting when reading begins pauses once it plays.
        rig.player->reportState(EngineState::stopped);
        auto starting = rig.engine.play(kestrava::testing::nowPlaying(story(), 0));
        readAloud.toggle();
        QTRY_VERIFY(readAloud.reading());
        rig.player->finish();
        QVERIFY(starting.isReady());
        QTRY_COMPARE(rig.player->waiting(), 1);
        QCOMPARE(rig.player->calls().back().operation, QString("pause"));
        rig.player->finish();
        QVERIFY(!rig.engine.isPlaying());
        QVERIFY(readAloud.reading());
    }

    // The sleep timer's time ends the reading, whether the fade had begun or not.
    void theSleepTimerEndsTheReading_data()
    {
        QTest::addColumn<int>("playedSeconds");
        QTest::newRow("minutes left") << 60;
        QTest::newRow("while the volume fades") << 295;
    }

    void theSleepTimerEndsTheReading()
    {
        QFETCH(int, playedSeconds);
        EngineRig rig;
        PlaybackTurn turns(rig.engine, m_turn);
        connect(&rig.sleepTimer, &SleepTimer::timeUp, &m_turn, &SoundTurn::silence);
        rig.startPlaying(kestrava::testing::nowPlaying(story(), 0));
        rig.sleepTimer.runFor(5);
        rig.clock.advance(std::chrono::seconds(playedSeconds));
        QCOMPARE(rig.sleepTimer.fading(), playedSeconds > 290);

        const auto state = openReader();
        QVERIFY(state);
        ReadAloud &readAloud = *state->readAloud();
        readAloud.toggle();
        QTRY_COMPARE(rig.player->waiting(), 1);
        rig.player->finish();
        QTRY_COMPARE(m_speech.said.size(), 1);
        QVERIFY(rig.sleepTimer.active());
        QVERIFY(!rig.sleepTimer.fading());
        QCOMPARE(rig.player->volume(), 1.0f);

        rig.clock.advance(std::chrono::seconds(300 - playedSeconds) - 1s);
        QVERIFY(readAloud.reading());
        rig.clock.advance(2s);
        QVERIFY(!readAloud.reading());
        QVERIFY(!m_speech.speaking());
        QVERIFY(!rig.sleepTimer.active());
        QVERIFY(!rig.engine.isPlaying());
    }

    // An engine without a German voice: the reader says so, and nothing is said.
    // One that gives up while reading ends the reading.
    void anEngineThatCannotSpeak()
    {
        const auto state = openReader();
        QVERIFY(state);
        ReadAloud &readAloud = *state->readAloud();
        readAloud.toggle();
        QTRY_COMPARE(m_speech.said.size(), 1);
        m_speech.fail(QStringLiteral("Die Sprachausgabe antwortet nicht."));
        QVERIFY(!readAloud.reading());
        QCOMPARE(readAloud.markedParagraph(), -1);
        QVERIFY(readAloud.available());
        QCOMPARE(readAloud.problem(), QString("Die Sprachausgabe hat nicht gesprochen."));

        readAloud.toggle();
        QVERIFY(readAloud.problem().isEmpty());
        QTRY_COMPARE(m_speech.said.size(), 2);
        m_speech.setStatus(SpeechEngine::Status::unavailable,
                           QStringLiteral("Es ist keine deutsche Stimme installiert."));
        QVERIFY(!readAloud.reading());
        QVERIFY(!readAloud.available());
        QCOMPARE(readAloud.unavailableReason(), QString("Es ist keine deutsche Stimme installiert."));
        readAloud.toggle();
        QTest::qWait(50);
        QCOMPARE(m_speech.said.size(), 2);
        QVERIFY(!readAloud.reading());
    }

    // The speed is the engine's rate, one for every book, and stored.
    void theSpeedHoldsForEveryBook()
    {
        const auto first = openReader();
        QVERIFY(first);
        QCOMPARE(first->readAloud()->speed(), 1);
        first->readAloud()->setSpeed(0);
        QVERIFY(m_speech.rate < 0);
        const auto second = openReader();
        QVERIFY(second);
        QCOMPARE(second->readAloud()->speed(), 0);
        second->readAloud()->setSpeed(2);
        QVERIFY(m_speech.rate > 0);
        second->readAloud()->setSpeed(1);
        QCOMPARE(m_speech.rate, 0.0);
        second->readAloud()->setSpeed(0);
        QTRY_COMPARE_WITH_TIMEOUT(::testing::readFile(m_localAppData.filePath("kestrava-jugend/Vorlesetempo.json")),
                                  R"({"speed":"langsam"})", 30000);
        second->readAloud()->setSpeed(1);
        QTRY_COMPARE_WITH_TIMEOUT(::testing::readFile(m_localAppData.filePath("kestrava-jugend/Vorlesetempo.json")),
                                  R"({"speed":"normal"})", 30000);
    }

    // A chapter of 100,000 paragraphs and one paragraph of 100,000 sentences
    // start where the text stands; a sentence without a pause is said in
    // pieces of at most 300 characters.
    void longTextsStartWhereTheTextStands()
    {
        Chapter many{QStringLiteral("viele"), {}, QStringLiteral("Viele")};
        for (int i = 0; i < 100'000; ++i)
            many.paragraphs.append(QStringLiteral("<p>Satz %1.</p>").arg(i));
        const QString endless = QStringLiteral("Der Igel schläft. ").repeated(100'000);
        const QString breathless = QStringLiteral("und weiter ").repeated(90) + QStringLiteral("bis zum Ende.");
        const auto state = openReader(
            {many, {QStringLiteral("eins"), {"<p>" + endless + "</p>", "<p>" + breathless + "</p>"}, QString()}});
        QVERIFY(state);
        ReadAloud &readAloud = *state->readAloud();

        state->setPositions({{70'000, 0, 0.1}, {70'001, 0.1, 0.2}});
        readAloud.toggle();
        QTRY_COMPARE(m_speech.said, QStringList{"Satz 70000."});
        readAloud.stop();

        state->selectChapter(1);
        state->setPositions({{0, -100, 100}});
        readAloud.toggle();
        QTRY_COMPARE(m_speech.said.size(), 2);
        QCOMPARE(m_speech.said.back(), QString("Der Igel schläft."));
        QVERIFY(std::abs(double(readAloud.sentence().start) / double(endless.size()) - 0.5) < 0.01);
        readAloud.stop();

        state->setPositions({{1, 0, 0.5}});
        readAloud.toggle();
        QTRY_COMPARE(m_speech.said.size(), 3);
        QString joined = m_speech.said.back();
        while (m_speech.speaking() && joined.size() < breathless.size()) {
            QVERIFY(m_speech.said.back().size() <= 300);
            const qsizetype before = m_speech.said.size();
            m_speech.finish();
            QTRY_VERIFY(m_speech.said.size() == before + 1 || !readAloud.reading());
            if (m_speech.said.size() > before)
                joined += " " + m_speech.said.back();
        }
        QCOMPARE(joined, breathless);
        QVERIFY(m_speech.said.size() >= 5);
    }
};

QTEST_MAIN(ReadAloudTest)
#include "tst_readaloud.moc"
