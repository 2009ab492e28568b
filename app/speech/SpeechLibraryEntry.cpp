// The entry of the speech library (see SpeechLibrary.h): the speech engine on
// Qt TextToSpeech, built with its own copy of the speech interface, so that
// nothing in it depends on the application module.

#include "speech/PlatformSpeech.h"
#include "speech/SpeechLibrary.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT kestrava::SpeechEngine *kestrava_create_speech_engine()
{
    return new kestrava::PlatformSpeech;
}

// The entry's type is the one the application resolves.
static_assert(std::is_same_v<decltype(&kestrava_create_speech_engine), kestrava::SpeechLibraryEntry>);
