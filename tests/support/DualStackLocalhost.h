#pragma once

namespace testing {

// Makes this process resolve "localhost" as a fresh Debian 12 system does:
// ::1 first, then 127.0.0.1 (Debian's own /etc/hosts lists both), whatever
// this machine's /etc/hosts says. Every getaddrinfo() of the process sees it,
// Qt's host lookups and GStreamer's alike; other names resolve as before.
// A test that calls this links a getaddrinfo() of its own in front of the
// C library's, which answers as the C library does until this is called.
void resolveLocalhostDualStack();

} // namespace testing
