/*
 * Diverts messages of the category "kestrava.audio" into the current AudioLog and passes others
 * on. Qt's handler is a plain function, so file-level pointers lead it to the object; one AudioLog
 * may therefore exist at a time.
 */
#include "AudioLog.h"

#include <cstring>

namespace kestrava::testing {

namespace {
AudioLog *active = nullptr;
QtMessageHandler previousHandler = nullptr;
} // namespace

AudioLog::AudioLog()
{
    active = this;
    m_previous = qInstallMessageHandler(&AudioLog::handle);
    previousHandler = m_previous;
}

AudioLog::~AudioLog()
{
    qInstallMessageHandler(m_previous);
    active = nullptr;
}

void AudioLog::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (active != nullptr && context.category != nullptr && std::strcmp(context.category, "kestrava.audio") == 0) {
        active->m_lines.append(message);
        return;
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

} // namespace kestrava::testing
