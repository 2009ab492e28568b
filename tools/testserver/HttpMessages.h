#pragma once

#include "LoopbackServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace testing::http {

// The head of a request: request line and header fields.
struct RequestHead
{
    QByteArray method;
    QByteArray target;    // as sent, e.g. "/a%20b.mp3?x=1"
    int minorVersion = 1; // HTTP/1.minorVersion
    HeaderList headers;

    QByteArray header(const QByteArray &name) const;
    // Whether the connection may serve another request after this one.
    bool keepsAlive() const;
};

// Parses a head without its final empty line; none when it is malformed.
std::optional<RequestHead> parseRequestHead(const QByteArray &head);

// The path (percent-decoded) and the raw query of a request target; none
// when the target is neither a path nor an absolute URL.
struct Target
{
    QString path;
    QByteArray query;
};
std::optional<Target> splitTarget(const QByteArray &target);

// What a Range header asks of a resource of `size` bytes.
struct ByteRange
{
    enum class Kind {
        Whole,         // no usable range: answer 200 with everything
        Part,          // answer 206 with first..last
        Unsatisfiable, // answer 416
    };
    Kind kind = Kind::Whole;
    qint64 first = 0;
    qint64 last = -1;

    qint64 length() const { return last - first + 1; }
};
// Single ranges "bytes=a-b", "a-" and "-n". A malformed header or a list of
// several ranges is ignored (the whole resource is served), as RFC 9110 allows.
ByteRange parseRange(const QByteArray &header, qint64 size);

QByteArray reasonPhrase(int status);
// The Content-Type for a file name, by its extension.
QByteArray contentTypeFor(const QString &fileName);
// The current time in the form of a Date header.
QByteArray httpDate();
// The same for a given moment, such as a file's last change.
QByteArray httpDate(const QDateTime &moment);

} // namespace testing::http
