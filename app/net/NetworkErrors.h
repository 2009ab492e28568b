#pragma once

#include "core/Failure.h"

#include <QString>

namespace kestrava {

// Why an HTTP exchange failed. Every failure carries a message for the
// diagnostic line; the subclasses say what kind of failure it was.
class NetworkFailure : public Failure
{
public:
    explicit NetworkFailure(QString message);

    // "<kind>: <message>", the form written into diagnostic lines.
    QString toString() const override;

    void raise() const override { throw *this; }
    NetworkFailure *clone() const override { return new NetworkFailure(*this); }
};

// The server answered with a status code that the caller does not accept.
class HttpError : public NetworkFailure
{
public:
    HttpError(QString message, int statusCode);

    int statusCode() const { return m_statusCode; }
    QString toString() const override;
    void raise() const override { throw *this; }
    HttpError *clone() const override { return new HttpError(*this); }

private:
    int m_statusCode;
};

// A step of the exchange took longer than it may.
class TimeoutError : public NetworkFailure
{
public:
    explicit TimeoutError(QString message);

    QString toString() const override;
    void raise() const override { throw *this; }
    TimeoutError *clone() const override { return new TimeoutError(*this); }
};

// The connection failed: refused, reset, TLS verification, host not found, …
class ConnectionError : public NetworkFailure
{
public:
    explicit ConnectionError(QString message);

    QString toString() const override;
    void raise() const override { throw *this; }
    ConnectionError *clone() const override { return new ConnectionError(*this); }
};

} // namespace kestrava
