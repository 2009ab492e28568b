/*
 * Decides whether a kept place is one to carry on from and puts it into words. namedPlace() asks
 * resumableFile() first, so a place that the latter rejects never gets a name.
 */
#include "audio/ListeningPosition.h"

#include "audio/TrackArithmetic.h"

#include <algorithm>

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
        // Only the first file has a beginning to skip: 999 ms there gives none and 1000 ms gives
        // 0, while 0 ms in the second file gives 1.
        if (index == 0 && place.positionMs < beginningMs)
            return std::nullopt;
        return index;
    }
    return std::nullopt;
}

std::optional<QString> namedPlace(const ListeningPosition &place, const QList<AudioSource> &files)
{
    const std::optional<int> index = resumableFile(place, files);
    if (!index)
        return std::nullopt;
    const AudioSource &file = files[*index];
    if (files.size() < 2 && file.tracks.isEmpty())
        return std::nullopt;
    const QString name = currentTrackTitle(file, place.positionMs, QString());
    if (name.isEmpty())
        return std::nullopt;
    const qint64 startMs = trackWindow(file, place.positionMs, file.durationMs).startMs;
    // A place at 75000 ms in a track that starts at 60000 ms reads as 0:15.
    return name + QStringLiteral(", ") + _time(std::max<qint64>(0, place.positionMs - startMs));
}

} // namespace kestrava
