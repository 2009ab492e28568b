#include "core/OrderedWrites.h"

#include <QCoroFuture>
#include <QPromise>

#include <exception>

namespace kestrava {

OrderedWrites::OrderedWrites()
// makeReadyFuture() without a value is deprecated from Qt 6.6 on.
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    : m_last(QtFuture::makeReadyVoidFuture())
#else
    : m_last(QtFuture::makeReadyFuture())
#endif
{
}

QCoro::Task<void> OrderedWrites::run(std::function<QCoro::Task<void>()> write)
{
    QFuture<void> earlier = m_last;
    QPromise<void> written;
    written.start();
    // Later writes wait for this one, whatever becomes of it.
    m_last = written.future();

    std::exception_ptr failure;
    try {
        co_await earlier;
        QCoro::Task<void> writing = write();
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    written.finish();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kestrava
