#pragma once

#include "catalog/CatalogRecords.h"
#include "catalog/Sections.h"
#include "catalog/YouthCatalog.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kestrava {

// A row of title cards on the overview ("Zuletzt gehört und gelesen",
// "Offline verfügbar"): each an entry of a section, with what a screen reader
// hears after its title, found in the shelves of the catalog, which it
// follows. The rows say which titles they show; this model gives them to the
// cards.
class TitleCards : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(kestrava::YouthCatalog *catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, ImageRole, ColorRole, EntryRole, SectionRole, DescriptionRole };

    struct Title
    {
        CatalogEntry entry;
        YouthSection section = YouthSection::stories;
        // What the card says to a screen reader after the title.
        QString description;

        bool operator==(const Title &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    YouthCatalog *catalog() const { return m_catalog; }
    void setCatalog(YouthCatalog *catalog);
    // The shelves to find the titles in, when no catalog store gives them.
    void setShelves(std::optional<Shelves> shelves);
    const std::optional<Shelves> &shelves() const { return m_shelves; }

    int count() const { return static_cast<int>(m_titles.size()); }
    const QList<Title> &titles() const { return m_titles; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void catalogChanged();
    void countChanged();

protected:
    // Shows `titles`; the same titles keep their cards, and with them the keyboard focus.
    void show(QList<Title> titles);
    // The shelves have changed: the row finds its titles again.
    virtual void shelvesChanged() = 0;

private:
    QPointer<YouthCatalog> m_catalog;
    std::optional<Shelves> m_shelves;
    QList<Title> m_titles;
};

} // namespace kestrava
