#include "audio/ListeningPosition.h"

namespace kestrava {

namespace {

// A place within the first second of the album is its beginning.
constexpr qint64 beginningMs = 1000;

} // namespace

std::optional<int> resumableFile(const ListeningPosition &place, const QList<AudioSource> &files)
{
    for (int index = 0; index < files.size(); ++index) {
        if (files[index].url != place.url)
            continue;
        if (index == 0 && place.positionMs < beginningMs)
            return std::nullopt;
        return index;
    }
    return std::nullopt;
}

} // namespace kestrava
