#pragma once

#include <QByteArray>
#include <QString>

class QFile;

#include <optional>

// The file operations beneath the atomic save and the reading of small data
// files, one implementation per operating system (FileOperationsPosix.cpp,
// FileOperationsWindows.cpp). Each throws FileSystemError with the
// step that failed, the path and the operating system's error code.
namespace kestrava::files {

// The folder that holds `file` ("." for a bare name).
QString parentFolder(const QString &file);

// Creates `folder` and every missing folder above it; an existing folder is no error.
void createFolders(const QString &folder);

// Creates a folder with a new generated name inside `parent` and returns its path.
QString createTemporaryFolder(const QString &parent);

// Writes `bytes` into the new file `file` and flushes them to the disk.
void writeNewFile(const QString &file, const QByteArray &bytes);

// Renames `from` to `to`, replacing a file there in one step.
void replaceFile(const QString &from, const QString &to);

// Writes all of `bytes` at the end of `file`, which is open for writing
// (unbuffered): the failure carries the operating system's error code.
void appendToFile(QFile &file, const QByteArray &bytes);

// Flushes what has been written to `file`, which is open for writing, to the disk.
void flushToDisk(QFile &file);

// The operating system's error code of the last failed call on this thread
// (errno, GetLastError), for a failure that Qt reported without it.
int lastErrorCode();

// Whether an operating system's error code says that the disk, or the user's
// share of it, is full.
bool isDiskFull(int code);

// Makes the renames inside `folder` survive a power cut, where the system
// needs a step of its own for that; failures are ignored.
void flushFolder(const QString &folder);

// Deletes `folder` with everything in it.
void removeFolder(const QString &folder);

// The most that a small data file of the application holds (a kept place, a
// reading position, the type size): a few dozen bytes in practice.
inline constexpr qint64 smallFileLimit = 64 * 1024;

// The whole content of the regular file `file`, or none when the file or one
// of its folders does not exist (on Windows the error codes 2 and 3). Opening
// never waits and nothing else is read: in the file's place a folder, a
// device, a pipe or a socket (on Windows also a link or another reparse
// point), and a file of more than `maxBytes`, throw UnusableFileError.
std::optional<QByteArray> readDataFile(const QString &file, qint64 maxBytes);

// The operating system's description of one of its error codes.
QString systemErrorText(int code);

} // namespace kestrava::files
