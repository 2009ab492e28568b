#include "offline/PartFile.h"

#include "core/FileOperations.h"
#include "core/FileSystemError.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrava {

namespace {

[[noreturn]] void fail(const QString &message, const QFile &file, int code)
{
    throw FileSystemError(message, file.fileName(), code);
}

std::shared_ptr<QFile> openFile(const QString &path, bool keep)
{
    auto file = std::make_shared<QFile>(path);
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
                                     | (keep ? QIODevice::Append : QIODevice::Truncate);
    if (!file->open(mode))
        fail(QStringLiteral("Datei konnte nicht angelegt werden"), *file, files::lastErrorCode());
    return file;
}

void writeAll(const std::shared_ptr<QFile> &file, const QByteArrayList &pieces)
{
    for (const QByteArray &piece : pieces) {
        const char *data = piece.constData();
        qint64 remaining = piece.size();
        while (remaining > 0) {
            const qint64 written = file->write(data, remaining);
            if (written < 0)
                fail(QStringLiteral("Datei konnte nicht geschrieben werden"), *file, files::lastErrorCode());
            data += written;
            remaining -= written;
        }
    }
}

void flushAndClose(const std::shared_ptr<QFile> &file)
{
    files::flushToDisk(*file);
    file->close();
    if (file->error() != QFileDevice::NoError)
        fail(QStringLiteral("Datei konnte nicht geschlossen werden"), *file, files::lastErrorCode());
}

} // namespace

PartFile::PartFile(QString path, std::shared_ptr<QFile> file, qint64 size)
    : m_path(std::move(path))
    , m_file(std::move(file))
    , m_size(size)
{
}

// A batch still being written holds its own reference to the file, which
// closes once the worker is done with it.
PartFile::~PartFile() = default;

QCoro::Task<std::unique_ptr<PartFile>> PartFile::open(QString path, bool keep)
{
    QFuture<std::shared_ptr<QFile>> opening = QtConcurrent::run(&openFile, path, keep);
    std::shared_ptr<QFile> file = co_await opening;
    const qint64 size = file->size();
    co_return std::unique_ptr<PartFile>(new PartFile(std::move(path), std::move(file), size));
}

QCoro::Task<void> PartFile::append(QByteArray piece)
{
    m_size += piece.size();
    m_batchBytes += piece.size();
    m_batch.append(std::move(piece));
    if (m_batchBytes < batchBytes)
        co_return;
    QCoro::Task<void> writing = writeBatch();
    co_await writing;
}

QCoro::Task<void> PartFile::writeBatch()
{
    if (!m_batch.isEmpty()) {
        const qint64 bytes = std::exchange(m_batchBytes, 0);
        QByteArrayList pieces = std::exchange(m_batch, QByteArrayList());
        std::shared_ptr<QFile> file = m_file;
        // After the write before it, and not at all once one has failed: its failure passes on.
        QFuture<void> written;
        if (m_writes.isEmpty()) {
            written = QtConcurrent::run(&writeAll, std::move(file), std::move(pieces));
        } else {
            QFuture<void> before = m_writes.constLast().first;
            written = before.then(QtFuture::Launch::Async, [file, pieces] { writeAll(file, pieces); });
        }
        m_writes.append({written, bytes});
        m_pending += bytes;
    }
    while (!m_writes.isEmpty() && (m_pending > pendingBytes || m_writes.constFirst().first.isFinished())) {
        auto [oldest, bytes] = m_writes.takeFirst();
        m_pending -= bytes;
        co_await oldest;
    }
}

QCoro::Task<void> PartFile::finish()
{
    QCoro::Task<void> writing = writeBatch();
    co_await writing;
    while (!m_writes.isEmpty()) {
        QFuture<void> oldest = m_writes.takeFirst().first;
        co_await oldest;
    }
    m_pending = 0;
    QFuture<void> closing = QtConcurrent::run(&flushAndClose, m_file);
    co_await closing;
}

} // namespace kestrava
