#include "core/AtomicSave.h"

#include "core/FileOperations.h"
#include "core/FileSystemError.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrava {

void saveAppFileNow(const QString &file, const QByteArray &bytes)
{
    const QString parent = files::parentFolder(file);
    files::createFolders(parent);

    const QString temporary = files::createTemporaryFolder(parent);
    try {
        const QString written = temporary + QStringLiteral("/datei");
        files::writeNewFile(written, bytes);
        files::replaceFile(written, file);
    } catch (const FileSystemError &) {
        files::removeFolder(temporary);
        throw;
    }
    files::removeFolder(temporary);
    files::flushFolder(parent);
}

QCoro::Task<void> saveAppFile(QString file, QByteArray bytes)
{
    // The future is built in a statement of its own: GCC 12 frees the captures of
    // a lambda twice when it stands inside a co_await expression.
    QFuture<void> saved = QtConcurrent::run(&saveThreads(), &saveAppFileNow, std::move(file), std::move(bytes));
    co_await saved;
}

QThreadPool &saveThreads()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(4);
    }
    return *pool;
}

bool waitForSaves(std::chrono::milliseconds timeout)
{
    return saveThreads().waitForDone(int(timeout.count()));
}

} // namespace kestrava
