/*
 * Stores the path and system code beside the message and builds the diagnostic text from them,
 * leaving out what is not set.
 */
#include "core/FileSystemError.h"

#include "core/FileOperations.h"

namespace kestrava {

FileSystemError::FileSystemError(QString message, QString path, int osErrorCode)
    : Failure(std::move(message))
    , m_path(std::move(path))
    , m_osErrorCode(osErrorCode)
{
    updateWhat();
}

QString FileSystemError::toString() const
{
    QString text = QStringLiteral("FileSystemError: ") + message();
    // With an empty path and code 0, a message "X" gives just "FileSystemError: X".
    if (!m_path.isEmpty())
        text += QStringLiteral(", path = '%1'").arg(m_path);
    if (m_osErrorCode != 0)
        text +=
            QStringLiteral(" (OS Error: %1, errno = %2)").arg(files::systemErrorText(m_osErrorCode)).arg(m_osErrorCode);
    return text;
}

FileSystemError FileSystemError::fromErrno(const QString &message, const QString &path, int errorNumber)
{
    return FileSystemError(message, path, errorNumber);
}

} // namespace kestrava
