#pragma once

#include "speech/SpeechEngine.h"

#include <memory>

namespace kestrava {

// The speech engine on Qt TextToSpeech lies in a library of its own,
// "kestrava_speech" (see core/ApplicationLibrary.h), so that Qt
// TextToSpeech, its plug-in and the platform's speech service load only when
// something is to be said, never with the first screen.

// An engine that opens the library on a worker thread, then makes the
// library's engine and speaks through it. Until then its status is
// `starting` and the last text waits; a library that cannot be opened leaves
// it unavailable. The library's engine in turn finds its voice on a thread of
// its own, so that nothing of this waits on the user-interface thread.
std::unique_ptr<SpeechEngine> speechFromLibrary();

// The application's one engine, made on first access (on the user-interface
// thread) and never released: the reader's reading aloud and the spoken
// titles share it.
SpeechEngine &applicationSpeech();
// The same once it is made; nullptr before, so that asking makes nothing.
SpeechEngine *applicationSpeechIfMade();
// For tests: `engine` (owned by the caller) in place of the application's
// engine, before that is made; nullptr lets the next access make it.
void useApplicationSpeech(SpeechEngine *engine);

// The library's entry: a new engine on the calling thread, owned by the caller.
using SpeechLibraryEntry = SpeechEngine *(*)();
inline constexpr char speechLibraryName[] = "kestrava_speech";
inline constexpr char speechLibraryEntry[] = "kestrava_create_speech_engine";

} // namespace kestrava
