#pragma once

#include <QByteArray>
#include <QFile>

#include <memory>

namespace testing {

// Where the bytes of a response body come from, read piece by piece.
class ResponseBody
{
public:
    virtual ~ResponseBody() = default;
    // Up to `maximum` further bytes; empty once the body is over (or on a read error).
    virtual QByteArray read(qint64 maximum) = 0;
    virtual bool atEnd() const = 0;

    static std::unique_ptr<ResponseBody> bytes(QByteArray bytes);
    // `length` bytes of `fileName` from `offset`; null when the file cannot be opened.
    static std::unique_ptr<ResponseBody> fileRange(const QString &fileName, qint64 offset, qint64 length);
    // `pattern` repeated, `limit` bytes in all.
    static std::unique_ptr<ResponseBody> repeated(QByteArray pattern, qint64 limit);
};

} // namespace testing
