#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>

#include <functional>
#include <vector>

namespace kestrava {

// Long work of the user-interface thread, done in slices while it is idle: one
// slice at a time for all who have some, in turn, each slice at most
// `sliceMs`. No slice runs between a change that a window is to show and the
// frame that shows it, so that the frame of a key, a new list or a new layout
// never waits behind the slices (a window that shows nothing, or whose frame
// does not come within `holdLimitMs`, holds them no longer).
class IdleSlices : public QObject
{
    Q_OBJECT

public:
    static constexpr int sliceMs = 4;
    static constexpr int holdLimitMs = 100;
    // Does a part of the work until the deadline; whether some is left.
    using Slice = std::function<bool(const QDeadlineTimer &deadline)>;

    // The user-interface thread's.
    static IdleSlices &instance();

    // `owner` has work to do in slices, in place of what it had. It is dropped
    // when its slice says that nothing is left, when it is removed and when
    // `owner` is destroyed.
    void add(QObject *owner, Slice slice);
    void remove(const QObject *owner);
    bool has(const QObject *owner) const;

    // `window` is to show a change: the slices wait until that frame is on screen.
    void holdUntilFrame(QQuickWindow *window);
    bool held() const { return !m_holds.isEmpty(); }

private:
    IdleSlices();
    void runNext();
    void release(QQuickWindow *window);
    void releaseAll();
    void schedule();

    struct Work
    {
        // Compared only: a destroyed owner is removed by the address it had.
        const QObject *owner;
        Slice slice;
        QMetaObject::Connection destroyed;
    };
    std::vector<Work> m_work;
    std::size_t m_next = 0;
    QTimer m_timer;
    QTimer m_holdLimit;
    QHash<QQuickWindow *, QMetaObject::Connection> m_holds;
};

} // namespace kestrava
