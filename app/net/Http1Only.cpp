/*
 * Switches off the HTTP/2 permission on a request before it is sent.
 */
#include "net/Http1Only.h"

#include <QNetworkRequest>

namespace kestrava {

void speakHttp1Only(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
}

} // namespace kestrava
