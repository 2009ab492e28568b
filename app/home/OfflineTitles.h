#pragma once

#include "catalog/CatalogRecords.h"
#include "catalog/YouthCatalog.h"
#include "home/TitleCards.h"
#include "offline/OfflineAlbums.h"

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
    Q_PROPERTY(kestrava::OfflineAlbums *albums READ albums WRITE setAlbums NOTIFY albumsChanged)

public:
    explicit OfflineTitles(QObject *parent = nullptr);

    OfflineAlbums *albums() const { return m_albums; }
    void setAlbums(OfflineAlbums *albums);

signals:
    void albumsChanged();

protected:
    void shelvesChanged() override;

private:
    void update();

    QPointer<OfflineAlbums> m_albums;
    // The albums and stories of the shelves by slug.
    QHash<QString, Title> m_bySlug;
};

} // namespace kestrava
