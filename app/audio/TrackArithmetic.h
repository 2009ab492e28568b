#pragma once

#include "catalog/CatalogRecords.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrava {

// Where the playing file and position are in the album: the track that plays,
// where it starts and ends, what it is called and where the neighbouring tracks
// are. All times are milliseconds; a source's tracks are in ascending order of
// their start, which these functions rely on without sorting.

// The stretch of one file that belongs to the track at a position.
struct TrackWindow
{
    // Index in the source's tracks; -1 before the first track or without tracks.
    int index = -1;
    qint64 startMs = 0;
    // The next track's start, or for the last track the file's length when known.
    std::optional<qint64> endMs;

    bool operator==(const TrackWindow &) const = default;
};

// A place to jump to: a file of the album and where to start in it.
struct TrackTarget
{
    AudioSource source;
    qint64 startMs = 0;

    bool operator==(const TrackTarget &) const = default;
};

TrackWindow trackWindow(const AudioSource &source, qint64 positionMs, std::optional<qint64> totalMs);

// The previous or next track from the position in the playing file, crossing to
// the neighbouring file at the edges (a previous file is entered at its last
// track). None when the playing file is not in the album or there is no
// further track in that direction; there is no wrap-around.
std::optional<TrackTarget> adjacentTrack(const QList<AudioSource> &sources, const QUrl &playingUrl, qint64 positionMs,
                                         bool forward);

// The playing track's title, else the file's title, else its file name without
// ".mp3", else the fallback (the album's title).
QString currentTrackTitle(const AudioSource &source, qint64 positionMs, const QString &fallback);

// Minutes, colon, two-digit seconds: 0:05, 3:07, 61:40.
QString _time(qint64 milliseconds);

// What the displays show in place of a length that is not known: "–:––".
QString missingTimeText();

// The progress of the playing track, as the now-playing bar's slider and time
// labels show it: relative to the track's window, not to the file.
struct TrackProgress
{
    TrackWindow window;
    // The track's length; 0 when its end is not known.
    qint64 lengthMs = 0;
    // Time played within the track, never below 0 and never past the track's length.
    qint64 elapsedMs = 0;
    // Slider position from 0 to 1; 0 when the length is not known.
    double fraction = 0;

    // The file position for a slider fraction: the right end stays one
    // millisecond inside the track so that the target belongs to it.
    qint64 positionAt(double sliderFraction) const;
    // The slider's value read out by assistive technology.
    QString spokenValue(double sliderFraction) const;
    // The same with the track's length, "0:04 von 0:22"; without a known end only the time.
    QString spokenPosition(double sliderFraction) const;
    QString elapsedText() const;
    // The track's length, or "–:––" when its end is not known.
    QString lengthText() const;

    bool operator==(const TrackProgress &) const = default;
};

TrackProgress trackProgress(const AudioSource &source, qint64 positionMs, std::optional<qint64> totalMs);

} // namespace kestrava
