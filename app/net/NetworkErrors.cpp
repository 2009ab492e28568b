/*
 * Gives each kind of network failure its message and the prefix it has in diagnostic lines.
 */
#include "net/NetworkErrors.h"

namespace kestrava {

NetworkFailure::NetworkFailure(QString message)
    : Failure(std::move(message))
{
}

QString NetworkFailure::toString() const
{
    return QStringLiteral("NetworkFailure: ") + message();
}

HttpError::HttpError(QString message, int statusCode)
    : NetworkFailure(std::move(message))
    , m_statusCode(statusCode)
{
    // Called again in the subclass because virtual calls made during a base constructor do not
    // reach this class's toString(). The status code is already set by then.
    updateWhat();
}

QString HttpError::toString() const
{
    return QStringLiteral("HttpError: ") + message();
}

TimeoutError::TimeoutError(QString message)
    : NetworkFailure(std::move(message))
{
    // Repeated here for the same reason as in HttpError: only now do virtual calls reach this
    // class.
    updateWhat();
}

QString TimeoutError::toString() const
{
    return QStringLiteral("TimeoutError: ") + message();
}

ConnectionError::ConnectionError(QString message)
    : NetworkFailure(std::move(message))
{
    updateWhat();
}

QString ConnectionError::toString() const
{
    return QStringLiteral("ConnectionError: ") + message();
}

} // namespace kestrava
