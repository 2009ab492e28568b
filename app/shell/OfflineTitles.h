#pragma once

#include "catalog/CatalogRecords.h"
#include "catalog/YouthCatalog.h"
#include "offline/OfflineAlbums.h"
#include "shell/TitleCards.h"

#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The overview's row "Offline verfügbar": the albums and stories of the
// catalog with saved files on this computer, by title, as cards that open the
// album. It follows the catalog and the store.
// The base by its full name: the QML type registrar finds it only so.
class OfflineTitles : public kestrava::TitleCards
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrava::YouthCatalog *catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    Q_PROPERTY(kestrava::OfflineAlbums *albums READ albums WRITE setAlbums NOTIFY albumsChanged)

public:
    explicit OfflineTitles(QObject *parent = nullptr);

    YouthCatalog *catalog() const { return m_catalog; }
    void setCatalog(YouthCatalog *catalog);
    OfflineAlbums *albums() const { return m_albums; }
    void setAlbums(OfflineAlbums *albums);
    // The shelves to find the titles in, when no catalog store gives them.
    void setShelves(const std::optional<Shelves> &shelves);

signals:
    void catalogChanged();
    void albumsChanged();

private:
    void update();

    QPointer<YouthCatalog> m_catalog;
    QPointer<OfflineAlbums> m_albums;
    std::optional<Shelves> m_shelves;
    // The albums and stories of the shelves by slug.
    QHash<QString, Title> m_bySlug;
};

} // namespace kestrava
