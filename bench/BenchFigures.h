#pragma once

// What the benchmarks that run the application share: their clock and
// figures, a loopback port that refuses, and the generated catalog whose
// addresses name it.

#include "CatalogGenerator.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kestrava::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The value at or below which `share` of the values lie (nearest rank).
inline double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::max(0.0, std::ceil(share * double(values.size())) - 1));
    return values[std::min(rank, values.size() - 1)];
}

inline const char *verdict(bool met)
{
    return met ? "met" : "missed";
}

// A loopback port that refuses every connection: bound, never listening.
// The socket, or -1; the port in *port.
inline int closedPort(int *port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    *port = ntohs(address.sin_port);
    return socket;
}

// The generated youth catalog of just under `limit` bytes whose addresses
// all name `origin`.
inline QByteArray catalogAt(const QByteArray &origin, qsizetype limit)
{
    const auto generate = [&origin](qsizetype target) {
        return generateYouthCatalog(target)
            .replace("https://download.kestrava.example", origin)
            .replace("https://kestrava.example", origin);
    };
    // Shorter addresses shrink the document; a second try makes up for that.
    const qsizetype wanted = limit - 16 * 1024;
    const QByteArray first = generate(wanted);
    return generate(qsizetype(double(wanted) * double(wanted) / double(first.size())));
}

} // namespace kestrava::bench
