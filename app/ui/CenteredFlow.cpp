/*
 * Arranges child items in centred rows during the polish step, in two passes: the first splits the
 * visible children into rows, the second positions them and derives the implicit size. Changes to
 * spacing, width, the set of children or a child's size or visibility only request a polish, so
 * several of them before a frame cost one layout.
 */
#include "ui/CenteredFlow.h"

namespace kestrava {

CenteredFlow::CenteredFlow(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void CenteredFlow::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void CenteredFlow::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        QQuickItem *child = value.item;
        connect(child, &QQuickItem::widthChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::heightChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // A child that has moved elsewhere must no longer trigger layouts here.
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void CenteredFlow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height plays no part in breaking or centring rows, so only a new width asks for a layout.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void CenteredFlow::updatePolish()
{
    // With no width yet, everything goes into one row, whose extent becomes the implicit width.
    const qreal available = width() > 0 ? width() : std::numeric_limits<qreal>::max();
    QList<QList<QQuickItem *>> rows(1);
    qreal rowWidth = 0;
    for (QQuickItem *child : childItems()) {
        if (!child->isVisible())
            continue;
        // With width 100, spacing 10 and children 40, 40 and 30 wide, this gives 40, 90 and 130,
        // so the third child starts a new row. A child wider than the item still gets a row, as an
        // empty row takes whatever comes.
        const qreal needed = rows.last().isEmpty() ? child->width() : rowWidth + m_spacing + child->width();
        if (!rows.last().isEmpty() && needed > available) {
            rows.append(QList<QQuickItem *>());
            rowWidth = child->width();
        } else {
            rowWidth = needed;
        }
        rows.last().append(child);
    }

    qreal y = 0;
    qreal widest = 0;
    for (const QList<QQuickItem *> &row : rows) {
        if (row.isEmpty())
            continue;
        // Starts one spacing below zero to offset the one added for the first child: -10 + 50 + 50
        // = 90, which puts the row at x = 5 in a width of 100.
        qreal rowExtent = -m_spacing;
        qreal rowHeight = 0;
        for (QQuickItem *child : row) {
            rowExtent += m_spacing + child->width();
            rowHeight = std::max(rowHeight, child->height());
        }
        widest = std::max(widest, rowExtent);
        qreal x = width() > 0 ? std::max<qreal>(0, (width() - rowExtent) / 2) : 0;
        for (QQuickItem *child : row) {
            child->setPosition(QPointF(x, y + (rowHeight - child->height()) / 2));
            x += child->width() + m_spacing;
        }
        y += rowHeight + m_spacing;
    }
    // The last row also added a spacing below itself, which is taken off again.
    setImplicitSize(widest, y > 0 ? y - m_spacing : 0);
}

} // namespace kestrava
