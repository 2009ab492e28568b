/*
 * Maps each engine state to a fixed lower-case word; a value outside the enumeration falls through
 * the switch and gives a null string.
 */
#include "audio/EngineState.h"

namespace kestrava {

QString stateName(EngineState state)
{
    switch (state) {
    case EngineState::stopped: return QStringLiteral("stopped");
    case EngineState::playing: return QStringLiteral("playing");
    case EngineState::paused: return QStringLiteral("paused");
    case EngineState::completed: return QStringLiteral("completed");
    case EngineState::disposed: return QStringLiteral("disposed");
    }
    return QString();
}

} // namespace kestrava
