#pragma once

#include "audio/PlatformPlayer.h"

#include <QCoroTask>
#include <QString>

#include <exception>

namespace kestrava::testing {

namespace detail {
inline QCoro::Task<QString> failureText(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (const PlayerError &error) {
        co_return error.message().isEmpty() ? QStringLiteral("(PlayerError without a message)") : error.message();
    } catch (const std::exception &error) {
        co_return QStringLiteral("unexpected exception: ") + QString::fromUtf8(error.what());
    }
    co_return QString();
}
} // namespace detail

// Waits for the task in a nested event loop and returns the text of the error
// that it failed with, or an empty text when it completed. (QCoro::waitFor
// alone never returns from a task that fails while it waits.)
inline QString failureOf(QCoro::Task<void> task)
{
    return QCoro::waitFor(detail::failureText(std::move(task)));
}

} // namespace kestrava::testing
