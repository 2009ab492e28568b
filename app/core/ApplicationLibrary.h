#pragma once

#include "core/Failure.h"

#include <QString>

namespace kestrava {

// A library of the application that lies in its data folder beside the QML
// modules and opens on first use, so that what it needs (Qt Multimedia for the
// player, minizip for the EPUB reader) loads only then, not with the first
// screen. It stays loaded for the rest of the run. Its entry is a function
// with C linkage; everything else in it is its own.
class ApplicationLibrary
{
public:
    // Why a library or its entry could not be found; the message says which.
    class Missing : public Failure
    {
    public:
        explicit Missing(QString message);

        void raise() const override { throw *this; }
        Missing *clone() const override { return new Missing(*this); }
    };

    // The folder that holds the libraries, set once at start-up.
    static void setFolder(const QString &folder);
    static QString folder();

    // The entry `function` of the library `name` (without prefix and suffix,
    // e.g. "kestrava_player"), which opens on the first call. Throws Missing.
    // Safe on any thread.
    static QFunctionPointer resolve(const QString &name, const char *function);
};

} // namespace kestrava
