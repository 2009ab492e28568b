/*
 * Keeps the index of the file that an album's inline player shows in step with a new entry, a
 * choice made on the screen and the engine's active URL. All of them end in setSelected(), which
 * signals only a real change. A preferred file gives way to one that is playing, a chosen one does
 * not.
 */
#include "album/CatalogAudioPlayerState.h"

namespace kestrava {

CatalogAudioPlayerState::CatalogAudioPlayerState(QObject *parent)
    : PlaybackFollower(parent)
{
}

void CatalogAudioPlayerState::setEntry(const CatalogEntryValue &entry)
{
    if (entry.entry() == m_entry)
        return;
    m_entry = entry.entry();
    emit entryChanged();
    // With the second of three files active this selects 1; with none of them active the -1
    // becomes 0.
    setSelected(std::max(activeIndex(), 0));
}

QStringList CatalogAudioPlayerState::fileLabels() const
{
    QStringList labels;
    for (const AudioSource &source : m_entry.audio)
        labels.append(fileLabel(source));
    return labels;
}

QString CatalogAudioPlayerState::fileLabel(const AudioSource &source)
{
    // A title of nothing but white space would leave the entry blank.
    if (source.title && !source.title->trimmed().isEmpty())
        return *source.title;
    return source.url.fileName();
}

void CatalogAudioPlayerState::choose(int index)
{
    if (index >= 0 && index < m_entry.audio.size())
        setSelected(index);
}

void CatalogAudioPlayerState::prefer(int index)
{
    if (activeIndex() < 0)
        choose(index);
}

void CatalogAudioPlayerState::followActiveUrl()
{
    if (const int active = activeIndex(); active >= 0)
        setSelected(active);
}

int CatalogAudioPlayerState::activeIndex() const
{
    // An empty active URL must not match a file whose own URL is empty.
    if (!playback() || playback()->activeUrl().isEmpty())
        return -1;
    const QUrl active = playback()->activeUrl();
    for (int i = 0; i < m_entry.audio.size(); ++i) {
        if (m_entry.audio[i].url == active)
            return i;
    }
    return -1;
}

void CatalogAudioPlayerState::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectedChanged();
}

} // namespace kestrava
