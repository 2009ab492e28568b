/*
 * Places a pipe, a device link or a sparse file at a path for a test, and unblocks a reader left
 * waiting on such a pipe.
 */
#include "support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing {

bool placeHostile(const QString &path, Hostile kind)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    // An existing file at `path` makes the pipe and link cases fail, while the regular file cases
    // truncate it.
    switch (kind) {
    case Hostile::Pipe: return ::mkfifo(name.constData(), 0600) == 0;
    case Hostile::EndlessDevice: return ::symlink("/dev/zero", name.constData()) == 0;
    case Hostile::Oversized:
    case Hostile::Huge: {
        QFile file(path);
        const qint64 size = kind == Hostile::Oversized ? 64 * 1024 + 1 : 800'000'000;
        return file.open(QIODevice::WriteOnly) && file.resize(size);
    }
    }
    return false;
}

void releasePipe(const QString &path)
{
    // Opens only when someone reads it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // Closing the last writer ends the read; without a reader the open has failed at once.
    if (fd >= 0)
        ::close(fd);
}

} // namespace testing
