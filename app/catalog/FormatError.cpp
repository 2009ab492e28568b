/*
 * Builds a format failure from its message and gives its text form with a fixed prefix.
 */
#include "catalog/FormatError.h"

namespace kestrava {

FormatError::FormatError(QString message)
    : Failure(std::move(message))
{
    updateWhat();
}

QString FormatError::toString() const
{
    return QStringLiteral("FormatException: ") + message();
}

} // namespace kestrava
