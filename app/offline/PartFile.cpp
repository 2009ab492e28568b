#include "offline/PartFile.h"

#include "core/FileOperations.h"
#include "core/FileSystemError.h"

#include <QCoroFuture>
#include <QFile>
#include <QThreadPool>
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

// The one thread that writes the parts, each file's batches in the order they
// were handed over. Made on first use and kept: its thread ends when idle.
QThreadPool &writer()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

// A batch that fails closes the file, so that the later ones write nothing
// and the part stays the start of the body, without a gap.
void writeAll(const std::shared_ptr<QFile> &file, const QByteArray &batch)
{
    try {
        files::appendToFile(*file, batch);
    } catch (const FileSystemError &) {
        file->close();
        throw;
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
    if (m_batch.isEmpty())
        m_batch.reserve(batchBytes + piece.size());
    m_batch.append(piece);
    if (m_batch.size() < batchBytes)
        co_return;
    QCoro::Task<void> writing = writeBatch();
    co_await writing;
}

QCoro::Task<void> PartFile::writeBatch()
{
    if (!m_batch.isEmpty()) {
        const qint64 bytes = m_batch.size();
        // On the writer's one thread, after the batches before it.
        QFuture<void> written = QtConcurrent::run(&writer(), &writeAll, m_file, std::exchange(m_batch, QByteArray()));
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
