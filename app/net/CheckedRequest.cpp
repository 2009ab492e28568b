/*
 * Sends a request and follows its redirects one by one, so that each address is checked before it
 * is contacted. openChecked tests the first URL, then loops: it opens one HttpStream per hop,
 * returns that stream once the answer is no redirect, and otherwise checks the Location and goes
 * round with the new target.
 */
#include "net/CheckedRequest.h"

#include "net/NetworkErrors.h"
#include "net/UrlRule.h"

#include <QNetworkRequest>

namespace kestrava {

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

QCoro::Task<std::unique_ptr<HttpStream>> openChecked(QNetworkAccessManager &network, CheckedRequest request,
                                                     CheckedAccess access)
{
    QUrl target = std::move(request.url);
    if (!isAllowedUrl(target, access.allowedHosts))
        throw HttpError(access.label + QStringLiteral(": nicht erlaubte Adresse"), 0);
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest hop(target);
        // Redirects are followed here, each one checked like a catalog address.
        hop.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // A request that names its own encoding is never decompressed by Qt:
        // the bytes arrive exactly as the server sends them.
        hop.setRawHeader("Accept-Encoding", "identity");
        for (const auto &[name, value] : std::as_const(request.headers))
            hop.setRawHeader(name, value);
        QCoro::Task<std::unique_ptr<HttpStream>> opening = HttpStream::open(network, hop, access.timeouts,
                                                                            request.method);
        std::unique_ptr<HttpStream> stream = co_await opening;

        const int status = stream->statusCode();
        const QByteArray location = stream->header("Location");
        // A redirect status without a Location leads nowhere, so the caller gets it as the final
        // answer.
        if (!isRedirect(status) || location.isEmpty())
            co_return stream;
        // Compared before the count goes up: with maxRedirects 5, five redirects are followed and
        // the sixth throws.
        if (redirects == access.maxRedirects)
            throw HttpError(access.label + QStringLiteral(": zu viele Weiterleitungen"), status);
        // A relative Location is resolved against the current hop, not the first URL: "b.mp3"
        // received at "/a/x.mp3" leads to "/a/b.mp3".
        const std::optional<QUrl> next = acceptedUrl(QString::fromUtf8(location), &target, access.allowedHosts);
        if (!next)
            throw HttpError(access.label + QStringLiteral(": Weiterleitung an eine nicht erlaubte Adresse"), status);
        target = *next;
    }
}

} // namespace kestrava
