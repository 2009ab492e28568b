#pragma once

// URL acceptance of post parsing (`_siteUrl`): private to the catalog
// module; the header exists for the parsers and their tests.

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kestrava::detail {

// Accepts value as a URL of the operator's: it must be a text that is not
// empty after trimming white space; it is parsed leniently as a URI reference
// (characters that may not appear in a URI are percent-encoded; only a text
// that cannot be parsed at all fails), resolved against relativeTo by RFC 3986
// when one is given, and accepted only with the scheme "https", no user
// information and a host in allowedHosts (lower case). The port plays no role.
std::optional<QUrl> siteUrl(const QJsonValue &value, const QUrl *relativeTo, const QStringList &allowedHosts);
// The same for an attribute value (none when the attribute is absent).
std::optional<QUrl> siteUrl(const std::optional<QString> &value, const QUrl *relativeTo,
                            const QStringList &allowedHosts);
std::optional<QUrl> siteUrl(const QString &value, const QUrl *relativeTo, const QStringList &allowedHosts);

// Whether the path of url, in lower case, ends with suffix (".mp3", ".epub").
// The query and the fragment are not part of the path.
bool pathEndsWith(const QUrl &url, QLatin1StringView suffix);

} // namespace kestrava::detail
