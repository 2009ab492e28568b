#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testing {

// Reads a whole file; a null array when it cannot be read.
QByteArray readFile(const QString &path);
// Writes a whole file, creating its folder; fails the calling test on error.
bool writeFile(const QString &path, const QByteArray &bytes);
// The names in a folder, hidden ones included, without "." and "..".
QStringList entriesOf(const QString &folder);

} // namespace testing
