/*
 * Presents part of a source as a list model: a row number is a position in m_shown, and the value
 * there is the item's index in the source. data() goes through that index to reach the geometry
 * and the source, which is m_model when set and m_list otherwise. m_shown must stay ascending,
 * because refill() and sourceChanged() search it by bisection and show() merges against it.
 */
#include "ui/VisibleTiles.h"

namespace kestrava {

void VisibleTiles::reset(QAbstractItemModel *model, QVariantList list, const TileGeometry &geometry, QList<int> shown)
{
    beginResetModel();
    m_model = model;
    m_list = std::move(list);
    m_geometry = geometry;
    m_shown = std::move(shown);
    endResetModel();
}

void VisibleTiles::refill(QVariantList list, const TileGeometry &geometry)
{
    m_list = std::move(list);
    m_geometry = geometry;
    // The indexes ascend, so all that reach the new count form one tail. With 3, 4, 5, 6 shown and
    // a count of 5, first is 2 and rows 2 to 3 go.
    const auto past = std::lower_bound(m_shown.cbegin(), m_shown.cend(), geometry.count());
    if (past != m_shown.cend()) {
        const int first = int(past - m_shown.cbegin());
        beginRemoveRows({}, first, int(m_shown.size()) - 1);
        m_shown.resize(first);
        endRemoveRows();
    }
    if (!m_shown.isEmpty())
        emit dataChanged(index(0), index(int(m_shown.size()) - 1), {});
}

void VisibleTiles::move(const TileGeometry &geometry)
{
    m_geometry = geometry;
    if (!m_shown.isEmpty())
        emit dataChanged(index(0), index(int(m_shown.size()) - 1), {ItemXRole, ItemYRole, ItemWidthRole});
}

void VisibleTiles::show(const QList<int> &shown)
{
    // Both lists ascend: walk them together, removing what is only in the
    // old one and inserting what is only in the new one.
    int row = 0;
    qsizetype next = 0;
    while (row < m_shown.size() || next < shown.size()) {
        if (next == shown.size() || (row < m_shown.size() && m_shown[row] < shown[next])) {
            // Neighbouring rows leave in one removal. From 2, 3, 4 to 3, 4, 6, row 0 goes, 3 and 4
            // stay, and 6 is inserted at row 2. After a removal row stands still, since the next
            // survivor has moved into it.
            int last = row;
            while (last + 1 < m_shown.size() && (next == shown.size() || m_shown[last + 1] < shown[next]))
                ++last;
            beginRemoveRows({}, row, last);
            m_shown.remove(row, last - row + 1);
            endRemoveRows();
        } else if (row == m_shown.size() || shown[next] < m_shown[row]) {
            qsizetype end = next + 1;
            while (end < shown.size() && (row == m_shown.size() || shown[end] < m_shown[row]))
                ++end;
            beginInsertRows({}, row, row + int(end - next) - 1);
            for (qsizetype i = next; i < end; ++i)
                m_shown.insert(row + (i - next), shown[i]);
            endInsertRows();
            row += int(end - next);
            next = end;
        } else {
            ++row;
            ++next;
        }
    }
}

void VisibleTiles::sourceChanged(int first, int last, const QList<int> &roles)
{
    // Translates source indexes to rows: with 4, 5, 8 shown, a change of 5 to 7 reports row 1
    // only. If none of the range is shown, both bounds meet and nothing is emitted.
    const auto from = std::lower_bound(m_shown.cbegin(), m_shown.cend(), first);
    const auto to = std::upper_bound(m_shown.cbegin(), m_shown.cend(), last);
    if (from < to)
        emit dataChanged(index(int(from - m_shown.cbegin())), index(int(to - m_shown.cbegin()) - 1), roles);
}

int VisibleTiles::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant VisibleTiles::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int item = m_shown[index.row()];
    switch (role) {
    case ItemIndexRole: return item;
    case ItemXRole: return m_geometry.tile(item).x();
    case ItemYRole: return m_geometry.tile(item).y();
    case ItemWidthRole: return m_geometry.tile(item).width();
    // A plain list has no roles of its own, so its whole element is handed out here.
    case ModelDataRole: return m_model ? QVariant() : m_list.value(item);
    default: return m_model ? m_model->data(m_model->index(item, 0), role) : QVariant();
    }
}

QHash<int, QByteArray> VisibleTiles::roleNames() const
{
    QHash<int, QByteArray> names = m_model ? m_model->roleNames() : QHash<int, QByteArray>{};
    names.insert(ItemIndexRole, "itemIndex");
    names.insert(ItemXRole, "itemX");
    names.insert(ItemYRole, "itemY");
    names.insert(ItemWidthRole, "itemWidth");
    if (!m_model)
        names.insert(ModelDataRole, "modelData");
    return names;
}

} // namespace kestrava
