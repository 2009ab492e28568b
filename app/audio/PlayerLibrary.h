#pragma once

#include "audio/PlatformPlayer.h"

#include <memory>

namespace kestrava {

// The application's platform player on Qt Multimedia lies in a library of its
// own, "kestrava_player" (see core/ApplicationLibrary.h), so that Qt
// Multimedia, the media backend and GIO load with the first play, not with the
// first screen. Opening it also lets the media backend trust the deployment's
// CA file (MediaTls.h).

// A new player from the library; fails with a PlayerError when the library
// cannot be opened. The engine's player factory.
std::unique_ptr<PlatformPlayer> playerFromLibrary();

// Opens the library on a worker thread without making a player, so that the
// first play does not wait for Qt Multimedia to load. A library that cannot be
// opened fails again, with its message, at the first play.
void openPlayerLibraryAhead();

// The library's entry: a new player, owned by the caller.
using PlayerLibraryEntry = PlatformPlayer *(*)();
inline constexpr char playerLibraryName[] = "kestrava_player";
inline constexpr char playerLibraryEntry[] = "kestrava_create_platform_player";

} // namespace kestrava
