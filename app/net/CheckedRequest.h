#pragma once

#include "net/HttpStream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace kestrava {

// How a download of a media file reaches the operator's hosts: every address,
// the first and each redirect's, must pass the URL rule for `allowedHosts`;
// at most `maxRedirects` redirects are followed, by this code rather than by
// Qt, so that no other host is ever contacted.
struct CheckedAccess
{
    HttpTimeouts timeouts;
    int maxRedirects = 5;
    // Lower-case host names; see isAllowedUrl.
    QStringList allowedHosts;
    // Names the download in the error messages: "EPUB-Download", "Audio-Download".
    QString label;
};

// One request of a checked download: the method ("GET" or "HEAD") and the
// headers it carries on every hop.
struct CheckedRequest
{
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// Sends the request and follows redirects to allowed addresses until an
// answer that is no redirect; its body is asked for as the server has it
// (Accept-Encoding: identity), so that Qt never decompresses it. Fails with
// HttpError "<label>: nicht erlaubte Adresse" for a first address outside the
// rule, "<label>: Weiterleitung an eine nicht erlaubte Adresse" and
// "<label>: zu viele Weiterleitungen", and with what HttpStream::open fails.
QCoro::Task<std::unique_ptr<HttpStream>> openChecked(QNetworkAccessManager &network, CheckedRequest request,
                                                     CheckedAccess access);

} // namespace kestrava
