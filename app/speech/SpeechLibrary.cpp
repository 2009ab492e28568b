/*
 * Stands in for the speech engine while its library loads, then forwards every call to the engine
 * made there and relays that engine's signals as its own. Rate, voice and one pending text are
 * kept as members in the meantime, and the coroutine started by the constructor hands them over
 * once the entry is resolved. Below it, one static pointer holds the engine that the whole
 * application shares, made on first access or set from outside.
 */
#include "speech/SpeechLibrary.h"

#include "core/ApplicationLibrary.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <optional>

Q_LOGGING_CATEGORY(lcSpeechLibrary, "kestrava.speech")
// Every text that is to be said, one line each: only when asked for
// (QT_LOGGING_RULES="kestrava.speech.said.debug=true"), for the tests that drive the program.
Q_LOGGING_CATEGORY(lcSaid, "kestrava.speech.said", QtWarningMsg)

namespace kestrava {

namespace {

class LibrarySpeech final : public SpeechEngine
{
public:
    // The coroutine runs at once up to its first co_await, so the constructor returns while the
    // library is still being opened.
    LibrarySpeech() { open(); }

    Status status() const override
    {
        if (m_engine)
            return m_engine->status();
        // Without an engine, an empty m_missing means that opening still runs; the failure text in
        // it marks the end of the attempt.
        return m_missing.isEmpty() ? Status::starting : Status::unavailable;
    }

    QString unavailableReason() const override
    {
        if (m_engine)
            return m_engine->unavailableReason();
        return m_missing.isEmpty() ? QString() : QStringLiteral("Die Sprachausgabe fehlt in dieser Installation.");
    }

    void say(int utterance, const QString &text) override
    {
        // Logged before it is settled what becomes of the text, so one that only waits or fails
        // appears here too.
        qCDebug(lcSaid).noquote() << "Vorlesen: " + text;
        if (m_engine)
            m_engine->say(utterance, text);
        else if (m_missing.isEmpty())
            m_waiting = Waiting{utterance, text};
        else
            emit failed(utterance, m_missing);
    }

    void stop() override
    {
        // A text still waiting must go as well, or it would be spoken once the library is open.
        m_waiting.reset();
        if (m_engine)
            m_engine->stop();
    }

    void setRate(double rate) override
    {
        // Kept even when no engine exists yet; open() passes it on.
        m_rate = rate;
        if (m_engine)
            m_engine->setRate(rate);
    }

    QStringList voiceNames() const override { return m_engine ? m_engine->voiceNames() : QStringList(); }

    void setVoice(const QString &name) override
    {
        m_voice = name;
        if (m_engine)
            m_engine->setVoice(name);
    }

private:
    struct Waiting
    {
        int utterance;
        QString text;
    };

    QCoro::Task<void> open()
    {
        // The object may be destroyed while the coroutine is suspended, so no member may be
        // touched after the co_await until this pointer is checked.
        const QPointer<LibrarySpeech> self(this);
        // The worker's lambda captures nothing, so it does not depend on this object's lifetime.
        QFuture<QFunctionPointer> opening = QtConcurrent::run(
            [] { return ApplicationLibrary::resolve(QString::fromLatin1(speechLibraryName), speechLibraryEntry); });
        QFunctionPointer entry = nullptr;
        QString missing;
        try {
            entry = co_await opening;
        } catch (const ApplicationLibrary::Missing &failure) {
            missing = failure.message();
        }
        if (!self)
            co_return;
        if (entry == nullptr) {
            qCInfo(lcSpeechLibrary).noquote() << "Sprachausgabe nicht verfügbar: " + missing;
            m_missing = missing;
            if (m_waiting)
                emit failed(m_waiting->utterance, missing);
            m_waiting.reset();
            emit statusChanged();
            co_return;
        }
        m_engine.reset(reinterpret_cast<SpeechLibraryEntry>(entry)());
        // Connected before the waiting text is passed on, so that signals raised by that very call
        // are relayed.
        connect(m_engine.get(), &SpeechEngine::statusChanged, this, &SpeechEngine::statusChanged);
        connect(m_engine.get(), &SpeechEngine::started, this, &SpeechEngine::started);
        connect(m_engine.get(), &SpeechEngine::spoken, this, &SpeechEngine::spoken);
        connect(m_engine.get(), &SpeechEngine::failed, this, &SpeechEngine::failed);
        // An unset rate or voice is not passed on, which leaves the engine its own default.
        if (m_rate)
            m_engine->setRate(*m_rate);
        if (m_voice)
            m_engine->setVoice(*m_voice);
        if (m_waiting)
            m_engine->say(m_waiting->utterance, m_waiting->text);
        m_waiting.reset();
        emit statusChanged();
    }

    std::unique_ptr<SpeechEngine> m_engine;
    QString m_missing;
    std::optional<Waiting> m_waiting;
    std::optional<double> m_rate;
    std::optional<QString> m_voice;
};

} // namespace

std::unique_ptr<SpeechEngine> speechFromLibrary()
{
    return std::make_unique<LibrarySpeech>();
}

namespace {

SpeechEngine *&applicationEngine()
{
    static SpeechEngine *engine = nullptr;
    return engine;
}

} // namespace

void useApplicationSpeech(SpeechEngine *engine)
{
    applicationEngine() = engine;
}

SpeechEngine &applicationSpeech()
{
    // A reference to the static pointer itself, so that the assignment below is seen by later
    // calls.
    SpeechEngine *&engine = applicationEngine();
    if (engine == nullptr)
        engine = speechFromLibrary().release();
    return *engine;
}

SpeechEngine *applicationSpeechIfMade()
{
    return applicationEngine();
}

} // namespace kestrava
