/*
 * Turns the raw bytes of an HTTP/1.x request into checked values and supplies the fixed texts a
 * response needs. A request head is parsed first; its target can then be split into a decoded path
 * and a raw query, and a range value taken from its fields can be resolved against a resource
 * size. A malformed head or target gives no value, while a malformed range falls back to the whole
 * resource. Apart from a constant table of content types nothing is kept between calls, so each
 * result depends on the arguments alone, except for the current date.
 */
#include "HttpMessages.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace testing::http {

namespace {

// The first comparison also catches bytes from 0x80 up where char is signed, as they are negative
// there; c >= 127 catches them where it is unsigned, and DEL in both cases.
bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c <= ' ' || c >= 127 || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

std::optional<qint64> parseNumber(QByteArrayView digits)
{
    // At most 18 digits always fit into a qint64, so the conversion below cannot overflow. Leading
    // zeros count towards the limit.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    // toLongLong() alone would also take a sign; with this check the "-5" left over from
    // "bytes=--5" is refused.
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return digits.toLongLong();
}

} // namespace

QByteArray RequestHead::header(const QByteArray &name) const
{
    // The first field of that name wins. A missing field and one with an empty value look the same
    // to the caller.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

bool RequestHead::keepsAlive() const
{
    const QList<QByteArray> options = header("connection").toLower().split(',');
    auto has = [&](const QByteArray &option) {
        return std::any_of(options.begin(), options.end(), [&](const QByteArray &o) { return o.trimmed() == option; });
    };
    // HTTP/1.1 connections persist unless "close" is listed; HTTP/1.0 ones end unless "keep-alive"
    // is.
    return minorVersion >= 1 ? !has("close") : has("keep-alive");
}

std::optional<RequestHead> parseRequestHead(const QByteArray &head)
{
    // Splitting at the line feed and then dropping a carriage return accepts both CRLF and bare LF
    // line ends.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.first().isEmpty()) // stray empty lines before a request are allowed
        lines.removeFirst();
    if (lines.isEmpty())
        return std::nullopt;

    const QList<QByteArray> parts = lines.first().split(' ');
    // Two spaces in a row produce an additional empty part, so they fail the count.
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty())
        return std::nullopt;
    const QByteArray &version = parts[2];
    // The size is checked first, which makes reading index 7, the minor digit after "HTTP/1.",
    // valid.
    if (version.size() != 8 || !version.startsWith("HTTP/1.") || version[7] < '0' || version[7] > '9')
        return std::nullopt;

    RequestHead request;
    request.method = parts[0];
    request.target = parts[1];
    request.minorVersion = version[7] - '0';
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // Refuses empty lines too, so the head must come without the line end of its last field. A
        // space before the colon or a folded continuation line fails as well.
        if (colon <= 0 || !isToken(line.left(colon)))
            return std::nullopt;
        // Only the first colon separates: "Host: localhost:8080" keeps "localhost:8080" as its
        // value.
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return request;
}

std::optional<Target> splitTarget(const QByteArray &target)
{
    QByteArray pathAndQuery = target;
    if (!target.startsWith('/')) {
        const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            return std::nullopt;
        pathAndQuery = url.path(QUrl::FullyEncoded).toLatin1();
        if (pathAndQuery.isEmpty())
            pathAndQuery = "/";
        if (url.hasQuery())
            pathAndQuery += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?x=1" gives "/a?b" and "x=1".
    const qsizetype question = pathAndQuery.indexOf('?');
    const QByteArray rawPath = question < 0 ? pathAndQuery : pathAndQuery.left(question);
    Target split;
    split.path = QUrl::fromPercentEncoding(rawPath);
    if (split.path.contains(QChar(0)))
        return std::nullopt;
    if (question >= 0)
        split.query = pathAndQuery.mid(question + 1);
    return split;
}

ByteRange parseRange(const QByteArray &header, qint64 size)
{
    const QByteArray value = header.trimmed();
    const qsizetype equals = value.indexOf('=');
    if (equals < 0 || value.left(equals).trimmed().toLower() != "bytes")
        return {};
    const QByteArray set = value.mid(equals + 1).trimmed();
    if (set.contains(','))
        return {};
    const qsizetype dash = set.indexOf('-');
    if (dash < 0)
        return {};
    const QByteArrayView firstText = QByteArrayView(set).first(dash).trimmed();
    const QByteArrayView lastText = QByteArrayView(set).sliced(dash + 1).trimmed();

    if (firstText.isEmpty()) { // "-n": the last n bytes
        const std::optional<qint64> suffix = parseNumber(lastText);
        if (!suffix)
            return {};
        if (*suffix == 0 || size == 0)
            return {ByteRange::Kind::Unsatisfiable};
        // With a size of 1000, "-200" gives 800 to 999; "-5000" is clamped to 0 to 999 and still
        // counts as a part.
        return {ByteRange::Kind::Part, std::max<qint64>(0, size - *suffix), size - 1};
    }
    const std::optional<qint64> first = parseNumber(firstText);
    if (!first)
        return {};
    qint64 last = size - 1;
    if (!lastText.isEmpty()) {
        const std::optional<qint64> given = parseNumber(lastText);
        // Compared before clamping: for 1000 bytes, "2000-3000" must reach the unsatisfiable case
        // below, whereas a reversed "5-2" is malformed and ignored.
        if (!given || *given < *first)
            return {};
        // An end past the resource is cut: "900-5000" of 1000 bytes becomes 900 to 999.
        last = std::min(*given, size - 1);
    }
    if (*first >= size)
        return {ByteRange::Kind::Unsatisfiable};
    return {ByteRange::Kind::Part, *first, last};
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

QByteArray contentTypeFor(const QString &fileName)
{
    static const QHash<QString, QByteArray> types{
        {"json", "application/json"},
        {"mp3", "audio/mpeg"},
        {"m4a", "audio/mp4"},
        {"ogg", "audio/ogg"},
        {"opus", "audio/ogg"},
        {"wav", "audio/wav"},
        {"flac", "audio/flac"},
        {"epub", "application/epub+zip"},
        {"zip", "application/zip"},
        {"pdf", "application/pdf"},
        {"webp", "image/webp"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"svg", "image/svg+xml"},
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"xml", "application/xml"},
    };
    // Only the part after the last dot counts, in any case; unknown or missing extensions get the
    // generic binary type.
    return types.value(QFileInfo(fileName).suffix().toLower(), "application/octet-stream");
}

QByteArray httpDate()
{
    return httpDate(QDateTime::currentDateTimeUtc());
}

QByteArray httpDate(const QDateTime &moment)
{
    // The C locale keeps day and month names English on every system, and the conversion to UTC
    // makes the literal GMT true.
    return QLocale::c().toString(moment.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

} // namespace testing::http
