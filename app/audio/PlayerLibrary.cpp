#include "audio/PlayerLibrary.h"

#include "core/ApplicationLibrary.h"

#include <QThreadPool>

namespace kestrava {

std::unique_ptr<PlatformPlayer> playerFromLibrary()
{
    try {
        // Found once; a failure to find it is tried again with the next play.
        static const auto create = reinterpret_cast<PlayerLibraryEntry>(
            ApplicationLibrary::resolve(QString::fromLatin1(playerLibraryName), playerLibraryEntry));
        return std::unique_ptr<PlatformPlayer>(create());
    } catch (const ApplicationLibrary::Missing &missing) {
        throw PlayerError(missing.message());
    }
}

void openPlayerLibraryAhead()
{
    QThreadPool::globalInstance()->start([] {
        try {
            ApplicationLibrary::resolve(QString::fromLatin1(playerLibraryName), playerLibraryEntry);
        } catch (const ApplicationLibrary::Missing &) {
        }
    });
}

} // namespace kestrava
