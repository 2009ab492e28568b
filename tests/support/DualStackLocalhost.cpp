#include "DualStackLocalhost.h"

#include <atomic>
#include <dlfcn.h>
#include <initializer_list>
#include <netdb.h>
#include <strings.h>

namespace {

std::atomic<bool> dualStack{false};

using GetAddrInfo = int (*)(const char *, const char *, const addrinfo *, addrinfo **);

// The C library's getaddrinfo(), or the sanitizer's in front of it.
GetAddrInfo systemGetAddrInfo()
{
    static const auto next = reinterpret_cast<GetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return next;
}

} // namespace

namespace testing {

void resolveLocalhostDualStack()
{
    dualStack = true;
}

} // namespace testing

// Found before the C library's by the program and every library it loads.
extern "C" int getaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **result)
{
    if (!dualStack || node == nullptr || ::strcasecmp(node, "localhost") != 0)
        return systemGetAddrInfo()(node, service, hints, result);

    // Each address resolved by the C library itself, with the caller's family,
    // socket type and flags, so that the joined list is one that freeaddrinfo()
    // releases node by node.
    addrinfo numeric = hints != nullptr ? *hints : addrinfo{};
    numeric.ai_flags |= AI_NUMERICHOST;
    addrinfo *joined = nullptr;
    addrinfo **tail = &joined;
    int failure = EAI_NONAME;
    for (const char *address : {"::1", "127.0.0.1"}) {
        addrinfo *found = nullptr;
        const int status = systemGetAddrInfo()(address, service, &numeric, &found);
        if (status != 0) {
            failure = status;
            continue;
        }
        *tail = found;
        while (*tail != nullptr)
            tail = &(*tail)->ai_next;
    }
    if (joined == nullptr)
        return failure;
    *result = joined;
    return 0;
}
