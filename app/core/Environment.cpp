/*
 * Copies the process environment into one hash that all callers share by reference.
 */
#include "core/Environment.h"

#include <QProcessEnvironment>

namespace kestrava {

const Environment &processEnvironment()
{
    // Initialising a local static is thread-safe, so concurrent first calls build one copy.
    static const Environment environment = [] {
        Environment variables;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString &name : system.keys())
            variables.insert(name, system.value(name));
        return variables;
    }();
    return environment;
}

} // namespace kestrava
