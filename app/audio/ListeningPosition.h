#pragma once

#include "catalog/CatalogRecords.h"

#include <QList>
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

} // namespace kestrava
