/*
 * Strokes an SVG path fitted from its grid to the item's size. setPath() parses the description
 * once and keeps the result, so paint() merely scales and draws it.
 */
#include "ui/PathIcon.h"

#include "ui/SvgPath.h"

#include <QPainter>
#include <QPen>

namespace kestrava {

PathIcon::PathIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PathIcon::setPath(const QString &description)
{
    if (description == m_description)
        return;
    m_description = description;
    m_path = svgPath(description);
    update();
    emit pathChanged();
}

void PathIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void PathIcon::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(width, m_strokeWidth))
        return;
    m_strokeWidth = width;
    update();
    emit strokeWidthChanged();
}

void PathIcon::setGridSize(qreal size)
{
    // Refuses zero and negative sizes, since paint() divides by the grid size.
    if (qFuzzyCompare(size, m_gridSize) || size <= 0)
        return;
    m_gridSize = size;
    update();
    emit gridSizeChanged();
}

void PathIcon::paint(QPainter *painter)
{
    if (m_path.isEmpty() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The scale applies to the pen as well: on a grid of 24, an item 48 wide and high draws a
    // stroke width of 2 as 4.
    painter->scale(width() / m_gridSize, height() / m_gridSize);
    painter->setPen(QPen(m_color, m_strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_path);
}

} // namespace kestrava
