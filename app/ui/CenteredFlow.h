#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// Lays out its visible children left to right in rows as wide as the item,
// starts a new row when the next child does not fit, and centres every row.
// Its implicit size is that of the rows.
class CenteredFlow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit CenteredFlow(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    qreal m_spacing = 0;
};

} // namespace kestrava
