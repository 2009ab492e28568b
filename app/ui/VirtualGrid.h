#pragma once

#include "ui/TileGeometry.h"
#include "ui/WrappedTextHeight.h"

#include <QAbstractListModel>
#include <QDeadlineTimer>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

class VisibleTiles;

// A grid of tiles that creates only those near the screen: inside the
// scrolling page that holds it (the nearest Flickable above it), it lays out
// every tile of its model but shows, through `items`, only the tiles of the
// rows within half a screen of the visible part, and the one that has the
// keyboard focus with its neighbours. A Repeater with `model: grid.items`
// makes the tiles and places each at (model.itemX, model.itemY) with
// model.itemWidth; the source's roles come along (model.modelData for a
// plain list).
//
// A tile's height, known without creating it (for the tiles far from the
// screen a little later, as the application idles): a picture of the tile's width
// divided by `pictureAspect` (rounded, as the card does; none when 0), plus the
// text of the role `captionRole` as a Text item of `captionFont` with
// `captionPadding` lays it out at the tile's width, plus `extraHeight`.
// The grid's implicit height is that of all rows.
//
// When a tile's content takes the keyboard focus, the page scrolls to show
// the whole tile. From a focused tile, the arrow keys move the focus to the
// next tile across or down, Page Up and Page Down about a screen's rows,
// Home and End to the first and the last tile, made when it is not there yet;
// a key that leads out of the grid goes on to the items around it.
class VirtualGrid : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY layoutChanged)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(qreal pictureAspect READ pictureAspect WRITE setPictureAspect NOTIFY layoutChanged)
    Q_PROPERTY(QString captionRole READ captionRole WRITE setCaptionRole NOTIFY layoutChanged)
    Q_PROPERTY(QFont captionFont READ captionFont WRITE setCaptionFont NOTIFY layoutChanged)
    Q_PROPERTY(qreal captionPadding READ captionPadding WRITE setCaptionPadding NOTIFY layoutChanged)
    Q_PROPERTY(qreal extraHeight READ extraHeight WRITE setExtraHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal tileWidth READ tileWidth NOTIFY tileWidthChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QAbstractListModel *items READ items NOTIFY itemsChanged)

public:
    explicit VirtualGrid(QQuickItem *parent = nullptr);
    ~VirtualGrid() override;

    QVariant model() const { return m_model; }
    void setModel(const QVariant &model);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal pictureAspect() const { return m_pictureAspect; }
    void setPictureAspect(qreal aspect);
    QString captionRole() const { return m_captionRole; }
    void setCaptionRole(const QString &role);
    QFont captionFont() const { return m_captionFont; }
    void setCaptionFont(const QFont &font);
    qreal captionPadding() const { return m_captionPadding; }
    void setCaptionPadding(qreal padding);
    qreal extraHeight() const { return m_extraHeight; }
    void setExtraHeight(qreal height);

    qreal tileWidth() const;
    int count() const { return m_geometry.count(); }
    QAbstractListModel *items() const;
    const TileGeometry &geometry() const { return m_geometry; }

signals:
    void modelChanged();
    void layoutChanged();
    void tileWidthChanged();
    void countChanged();
    void itemsChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    // Shows the tiles near the visible part of the page.
    void updateShown();

private:
    void connectSource();
    // The source holds other tiles now: every tile anew.
    void rebuild();
    // The same tiles, at other sizes or places.
    void relayout();
    int sourceCount() const;
    // The height of a tile without its caption.
    qreal pictureHeight(qreal width) const;
    // Every tile as high as the lowest can be (a caption of one line); the
    // exact heights follow, first for the tiles near the screen, then for the
    // rest in slices while the application is idle.
    void estimateHeights();
    qreal exactHeight(int index, qreal width, int captionRole) const;
    // The exact heights of the row after the exact ones; its height.
    qreal makeNextRowExact();
    // The exact heights of the rows that begin above `bottom`; whether any changed.
    bool makeExactUpTo(qreal bottom);
    // The exact heights of the next rows, until the deadline; whether some are left.
    bool refineHeights(const QDeadlineTimer &deadline);
    // The exact heights of all tiles, at once.
    void finishHeights();
    void settleAllHeights(const QRectF &visible);
    QRectF viewport() const;
    void findPage();
    void followFocus();
    void reveal(QQuickItem *tile);
    // Counts the unfinished heights as the application's pending work.
    void setRefining(bool refining);
    // The tile at `index` among the grid's children, or null when it is not made.
    QQuickItem *tileItem(int index) const;

    QVariant m_model;
    QPointer<QAbstractItemModel> m_sourceModel;
    QVariantList m_sourceList;
    QList<QMetaObject::Connection> m_sourceConnections;
    int m_columns = 1;
    qreal m_spacing = 0;
    qreal m_pictureAspect = 0;
    QString m_captionRole;
    QFont m_captionFont;
    qreal m_captionPadding = 0;
    qreal m_extraHeight = 0;

    WrappedTextHeight m_caption;
    QList<qreal> m_heights; // of every tile; exact for the first m_exact
    int m_exact = 0;
    bool m_refining = false;
    TileGeometry m_geometry;
    VisibleTiles *m_items = nullptr;
    int m_focusedIndex = -1;
    QPointer<QQuickItem> m_page; // the Flickable that scrolls the grid
    QList<QMetaObject::Connection> m_pageConnections;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_focusConnection;
    QRectF m_lastViewport;
};

} // namespace kestrava
