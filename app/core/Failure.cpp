/*
 * Stores the message and the UTF-8 bytes behind what().
 */
#include "core/Failure.h"

namespace kestrava {

Failure::Failure(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

QString Failure::toString() const
{
    return m_message;
}

void Failure::updateWhat()
{
    // During construction, toString() resolves to the class whose constructor is running.
    m_what = toString().toUtf8();
}

} // namespace kestrava
