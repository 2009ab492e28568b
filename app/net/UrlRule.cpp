#include "net/UrlRule.h"

namespace kestrava {

bool isAllowedUrl(const QUrl &url, const QStringList &allowedHosts)
{
    return url.isValid() && url.scheme() == QLatin1StringView("https") && url.userInfo(QUrl::FullyEncoded).isEmpty()
           && allowedHosts.contains(url.host(QUrl::FullyEncoded));
}

std::optional<QUrl> acceptedUrl(const QString &reference, const QUrl *base, const QStringList &allowedHosts)
{
    const QString text = reference.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Tolerant mode percent-encodes what may not appear in a URI and lower-cases
    // scheme and host; it refuses only what cannot be parsed (a bad host or port).
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    if (base) {
        // RFC 3986, 5.2: QUrl::resolved merges the paths and removes dot
        // segments, also for an absolute reference.
        url = base->resolved(url);
        if (!url.isValid())
            return std::nullopt;
    }
    if (!isAllowedUrl(url, allowedHosts))
        return std::nullopt;
    return url;
}

} // namespace kestrava
