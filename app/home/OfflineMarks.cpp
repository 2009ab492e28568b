/*
 * Passes the album store's mark for a catalog entry on to QML and repeats the store's change
 * signal as its own; without a store, of() gives an empty string.
 */
#include "home/OfflineMarks.h"

namespace kestrava {

OfflineMarks::OfflineMarks(OfflineAlbums *albums, QObject *parent)
    : QObject(parent)
    , m_albums(albums)
{
    if (m_albums)
        connect(m_albums, &OfflineAlbums::changed, this, &OfflineMarks::changed);
}

QString OfflineMarks::of(const CatalogEntryValue &entry) const
{
    return m_albums ? m_albums->mark(entry.entry()) : QString();
}

OfflineMarks *OfflineMarks::create(QQmlEngine *, QJSEngine *)
{
    return new OfflineMarks(&OfflineAlbums::forApplication());
}

} // namespace kestrava
