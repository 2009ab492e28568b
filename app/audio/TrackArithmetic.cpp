/*
 * Turns a position in an audio file into the track around it, and from that into jump targets,
 * titles and slider values. The lookup in trackWindow is the base: skipping, titles and progress
 * all go through it, so they agree on which track a position belongs to. Progress is computed once
 * as a plain value, whose methods then convert slider fractions back to file positions or to text.
 * Nothing here keeps state between calls.
 */
#include "audio/TrackArithmetic.h"

#include <algorithm>
#include <cmath>

namespace kestrava {

TrackWindow trackWindow(const AudioSource &source, qint64 positionMs, std::optional<qint64> totalMs)
{
    const QList<Track> &tracks = source.tracks;
    int index = -1;
    // Searching from the end makes the first hit the latest start at or before the position; of
    // several tracks with the same start, the last one wins. A position exactly on a start already
    // belongs to that track.
    for (int i = int(tracks.size()) - 1; i >= 0; --i) {
        if (tracks[i].startMs <= positionMs) {
            index = i;
            break;
        }
    }
    TrackWindow window;
    window.index = index;
    window.startMs = index < 0 ? 0 : tracks[index].startMs;
    // With index -1 this looks at track 0, so the stretch before the first track ends where that
    // track starts. Without tracks it falls through to the file's length.
    window.endMs = index + 1 < tracks.size() ? std::optional<qint64>(tracks[index + 1].startMs) : totalMs;
    return window;
}

std::optional<TrackTarget> adjacentTrack(const QList<AudioSource> &sources, const QUrl &playingUrl, qint64 positionMs,
                                         bool forward)
{
    const auto playing = std::find_if(sources.begin(), sources.end(),
                                      [&](const AudioSource &source) { return source.url == playingUrl; });
    if (playing == sources.end())
        return std::nullopt;

    const TrackWindow window = trackWindow(*playing, positionMs, playing->durationMs);
    // Before the first track the index is -1: forward gives 0, the first track of this same file,
    // while backward gives -2 and so moves on to the previous file.
    const int candidate = forward ? window.index + 1 : window.index - 1;
    if (candidate >= 0 && candidate < playing->tracks.size())
        return TrackTarget{*playing, playing->tracks[candidate].startMs};

    const qsizetype neighbourIndex = (playing - sources.begin()) + (forward ? 1 : -1);
    if (neighbourIndex < 0 || neighbourIndex >= sources.size())
        return std::nullopt;
    const AudioSource &neighbour = sources[neighbourIndex];
    if (neighbour.tracks.isEmpty())
        return TrackTarget{neighbour, 0};
    return TrackTarget{neighbour, forward ? neighbour.tracks.first().startMs : neighbour.tracks.last().startMs};
}

namespace {

// The last segment of the URL's path, percent-decoded on its own so that an
// encoded slash stays part of the name.
QString lastPathSegment(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        return QString();
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

} // namespace

QString currentTrackTitle(const AudioSource &source, qint64 positionMs, const QString &fallback)
{
    // The last track with the greatest start at or before the position: the
    // same track that trackWindow finds.
    const TrackWindow window = trackWindow(source, positionMs, std::nullopt);
    if (window.index >= 0)
        return source.tracks[window.index].title;

    // A title of nothing but spaces counts as missing, and a file named just ".mp3" ends up empty
    // and yields the fallback.
    if (source.title) {
        const QString title = source.title->trimmed();
        if (!title.isEmpty())
            return title;
    }

    QString name = lastPathSegment(source.url);
    if (name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
        name.chop(4);
    if (!name.isEmpty())
        return name;
    return fallback;
}

QString _time(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    const qint64 minutes = seconds / 60;
    const qint64 secondsOfMinute = ((seconds % 60) + 60) % 60;
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsOfMinute, 2, 10, QLatin1Char('0'));
}

QString missingTimeText()
{
    return QStringLiteral("\u2013:\u2013\u2013");
}

TrackProgress trackProgress(const AudioSource &source, qint64 positionMs, std::optional<qint64> totalMs)
{
    TrackProgress progress;
    progress.window = trackWindow(source, positionMs, totalMs);
    const TrackWindow &window = progress.window;
    progress.lengthMs = window.endMs ? *window.endMs - window.startMs : 0;
    // Without a usable length the position itself is the limit, raised to 0 because std::clamp
    // needs an upper bound that is not below the lower one.
    const qint64 upperBound = progress.lengthMs > 0 ? progress.lengthMs : std::max<qint64>(positionMs, 0);
    progress.elapsedMs = std::clamp<qint64>(positionMs - window.startMs, 0, upperBound);
    progress.fraction = progress.lengthMs > 0 ? double(progress.elapsedMs) / double(progress.lengthMs) : 0.0;
    return progress;
}

qint64 TrackProgress::positionAt(double sliderFraction) const
{
    if (lengthMs <= 0)
        return window.startMs;
    // std::llround rounds halves away from zero.
    return window.startMs + std::llround(sliderFraction * double(lengthMs - 1));
}

QString TrackProgress::spokenValue(double sliderFraction) const
{
    // Uses the full length, unlike positionAt, so that the right end of a 22000 ms track reads
    // 0:22 and not 0:21.
    return _time(std::llround(double(lengthMs) * sliderFraction));
}

QString TrackProgress::spokenPosition(double sliderFraction) const
{
    if (!window.endMs)
        return spokenValue(sliderFraction);
    return spokenValue(sliderFraction) + QStringLiteral(" von ") + _time(lengthMs);
}

QString TrackProgress::elapsedText() const
{
    return _time(elapsedMs);
}

QString TrackProgress::lengthText() const
{
    return window.endMs ? _time(lengthMs) : missingTimeText();
}

} // namespace kestrava
