#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace kestrava {

// The time that the sleep timer goes by, with its one alarm. The application
// runs on the steady clock of the system; tests move a clock of their own.
class SleepClock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SleepClock() override;

    // Time since a fixed point of this clock; it never goes back.
    virtual std::chrono::milliseconds now() const = 0;
    // Rings once at `time` (at once when it has passed), in place of the alarm set before.
    virtual void setAlarm(std::chrono::milliseconds time) = 0;
    virtual void clearAlarm() = 0;

signals:
    void rang();
};

// The system's steady clock and a timer of the event loop.
class SteadySleepClock final : public SleepClock
{
    Q_OBJECT

public:
    explicit SteadySleepClock(QObject *parent = nullptr);

    std::chrono::milliseconds now() const override;
    void setAlarm(std::chrono::milliseconds time) override;
    void clearAlarm() override { m_alarm.stop(); }

private:
    QElapsedTimer m_elapsed;
    QTimer m_alarm;
};

} // namespace kestrava
