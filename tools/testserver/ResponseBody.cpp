/*
 * Supplies response bodies from memory, from a stretch of a file or from a repeating pattern, all
 * pulled through the same two calls. The factories at the end build the sources, and a caller such
 * as Transmission alternates atEnd() and read(). Reading moves a source forward with no way back,
 * so another response needs a new body.
 */
#include "ResponseBody.h"

namespace testing {

namespace {

class Bytes final : public ResponseBody
{
public:
    explicit Bytes(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    QByteArray read(qint64 maximum) override
    {
        // mid() clips at the end of the data, so the offset advances by what was really taken.
        const QByteArray piece = m_bytes.mid(m_offset, maximum);
        m_offset += piece.size();
        return piece;
    }
    bool atEnd() const override { return m_offset >= m_bytes.size(); }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};

class FileRange final : public ResponseBody
{
public:
    FileRange(const QString &fileName, qint64 length)
        : m_file(fileName)
        , m_remaining(length)
    {
    }

    bool open(qint64 offset) { return m_file.open(QIODevice::ReadOnly) && m_file.seek(offset); }

    QByteArray read(qint64 maximum) override
    {
        const QByteArray piece = m_file.read(std::min(maximum, m_remaining));
        // A file shorter than promised ends the body early: with length 100 but 60 bytes left, the
        // first read returns 60 and leaves 40. The next returns nothing and drops the rest to 0,
        // while atEnd() was still false, which lets Transmission tell failure from a normal end.
        m_remaining = piece.isEmpty() ? 0 : m_remaining - piece.size();
        return piece;
    }
    bool atEnd() const override { return m_remaining <= 0; }

private:
    QFile m_file;
    qint64 m_remaining;
};

class Repeated final : public ResponseBody
{
public:
    Repeated(QByteArray pattern, qint64 limit)
        : m_pattern(std::move(pattern))
        , m_remaining(limit)
    {
    }

    QByteArray read(qint64 maximum) override
    {
        const qint64 size = std::min(maximum, m_remaining);
        QByteArray piece;
        piece.reserve(size);
        while (piece.size() < size) {
            // The position carries over between reads, so pieces join without a seam: "abc" with
            // limit 7, read 4 at a time, gives "abca" and then "bca".
            const qint64 offset = m_position % m_pattern.size();
            const qint64 take = std::min<qint64>(m_pattern.size() - offset, size - piece.size());
            piece.append(m_pattern.constData() + offset, take);
            m_position += take;
        }
        m_remaining -= size;
        return piece;
    }
    bool atEnd() const override { return m_remaining <= 0; }

private:
    QByteArray m_pattern;
    qint64 m_remaining;
    qint64 m_position = 0;
};

} // namespace

std::unique_ptr<ResponseBody> ResponseBody::bytes(QByteArray bytes)
{
    return std::make_unique<Bytes>(std::move(bytes));
}

std::unique_ptr<ResponseBody> ResponseBody::fileRange(const QString &fileName, qint64 offset, qint64 length)
{
    auto body = std::make_unique<FileRange>(fileName, length);
    // A failed seek also yields null, not just a failed open.
    if (!body->open(offset))
        return nullptr;
    return body;
}

std::unique_ptr<ResponseBody> ResponseBody::repeated(QByteArray pattern, qint64 limit)
{
    // An empty pattern would make read() divide by zero.
    if (pattern.isEmpty())
        pattern = "x";
    return std::make_unique<Repeated>(std::move(pattern), limit);
}

} // namespace testing
