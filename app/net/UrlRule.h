#pragma once

// The URL acceptance rule: the one place that decides which addresses the
// application fetches. The catalog applies it to every URL of a post, the
// book cache to EPUB downloads and their redirects, the screens' network
// access to covers and their redirects.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kestrava {

// Whether url may be fetched: it is valid, its scheme is "https", it carries
// no user information and its host, as QUrl encodes it fully (lower case,
// international names in their ACE form), is one of allowedHosts (lower
// case). The port plays no role.
bool isAllowedUrl(const QUrl &url, const QStringList &allowedHosts);

// The accepted URL of a reference, or none: the text must not be empty after
// trimming white space; it is parsed leniently as a URI reference (characters
// that may not appear in a URI are percent-encoded; only a text that cannot be
// parsed at all fails), resolved against base by RFC 3986 when one is given,
// and kept only when isAllowedUrl holds.
std::optional<QUrl> acceptedUrl(const QString &reference, const QUrl *base, const QStringList &allowedHosts);

} // namespace kestrava
