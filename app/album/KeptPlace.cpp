/*
 * Finds the saved listening position for one story and turns it into a file index, a time and a
 * label. A change of keeper, entry or section, or a save for this story, starts look(), which
 * reads the place asynchronously and hands the result to show(). A counter ties each result to the
 * look that asked for it.
 */
#include "album/KeptPlace.h"

#include "audio/TrackArithmetic.h"
#include "catalog/Sections.h"

namespace kestrava {

void KeptPlace::setKeeper(ListeningKeeper *keeper)
{
    if (keeper == m_keeper)
        return;
    // Without this, saves by the former keeper would still start looks here.
    if (m_keeper)
        disconnect(m_keeper, nullptr, this, nullptr);
    m_keeper = keeper;
    if (m_keeper) {
        connect(m_keeper, &ListeningKeeper::kept, this, [this](const QString &slug) {
            if (slug == m_entry.slug)
                look();
        });
    }
    emit inputsChanged();
    look();
}

void KeptPlace::setEntry(const CatalogEntryValue &entry)
{
    if (entry.entry() == m_entry)
        return;
    m_entry = entry.entry();
    emit inputsChanged();
    look();
}

void KeptPlace::setSection(int section)
{
    if (section == m_section)
        return;
    m_section = section;
    emit inputsChanged();
    look();
}

QString KeptPlace::label() const
{
    if (!available())
        return QString();
    // The place was read for the entry's files; a new entry has its own look under way.
    const std::optional<QString> named = m_fileIndex < m_entry.audio.size()
                                             ? namedPlace({m_entry.audio[m_fileIndex].url, m_positionMs}, m_entry.audio)
                                             : std::nullopt;
    return named ? QStringLiteral("Weiterhören: ") + *named : QStringLiteral("Weiterhören (%1)").arg(_time(m_positionMs));
}

QCoro::Task<void> KeptPlace::look()
{
    // Counting before the early exit also outdates a read still under way. If looks 1 and 2
    // overlap and 1 ends last, 1 differs from m_looks and its result is dropped.
    const quint64 look = ++m_looks;
    const std::optional<YouthSection> section = sectionAt(m_section);
    if (!m_keeper || !section || !descriptor(*section).keepsListeningPlace || m_entry.slug.isEmpty()) {
        show(-1, 0);
        co_return;
    }
    // This object may be destroyed during the co_await, so the guard is tested before m_looks is
    // touched.
    const QPointer<KeptPlace> self(this);
    const QList<AudioSource> files = m_entry.audio;
    auto reading = m_keeper->keptPlace(m_entry.slug);
    const std::optional<ListeningPosition> place = co_await reading;
    // The screen may have gone meanwhile, or asked again.
    if (!self || look != m_looks)
        co_return;
    // A place that fits none of the files becomes -1 and 0, the same state as no place.
    const std::optional<int> file = place ? resumableFile(*place, files) : std::nullopt;
    show(file.value_or(-1), file ? place->positionMs : 0);
}

void KeptPlace::show(int fileIndex, qint64 positionMs)
{
    if (fileIndex == m_fileIndex && positionMs == m_positionMs)
        return;
    m_fileIndex = fileIndex;
    m_positionMs = positionMs;
    emit changed();
}

} // namespace kestrava
