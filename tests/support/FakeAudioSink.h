#pragma once

// No sound card and no sound server needed: with every real audio sink and
// device provider ranked out, GStreamer's automatic sink falls back to a fake
// sink that still keeps time. It also keeps the tests silent.

#include <QByteArray>

namespace testing {

// The value of GST_PLUGIN_FEATURE_RANK for this process or a child's environment.
inline constexpr char fakeAudioSinkRanks[] =
    "pulsesink:NONE,alsasink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,pipewiresink:NONE,"
    "pulsedeviceprovider:NONE,alsadeviceprovider:NONE,pipewiredeviceprovider:NONE";

// For this process; call it before the first player is made.
inline void playIntoFakeAudioSink()
{
    qputenv("GST_PLUGIN_FEATURE_RANK", fakeAudioSinkRanks);
}

} // namespace testing
