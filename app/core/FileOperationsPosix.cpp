/*
 * Carries out the file steps with POSIX calls and turns their failures into FileSystemError
 * through fail(), except in flushFolder(), which ignores them. A new file is written and flushed
 * before replaceFile() gives it its final name, and flushFolder() then secures the rename itself.
 * readDataFile() stands apart: it opens first, checks what it opened by the descriptor, and only
 * then reads.
 */
#include "core/FileOperations.h"

#include "core/FileSystemError.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kestrava::files {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const QString &message, const QString &path, int errorNumber)
{
    throw FileSystemError::fromErrno(message, path, errorNumber);
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

QString parentFolder(const QString &file)
{
    // "a/b.json" gives "a"; "b.json" has no parent part and gives ".", so the result can always be
    // opened or joined with a name.
    const fs::path path(file.toStdString());
    return path.has_parent_path() ? QString::fromStdString(path.parent_path().string()) : QStringLiteral(".");
}

void createFolders(const QString &folder)
{
    std::error_code error;
    fs::create_directories(fs::path(folder.toStdString()), error);
    if (error)
        fail(QStringLiteral("Ordner konnte nicht angelegt werden"), folder, error.value());
}

QString createTemporaryFolder(const QString &parent)
{
    // mkdtemp() overwrites the six X in place, so the pattern must be a writable buffer of its
    // own, and afterwards it holds the finished path.
    QByteArray pattern = nativePath(parent) + "/XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        fail(QStringLiteral("Temporärer Ordner konnte nicht angelegt werden"), parent, errno);
    return QFile::decodeName(pattern);
}

void writeNewFile(const QString &file, const QByteArray &bytes)
{
    // O_EXCL makes an existing file a failure (EEXIST) instead of overwriting it.
    const int fd = ::open(nativePath(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(QStringLiteral("Datei konnte nicht angelegt werden"), file, errno);

    const char *data = bytes.constData();
    qsizetype remaining = bytes.size();
    // write() may take less than it was given: if 4 of 10 bytes are written, the next round starts
    // 4 bytes further with 6 left. Empty content skips the loop but still leaves a flushed, empty
    // file.
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Kept before close(), which may set errno itself and hide the real cause.
            const int error = errno;
            ::close(fd);
            fail(QStringLiteral("Datei konnte nicht geschrieben werden"), file, error);
        }
        data += written;
        remaining -= written;
    }
    // The content must be on the disk before the file is renamed, or a power cut could leave the
    // new name with missing data.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail(QStringLiteral("Datei konnte nicht auf den Datenträger geschrieben werden"), file, error);
    }
    if (::close(fd) != 0)
        fail(QStringLiteral("Datei konnte nicht geschlossen werden"), file, errno);
}

void replaceFile(const QString &from, const QString &to)
{
    // rename() swaps the name in one step, but only within one file system; across two it fails
    // with EXDEV.
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        fail(QStringLiteral("Datei konnte nicht ersetzt werden"), to, errno);
}

void appendToFile(QFile &file, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(file.handle(), data, static_cast<size_t>(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Datei konnte nicht geschrieben werden"), file.fileName(), errno);
        }
        data += written;
        remaining -= written;
    }
}

void flushToDisk(QFile &file)
{
    // flush() first hands QFile's own buffer to the system, because fsync() covers only what the
    // system already has.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        fail(QStringLiteral("Datei konnte nicht auf den Datenträger geschrieben werden"), file.fileName(), errno);
}

int lastErrorCode()
{
    return errno;
}

bool isDiskFull(int code)
{
    // EDQUOT is the user's used-up quota; the disk itself may still have room.
    return code == ENOSPC || code == EDQUOT;
}

void flushFolder(const QString &folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeFolder(const QString &folder)
{
    std::error_code error;
    fs::remove_all(fs::path(folder.toStdString()), error);
    if (error)
        fail(QStringLiteral("Temporärer Ordner konnte nicht gelöscht werden"), folder, error.value());
}

std::optional<QByteArray> readDataFile(const QString &file, qint64 maxBytes)
{
    // A pipe opens at once without a writer, a terminal never becomes the
    // controlling one; what was opened is then told by the descriptor itself.
    const int fd = ::open(nativePath(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // ENOTDIR means that something on the way to the file is not a folder, so the file cannot
        // exist either.
        if (error == ENOENT || error == ENOTDIR)
            return std::nullopt;
        // A socket, or a device without its driver.
        if (error == ENXIO || error == EOPNOTSUPP)
            throw UnusableFileError(QStringLiteral("Keine gewöhnliche Datei"), file, error);
        fail(QStringLiteral("Datei kann nicht geöffnet werden"), file, error);
    }
    // From here on every way out closes the descriptor, the throwing ones included.
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat status;
    // Asking the descriptor and not the path ensures that the file checked is the one read, even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0)
        fail(QStringLiteral("Datei kann nicht geöffnet werden"), file, errno);
    // A folder fails as reading it would.
    if (S_ISDIR(status.st_mode))
        fail(QStringLiteral("Datei kann nicht gelesen werden"), file, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw UnusableFileError(QStringLiteral("Keine gewöhnliche Datei"), file);
    const auto tooLarge = [&] { throw UnusableFileError(QStringLiteral("Datei ist zu groß"), file); };
    if (status.st_size > maxBytes)
        tooLarge();

    // One byte beyond the size shows a file that has grown meanwhile.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // A file of 10 bytes gets a buffer of 11: the first read usually fills 10, the next
        // returns 0 and ends the loop. If it has grown and fills all 11, the buffer doubles to 22,
        // but never beyond maxBytes + 1; filling that last byte proves the file too large.
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                tooLarge();
            bytes.resize(qsizetype(std::min<qint64>(qint64(filled) * 2, maxBytes + 1)));
        }
        // The step above leaves room for at least one byte; a read of zero bytes would return 0
        // and look like the end of the file.
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Datei kann nicht gelesen werden"), file, errno);
        }
        filled += count;
    }
    // Cuts off the spare bytes, which were never initialised.
    bytes.truncate(filled);
    return bytes;
}

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace kestrava::files
