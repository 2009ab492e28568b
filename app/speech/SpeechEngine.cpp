/*
 * Holds the speech interface's only hand-written out-of-line definition.
 */
#include "speech/SpeechEngine.h"

namespace kestrava {

// Needed even though the class is abstract: derived destructors call it.
SpeechEngine::~SpeechEngine() = default;

} // namespace kestrava
