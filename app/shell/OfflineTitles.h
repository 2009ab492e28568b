#pragma once

#include "catalog/CatalogRecords.h"
#include "catalog/YouthCatalog.h"
#include "offline/OfflineAlbums.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The overview's row "Offline verfügbar": the albums and stories of the
// catalog with saved files on this computer, by title, as cards that open the
// album. It follows the catalog and the store.
class OfflineTitles : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrava::YouthCatalog *catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    Q_PROPERTY(kestrava::OfflineAlbums *albums READ albums WRITE setAlbums NOTIFY albumsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, ImageRole, ColorRole, EntryRole, SectionRole, DescriptionRole };

    struct Title
    {
        CatalogEntry entry;
        YouthSection section = YouthSection::music;
        QString description;

        bool operator==(const Title &) const = default;
    };

    explicit OfflineTitles(QObject *parent = nullptr);

    YouthCatalog *catalog() const { return m_catalog; }
    void setCatalog(YouthCatalog *catalog);
    OfflineAlbums *albums() const { return m_albums; }
    void setAlbums(OfflineAlbums *albums);
    // The shelves to find the titles in, when no catalog store gives them.
    void setShelves(const std::optional<Shelves> &shelves);

    int count() const { return int(m_titles.size()); }
    const QList<Title> &titles() const { return m_titles; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void catalogChanged();
    void albumsChanged();
    void countChanged();

private:
    void update();

    QPointer<YouthCatalog> m_catalog;
    QPointer<OfflineAlbums> m_albums;
    std::optional<Shelves> m_shelves;
    // The albums and stories of the shelves by slug.
    QHash<QString, Title> m_bySlug;
    QList<Title> m_titles;
};

} // namespace kestrava
