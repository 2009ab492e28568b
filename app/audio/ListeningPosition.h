#pragma once

#include "catalog/CatalogRecords.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrava {

// Where a listener was in a story: a file of the album (its url) and the
// position in it.
struct ListeningPosition
{
    QUrl url;
    qint64 positionMs = 0;

    bool operator==(const ListeningPosition &) const = default;
};

// The index of the file of `files` to carry on listening in from `place`, or
// none when the place is not one to carry on from: a file that the album no
// longer has, or the album's very beginning (a story played to its end is
// kept as its beginning). The first second counts as the beginning.
std::optional<int> resumableFile(const ListeningPosition &place, const QList<AudioSource> &files);

// How the listener is told where `place` carries on, in a story whose files
// or tracks have names: the name of the track there (when the file has a
// track list) or of the file, and the time within it, "Teil 2: Der
// Regenbogen, 0:00". None in a story of one file without a track list, where
// the time alone says it, and for a place that is not one to carry on from.
std::optional<QString> namedPlace(const ListeningPosition &place, const QList<AudioSource> &files);

} // namespace kestrava
