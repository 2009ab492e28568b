#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>

class QThreadPool;

namespace kestrava {

// Replaces `file` with exactly `bytes`, never leaving a partly written target:
// the bytes go into "datei" inside a fresh temporary folder beside the target,
// are flushed to the disk, and that file is renamed over the target. Missing
// parent folders are created. Throws FileSystemError with the step that failed;
// the temporary folder is removed on success and on failure.
void saveAppFileNow(const QString &file, const QByteArray &bytes);

// The same on a thread of the saves (saveThreads), resuming the caller on its own thread.
QCoro::Task<void> saveAppFile(QString file, QByteArray bytes);

// The threads that save: apart from Qt's global pool, which parses, reads and
// works out the rest, so that no amount of that work holds up a save (and a
// cover's decoding has threads of its own too). Owned by the application
// object, whose end waits for the saves under way.
QThreadPool &saveThreads();

// Waits until the saves handed to saveThreads() so far have ended, at most
// `timeout`; false when some still run.
bool waitForSaves(std::chrono::milliseconds timeout);

} // namespace kestrava
