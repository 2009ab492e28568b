/*
 * Prepares a temporary folder in which speech-dispatcher can run apart from the user's own. The
 * constructor checks that the programs are there, makes the folders, tries to start a PulseAudio
 * server and then writes the configuration; the first step that fails leaves its reason in
 * m_problem. It does not start speech-dispatcher itself: environment() and applyToThisProcess()
 * hand out the variables that point to the folder. The destructor ends the processes before the
 * folder is removed.
 */
#include "support/SpeechSandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace testing {

namespace {

const QStringList moduleFolders{QStringLiteral("/usr/lib/speech-dispatcher-modules"),
                                QStringLiteral("/usr/lib/x86_64-linux-gnu/speech-dispatcher-modules"),
                                QStringLiteral("/usr/libexec/speech-dispatcher-modules")};

bool hasModule(const QString &module)
{
    for (const QString &folder : moduleFolders) {
        if (QFileInfo::exists(folder + "/" + module))
            return true;
    }
    return false;
}

// QFile creates no missing folders, so the parent path is made first. A write that takes fewer
// bytes than given counts as a failure.
bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

SpeechSandbox::SpeechSandbox(Voices voices)
{
    const QString module = voices == Voices::german ? QStringLiteral("sd_espeak-ng") : QStringLiteral("sd_dummy");
    if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty()) {
        m_problem = QStringLiteral("speech-dispatcher is not installed (scripts/install-deps.sh)");
        return;
    }
    if (!hasModule(module)) {
        m_problem = QStringLiteral("speech-dispatcher has no module %1 (scripts/install-deps.sh)").arg(module);
        return;
    }
    if (!m_folder.isValid()) {
        m_problem = QStringLiteral("no temporary folder");
        return;
    }
    QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(m_folder.filePath("runtime"));
    QFile::setPermissions(m_folder.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Comes before the configuration is put together, because keepsTime() then chooses between
    // "pulse" and "alsa". A server that does not start is no problem to report.
    startPulse();
    const QByteArray moduleName = voices == Voices::german ? "espeak-ng" : "dummy";
    // With the German voice and PulseAudio this gives AudioOutputMethod "pulse", AddModule
    // "espeak-ng" "sd_espeak-ng" "espeak-ng.conf" and DefaultModule espeak-ng.
    const QByteArray configuration = "AudioOutputMethod \"" + QByteArray(keepsTime() ? "pulse" : "alsa") + "\"\n"
                                     + "AddModule \"" + moduleName + "\" \"" + module.toUtf8() + "\" \"" + moduleName
                                     + ".conf\"\n" + "DefaultModule " + moduleName + "\n" + "DefaultLanguage \"de\"\n"
                                     + "Timeout 5\n";
    if (!writeText(m_folder.filePath("config/speech-dispatcher/speechd.conf"), configuration)
        || !writeText(m_folder.filePath("asound.conf"), "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"))
        m_problem = QStringLiteral("the configuration of speech-dispatcher cannot be written");
}

SpeechSandbox::~SpeechSandbox()
{
    // The service that the engine started ends on its own a few seconds after its last client; it is ended now.
    QFile pidFile(m_folder.filePath("runtime/speech-dispatcher/pid/speech-dispatcher.pid"));
    // There is no such file when no engine ever started the service.
    if (pidFile.open(QIODevice::ReadOnly)) {
        const qint64 pid = pidFile.readAll().trimmed().toLongLong();
        // Text that is no number reads as 0, and kill() takes 0 and negative numbers for whole
        // process groups; 1 is the init process.
        if (pid > 1)
            ::kill(pid_t(pid), SIGTERM);
    }
    if (m_pulse) {
        m_pulse->terminate();
        if (!m_pulse->waitForFinished(5000))
            m_pulse->kill();
        // Returns at once when the server has already ended, and otherwise collects it after
        // kill().
        m_pulse->waitForFinished(5000);
    }
}

// Sets m_pulse only once the server's socket exists. On the other ways out the local QProcess is
// destroyed, which kills a server still running.
void SpeechSandbox::startPulse()
{
    const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulse.isEmpty())
        return;
    const QString socket = m_folder.filePath("runtime/pulse.sock");
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment own = environment();
    // environment() names the socket that this server has yet to create; the variable is meant for
    // clients.
    own.remove("PULSE_SERVER");
    process->setProcessEnvironment(own);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(m_folder.filePath("pulseaudio.log"));
    // Without -n the default script would load the machine's real sound devices. Staying in the
    // foreground keeps the server a child that QProcess can watch and terminate.
    process->start(pulse, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
                           "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                           "module-null-sink sink_name=stumm", "--log-target=stderr"});
    if (!process->waitForStarted(10000))
        return;
    // Generous: a loaded machine starts it slowly.
    const QDeadlineTimer deadline(30000);
    // Also ends when the server exits early, so a failed start does not cost the full 30 seconds.
    while (!QFileInfo::exists(socket) && process->state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(20);
    if (QFileInfo::exists(socket))
        m_pulse = std::move(process);
}

QProcessEnvironment SpeechSandbox::environment(QProcessEnvironment base) const
{
    base.insert("XDG_RUNTIME_DIR", m_folder.filePath("runtime"));
    base.insert("XDG_CONFIG_HOME", m_folder.filePath("config"));
    base.insert("XDG_CACHE_HOME", m_folder.filePath("cache"));
    base.insert("ALSA_CONFIG_PATH", m_folder.filePath("asound.conf"));
    base.insert("PULSE_SERVER", "unix:" + m_folder.filePath("runtime/pulse.sock"));
    // The speech library finds the service by its address, which it reads anew for every connection
    // (the runtime folder GLib reads once per process); the service that it starts takes that address.
    base.insert("SPEECHD_ADDRESS", "unix_socket:" + m_folder.filePath("runtime/speech-dispatcher/speechd.sock"));
    return base;
}

void SpeechSandbox::applyToThisProcess() const
{
    // An empty base leaves just the sandbox's own variables in the list, so the rest of this
    // process's environment is not written again.
    const QProcessEnvironment own = environment(QProcessEnvironment());
    for (const QString &name : own.keys())
        qputenv(name.toUtf8().constData(), own.value(name).toUtf8());
}

} // namespace testing
