#pragma once

#include "catalog/CatalogRecords.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The cards of one shelf level: an entry's title, cover address and card colour.
class ShelfEntries : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Gehört zum Zustand des Startbildschirms.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, ImageRole, ColorRole, EntryRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the cards; does nothing when the entries are the same, so that
    // the cards and their covers stay as they are.
    void setEntries(const QList<CatalogEntry> &entries);
    const QList<CatalogEntry> &entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<CatalogEntry> m_entries;
};

} // namespace kestrava
