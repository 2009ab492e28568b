#pragma once

// Waiting for a coroutine from a test: its value or its error.

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>

namespace testing {

template<typename T>
struct Completion
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template<>
struct Completion<void>
{
    bool done = false;
    std::exception_ptr error;
};

namespace detail {

template<typename T>
QCoro::Task<void> complete(QCoro::Task<T> task, std::shared_ptr<Completion<T>> completion)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            completion->value = co_await task;
    } catch (...) {
        completion->error = std::current_exception();
    }
    completion->done = true;
}

} // namespace detail

// Follows a task that is already running; see `done`.
template<typename T>
std::shared_ptr<Completion<T>> follow(QCoro::Task<T> task)
{
    auto completion = std::make_shared<Completion<T>>();
    detail::complete(std::move(task), completion);
    return completion;
}

// Waits for the task to end; fails the calling test when it has not ended
// within `timeoutMs`.
template<typename T>
std::shared_ptr<Completion<T>> finish(QCoro::Task<T> task, int timeoutMs = 5000)
{
    auto completion = follow(std::move(task));
    if (!QTest::qWaitFor([&completion] { return completion->done; }, timeoutMs))
        QTest::qFail(qPrintable(QStringLiteral("the task has not ended within %1 ms").arg(timeoutMs)), __FILE__,
                     __LINE__);
    return completion;
}

} // namespace testing
