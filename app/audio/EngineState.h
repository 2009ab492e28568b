#pragma once

#include <QString>

namespace kestrava {

// The state that the platform player reports.
enum class EngineState {
    stopped,
    playing,
    paused,
    completed, // the end of the file was reached
    disposed,
};

// "stopped", "playing", … for diagnostics and for QML.
QString stateName(EngineState state);

} // namespace kestrava
