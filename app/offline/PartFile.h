#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <utility>

class QFile;

namespace kestrava {

// The file that a download writes as its body arrives, on a writer thread:
// the pieces are gathered into batches of `batchBytes`, written one after the
// other while the next ones are being received; only when `pendingBytes`
// wait for the disk does the download wait too. So neither the
// user-interface thread waits for the disk nor memory grows with the file.
// Every failure is a FileSystemError with the operating system's error code.
class PartFile
{
public:
    static constexpr qint64 batchBytes = 512 * 1024;
    static constexpr qint64 pendingBytes = 1024 * 1024;

    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Opens `path` for writing, creating it; keeps what it holds when `keep`,
    // else empties it.
    static QCoro::Task<std::unique_ptr<PartFile>> open(QString path, bool keep);

    const QString &path() const { return m_path; }
    // The bytes handed over so far, written or still on their way.
    qint64 size() const { return m_size; }

    // Takes `piece`; waits only when a full batch must wait for the one before it.
    QCoro::Task<void> append(QByteArray piece);
    // Writes what is left, flushes the file to the disk and closes it.
    QCoro::Task<void> finish();

private:
    PartFile(QString path, std::shared_ptr<QFile> file, qint64 size);
    QCoro::Task<void> writeBatch();

    QString m_path;
    std::shared_ptr<QFile> m_file;
    qint64 m_size = 0;
    QByteArray m_batch;
    // The writes handed over, oldest first, with their bytes; each starts when the one before has ended.
    QList<std::pair<QFuture<void>, qint64>> m_writes;
    qint64 m_pending = 0;
};

} // namespace kestrava
