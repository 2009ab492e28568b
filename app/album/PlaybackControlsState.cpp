/*
 * Combines one file of an album entry with the engine's state for the album screen's card, and
 * starts that file. audio() picks the file by index, and its null means there is nothing to show
 * or play. Whether the file is current or has failed is worked out from the engine at each call,
 * not stored here. start(), playTrack() and startAt() all hand play() a new item() and differ only
 * in the options.
 */
#include "album/PlaybackControlsState.h"

#include "album/AlbumReturn.h"
#include "audio/TrackArithmetic.h"
#include "catalog/Sections.h"

#include <cmath>
#include <memory>

namespace kestrava {

PlaybackControlsState::PlaybackControlsState(QObject *parent)
    : PlaybackFollower(parent)
{
}

void PlaybackControlsState::setEntry(const CatalogEntryValue &entry)
{
    if (entry.entry() == m_entry)
        return;
    m_entry = entry.entry();
    // The choice of file feeds both groups of properties: its times and tracks notify through
    // albumChanged(), its playing and failure state through changed().
    emit albumChanged();
    emit changed();
}

void PlaybackControlsState::setFileIndex(int index)
{
    if (index == m_fileIndex)
        return;
    m_fileIndex = index;
    emit albumChanged();
    emit changed();
}

void PlaybackControlsState::setPageBuilder(const QVariantMap &builder)
{
    m_pageBuilder = builder;
    emit pageBuilderChanged();
}

void PlaybackControlsState::setSection(int section)
{
    if (section == m_section)
        return;
    m_section = section;
    emit albumChanged();
}

void PlaybackControlsState::setControlsItem(QQuickItem *item)
{
    if (item == m_controlsItem)
        return;
    m_controlsItem = item;
    emit controlsItemChanged();
}

const AudioSource *PlaybackControlsState::audio() const
{
    if (m_fileIndex < 0 || m_fileIndex >= m_entry.audio.size())
        return nullptr;
    // The pointer leads into m_entry, so it must not be kept across setEntry().
    return &m_entry.audio[m_fileIndex];
}

bool PlaybackControlsState::isCurrent() const
{
    const AudioSource *file = audio();
    // Files are matched by url alone, so the same url started from another screen counts as this
    // file too.
    return file && playback() && playback()->current() && playback()->current()->source.url == file->url;
}

bool PlaybackControlsState::showsCard() const
{
    return audio() && (!isCurrent() || busy() || !failureText().isEmpty());
}

bool PlaybackControlsState::busy() const
{
    // No url is compared, so this is also true while the engine is busy with another file.
    return playback() && playback()->busy();
}

QString PlaybackControlsState::timeText() const
{
    const qint64 total = audio() ? audio()->durationMs.value_or(0) : 0;
    // A length of 187000 ms gives "0:00 / 3:07"; zero or a negative length counts as missing.
    return _time(0) + QStringLiteral(" / ") + (total > 0 ? _time(total) : missingTimeText());
}

qreal PlaybackControlsState::sliderTo() const
{
    const qreal length = lengthSeconds();
    // A length of 0 would leave the slider without a range.
    return length > 0 ? length : 1.0;
}

qreal PlaybackControlsState::lengthSeconds() const
{
    const qint64 total = audio() ? audio()->durationMs.value_or(0) : 0;
    return total > 0 ? qreal(total) / 1000 : 0.0;
}

QString PlaybackControlsState::failureText() const
{
    const AudioSource *file = audio();
    const bool failed = file && playback() && playback()->failedUrl() == file->url;
    return failed ? failureMessage() : QString();
}

QString PlaybackControlsState::failureMessage()
{
    return QStringLiteral("Die Wiedergabe konnte nicht gestartet oder fortgesetzt werden.");
}

QVariantList PlaybackControlsState::tracks() const
{
    QVariantList list;
    if (const AudioSource *file = audio()) {
        int number = 0;
        for (const Track &track : file->tracks) {
            list.append(QVariantMap{{QStringLiteral("number"), ++number},
                                    {QStringLiteral("title"), track.title},
                                    {QStringLiteral("time"), _time(track.startMs)}});
        }
    }
    return list;
}

int PlaybackControlsState::playingTrack() const
{
    if (!isCurrent())
        return -1;
    // isCurrent() has already shown that audio() and playback() are there, so neither is checked
    // again.
    return trackWindow(*audio(), playback()->positionMs(), audio()->durationMs).index;
}

NowPlaying PlaybackControlsState::item() const
{
    NowPlaying item;
    item.albumTitle = m_entry.title;
    if (const AudioSource *file = audio())
        item.source = *file;
    item.cover = m_entry.image;
    item.sources = m_entry.audio;
    // The closure shares ownership of the captured way, so it outlives this call and copies of the
    // closure use the same one.
    auto way = std::make_shared<AlbumReturn>(AlbumReturn::capture(m_controlsItem, m_pageBuilder));
    item.openAlbum = AlbumOpener([way] { way->open(); });
    // ListeningKeeper leaves items with an empty slug alone, so this condition decides whether the
    // album's position is kept.
    if (const std::optional<YouthSection> section = sectionAt(m_section);
        section && descriptor(*section).keepsListeningPlace)
        item.storySlug = m_entry.slug;
    return item;
}

QString PlaybackControlsState::spokenValue(qreal value)
{
    return _time(std::llround(value * 1000));
}

QString PlaybackControlsState::spokenPosition(qreal value) const
{
    const qint64 total = audio() ? audio()->durationMs.value_or(0) : 0;
    return total > 0 ? spokenValue(value) + QStringLiteral(" von ") + _time(total) : spokenValue(value);
}

void PlaybackControlsState::start()
{
    if (audio() && playback())
        playback()->play(item(), {.toggle = true});
}

void PlaybackControlsState::playTrack(int index)
{
    const AudioSource *file = audio();
    // The index counts from 0, while the numbers that tracks() lists count from 1.
    if (!file || !playback() || index < 0 || index >= file->tracks.size())
        return;
    playback()->play(item(), {.startMs = file->tracks[index].startMs});
}

void PlaybackControlsState::startAt(qint64 positionMs)
{
    // The same start as a track's: a file that is not loaded starts there
    // anew, one that is loaded jumps there.
    if (audio() && playback() && positionMs >= 0)
        playback()->play(item(), {.startMs = positionMs});
}

} // namespace kestrava
