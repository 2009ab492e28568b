#include "speech/PlatformSpeech.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcPlatformSpeech, "kestrava.speech")

namespace kestrava {

using namespace std::chrono_literals;

namespace {

// How long the engine may take to begin a text, and to say one once begun: a
// few seconds and a fifth of a second a character, twice what the slowest rate
// takes (a piece is at most about 300 characters).
constexpr auto beginLimit = 15s;
constexpr auto speakLimitBase = 5s;
constexpr auto speakLimitPerCharacter = 200ms;
// How long the engine may take to report the end of what was stopped.
constexpr auto settleLimit = 400ms;
// How long the application waits at its end for the voice's thread.
constexpr unsigned long shutDownLimitMs = 1500;

std::optional<QLocale> germanLocale(const QList<QLocale> &locales)
{
    std::optional<QLocale> german;
    for (const QLocale &locale : locales) {
        if (locale.language() != QLocale::German)
            continue;
        if (locale.territory() == QLocale::Germany)
            return locale;
        if (!german)
            german = locale;
    }
    return german;
}

QString noGermanVoice()
{
    return QStringLiteral("Es ist keine deutsche Stimme installiert.");
}

} // namespace

// Lives on the speech thread: the platform's engine and the one text that it
// says. After a stop it waits until the engine has reported the end of what
// was stopped (or a moment has passed) before it says the next text, so that
// the engine's late reports of the old text are not taken for the new one's.
class Voice : public QObject
{
    Q_OBJECT

public:
    Voice()
    {
        m_settle.setSingleShot(true);
        m_watchdog.setSingleShot(true);
        connect(&m_settle, &QTimer::timeout, this, &Voice::settled);
        connect(&m_watchdog, &QTimer::timeout, this,
                [this] { giveUp(QStringLiteral("Die Sprachausgabe antwortet nicht.")); });
    }

    void open()
    {
        if (QTextToSpeech::availableEngines().isEmpty()) {
            m_problem = QStringLiteral("Qt TextToSpeech findet kein Sprachmodul");
            emit opened(false, QStringLiteral("Auf diesem Rechner ist keine Sprachausgabe eingerichtet."), m_problem, {});
            return;
        }
        m_engine = new QTextToSpeech(this);
        if (m_engine->state() == QTextToSpeech::Error) {
            m_problem = m_engine->errorString();
            // A speech service without voices reports its configuration.
            emit opened(false,
                        m_engine->errorReason() == QTextToSpeech::ErrorReason::Configuration
                            ? noGermanVoice()
                            : QStringLiteral("Die Sprachausgabe des Systems antwortet nicht."),
                        m_problem, {});
            return;
        }
        const std::optional<QLocale> german = germanLocale(m_engine->availableLocales());
        if (german)
            m_engine->setLocale(*german);
        const QList<QVoice> voices = german ? m_engine->availableVoices() : QList<QVoice>();
        if (voices.isEmpty()) {
            m_problem = QStringLiteral("keine deutsche Stimme in %1").arg(m_engine->engine());
            emit opened(false, noGermanVoice(), m_problem, {});
            return;
        }
        if (m_engine->voice().locale().language() != QLocale::German)
            m_engine->setVoice(voices.front());
        m_defaultVoice = m_engine->voice();
        // The default first, then the others by their names; a name that two voices share stands for the first.
        m_voices.append(m_defaultVoice);
        for (const QVoice &voice : voices) {
            if (std::none_of(m_voices.cbegin(), m_voices.cend(),
                             [&voice](const QVoice &known) { return known.name() == voice.name(); }))
                m_voices.append(voice);
        }
        QStringList names;
        for (const QVoice &voice : std::as_const(m_voices))
            names.append(voice.name());
        if (!m_wantedVoice.isEmpty())
            setVoice(m_wantedVoice);
        connect(m_engine, &QTextToSpeech::stateChanged, this, &Voice::onState);
        emit opened(true, QString(), m_engine->engine() + QStringLiteral(", ") + m_engine->voice().name(), names);
    }

    void setVoice(const QString &name)
    {
        m_wantedVoice = name;
        if (!m_engine || m_voices.isEmpty())
            return;
        const auto named = std::find_if(m_voices.cbegin(), m_voices.cend(),
                                        [&name](const QVoice &voice) { return voice.name() == name; });
        const QVoice voice = name.isEmpty() || named == m_voices.cend() ? m_defaultVoice : *named;
        if (!(m_engine->voice() == voice))
            m_engine->setVoice(voice);
    }

    void say(int utterance, const QString &text)
    {
        if (!m_problem.isEmpty() || !m_engine) {
            emit failed(utterance, m_problem);
            return;
        }
        m_waiting = Waiting{utterance, text};
        if (m_current)
            beginStop();
        else if (!m_settle.isActive())
            sayWaiting();
    }

    void stop()
    {
        m_waiting.reset();
        if (m_current)
            beginStop();
    }

    void setRate(double rate)
    {
        if (m_engine)
            m_engine->setRate(std::clamp(rate, -1.0, 1.0));
    }

signals:
    void opened(bool ready, const QString &reason, const QString &detail, const QStringList &voiceNames);
    void started(int utterance);
    void spoken(int utterance);
    void failed(int utterance, const QString &message);

private:
    struct Waiting
    {
        int utterance;
        QString text;
    };

    void beginStop()
    {
        m_current.reset();
        m_watchdog.stop();
        m_engine->stop();
        m_settle.start(settleLimit);
    }

    void settled()
    {
        m_settle.stop();
        sayWaiting();
    }

    void sayWaiting()
    {
        if (!m_waiting)
            return;
        const Waiting waiting = *m_waiting;
        m_waiting.reset();
        if (waiting.text.trimmed().isEmpty()) {
            // The engine reports nothing for an empty text.
            emit spoken(waiting.utterance);
            return;
        }
        m_current = waiting.utterance;
        m_begun = false;
        m_speakLimit = speakLimitBase + speakLimitPerCharacter * waiting.text.size();
        m_engine->say(waiting.text);
        m_watchdog.start(beginLimit);
    }

    void onState(QTextToSpeech::State state)
    {
        switch (state) {
        case QTextToSpeech::Speaking:
            if (m_current && !m_begun) {
                m_begun = true;
                m_watchdog.start(m_speakLimit);
                emit started(*m_current);
            }
            break;
        case QTextToSpeech::Ready:
            if (m_settle.isActive()) {
                settled();
            } else if (m_current && m_begun) {
                const int utterance = *m_current;
                m_current.reset();
                m_watchdog.stop();
                emit spoken(utterance);
            }
            break;
        case QTextToSpeech::Error:
            if (m_settle.isActive())
                settled();
            else
                giveUp(m_engine->errorString());
            break;
        case QTextToSpeech::Paused: break;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        // Only while synthesize() makes audio data, which this voice never asks for.
        case QTextToSpeech::Synthesizing: break;
#endif
        }
    }

    void giveUp(const QString &message)
    {
        if (!m_current)
            return;
        const int utterance = *m_current;
        m_current.reset();
        m_watchdog.stop();
        m_engine->stop();
        emit failed(utterance, message);
    }

    QTextToSpeech *m_engine = nullptr;
    QString m_problem;
    // The German voices, the default first, and the one asked for last (empty: the default).
    QList<QVoice> m_voices;
    QVoice m_defaultVoice;
    QString m_wantedVoice;
    std::optional<int> m_current;
    bool m_begun = false;
    std::chrono::milliseconds m_speakLimit{0};
    std::optional<Waiting> m_waiting;
    QTimer m_settle{this};
    QTimer m_watchdog{this};
};

QString plainSpeech(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'<' || c == u'>' || (c.category() == QChar::Other_Control && !c.isSpace()))
            plain.append(u' ');
        else if (c.isSpace())
            plain.append(u' ');
        else
            plain.append(c);
    }
    return plain;
}

PlatformSpeech::PlatformSpeech()
    : m_thread(new QThread)
    , m_voice(new Voice)
{
    m_thread->setObjectName(QStringLiteral("Sprachausgabe"));
    m_voice->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_voice, &QObject::deleteLater);
    connect(m_voice, &Voice::opened, this,
            [this](bool ready, const QString &reason, const QString &detail, const QStringList &voiceNames) {
                if (!ready)
                    qCInfo(lcPlatformSpeech).noquote() << "Sprachausgabe nicht verfügbar: " + detail;
                onOpened(ready, reason, voiceNames);
            });
    // Only the text said last is reported: what was stopped meanwhile may still report from the other thread.
    connect(m_voice, &Voice::started, this, [this](int utterance) {
        if (utterance == m_current)
            emit started(utterance);
    });
    connect(m_voice, &Voice::spoken, this, [this](int utterance) {
        if (utterance != m_current)
            return;
        m_current = 0;
        emit spoken(utterance);
    });
    connect(m_voice, &Voice::failed, this, [this](int utterance, const QString &message) {
        if (utterance != m_current)
            return;
        m_current = 0;
        qCInfo(lcPlatformSpeech).noquote() << "Sprachausgabe: " + message;
        emit failed(utterance, message);
    });
    m_thread->start();
    QMetaObject::invokeMethod(m_voice, &Voice::open, Qt::QueuedConnection);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &PlatformSpeech::shutDown);
}

PlatformSpeech::~PlatformSpeech()
{
    shutDown();
}

void PlatformSpeech::shutDown()
{
    if (!m_thread)
        return;
    QThread *const thread = std::exchange(m_thread, nullptr);
    Voice *const voice = std::exchange(m_voice, nullptr);
    // Silence first, then the end of the thread, in that order on the thread itself.
    QMetaObject::invokeMethod(
        voice,
        [voice, thread] {
            voice->stop();
            thread->quit();
        },
        Qt::QueuedConnection);
    // The voice goes with its thread; a speech service that hangs keeps both until the process ends.
    if (!thread->wait(shutDownLimitMs)) {
        qCInfo(lcPlatformSpeech) << "Sprachausgabe: der Sprachdienst antwortet beim Beenden nicht";
        return;
    }
    delete thread;
}

void PlatformSpeech::onOpened(bool ready, const QString &reason, const QStringList &voiceNames)
{
    m_status = ready ? Status::ready : Status::unavailable;
    m_reason = reason;
    m_voiceNames = voiceNames;
    emit statusChanged();
}

void PlatformSpeech::say(int utterance, const QString &text)
{
    if (!m_voice)
        return;
    m_current = utterance;
    QMetaObject::invokeMethod(
        m_voice, [voice = m_voice, utterance, text = plainSpeech(text)] { voice->say(utterance, text); },
        Qt::QueuedConnection);
}

void PlatformSpeech::stop()
{
    m_current = 0;
    if (m_voice)
        QMetaObject::invokeMethod(m_voice, &Voice::stop, Qt::QueuedConnection);
}

void PlatformSpeech::setRate(double rate)
{
    if (m_voice)
        QMetaObject::invokeMethod(
            m_voice, [voice = m_voice, rate] { voice->setRate(rate); }, Qt::QueuedConnection);
}

void PlatformSpeech::setVoice(const QString &name)
{
    if (m_voice)
        QMetaObject::invokeMethod(
            m_voice, [voice = m_voice, name] { voice->setVoice(name); }, Qt::QueuedConnection);
}

} // namespace kestrava

#include "PlatformSpeech.moc"
