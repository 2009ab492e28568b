/*
 * Walks parsed shelves and tests their records. checkShelves visits each section and hands an
 * item's post to checkEntry, which tests the fields, using accepted for URLs and checkPaths for
 * category paths. The checks end in require, so the first broken rule stops the process. Nothing
 * is stored or changed. The hosts passed in must be those given to the parser, or correctly parsed
 * URLs would fail.
 */
#pragma once

// The invariants of the catalog records that the parsers guarantee; a fuzz target
// aborts when one does not hold.

#include "catalog/CatalogRecords.h"
#include "catalog/PostParsing.h"
#include "core/Slug.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// Unlike assert, this still checks when NDEBUG is defined.
inline void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

inline bool accepted(const QUrl &url, const QStringList &hosts)
{
    return url.isValid() && url.scheme() == QLatin1StringView("https") && url.userInfo().isEmpty()
           && hosts.contains(url.host());
}

inline void checkPaths(const QList<kestrava::CategoryPath> &paths)
{
    // An empty list sets neither flag and passes; one empty path beside a full one sets both and
    // aborts.
    bool anyEmpty = false, anyFull = false;
    for (const kestrava::CategoryPath &path : paths)
        (path.isEmpty() ? anyEmpty : anyFull) = true;
    require(!(anyEmpty && anyFull), "either every path is empty or none is");
}

inline void checkEntry(const kestrava::CatalogEntry &entry, const QStringList &hosts)
{
    require(kestrava::isSlug(entry.slug), "slug matches ^[a-z0-9-]+$");
    require(!entry.title.isEmpty() && entry.title == entry.title.trimmed(), "title trimmed and not empty");
    require(entry.summary == entry.summary.trimmed(), "summary trimmed");
    require(accepted(entry.article, hosts), "article accepted");
    require(!entry.image || accepted(*entry.image, hosts), "image accepted");
    require(!entry.epub || accepted(*entry.epub, hosts), "epub accepted");
    checkPaths(entry.youthPaths);
    for (qsizetype i = 0; i < entry.audio.size(); ++i) {
        const kestrava::AudioSource &source = entry.audio[i];
        require(accepted(source.url, hosts), "audio url accepted");
        // Comparing with earlier sources only covers each pair once.
        for (qsizetype j = 0; j < i; ++j)
            require(entry.audio[j].url != source.url, "audio urls unique");
        require(!source.durationMs || *source.durationMs >= 1, "duration at least 1");
        for (qsizetype k = 0; k < source.tracks.size(); ++k) {
            const kestrava::Track &track = source.tracks[k];
            require(track.startMs >= 0, "track start not negative");
            // With a duration of 1000, a start of 999 passes and 1000 fails; without a duration
            // there is no upper limit.
            require(!source.durationMs || track.startMs < *source.durationMs, "track start below duration");
            require(!track.title.isEmpty() && track.title == track.title.trimmed(), "track title");
            // Equal starts are allowed, so 0, 5000, 5000 passes.
            require(k == 0 || source.tracks[k - 1].startMs <= track.startMs, "tracks ascending");
        }
    }
}

inline void checkShelves(const kestrava::Shelves &shelves, const QStringList &hosts)
{
    for (kestrava::YouthSection section : kestrava::allYouthSections) {
        for (const kestrava::ShelfItem &item : shelves[section]) {
            // checkPaths alone would accept an empty list.
            require(!item.paths.isEmpty(), "paths not empty");
            checkPaths(item.paths);
            checkEntry(item.post, hosts);
            if (section == kestrava::YouthSection::books)
                require(item.post.epub.has_value(), "books have an epub");
            else
                require(!item.post.audio.isEmpty(), "music and stories have audio");
        }
    }
}

} // namespace fuzzing
