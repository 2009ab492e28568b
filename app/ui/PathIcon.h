#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// A line drawing of an SVG path description on a square grid of `gridSize`,
// scaled to the item's size and stroked in `color` with round ends and joins.
class PathIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(qreal gridSize READ gridSize WRITE setGridSize NOTIFY gridSizeChanged)

public:
    explicit PathIcon(QQuickItem *parent = nullptr);

    const QString &path() const { return m_description; }
    void setPath(const QString &description);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    qreal gridSize() const { return m_gridSize; }
    void setGridSize(qreal size);

    void paint(QPainter *painter) override;

signals:
    void pathChanged();
    void colorChanged();
    void strokeWidthChanged();
    void gridSizeChanged();

private:
    QString m_description;
    QPainterPath m_path;
    QColor m_color = Qt::white;
    qreal m_strokeWidth = 2;
    qreal m_gridSize = 24;
};

} // namespace kestrava
