/*
 * Derives the application's data folder from environment variables; the overload without arguments
 * passes in those of the process.
 */
#include "core/DataFolder.h"

#include "core/FileSystemError.h"

namespace kestrava {

QString appDataDirectory(const Environment &environment)
{
    // Stays unset when neither variable exists, which matters only without LOCALAPPDATA: the
    // function then throws.
    std::optional<QString> homeBase;
    if (auto home = environment.constFind(QStringLiteral("HOME")); home != environment.cend())
        homeBase = *home;
    else if (auto profile = environment.constFind(QStringLiteral("USERPROFILE")); profile != environment.cend())
        homeBase = *profile;

    // With only HOME=/home/a set, the result is "/home/a/AppData/Local/kestrava-jugend".
    QString base;
    if (auto local = environment.constFind(QStringLiteral("LOCALAPPDATA")); local != environment.cend())
        base = *local;
    else if (homeBase)
        base = *homeBase + QStringLiteral("/AppData/Local");
    else
        throw FileSystemError(QStringLiteral("Benutzerordner nicht verfügbar"), QString());

    return base + QStringLiteral("/kestrava-jugend");
}

QString appDataDirectory()
{
    return appDataDirectory(processEnvironment());
}

} // namespace kestrava
