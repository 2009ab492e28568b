#include "catalog/SiteUrl.h"

namespace kestrava::detail {

std::optional<QUrl> siteUrl(const QString &value, const QUrl *relativeTo, const QStringList &allowedHosts)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Tolerant mode percent-encodes what may not appear in a URI and lower-cases
    // scheme and host; it refuses only what cannot be parsed (a bad host or port).
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    if (relativeTo) {
        // RFC 3986, 5.2: QUrl::resolved merges the paths and removes dot
        // segments, also for an absolute reference.
        url = relativeTo->resolved(url);
        if (!url.isValid())
            return std::nullopt;
    }
    if (url.scheme() != QLatin1StringView("https"))
        return std::nullopt;
    if (!url.userInfo(QUrl::FullyEncoded).isEmpty())
        return std::nullopt;
    if (!allowedHosts.contains(url.host(QUrl::FullyEncoded)))
        return std::nullopt;
    return url;
}

std::optional<QUrl> siteUrl(const QJsonValue &value, const QUrl *relativeTo, const QStringList &allowedHosts)
{
    if (!value.isString())
        return std::nullopt;
    return siteUrl(value.toString(), relativeTo, allowedHosts);
}

std::optional<QUrl> siteUrl(const std::optional<QString> &value, const QUrl *relativeTo,
                            const QStringList &allowedHosts)
{
    if (!value)
        return std::nullopt;
    return siteUrl(*value, relativeTo, allowedHosts);
}

bool pathEndsWith(const QUrl &url, QLatin1StringView suffix)
{
    return url.path(QUrl::FullyEncoded).endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace kestrava::detail
