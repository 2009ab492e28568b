#include "core/AtomicSave.h"

#include "core/FileSystemError.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace kestrava {

namespace {

namespace fs = std::filesystem;

QString fromPath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

[[noreturn]] void fail(const QString &message, const fs::path &path, int errorNumber)
{
    throw FileSystemError::fromErrno(message, fromPath(path), errorNumber);
}

fs::path createTemporaryFolder(const fs::path &parent)
{
    std::string pattern = (parent / "XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        fail(QStringLiteral("Temporärer Ordner konnte nicht angelegt werden"), parent, errno);
    return fs::path(pattern);
}

void writeAndFlush(const fs::path &path, const QByteArray &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(QStringLiteral("Datei konnte nicht angelegt werden"), path, errno);

    const char *data = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            fail(QStringLiteral("Datei konnte nicht geschrieben werden"), path, error);
        }
        data += written;
        remaining -= written;
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail(QStringLiteral("Datei konnte nicht auf den Datenträger geschrieben werden"), path, error);
    }
    if (::close(fd) != 0)
        fail(QStringLiteral("Datei konnte nicht geschlossen werden"), path, errno);
}

void removeTemporaryFolder(const fs::path &folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    if (error)
        fail(QStringLiteral("Temporärer Ordner konnte nicht gelöscht werden"), folder, error.value());
}

// Makes the rename itself survive a power cut; the content was flushed before.
void flushFolder(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void saveAppFileNow(const QString &file, const QByteArray &bytes)
{
    const fs::path target = fs::path(file.toStdString());
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");

    std::error_code error;
    fs::create_directories(parent, error);
    if (error)
        fail(QStringLiteral("Ordner konnte nicht angelegt werden"), parent, error.value());

    const fs::path temporary = createTemporaryFolder(parent);
    try {
        const fs::path written = temporary / "datei";
        writeAndFlush(written, bytes);
        if (::rename(written.c_str(), target.c_str()) != 0)
            fail(QStringLiteral("Datei konnte nicht ersetzt werden"), target, errno);
    } catch (const FileSystemError &) {
        removeTemporaryFolder(temporary);
        throw;
    }
    removeTemporaryFolder(temporary);
    flushFolder(parent);
}

QCoro::Task<void> saveAppFile(QString file, QByteArray bytes)
{
    // The future is built in a statement of its own: GCC 12 frees the captures of
    // a lambda twice when it stands inside a co_await expression.
    QFuture<void> saved = QtConcurrent::run(&saveAppFileNow, std::move(file), std::move(bytes));
    co_await saved;
}

} // namespace kestrava
