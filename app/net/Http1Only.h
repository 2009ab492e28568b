#pragma once

class QNetworkRequest;

namespace kestrava {

// Asks for HTTP/1.1 only. Qt 6.4 loses a connection that the server drops in
// the middle of a body whenever the host name has both an IPv4 and an IPv6
// address and HTTP/2 was allowed, as it is by default, even when the server then
// speaks HTTP/1.1: the reply neither fails nor finishes, and only a timeout ends
// it. Limited to HTTP/1.1, the same exchange reports the early close at once.
// Every request of the application goes through here.
void speakHttp1Only(QNetworkRequest &request);

} // namespace kestrava
