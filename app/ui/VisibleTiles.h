#pragma once

#include "ui/TileGeometry.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>

namespace kestrava {

// The tiles of a grid that exist at the moment, in index order: a window onto
// the grid's source (a list model or a plain list) that a Repeater turns into
// items. Each row has the source's roles ("modelData" for a plain list) and
// where its tile lies: "itemIndex" (its index in the source), "itemX",
// "itemY", "itemWidth".
class VisibleTiles : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { ItemIndexRole = Qt::UserRole + 1000, ItemXRole, ItemYRole, ItemWidthRole, ModelDataRole };

    using QAbstractListModel::QAbstractListModel;

    // A new source or a new geometry: every row anew.
    void reset(QAbstractItemModel *model, QVariantList list, const TileGeometry &geometry, QList<int> shown);
    // The same source with other tiles in it: the rows stay and show the
    // tiles now at their indexes (the items made for them are kept, only
    // what they show changes); the rows past the source's end go.
    void refill(QVariantList list, const TileGeometry &geometry);
    // The same tiles at other places: the rows stay, their places change.
    void move(const TileGeometry &geometry);
    // Shows exactly the tiles `shown` (ascending indexes): rows that leave are
    // removed and rows that come are inserted, the others stay as they are.
    void show(const QList<int> &shown);
    // The source changed `roles` of its rows [first, last].
    void sourceChanged(int first, int last, const QList<int> &roles);

    const QList<int> &shown() const { return m_shown; }
    QAbstractItemModel *source() const { return m_model; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QPointer<QAbstractItemModel> m_model;
    QVariantList m_list;
    TileGeometry m_geometry;
    QList<int> m_shown;
};

} // namespace kestrava
