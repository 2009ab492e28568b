#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrava {

// The platform's speech synthesis as the application uses it: one text at a
// time, said in place of whatever is said now, with a German voice. Every
// text has a number of the caller's (newUtterance()), which comes back in the
// signals; a text that is stopped or replaced reports nothing more. All
// signals arrive on the thread that made the engine (the user-interface
// thread).
class SpeechEngine : public QObject
{
    Q_OBJECT

public:
    enum class Status {
        // Still finding out whether a German voice speaks; texts wait.
        starting,
        ready,
        // Nothing can be said; unavailableReason() says why.
        unavailable,
    };

    using QObject::QObject;
    ~SpeechEngine() override;

    virtual Status status() const = 0;
    // One short German sentence; empty unless unavailable.
    virtual QString unavailableReason() const = 0;

    // Says `text` in place of what is said or waiting now.
    virtual void say(int utterance, const QString &text) = 0;
    // Silence: what is said or waiting now ends without a report.
    virtual void stop() = 0;
    // From -1 (slowest) through 0 (the voice's own) to 1 (fastest), for the next text.
    virtual void setRate(double rate) = 0;
    // The names of the voices that can say a German text, the one the engine
    // speaks with by default first; known once the status is no longer
    // `starting`, and empty when there are none.
    virtual QStringList voiceNames() const = 0;
    // The voice for the next text, by its name; an empty name or one that
    // names no voice (any longer) means the engine's default voice.
    virtual void setVoice(const QString &name) = 0;

    // A number for a new text, never given before by this engine.
    int newUtterance() { return ++m_lastUtterance; }

signals:
    void statusChanged();
    // The voice has begun to say the text.
    void started(int utterance);
    // The voice has said all of it.
    void spoken(int utterance);
    // The text could not be said; `message` is for the debug log.
    void failed(int utterance, const QString &message);

private:
    int m_lastUtterance = 0;
};

} // namespace kestrava
