#include "audio/SleepClock.h"

#include <algorithm>

namespace kestrava {

using std::chrono::milliseconds;

SleepClock::~SleepClock() = default;

SteadySleepClock::SteadySleepClock(QObject *parent)
    : SleepClock(parent)
{
    m_elapsed.start();
    m_alarm.setSingleShot(true);
    // The fade steps a tenth of a second apart; a coarse timer would make them uneven.
    m_alarm.setTimerType(Qt::PreciseTimer);
    connect(&m_alarm, &QTimer::timeout, this, &SleepClock::rang);
}

milliseconds SteadySleepClock::now() const
{
    return milliseconds(m_elapsed.elapsed());
}

void SteadySleepClock::setAlarm(milliseconds time)
{
    m_alarm.start(std::max(time - now(), milliseconds::zero()));
}

} // namespace kestrava
