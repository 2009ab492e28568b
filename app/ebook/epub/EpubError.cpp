/*
 * The classes share one pattern: the constructor hands the message up to Failure, then calls
 * updateWhat() itself. Virtual calls made inside a base constructor reach only the base's version,
 * so each subclass repeats the call once its own overrides apply.
 */
#include "ebook/epub/EpubError.h"

namespace kestrava::epub {

EpubError::EpubError(QString message)
    : Failure(std::move(message))
{
    updateWhat();
}

Berror::Berror(QString message)
    : EpubError(std::move(message))
{
    updateWhat();
}

QString Berror::toString() const
{
    return QStringLiteral("Berror(message: ") + message() + QLatin1Char(')');
}

ArchiveError::ArchiveError(QString message)
    : EpubError(std::move(message))
{
    updateWhat();
}

QString ArchiveError::toString() const
{
    return QStringLiteral("ArchiveError: ") + message();
}

FormatError::FormatError(QString message)
    : EpubError(std::move(message))
{
    updateWhat();
}

QString FormatError::toString() const
{
    return QStringLiteral("FormatError: ") + message();
}

} // namespace kestrava::epub
