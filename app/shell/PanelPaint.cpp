/*
 * Paints one rectangular piece of a larger rounded panel, either its diagonal fill or the glow
 * from its top right corner. The item's x and y count as its place within the panel, so pieces set
 * side by side continue the same gradient. The setters and geometryChange() only ask for a
 * repaint; paint() works everything out from the present values.
 */
#include "shell/PanelPaint.h"

#include "shell/AppTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kestrava {

PanelPaint::PanelPaint(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PanelPaint::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    update();
    emit kindChanged();
}

void PanelPaint::setPanelWidth(qreal width)
{
    if (qFuzzyCompare(width, m_panelWidth))
        return;
    m_panelWidth = width;
    update();
    emit panelSizeChanged();
}

void PanelPaint::setPanelHeight(qreal height)
{
    if (qFuzzyCompare(height, m_panelHeight))
        return;
    m_panelHeight = height;
    // The glow reaches the bottom corners of a low panel only; the fill's gradient runs to the bottom.
    if (m_kind == Fill || y() + this->height() >= m_panelHeight - m_radius)
        update();
    emit panelSizeChanged();
}

void PanelPaint::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    update();
    emit radiusChanged();
}

void PanelPaint::setGlowRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_glowRadius))
        return;
    m_glowRadius = radius;
    update();
    emit glowRadiusChanged();
}

void PanelPaint::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move without a new size matters too, as another part of the panel then lies under the
    // item.
    if (newGeometry != oldGeometry)
        update();
}

void PanelPaint::paint(QPainter *painter)
{
    if (m_panelWidth <= 0 || m_panelHeight <= 0 || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // In the panel's coordinates.
    painter->translate(-x(), -y());
    QPainterPath panel;
    panel.addRoundedRect(QRectF(0, 0, m_panelWidth, m_panelHeight), m_radius, m_radius);
    QPainterPath piece;
    piece.addRect(QRectF(x(), y(), width(), height()));
    // A piece in the middle stays a full rectangle; one at a corner loses what lies outside the
    // rounding.
    const QPainterPath area = panel.intersected(piece);
    if (m_kind == Fill) {
        // The gradient spans the whole panel, not the piece: at 400 by 200 the middle colour lies
        // at (220, 110).
        QLinearGradient gradient(QPointF(0, 0), QPointF(m_panelWidth, m_panelHeight));
        gradient.setColorAt(0, AppTheme::panelTop());
        gradient.setColorAt(0.55, AppTheme::panelMiddle());
        gradient.setColorAt(1, AppTheme::panelBottom());
        painter->fillPath(area, gradient);
    } else if (m_glowRadius > 0) {
        // Beyond m_glowRadius the gradient's default pad spread carries on its last colour.
        QRadialGradient glow(QPointF(m_panelWidth, 0), m_glowRadius);
        glow.setColorAt(0, AppTheme::panelGlow());
        glow.setColorAt(0.5, AppTheme::panelGlowMiddle());
        glow.setColorAt(1, AppTheme::panelGlowEnd());
        painter->fillPath(area, glow);
    }
}

} // namespace kestrava
