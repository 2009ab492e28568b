// The speech engine of the speech library on this machine's speech service:
// speech-dispatcher with espeak-ng's German voice, in a sandbox of the
// test's own whose sound goes nowhere (SpeechSandbox.h). The engine reports
// every sentence of a text read aloud as begun and said, in order; a pause
// silences it within a sentence, which is said again from its start; it
// offers its voices by name and speaks in the one chosen; and a
// service without voices makes it unavailable, with its reason. Where no
// speech service can run, the tests skip and say why.

#include "core/ApplicationLibrary.h"
#include "core/SoundTurn.h"
#include "reader/ReadAloud.h"
#include "reader/ReaderParagraphs.h"
#include "speech/SpeechLibrary.h"

#include "support/SpeechSandbox.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace kestrava;
using ::testing::SpeechSandbox;

namespace {

// Generous: the speech service starts on first use, and the sanitizer build on a busy machine is slow.
constexpr int startTimeoutMs = 60'000;
constexpr int readTimeoutMs = 120'000;

struct Event
{
    QString kind; // "begun" or "said"
    int utterance;
};

// An engine of the speech library on the sandbox's service, once it knows whether it can speak.
std::unique_ptr<SpeechEngine> engineOn(const SpeechSandbox &sandbox)
{
    sandbox.applyToThisProcess();
    auto engine = speechFromLibrary();
    (void)QTest::qWaitFor([&engine] { return engine->status() != SpeechEngine::Status::starting; }, startTimeoutMs);
    return engine;
}

} // namespace

class PlatformSpeechTest : public QObject
{
    Q_OBJECT

    // A chapter of four sentences in two paragraphs, read aloud on `engine`.
    struct Reading
    {
        explicit Reading(SpeechEngine &engine)
        {
            paragraphs.setParagraphs({QStringLiteral("<p>Lotta wohnt am Meer. Sie hat einen Hund!</p>"),
                                      QStringLiteral("<h2>Der Sturm</h2>"),
                                      QStringLiteral("<p>Wer kommt da? Es ist der Opa.</p>")});
            readAloud.setEngine(&engine);
            readAloud.setTurn(&turn);
            QObject::connect(&readAloud, &ReadAloud::markChanged, [this] {
                const QString sentence = readAloud.markedSentence();
                if (!sentence.isEmpty() && (marks.isEmpty() || marks.back() != sentence))
                    marks.append(sentence);
            });
            QObject::connect(&engine, &SpeechEngine::started, [this](int u) { events.append({"begun", u}); });
            QObject::connect(&engine, &SpeechEngine::spoken, [this](int u) { events.append({"said", u}); });
        }

        ReaderParagraphs paragraphs;
        SoundTurn turn;
        ReadAloud readAloud{paragraphs};
        QStringList marks;
        QList<Event> events;
    };

    static const QStringList &sentences()
    {
        static const QStringList all{"Lotta wohnt am Meer.", "Sie hat einen Hund!", "Der Sturm", "Wer kommt da?",
                                     "Es ist der Opa."};
        return all;
    }

private slots:
    void initTestCase() { ApplicationLibrary::setFolder(QStringLiteral(KESTRAVA_BINARY_DIR "/data")); }

    void theEngineReportsTheSentencesInOrder()
    {
        SpeechSandbox sandbox;
        if (!sandbox.problem().isEmpty())
            QSKIP(qPrintable("no speech service can run here: " + sandbox.problem()));
        const auto engine = engineOn(sandbox);
        QVERIFY2(engine->status() == SpeechEngine::Status::ready, qPrintable(engine->unavailableReason()));

        Reading reading(*engine);
        reading.readAloud.start();
        QVERIFY(QTest::qWaitFor([&reading] { return !reading.readAloud.reading(); }, readTimeoutMs));
        QCOMPARE(reading.marks, sentences());
        // Each sentence begun, then said, before the next one begins.
        QCOMPARE(reading.events.size(), 2 * sentences().size());
        for (qsizetype i = 0; i < reading.events.size(); i += 2) {
            QCOMPARE(reading.events[i].kind, QString("begun"));
            QCOMPARE(reading.events[i + 1].kind, QString("said"));
            QCOMPARE(reading.events[i + 1].utterance, reading.events[i].utterance);
            if (i > 0)
                QVERIFY(reading.events[i].utterance > reading.events[i - 1].utterance);
        }
    }

    void aPauseSilencesTheSentenceWhichIsSaidAgain()
    {
        SpeechSandbox sandbox;
        if (!sandbox.problem().isEmpty())
            QSKIP(qPrintable("no speech service can run here: " + sandbox.problem()));
        if (!sandbox.keepsTime())
            QSKIP("without PulseAudio's null sink speaking takes no time, so there is nothing to pause");
        const auto engine = engineOn(sandbox);
        QVERIFY2(engine->status() == SpeechEngine::Status::ready, qPrintable(engine->unavailableReason()));

        Reading reading(*engine);
        reading.readAloud.start();
        QVERIFY(QTest::qWaitFor([&reading] { return !reading.events.isEmpty(); }, readTimeoutMs));
        reading.readAloud.pause();
        // The sentence stopped in the middle is never reported as said.
        QTest::qWait(3000);
        QCOMPARE(reading.events.size(), 1);
        QCOMPARE(reading.readAloud.markedSentence(), sentences().front());

        reading.readAloud.resume();
        QVERIFY(QTest::qWaitFor([&reading] { return !reading.readAloud.reading(); }, readTimeoutMs));
        QCOMPARE(reading.marks, sentences());
        QCOMPARE(reading.events.size(), 1 + 2 * sentences().size());
        QCOMPARE(reading.events[1].kind, QString("begun"));
        QVERIFY(reading.events[1].utterance > reading.events[0].utterance);
    }

    // The engine offers its German voices by name, its default first, and
    // says a text in any of them; a name that no voice bears means the default.
    void theVoicesAreOfferedByName()
    {
        SpeechSandbox sandbox;
        if (!sandbox.problem().isEmpty())
            QSKIP(qPrintable("no speech service can run here: " + sandbox.problem()));
        const auto engine = engineOn(sandbox);
        QVERIFY2(engine->status() == SpeechEngine::Status::ready, qPrintable(engine->unavailableReason()));
        const QStringList voices = engine->voiceNames();
        QVERIFY(!voices.isEmpty());
        QCOMPARE(QSet<QString>(voices.cbegin(), voices.cend()).size(), voices.size());

        QList<int> said;
        QList<int> failed;
        connect(engine.get(), &SpeechEngine::spoken, this, [&said](int utterance) { said.append(utterance); });
        connect(engine.get(), &SpeechEngine::failed, this, [&failed](int utterance) { failed.append(utterance); });
        for (const QString &voice : {voices.back(), QStringLiteral("Eine Stimme, die es nicht gibt"), QString()}) {
            engine->setVoice(voice);
            const int utterance = engine->newUtterance();
            engine->say(utterance, QStringLiteral("Lotta wohnt am Meer."));
            QVERIFY2(QTest::qWaitFor([&] { return said.contains(utterance) || failed.contains(utterance); },
                                     readTimeoutMs),
                     qPrintable(voice));
            QVERIFY2(failed.isEmpty(), qPrintable(voice));
        }
    }

    void aServiceWithoutVoicesIsUnavailable()
    {
        SpeechSandbox sandbox(SpeechSandbox::Voices::none);
        if (!sandbox.problem().isEmpty())
            QSKIP(qPrintable("no speech service can run here: " + sandbox.problem()));
        const auto engine = engineOn(sandbox);
        QCOMPARE(engine->status(), SpeechEngine::Status::unavailable);
        QCOMPARE(engine->unavailableReason(), QString("Es ist keine deutsche Stimme installiert."));
        QCOMPARE(engine->voiceNames(), QStringList());

        Reading reading(*engine);
        QVERIFY(!reading.readAloud.available());
        reading.readAloud.start();
        QVERIFY(!reading.readAloud.reading());
    }
};

QTEST_MAIN(PlatformSpeechTest)
#include "tst_platformspeech.moc"
