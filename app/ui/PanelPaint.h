#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// A piece of a panel's background (Panel.qml), painted for the panel that is
// its parent and lies where it lies in the panel: the panel's diagonal
// gradient from its top left to its bottom right under the glow around its top
// right corner (of `glowRadius`), within the panel's rounded corners of
// `radius` (`Fill`, for the rounded ends), or the glow alone (`Glow`, for the
// straight part between the ends). The panel's straight middle has its
// gradient from a rotated gradient rectangle, which any size of panel can have.
// Each piece is painted into an image once for a size and shown as a texture,
// which is all the piece keeps.
class PanelPaint : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(qreal panelWidth READ panelWidth WRITE setPanelWidth NOTIFY panelSizeChanged)
    Q_PROPERTY(qreal panelHeight READ panelHeight WRITE setPanelHeight NOTIFY panelSizeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius NOTIFY glowRadiusChanged)

public:
    enum Kind { Fill, Glow };
    Q_ENUM(Kind)

    explicit PanelPaint(QQuickItem *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    qreal panelWidth() const { return m_panelWidth; }
    void setPanelWidth(qreal width);
    qreal panelHeight() const { return m_panelHeight; }
    void setPanelHeight(qreal height);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal glowRadius() const { return m_glowRadius; }
    void setGlowRadius(qreal radius);

signals:
    void kindChanged();
    void panelSizeChanged();
    void radiusChanged();
    void glowRadiusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;

private:
    void repaint();
    void paint(QPainter *painter) const;

    bool m_dirty = true;
    Kind m_kind = Fill;
    qreal m_panelWidth = 0;
    qreal m_panelHeight = 0;
    qreal m_radius = 0;
    qreal m_glowRadius = 0;
};

} // namespace kestrava
