#pragma once

// Keeps every thread of Qt's global pool busy while it lives, as a shelf of
// large pictures or a long parse would: whatever waits for that pool waits
// until it goes. Header-only.

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

namespace testing {

class BusyGlobalPool
{
public:
    BusyGlobalPool()
    {
        QThreadPool &pool = *QThreadPool::globalInstance();
        m_threads = pool.maxThreadCount();
        for (int i = 0; i < m_threads; ++i) {
            pool.start([this] {
                m_started.release();
                m_release.acquire();
            });
        }
        m_busy = m_started.tryAcquire(m_threads, 30000);
    }
    ~BusyGlobalPool()
    {
        m_release.release(m_threads);
        QThreadPool::globalInstance()->waitForDone();
    }
    BusyGlobalPool(const BusyGlobalPool &) = delete;
    BusyGlobalPool &operator=(const BusyGlobalPool &) = delete;

    // Every thread of the pool is held.
    bool busy() const { return m_busy; }

private:
    int m_threads = 0;
    QSemaphore m_started;
    QSemaphore m_release;
    bool m_busy = false;
};

} // namespace testing
