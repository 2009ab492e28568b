#include "audio/PlatformPlayer.h"

namespace kestrava {

PlayerError::PlayerError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

PlatformPlayer::~PlatformPlayer() = default;

} // namespace kestrava
