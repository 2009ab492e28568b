#pragma once

// Waiting for a window's next frame in the benchmarks that time frames.

#include "BenchFigures.h"

#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include <optional>

namespace kestrava::bench {

// The moment the next frame of a window is on screen, waited for in an event
// loop of its own that ends at that frame: waiting by polling would add its
// sleeps to the figure.
class NextFrame
{
public:
    explicit NextFrame(QQuickWindow &window)
    {
        m_giveUp.setSingleShot(true);
        QObject::connect(&m_giveUp, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &m_loop, [this] {
            if (!m_swapped)
                m_swapped = Clock::now();
            m_loop.quit();
        });
    }

    // From now on: a frame that was swapped before does not count.
    void expect() { m_swapped.reset(); }

    // The frame after the last expect(), when it comes within `timeoutMs`.
    std::optional<Clock::time_point> wait(int timeoutMs = 5000)
    {
        if (!m_swapped) {
            m_giveUp.start(timeoutMs);
            m_loop.exec();
            m_giveUp.stop();
        }
        return m_swapped;
    }

private:
    QEventLoop m_loop;
    QTimer m_giveUp;
    std::optional<Clock::time_point> m_swapped;
};

} // namespace kestrava::bench
