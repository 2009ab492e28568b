/*
 * Gives the abstract player's destructor and its error's constructor their definitions.
 */
#include "audio/PlatformPlayer.h"

namespace kestrava {

PlayerError::PlayerError(QString message)
    : Failure(std::move(message))
{
}

PlatformPlayer::~PlatformPlayer() = default;

} // namespace kestrava
