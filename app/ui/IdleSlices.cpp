/*
 * Runs queued work round robin from a zero-interval timer, one slice per timeout, so that pending
 * events get their turn in between. Holds, one per window, keep the timer stopped until the
 * window's frame is swapped or the time limit drops them all. Whatever adds work or lifts a hold
 * goes through schedule(), which alone starts the work timer.
 */
#include "ui/IdleSlices.h"

#include <algorithm>

namespace kestrava {

IdleSlices &IdleSlices::instance()
{
    // Allocated and never deleted, so that no timer or connection is torn down during static
    // destruction.
    static IdleSlices *const slices = new IdleSlices;
    return *slices;
}

IdleSlices::IdleSlices()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &IdleSlices::runNext);
    m_holdLimit.setSingleShot(true);
    m_holdLimit.setInterval(holdLimitMs);
    connect(&m_holdLimit, &QTimer::timeout, this, &IdleSlices::releaseAll);
}

void IdleSlices::add(QObject *owner, Slice slice)
{
    const auto known = std::find_if(m_work.begin(), m_work.end(),
                                    [owner](const Work &work) { return work.owner == owner; });
    if (known != m_work.end()) {
        // Replaced work keeps its place in the turn and its existing connection to the owner's
        // destruction.
        known->slice = std::move(slice);
    } else {
        const QMetaObject::Connection destroyed = connect(owner, &QObject::destroyed, this,
                                                          [this, owner] { remove(owner); });
        m_work.push_back({owner, std::move(slice), destroyed});
    }
    schedule();
}

void IdleSlices::remove(const QObject *owner)
{
    const auto known = std::find_if(m_work.begin(), m_work.end(),
                                    [owner](const Work &work) { return work.owner == owner; });
    if (known == m_work.end())
        return;
    disconnect(known->destroyed);
    const std::size_t index = std::size_t(known - m_work.begin());
    m_work.erase(known);
    // Keeps m_next on the same work: with A, B, C and m_next 2, removing A moves C to index 1, and
    // m_next follows.
    if (index < m_next)
        --m_next;
    if (m_work.empty())
        m_timer.stop();
}

bool IdleSlices::has(const QObject *owner) const
{
    return std::any_of(m_work.begin(), m_work.end(), [owner](const Work &work) { return work.owner == owner; });
}

void IdleSlices::holdUntilFrame(QQuickWindow *window)
{
    // A window that is not on screen draws no frame to wait for.
    if (window == nullptr || !window->isExposed() || m_holds.contains(window))
        return;
    // frameSwapped may come from the render thread; the queued connection brings the release to
    // this object's thread.
    m_holds.insert(window, connect(
                               window, &QQuickWindow::frameSwapped, this, [this, window] { release(window); },
                               Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection)));
    m_timer.stop();
    // Restarts the limit for all holds together, so a second window's hold also extends the first
    // one's. A window already held returns above and extends nothing.
    m_holdLimit.start();
}

void IdleSlices::release(QQuickWindow *window)
{
    if (const auto hold = m_holds.constFind(window); hold != m_holds.constEnd()) {
        disconnect(*hold);
        m_holds.erase(hold);
    }
    if (m_holds.isEmpty()) {
        m_holdLimit.stop();
        schedule();
    }
}

void IdleSlices::releaseAll()
{
    for (const QMetaObject::Connection &hold : std::as_const(m_holds))
        disconnect(hold);
    m_holds.clear();
    schedule();
}

void IdleSlices::schedule()
{
    if (!m_work.empty() && m_holds.isEmpty() && !m_timer.isActive())
        m_timer.start();
}

void IdleSlices::runNext()
{
    if (m_work.empty() || !m_holds.isEmpty())
        return;
    // m_next may stand one past the end after the last work ran; the turn then begins again at the
    // front.
    if (m_next >= m_work.size())
        m_next = 0;
    // The slice may add or remove work (its own too): it is called from a copy.
    const Slice slice = m_work[m_next].slice;
    const QObject *const owner = m_work[m_next].owner;
    const bool more = slice(QDeadlineTimer(sliceMs, Qt::PreciseTimer));
    // Searched anew by owner, since the slice may have changed the vector and made the earlier
    // index stale.
    const auto ran = std::find_if(m_work.begin(), m_work.end(),
                                  [owner](const Work &work) { return work.owner == owner; });
    if (ran != m_work.end()) {
        // m_next needs no step here: the work that followed moves into the erased place.
        if (!more)
            remove(owner);
        else
            m_next = std::size_t(ran - m_work.begin()) + 1;
    }
    schedule();
}

} // namespace kestrava
