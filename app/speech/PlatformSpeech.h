#pragma once

#include "speech/SpeechEngine.h"

#include <QThread>

namespace kestrava {

class Voice;

// The speech engine on Qt TextToSpeech, with the platform's default engine
// (speech-dispatcher on Linux, the system's voices on Windows) and a German
// voice. The platform's engine lives on a thread of its own: connecting to
// the speech service and asking it for its voices may take a second, and
// nothing of that may hold up a frame. What this object is asked passes to
// that thread and the reports come back.
class PlatformSpeech final : public SpeechEngine
{
    Q_OBJECT

public:
    PlatformSpeech();
    ~PlatformSpeech() override;

    Status status() const override { return m_status; }
    QString unavailableReason() const override { return m_reason; }
    void say(int utterance, const QString &text) override;
    void stop() override;
    void setRate(double rate) override;
    QStringList voiceNames() const override { return m_voiceNames; }
    void setVoice(const QString &name) override;

private:
    void onOpened(bool ready, const QString &reason, const QStringList &voiceNames);
    // Ends the voice's thread; at the latest when the application quits.
    void shutDown();

    // Left running at the end when the speech service hangs.
    QThread *m_thread = nullptr;
    Voice *m_voice = nullptr;
    Status m_status = Status::starting;
    QString m_reason;
    QStringList m_voiceNames;
    // The text said last, whose reports count; 0: none.
    int m_current = 0;
};

// The text as it goes to the platform's engine: without control characters,
// and without angle brackets, so that no engine can take a text for markup
// (Windows' voices read a text that begins with "<" as XML).
QString plainSpeech(const QString &text);

} // namespace kestrava
