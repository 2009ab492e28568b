#pragma once

#include <QFuture>

#include <QCoroTask>

#include <functional>

namespace kestrava {

// The writes of one file, one after the other in the order in which they were
// issued, whatever became of the earlier ones. The owner must outlive the
// writes that it runs.
class OrderedWrites
{
public:
    OrderedWrites();

    // Runs `write` once every write issued before has ended; completes when
    // it has, or fails with its error.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> write);
    // Finishes once every write issued so far has ended; it never fails.
    QFuture<void> settled() const { return m_last; }

private:
    QFuture<void> m_last;
};

} // namespace kestrava
