#pragma once

#include <QObject>

namespace kestrava {

// Counts the work that the application's settled state waits for, across the
// whole application: pictures that are still loading, a book that is being
// opened, playback that is asked for at start. A screenshot is taken once
// nothing is pending. Used on the user-interface thread only.
class PendingWork : public QObject
{
    Q_OBJECT

public:
    static PendingWork &instance();
    bool busy() const { return m_running > 0; }
    void begin() { ++m_running; }
    void end();

signals:
    void idle();

private:
    int m_running = 0;
};

} // namespace kestrava
