#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testing {

// A speech service of the test's own, as a desktop has one: speech-dispatcher,
// which the speech engine starts when it first connects, with espeak-ng's
// German voice, in folders of the test's own. Its sound goes into the null
// sink of a PulseAudio server of the test's own, which keeps time as a sound
// card would; without PulseAudio, into ALSA's null device, where speaking
// takes no time. Nothing is heard, and the user's speech service is not
// touched.
class SpeechSandbox
{
public:
    // The output modules of speech-dispatcher: espeak-ng's voices, or the
    // dummy module, which has no voice at all.
    enum class Voices { german, none };

    explicit SpeechSandbox(Voices voices = Voices::german);
    ~SpeechSandbox();
    SpeechSandbox(const SpeechSandbox &) = delete;
    SpeechSandbox &operator=(const SpeechSandbox &) = delete;

    // Why no speech service can run here; empty when one can.
    const QString &problem() const { return m_problem; }
    // Whether speaking takes as long as it would aloud.
    bool keepsTime() const { return m_pulse != nullptr; }

    // `base` with the variables that lead a program to this service.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // The same for this process; before its first speech engine is made.
    void applyToThisProcess() const;

private:
    void startPulse();

    QTemporaryDir m_folder;
    QString m_problem;
    std::unique_ptr<QProcess> m_pulse;
};

} // namespace testing
