#pragma once

// URL acceptance of post parsing (`_siteUrl`) for the values of a post:
// private to the catalog module; the header exists for the parsers and their
// tests. The rule itself is net/UrlRule.h.

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kestrava::detail {

// Accepts value as a URL of the operator's: it must be a text, which
// acceptedUrl (net/UrlRule.h) resolves against relativeTo and checks.
std::optional<QUrl> siteUrl(const QJsonValue &value, const QUrl *relativeTo, const QStringList &allowedHosts);
// The same for an attribute value (none when the attribute is absent).
std::optional<QUrl> siteUrl(const std::optional<QString> &value, const QUrl *relativeTo, const QStringList &allowedHosts);

// Whether the path of url, in lower case, ends with suffix (".mp3", ".epub").
// The query and the fragment are not part of the path.
bool pathEndsWith(const QUrl &url, QLatin1StringView suffix);

} // namespace kestrava::detail
