#pragma once

// A speech engine that a test scripts: it records what it is asked to say and
// says it only when the test finishes it.

#include "speech/SpeechEngine.h"

#include <QStringList>

#include <optional>

namespace testing {

class ScriptedSpeech final : public kestrava::SpeechEngine
{
public:
    Status status() const override { return m_status; }
    QString unavailableReason() const override { return m_reason; }
    void say(int utterance, const QString &text) override
    {
        said.append(text);
        m_current = utterance;
    }
    void stop() override
    {
        m_current.reset();
        ++stops;
    }
    void setRate(double value) override { rate = value; }
    QStringList voiceNames() const override { return voices; }
    void setVoice(const QString &name) override { voice = name; }

    // Whether a text is being said now, and which.
    bool speaking() const { return m_current.has_value(); }
    QString current() const { return speaking() ? said.back() : QString(); }
    // The voice has said the text of now.
    void finish()
    {
        const int utterance = *m_current;
        m_current.reset();
        emit spoken(utterance);
    }
    void fail(const QString &message)
    {
        const int utterance = *m_current;
        m_current.reset();
        emit failed(utterance, message);
    }
    void setStatus(Status status, const QString &reason = {})
    {
        m_status = status;
        m_reason = reason;
        emit statusChanged();
    }

    QStringList said;
    int stops = 0;
    double rate = 0;
    // The voices it offers, and the name of the one it was given last.
    QStringList voices;
    QString voice;

private:
    Status m_status = Status::ready;
    QString m_reason;
    std::optional<int> m_current;
};

} // namespace testing
