/*
 * Turns a list of tile heights into the places of a grid whose rows differ in height. The
 * constructor adds up the row tops and heights once, and the queries only read them, so
 * VirtualGrid builds a new object whenever heights, width or spacing change. An index becomes a
 * row by division; a y coordinate becomes one by binary search, which needs the row tops in
 * ascending order.
 */
#include "ui/TileGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrava {

TileGeometry::TileGeometry(qreal width, int columns, qreal spacing, QList<qreal> heights)
    : m_columns(std::max(1, columns))
    , m_spacing(spacing)
    , m_tileWidth(tileWidth(width, columns, spacing))
    , m_heights(std::move(heights))
{
    qreal top = 0;
    for (qsizetype first = 0; first < m_heights.size(); first += m_columns) {
        const qsizetype end = std::min(first + m_columns, m_heights.size());
        const qreal rowHeight = *std::max_element(m_heights.cbegin() + first, m_heights.cbegin() + end);
        m_rowTops.append(top);
        m_rowHeights.append(rowHeight);
        top += rowHeight + m_spacing;
    }
}

qreal TileGeometry::tileWidth(qreal width, int columns, qreal spacing)
{
    columns = std::max(1, columns);
    // Width 320 with 3 columns and spacing 10 gives (320 - 20) / 3 = 100; a width too small for
    // the gaps gives 0.
    return std::max<qreal>(0, (width - (columns - 1) * spacing) / columns);
}

qreal TileGeometry::height() const
{
    return m_rowTops.isEmpty() ? 0 : m_rowTops.back() + m_rowHeights.back();
}

QRectF TileGeometry::tile(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const int row = index / m_columns;
    const int column = index % m_columns;
    return {column * (m_tileWidth + m_spacing), m_rowTops[row], m_tileWidth, m_heights[index]};
}

int TileGeometry::rowOf(qreal y) const
{
    // The last row that starts at or above y.
    const auto after = std::upper_bound(m_rowTops.cbegin(), m_rowTops.cend(), y);
    // With tops 0, 110 and 220, y = 105 gives row 0 even in the gap below it, y = 110 gives 1, and
    // a negative y gives -1.
    return int(after - m_rowTops.cbegin()) - 1;
}

std::pair<int, int> TileGeometry::tilesBetween(qreal top, qreal bottom) const
{
    if (m_rowTops.isEmpty() || bottom <= top || bottom <= 0 || top >= height())
        return {0, 0};
    int firstRow = std::max(0, rowOf(top));
    // A row that ends (with its spacing) above `top` is not reached.
    if (m_rowTops[firstRow] + m_rowHeights[firstRow] <= top)
        ++firstRow;
    // `bottom` is exclusive: a row that starts exactly there is left out. A range wholly inside a
    // gap ends with lastRow below firstRow.
    const int lastRow = rowOf(std::nextafter(bottom, top));
    if (lastRow < firstRow)
        return {0, 0};
    return {firstRow * m_columns, std::min(count(), (lastRow + 1) * m_columns)};
}

int TileGeometry::tileAt(QPointF point) const
{
    const int row = rowOf(point.y());
    if (row < 0 || point.x() < 0)
        return -1;
    const int column = int(point.x() / (m_tileWidth + m_spacing));
    const int index = row * m_columns + column;
    // A column past the last would yield an index in the next row; contains() rejects gaps and the
    // space below a short tile.
    return column < m_columns && tile(index).contains(point) ? index : -1;
}

int TileGeometry::tileAfter(int index, Step step, qreal pageHeight) const
{
    if (index < 0 || index >= count())
        return -1;
    const int row = index / m_columns;
    const int column = index % m_columns;
    const int lastRow = int(m_rowTops.size()) - 1;
    const auto inColumn = [&](int targetRow) { return std::min(targetRow * m_columns + column, count() - 1); };
    int target = -1;
    switch (step) {
    case Step::Previous: target = index - 1; break;
    case Step::Next: target = index + 1; break;
    case Step::RowUp: target = row > 0 ? inColumn(row - 1) : -1; break;
    case Step::RowDown: target = row < lastRow ? inColumn(row + 1) : -1; break;
    case Step::PageUp:
        // The first row starting after one page higher: tops 0, 110, 220, 330 and page 250 lead
        // from row 3 to row 1.
        target = row > 0 ? inColumn(std::max(0, rowOf(m_rowTops[row] - pageHeight) + 1)) : -1;
        // A page lower than a row still moves one row.
        if (target == index)
            target = inColumn(row - 1);
        break;
    case Step::PageDown:
        target = row < lastRow ? inColumn(std::min(lastRow, rowOf(m_rowTops[row] + pageHeight))) : -1;
        if (target == index)
            target = inColumn(row + 1);
        break;
    case Step::First: target = 0; break;
    case Step::Last: target = count() - 1; break;
    }
    return target >= 0 && target < count() && target != index ? target : -1;
}

} // namespace kestrava
