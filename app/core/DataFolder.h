#pragma once

#include "core/Environment.h"

#include <QString>

namespace kestrava {

// The folder that holds the application's files: "$LOCALAPPDATA/kestrava-jugend",
// else "$HOME/AppData/Local/kestrava-jugend" ("$USERPROFILE" when HOME is absent).
// Neither creates nor checks the folder. Throws FileSystemError
// "Benutzerordner nicht verfügbar" (empty path) when no base is known.
QString appDataDirectory(const Environment &environment);
QString appDataDirectory();

} // namespace kestrava
