#include "shell/FileSystemError.h"

#include <cstring>

namespace kestrava {

FileSystemError::FileSystemError(QString message, QString path, int osErrorCode)
    : m_message(std::move(message))
    , m_path(std::move(path))
    , m_osErrorCode(osErrorCode)
    , m_what(toString().toUtf8())
{
}

QString FileSystemError::toString() const
{
    QString text = QStringLiteral("FileSystemError: ") + m_message;
    if (!m_path.isEmpty())
        text += QStringLiteral(", path = '%1'").arg(m_path);
    if (m_osErrorCode != 0)
        text += QStringLiteral(" (OS Error: %1, errno = %2)")
                    .arg(QString::fromLocal8Bit(std::strerror(m_osErrorCode)))
                    .arg(m_osErrorCode);
    return text;
}

FileSystemError FileSystemError::fromErrno(const QString &message, const QString &path, int errorNumber)
{
    return FileSystemError(message, path, errorNumber);
}

} // namespace kestrava
