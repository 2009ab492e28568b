/*
 * Lets JSON values and optional strings share one URL check, acceptedUrl, with a missing or
 * non-string value giving no URL.
 */
#include "catalog/SiteUrl.h"

#include "net/UrlRule.h"

namespace kestrava::detail {

std::optional<QUrl> siteUrl(const QJsonValue &value, const QUrl *relativeTo, const QStringList &allowedHosts)
{
    if (!value.isString())
        return std::nullopt;
    return acceptedUrl(value.toString(), relativeTo, allowedHosts);
}

std::optional<QUrl> siteUrl(const std::optional<QString> &value, const QUrl *relativeTo, const QStringList &allowedHosts)
{
    if (!value)
        return std::nullopt;
    return acceptedUrl(*value, relativeTo, allowedHosts);
}

bool pathEndsWith(const QUrl &url, QLatin1StringView suffix)
{
    // Looks at the path alone, so "/a.MP3?x=1" matches ".mp3" in spite of its query and capitals.
    return url.path(QUrl::FullyEncoded).endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace kestrava::detail
