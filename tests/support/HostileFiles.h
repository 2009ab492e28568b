#pragma once

#include <QString>

namespace testing {

// What may stand in a data file's place after a crash, a mistake or someone
// else's doing, and must be read neither for ever nor whole.
enum class Hostile {
    Pipe,          // a named pipe without a writer: opening it for reading waits
    EndlessDevice, // a link to /dev/zero: reading it never ends
    Oversized,     // a regular file of 64 KiB and one byte (sparse)
    Huge,          // a regular file of 800 MB (sparse)
};

// Puts `kind` at `path`, creating the folders above it; false on failure.
bool placeHostile(const QString &path, Hostile kind);

// Gives a reader that waits on the pipe at `path` its end of file, so that a
// failed test does not leave a thread blocked for ever; nothing else.
void releasePipe(const QString &path);

} // namespace testing
