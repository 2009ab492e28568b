#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

namespace kestrava {

// Replaces `file` with exactly `bytes`, never leaving a partly written target:
// the bytes go into "datei" inside a fresh temporary folder beside the target,
// are flushed to the disk, and that file is renamed over the target. Missing
// parent folders are created. Throws FileSystemError with the step that failed;
// the temporary folder is removed on success and on failure.
void saveAppFileNow(const QString &file, const QByteArray &bytes);

// The same on a worker thread, resuming the caller on its own thread.
QCoro::Task<void> saveAppFile(QString file, QByteArray bytes);

} // namespace kestrava
