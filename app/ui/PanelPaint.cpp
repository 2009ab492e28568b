/*
 * Renders one piece of a panel into an image and shows it as a scene graph texture. The setters
 * and geometryChange() mark the image stale and request an update; updatePaintNode() then runs
 * while the scene graph synchronises, calls paint() if the mark is set and otherwise keeps the
 * texture it has. A new visual property needs the same pattern, or the old image stays on screen.
 */
#include "ui/PanelPaint.h"

#include "ui/AppTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QtMath>

namespace kestrava {

PanelPaint::PanelPaint(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

// Several changes before the next frame cost one rendering, since the mark is merely set again.
void PanelPaint::repaint()
{
    m_dirty = true;
    update();
}

void PanelPaint::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    repaint();
    emit kindChanged();
}

void PanelPaint::setPanelWidth(qreal width)
{
    if (qFuzzyCompare(width, m_panelWidth))
        return;
    m_panelWidth = width;
    repaint();
    emit panelSizeChanged();
}

void PanelPaint::setPanelHeight(qreal height)
{
    if (qFuzzyCompare(height, m_panelHeight))
        return;
    m_panelHeight = height;
    // The glow does not depend on the panel's height; the fill's gradient runs to the bottom.
    if (m_kind == Fill)
        repaint();
    emit panelSizeChanged();
}

void PanelPaint::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    repaint();
    emit radiusChanged();
}

void PanelPaint::setGlowRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_glowRadius))
        return;
    m_glowRadius = radius;
    repaint();
    emit glowRadiusChanged();
}

// A move without a resize counts too, because paint() picks its part of the gradients by x() and
// y().
void PanelPaint::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry != oldGeometry)
        repaint();
}

QSGNode *PanelPaint::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    auto *image = static_cast<QSGImageNode *>(node);
    // The old node is deleted here because returning null hands nothing back to the scene graph,
    // which then draws nothing for this item.
    if (width() <= 0 || height() <= 0 || window() == nullptr) {
        delete image;
        return nullptr;
    }
    if (image == nullptr) {
        image = window()->createImageNode();
        // Lets the node free its texture when a new one replaces it or the node itself goes;
        // otherwise each rendering would leave one behind.
        image->setOwnsTexture(true);
        // A new node has no texture yet, so it needs one even if no property has changed.
        m_dirty = true;
    }
    if (m_dirty) {
        // The image is sized in device pixels, rounded up: a width of 10.5 at a ratio of 1.5 gives
        // 15.75, so 16 pixels.
        const qreal ratio = window()->effectiveDevicePixelRatio();
        QImage picture(QSize(qCeil(width() * ratio), qCeil(height() * ratio)), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter);
        painter.end();
        image->setTexture(window()->createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel));
        m_dirty = false;
    }
    image->setRect(boundingRect());
    image->setFiltering(QSGTexture::Linear);
    return image;
}

void PanelPaint::paint(QPainter *painter) const
{
    if (m_panelWidth <= 0 || m_panelHeight <= 0 || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // In the panel's coordinates.
    painter->translate(-x(), -y());
    // Centred on the panel's top right corner, not on the corner of this piece.
    QRadialGradient glow(QPointF(m_panelWidth, 0), m_glowRadius);
    glow.setColorAt(0, AppTheme::panelGlow());
    glow.setColorAt(0.5, AppTheme::panelGlowMiddle());
    glow.setColorAt(1, AppTheme::panelGlowEnd());
    const QRectF piece(x(), y(), width(), height());
    if (m_kind == Glow) {
        if (m_glowRadius > 0)
            painter->fillRect(piece, glow);
        return;
    }
    QPainterPath panel;
    panel.addRoundedRect(QRectF(0, 0, m_panelWidth, m_panelHeight), m_radius, m_radius);
    QPainterPath pieceArea;
    pieceArea.addRect(piece);
    // Cutting the whole rounded panel down to the piece rounds just those corners that lie inside
    // it.
    const QPainterPath area = panel.intersected(pieceArea);
    QLinearGradient gradient(QPointF(0, 0), QPointF(m_panelWidth, m_panelHeight));
    gradient.setColorAt(0, AppTheme::panelTop());
    gradient.setColorAt(0.55, AppTheme::panelMiddle());
    gradient.setColorAt(1, AppTheme::panelBottom());
    painter->fillPath(area, gradient);
    // Skips pieces the glow cannot reach: with a panel 300 wide and a glow radius of 100, a piece
    // must extend past x = 200 and begin above y = 100.
    if (m_glowRadius > 0 && piece.right() > m_panelWidth - m_glowRadius && piece.top() < m_glowRadius)
        painter->fillPath(area, glow);
}

} // namespace kestrava
