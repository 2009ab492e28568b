#pragma once

// A clock for the sleep timer that moves only when the test moves it.

#include "audio/SleepClock.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <optional>

namespace kestrava::testing {

class ManualSleepClock final : public SleepClock
{
public:
    std::chrono::milliseconds now() const override { return m_now; }
    void setAlarm(std::chrono::milliseconds time) override { m_alarm = time; }
    void clearAlarm() override { m_alarm.reset(); }

    std::optional<std::chrono::milliseconds> alarm() const { return m_alarm; }

    // Moves the clock on by `step`; every alarm that falls due on the way rings at its time.
    void advance(std::chrono::milliseconds step)
    {
        const std::chrono::milliseconds target = m_now + step;
        for (int rings = 0; m_alarm && *m_alarm <= target; ++rings) {
            // An alarm that sets itself again at once would ring the event loop without end.
            if (rings > 100'000)
                qFatal("The alarm rings again and again at the same time.");
            m_now = std::max(m_now, *m_alarm);
            m_alarm.reset();
            emit rang();
        }
        m_now = target;
    }

private:
    std::chrono::milliseconds m_now{1'000'000};
    std::optional<std::chrono::milliseconds> m_alarm;
};

} // namespace kestrava::testing
