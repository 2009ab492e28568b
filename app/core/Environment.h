#pragma once

#include <QHash>
#include <QString>

namespace kestrava {

// Environment variables by name. A variable that is absent is missing from the
// map; one that is present may be empty.
using Environment = QHash<QString, QString>;

// The variables of this process, read once when first asked for, so that every
// reader in a run sees the same values.
const Environment &processEnvironment();

} // namespace kestrava
