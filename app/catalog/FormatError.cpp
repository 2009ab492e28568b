#include "catalog/FormatError.h"

namespace kestrava {

FormatError::FormatError(QString message) : m_message(std::move(message)), m_what(toString().toUtf8()) {}

QString FormatError::toString() const
{
    return QStringLiteral("FormatException: ") + m_message;
}

} // namespace kestrava
