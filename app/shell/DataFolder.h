#pragma once

#include <QHash>
#include <QString>

namespace kestrava {

// The environment variables that decide where the data folder lies. A variable
// that is absent is missing from the map; one that is present may be empty.
using Environment = QHash<QString, QString>;

// The variables of this process, read once when first asked for, so that every
// caller in a run sees the same folder.
const Environment &processEnvironment();

// The folder that holds the application's files: "$LOCALAPPDATA/kestrava-jugend",
// else "$HOME/AppData/Local/kestrava-jugend" ("$USERPROFILE" when HOME is absent).
// Neither creates nor checks the folder. Throws FileSystemError
// "Benutzerordner nicht verfügbar" (empty path) when no base is known.
QString appDataDirectory(const Environment &environment);
QString appDataDirectory();

} // namespace kestrava
