#pragma once

#include "core/Failure.h"

#include <QString>

namespace kestrava {

// A failed file-system operation: what went wrong, on which path, and the
// operating system's error code when there is one (0 otherwise): errno on
// POSIX systems, GetLastError's code on Windows.
class FileSystemError : public Failure
{
public:
    FileSystemError(QString message, QString path, int osErrorCode = 0);

    const QString &path() const { return m_path; }
    int osErrorCode() const { return m_osErrorCode; }

    // The form written into diagnostic lines, e.g.
    // "FileSystemError: Datei kann nicht geschrieben werden, path = '/x/datei' (OS Error: No space left on device, errno = 28)".
    QString toString() const override;

    void raise() const override { throw *this; }
    FileSystemError *clone() const override { return new FileSystemError(*this); }

    // Builds the error for a failed call that set errno.
    static FileSystemError fromErrno(const QString &message, const QString &path, int errorNumber);

private:
    QString m_path;
    int m_osErrorCode;
};

// Something in a data file's place that the application does not read: not a
// regular file, or larger than such a file can be. Its callers treat it as a
// file that is not there, with a diagnostic line.
class UnusableFileError : public FileSystemError
{
public:
    using FileSystemError::FileSystemError;

    void raise() const override { throw *this; }
    UnusableFileError *clone() const override { return new UnusableFileError(*this); }
};

} // namespace kestrava
