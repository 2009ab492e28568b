/* A library for LD_PRELOAD that writes down every network address a program
 * connects to and every host name it looks up, one line each, into the file
 * that KESTRAVA_CONNECT_LOG names:
 *   connect 127.0.0.1 8443
 *   connect ::1 8443
 *   connect-datagram 127.0.0.1 0
 *   sendto 192.0.2.1 53
 *   lookup localhost
 * Only IPv4 and IPv6 addresses are written; local sockets are not. The calls
 * themselves go on unchanged. Built without sanitizers: a sanitizer runtime,
 * where the program has one, must come before this library in LD_PRELOAD. */

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void record(const char *line)
{
    const char *path = getenv("KESTRAVA_CONNECT_LOG");
    if (path == nullptr || *path == '\0')
        return;
    /* One write per line with O_APPEND: lines of several threads and
     * processes do not mix. */
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ssize_t ignored = write(fd, line, strlen(line));
    static_cast<void>(ignored);
    close(fd);
}

void recordAddress(const char *what, const struct sockaddr *address)
{
    if (address == nullptr)
        return;
    char text[INET6_ADDRSTRLEN] = "";
    unsigned port = 0;
    if (address->sa_family == AF_INET) {
        const struct sockaddr_in *in = reinterpret_cast<const struct sockaddr_in *>(address);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (address->sa_family == AF_INET6) {
        const struct sockaddr_in6 *in6 = reinterpret_cast<const struct sockaddr_in6 *>(address);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    } else {
        return;
    }
    char line[160];
    snprintf(line, sizeof line, "%s %s %u\n", what, text, port);
    record(line);
}

void recordLookup(const char *name)
{
    char line[1100];
    snprintf(line, sizeof line, "lookup %.1024s\n", name ? name : "(null)");
    record(line);
}

} // namespace

// The next definition of `name` after this library's: the C library's, or a
// sanitizer's in between.
#define NEXT(name) (reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name)))

extern "C" {

int connect(int fd, const struct sockaddr *address, socklen_t length)
{
    // A datagram socket that is only connected sends nothing; the C library
    // connects one to each address a lookup found to choose among them.
    int type = 0;
    socklen_t size = sizeof type;
    const bool datagram = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_DGRAM;
    recordAddress(datagram ? "connect-datagram" : "connect", address);
    return NEXT(connect)(fd, address, length);
}

ssize_t sendto(int fd, const void *buffer, size_t length, int flags, const struct sockaddr *address,
               socklen_t addressLength)
{
    recordAddress("sendto", address);
    return NEXT(sendto)(fd, buffer, length, flags, address, addressLength);
}

ssize_t sendmsg(int fd, const struct msghdr *message, int flags)
{
    if (message != nullptr)
        recordAddress("sendmsg", static_cast<const struct sockaddr *>(message->msg_name));
    return NEXT(sendmsg)(fd, message, flags);
}

int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints, struct addrinfo **result)
{
    if (node != nullptr)
        recordLookup(node);
    return NEXT(getaddrinfo)(node, service, hints, result);
}

struct hostent *gethostbyname(const char *name)
{
    recordLookup(name);
    return NEXT(gethostbyname)(name);
}

struct hostent *gethostbyname2(const char *name, int family)
{
    recordLookup(name);
    return NEXT(gethostbyname2)(name, family);
}

int gethostbyname_r(const char *name, struct hostent *entry, char *buffer, size_t length, struct hostent **result,
                    int *error)
{
    recordLookup(name);
    return NEXT(gethostbyname_r)(name, entry, buffer, length, result, error);
}

int gethostbyname2_r(const char *name, int family, struct hostent *entry, char *buffer, size_t length,
                     struct hostent **result, int *error)
{
    recordLookup(name);
    return NEXT(gethostbyname2_r)(name, family, entry, buffer, length, result, error);
}

} // extern "C"
