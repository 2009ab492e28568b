#pragma once

#include <QStringList>
#include <QtGlobal>

namespace kestrava::testing {

// Collects the lines that the audio subsystem writes to the debug log while
// it exists; other messages go on to the previous handler.
class AudioLog
{
public:
    AudioLog();
    ~AudioLog();
    AudioLog(const AudioLog &) = delete;
    AudioLog &operator=(const AudioLog &) = delete;

    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace kestrava::testing
