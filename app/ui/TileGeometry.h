#pragma once

#include <QList>
#include <QRectF>

#include <utility>

namespace kestrava {

// Where the tiles of a grid lie: rows of `columns` tiles of one width,
// `spacing` apart across and down, filled from the left; a row is as high as
// its highest tile, and its tiles sit at its top.
class TileGeometry
{
public:
    // Where a key moves the keyboard focus in the grid.
    enum class Step { Previous, Next, RowUp, RowDown, PageUp, PageDown, First, Last };

    TileGeometry() = default;
    // `heights` holds each tile's height at tileWidth(width, columns, spacing).
    TileGeometry(qreal width, int columns, qreal spacing, QList<qreal> heights);

    static qreal tileWidth(qreal width, int columns, qreal spacing);

    int count() const { return int(m_heights.size()); }
    // The height of all rows with the spacing between them.
    qreal height() const;
    QRectF tile(int index) const;
    // The tiles of the rows that reach into [top, bottom), as the half-open
    // range [first, last) of their indexes; empty when no row does.
    std::pair<int, int> tilesBetween(qreal top, qreal bottom) const;
    // The tile under `point`, or -1.
    int tileAt(QPointF point) const;
    // The tile that `step` leads to from tile `index`: the one before or
    // after it; the one above or below in its column (the last tile when the
    // row below is shorter); the one in its column about `pageHeight` higher
    // or lower (the first or last row at the ends); the first or the last.
    // -1 where the step leads out of the grid.
    int tileAfter(int index, Step step, qreal pageHeight) const;

private:
    int rowOf(qreal y) const;

    int m_columns = 1;
    qreal m_spacing = 0;
    qreal m_tileWidth = 0;
    QList<qreal> m_heights;
    QList<qreal> m_rowTops;    // per row
    QList<qreal> m_rowHeights; // per row
};

} // namespace kestrava
