/* A library for LD_PRELOAD that makes work of the program hang for ever, as
 * a file system that no longer answers or a decoder that never returns would:
 *
 *   KESTRAVA_STALL_OPEN=SUFFIX   every open() of a path that ends in SUFFIX
 *   KESTRAVA_STALL_INFLATE=1     every zlib inflate() on a thread of a pool
 *                                (named "Thread (pooled)"), where pictures are decoded
 *
 * Before it hangs it writes a line to the file KESTRAVA_STALL_LOG: "open PATH"
 * or "inflate". Built without the sanitizers; the sanitizer runtime of a
 * program that has one must come before this library in LD_PRELOAD. */

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

[[noreturn]] void hang(const char *what, const char *path)
{
    if (const char *log = getenv("KESTRAVA_STALL_LOG")) {
        using Open = int (*)(const char *, int, ...);
        static const auto realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
        const int fd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char line[4200];
            const int length = snprintf(line, sizeof line, "%s%s%s\n", what, path ? " " : "", path ? path : "");
            if (length > 0)
                (void)!write(fd, line, size_t(length) < sizeof line ? size_t(length) : sizeof line - 1);
            close(fd);
        }
    }
    for (;;)
        pause();
}

bool stallsOpen(const char *path)
{
    const char *suffix = getenv("KESTRAVA_STALL_OPEN");
    if (suffix == nullptr || *suffix == '\0' || path == nullptr)
        return false;
    const size_t length = strlen(path), suffixLength = strlen(suffix);
    return length >= suffixLength && strcmp(path + length - suffixLength, suffix) == 0;
}

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The mode is there only when the flags create a file.
#define KESTRAVA_MODE_OF(flags) \
    mode_t mode = 0; \
    if (((flags) & (O_CREAT | O_TMPFILE)) != 0) { \
        va_list arguments; \
        va_start(arguments, flags); \
        mode = mode_t(va_arg(arguments, int)); \
        va_end(arguments); \
    }

extern "C" {

int open(const char *path, int flags, ...)
{
    KESTRAVA_MODE_OF(flags)
    if (stallsOpen(path))
        hang("open", path);
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    KESTRAVA_MODE_OF(flags)
    if (stallsOpen(path))
        hang("open", path);
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...)
{
    KESTRAVA_MODE_OF(flags)
    if (stallsOpen(path))
        hang("open", path);
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat");
    return real(folder, path, flags, mode);
}

int openat64(int folder, const char *path, int flags, ...)
{
    KESTRAVA_MODE_OF(flags)
    if (stallsOpen(path))
        hang("open", path);
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat64");
    return real(folder, path, flags, mode);
}

// zlib's inflate(z_streamp, int), with the stream left opaque.
int inflate(void *stream, int flush)
{
    if (getenv("KESTRAVA_STALL_INFLATE") != nullptr) {
        char name[32] = {};
        if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && strcmp(name, "Thread (pooled)") == 0)
            hang("inflate", nullptr);
    }
    static const auto real = next<int (*)(void *, int)>("inflate");
    return real(stream, flush);
}

} // extern "C"
