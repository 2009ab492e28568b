/*
 * Lays out a grid of tiles from the measures of their parts and gives m_items just the rows near
 * the visible area, so that a long list needs few tiles. rebuild() serves changed rows and forgets
 * the focused index; relayout() serves changed measures and keeps it. Both renew m_geometry and
 * the implicit height and end in updateShown(), which chooses the rows. Scrolling of the
 * surrounding page, moves seen once per frame and focus changes lead there too. Nothing is laid
 * out before the component is complete.
 */
#include "shell/VirtualGrid.h"

#include "shell/VisibleTiles.h"

#include <QHash>
#include <QJSValue>
#include <QKeyEvent>
#include <QQuickWindow>

#include <cmath>

namespace kestrava {

namespace {

// Tiles are made this far beyond the visible part, as a share of its height.
constexpr qreal aheadShare = 0.5;
// The room left around a tile that the page scrolls to show.
constexpr qreal revealMargin = 24;

// A JavaScript array from QML can arrive wrapped in a QJSValue and is unwrapped to a plain list
// here. Object pointers stay as they are, so that setModel() can cast them to a model.
QVariant plainValue(const QVariant &value)
{
    return value.canConvert<QJSValue>() && !value.canConvert<QObject *>() ? value.value<QJSValue>().toVariant() : value;
}

} // namespace

VirtualGrid::VirtualGrid(QQuickItem *parent)
    : QQuickItem(parent)
    , m_items(new VisibleTiles(this))
{
}

VirtualGrid::~VirtualGrid() = default;

QAbstractListModel *VirtualGrid::items() const
{
    return m_items;
}

void VirtualGrid::setModel(const QVariant &model)
{
    m_model = plainValue(model);
    // The former model's signals must no longer rebuild a grid that shows another one.
    for (const QMetaObject::Connection &connection : std::exchange(m_sourceConnections, {}))
        disconnect(connection);
    auto *sourceModel = qobject_cast<QAbstractItemModel *>(m_model.value<QObject *>());
    // The rows' roles are the source model's (a plain list has "modelData"), and
    // a Repeater reads them once: another model gets rows of its own.
    const bool sameRoles = sourceModel == m_sourceModel;
    m_sourceModel = sourceModel;
    m_sourceList = sourceModel ? QVariantList() : m_model.toList();
    connectSource();
    // Two plain lists count as having the same roles, since both come without a source model, and
    // so m_items is kept.
    if (!sameRoles) {
        // A Repeater may use the old rows until itemsChanged() has reached it, so they are not
        // deleted at once.
        m_items->deleteLater();
        m_items = new VisibleTiles(this);
        emit itemsChanged();
    }
    // Before the grid is complete there is nothing to lay out, but a Repeater
    // that completes first reads the rows' roles already.
    if (!isComponentComplete())
        m_items->reset(m_sourceModel, m_sourceList, m_geometry, {});
    rebuild();
    emit modelChanged();
}

void VirtualGrid::connectSource()
{
    if (!m_sourceModel)
        return;
    const auto rebuildAll = [this] { rebuild(); };
    m_sourceConnections = {
        connect(m_sourceModel, &QAbstractItemModel::modelReset, this, rebuildAll),
        connect(m_sourceModel, &QAbstractItemModel::rowsInserted, this, rebuildAll),
        connect(m_sourceModel, &QAbstractItemModel::rowsRemoved, this, rebuildAll),
        connect(m_sourceModel, &QAbstractItemModel::rowsMoved, this, rebuildAll),
        connect(m_sourceModel, &QAbstractItemModel::layoutChanged, this, rebuildAll),
        connect(m_sourceModel, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                    const int captionRole = m_sourceModel->roleNames().key(m_captionRole.toUtf8(), -1);
                    m_items->sourceChanged(first.row(), last.row(), roles);
                    // An empty role list means in Qt that all roles may have changed. Otherwise
                    // only the caption can alter a tile's height, so other roles need no new
                    // layout.
                    if (roles.isEmpty() || roles.contains(captionRole))
                        relayout();
                }),
    };
}

void VirtualGrid::setColumns(int columns)
{
    // Limited before the comparison, so setting 0 on a grid of one column changes nothing.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    relayout();
    emit layoutChanged();
}

void VirtualGrid::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    relayout();
    emit layoutChanged();
}

void VirtualGrid::setPictureAspect(qreal aspect)
{
    if (qFuzzyCompare(aspect, m_pictureAspect))
        return;
    m_pictureAspect = aspect;
    relayout();
    emit layoutChanged();
}

void VirtualGrid::setCaptionRole(const QString &role)
{
    if (role == m_captionRole)
        return;
    m_captionRole = role;
    relayout();
    emit layoutChanged();
}

void VirtualGrid::setCaptionFont(const QFont &font)
{
    if (font == m_captionFont)
        return;
    m_captionFont = font;
    relayout();
    emit layoutChanged();
}

void VirtualGrid::setCaptionPadding(qreal padding)
{
    if (qFuzzyCompare(padding, m_captionPadding))
        return;
    m_captionPadding = padding;
    relayout();
    emit layoutChanged();
}

void VirtualGrid::setExtraHeight(qreal height)
{
    if (qFuzzyCompare(height, m_extraHeight))
        return;
    m_extraHeight = height;
    relayout();
    emit layoutChanged();
}

qreal VirtualGrid::tileWidth() const
{
    return TileGeometry::tileWidth(width(), m_columns, m_spacing);
}

QList<qreal> VirtualGrid::tileHeights(qreal width) const
{
    const int count = m_sourceModel ? m_sourceModel->rowCount() : int(m_sourceList.size());
    QList<qreal> heights(count, m_extraHeight);
    if (m_pictureAspect > 0) {
        // As the card: a picture of the tile's whole pixels at this aspect.
        const qreal picture = std::round(width / m_pictureAspect);
        for (qreal &height : heights)
            height += picture;
    }
    if (m_captionRole.isEmpty())
        return heights;
    const WrappedTextHeight caption(m_captionFont, m_captionPadding);
    const int role = m_sourceModel ? m_sourceModel->roleNames().key(m_captionRole.toUtf8(), -1) : -1;
    for (int i = 0; i < count; ++i) {
        const QString text = m_sourceModel ? m_sourceModel->data(m_sourceModel->index(i, 0), role).toString()
                                           : m_sourceList[i].toMap().value(m_captionRole).toString();
        heights[i] += caption.of(text, width);
    }
    return heights;
}

TileGeometry VirtualGrid::layOut() const
{
    // The tile width comes first, as picture heights and the wrapping of captions depend on it.
    return TileGeometry(width(), m_columns, m_spacing, tileHeights(tileWidth()));
}

void VirtualGrid::rebuild()
{
    if (!isComponentComplete())
        return;
    const int oldCount = m_geometry.count();
    // The old index may now stand for another row; followFocus() finds it anew when the focus next
    // changes.
    m_focusedIndex = -1;
    m_geometry = layOut();
    setImplicitHeight(m_geometry.height());
    // Starts without shown rows; updateShown() adds those in view, and for a hidden grid that
    // happens only once it is visible.
    m_items->reset(m_sourceModel, m_sourceList, m_geometry, {});
    if (m_geometry.count() != oldCount)
        emit countChanged();
    updateShown();
}

void VirtualGrid::relayout()
{
    if (!isComponentComplete())
        return;
    m_geometry = layOut();
    setImplicitHeight(m_geometry.height());
    m_items->move(m_geometry);
    updateShown();
}

void VirtualGrid::updateShown()
{
    if (!isComponentComplete())
        return;
    // A grid that is not shown (a screen above it, another section) keeps its
    // tiles as they are, so that the tile that opened a screen is still there
    // to take the focus back when that screen closes.
    const QRectF visible = viewport();
    // Stored before the return below, or the check at each frame would call this again and again
    // for a hidden grid.
    m_lastViewport = visible;
    if (visible.isEmpty())
        return;
    QList<int> shown;
    const qreal ahead = visible.height() * aheadShare;
    // With the visible part from 1000 to 1800, this asks for the tiles between 600 and 2200. The
    // range excludes `last`.
    const auto [first, last] = m_geometry.tilesBetween(visible.top() - ahead, visible.bottom() + ahead);
    // Three more places for the focused tile and its two neighbours.
    shown.reserve(last - first + 3);
    for (int i = first; i < last; ++i)
        shown.append(i);
    // The tile with the keyboard focus stays, wherever the page has scrolled,
    // with its neighbours, so that Tab and Backtab move on from it.
    if (m_focusedIndex >= 0) {
        // Keeps the list sorted and free of duplicates: with 20 to 31 shown and the focus on 19,
        // 18 and 19 go in front and 20 is found already there.
        for (int index = m_focusedIndex - 1; index <= m_focusedIndex + 1; ++index) {
            const auto at = std::lower_bound(shown.begin(), shown.end(), index);
            if (index >= 0 && index < m_geometry.count() && (at == shown.end() || *at != index))
                shown.insert(at, index);
        }
    }
    m_items->show(shown);
}

// The visible part in the grid's own coordinates, so its top is negative while the grid begins
// below the top of the page. Without a page the whole window counts; without a window, or when
// hidden, the result is empty.
QRectF VirtualGrid::viewport() const
{
    if (!window() || !isVisible())
        return {};
    if (m_page)
        return m_page->mapRectToItem(this, QRectF(0, 0, m_page->width(), m_page->height()));
    return mapRectFromScene(QRectF(QPointF(0, 0), window()->size()));
}

void VirtualGrid::componentComplete()
{
    QQuickItem::componentComplete();
    // Comes before rebuild(), whose updateShown() needs m_page to know the visible part.
    findPage();
    rebuild();
}

void VirtualGrid::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // relayout() sets the implicit height, which can change the height and lead back here. The
    // width is then the same, so that second call ends in updateShown() and does not lay out
    // again.
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width())) {
        emit tileWidthChanged();
        relayout();
        return;
    }
    updateShown();
}

void VirtualGrid::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // A new parent or window can mean another page, so the connections are made afresh.
    if (change == ItemParentHasChanged || change == ItemSceneChange) {
        findPage();
        updateShown();
    } else if (change == ItemVisibleHasChanged) {
        updateShown();
    }
}

void VirtualGrid::findPage()
{
    for (const QMetaObject::Connection &connection : std::exchange(m_pageConnections, {}))
        disconnect(connection);
    disconnect(m_windowConnection);
    disconnect(m_focusConnection);

    QQuickItem *ancestor = parentItem();
    // QQuickFlickable is a private class of Qt, hence the test by name, the connection by SIGNAL
    // and SLOT below and the access through property() in reveal(). For that connection
    // updateShown() has to remain a slot.
    while (ancestor && !ancestor->inherits("QQuickFlickable"))
        ancestor = ancestor->parentItem();
    m_page = ancestor;
    if (m_page) {
        m_pageConnections = {
            connect(m_page, SIGNAL(contentYChanged()), this, SLOT(updateShown())),
            // A page that shrinks (the now-playing bar appears below it) keeps the focused tile in view.
            connect(m_page, &QQuickItem::heightChanged, this,
                    [this] {
                        updateShown();
                        if (QQuickItem *tile = tileItem(m_focusedIndex); tile && tile->hasActiveFocus())
                            reveal(tile);
                    }),
        };
    }
    if (QQuickWindow *shownIn = window()) {
        // Something above the grid may have moved it: checked once per frame.
        m_windowConnection = connect(shownIn, &QQuickWindow::afterAnimating, this, [this] {
            if (viewport() != m_lastViewport)
                updateShown();
        });
        m_focusConnection = connect(shownIn, &QQuickWindow::activeFocusItemChanged, this, &VirtualGrid::followFocus);
    }
}

void VirtualGrid::followFocus()
{
    QQuickItem *focused = window() ? window()->activeFocusItem() : nullptr;
    QQuickItem *tile = focused;
    // The focus may be on something inside a tile, so this climbs to the grid's direct child. From
    // outside the grid it ends at null, and the index becomes -1.
    while (tile && tile->parentItem() != this)
        tile = tile->parentItem();
    // The row is read from the tile's place. Half a pixel inward keeps the point off the tile's
    // edge, where rounding could miss it.
    const int index = tile ? m_geometry.tileAt(tile->position() + QPointF(0.5, 0.5)) : -1;
    // A focus that moves within one tile does not scroll the page.
    if (index == m_focusedIndex)
        return;
    m_focusedIndex = index;
    if (tile)
        reveal(tile);
    // Needed for -1 too: the tile that lost the focus no longer has to be kept.
    updateShown();
}

void VirtualGrid::keyPressEvent(QKeyEvent *event)
{
    using Step = TileGeometry::Step;
    static const QHash<int, Step> steps = {
        {Qt::Key_Left, Step::Previous}, {Qt::Key_Right, Step::Next},    {Qt::Key_Up, Step::RowUp},
        {Qt::Key_Down, Step::RowDown},  {Qt::Key_PageUp, Step::PageUp}, {Qt::Key_PageDown, Step::PageDown},
        {Qt::Key_Home, Step::First},    {Qt::Key_End, Step::Last},
    };
    const auto step = steps.constFind(event->key());
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A page step is measured by the height of the visible part. Without a focused tile there is
    // nowhere to step from, and the key is left to others.
    const int target = step != steps.cend() && plain && m_focusedIndex >= 0
                           ? m_geometry.tileAfter(m_focusedIndex, *step, viewport().height())
                           : -1;
    if (target < 0) {
        // An ignored key goes on to the parent item.
        event->ignore();
        return;
    }
    // Set before updateShown(), which keeps the row at this index however far away it is. After
    // End in a long grid the last tile must exist before it can take the focus.
    m_focusedIndex = target;
    updateShown();
    QQuickItem *tile = tileItem(target);
    if (!tile) {
        event->ignore();
        return;
    }
    event->accept();
    tile->forceActiveFocus(Qt::TabFocusReason);
    // followFocus() finds the index already set and returns before its own reveal(), so the page
    // is scrolled here.
    reveal(tile);
}

// Finds a tile by its place, as followFocus() does; null when the row has no visible tile at
// present.
QQuickItem *VirtualGrid::tileItem(int index) const
{
    for (QQuickItem *child : childItems()) {
        if (child->isVisible() && m_geometry.tileAt(child->position() + QPointF(0.5, 0.5)) == index)
            return child;
    }
    return nullptr;
}

void VirtualGrid::reveal(QQuickItem *tile)
{
    if (!m_page)
        return;
    // In the page's coordinates, so a top below 0 lies above the visible part. On a page 800 high
    // at contentY 1000, a tile from 700 to 950 gives 1000 + 950 - 800 + 24 = 1174.
    const QRectF area = tile->mapRectToItem(m_page, QRectF(0, 0, tile->width(), tile->height()));
    const qreal contentY = m_page->property("contentY").toReal();
    const qreal contentHeight = m_page->property("contentHeight").toReal();
    qreal target = contentY;
    if (area.top() < 0)
        target = contentY + area.top() - revealMargin;
    else if (area.bottom() > m_page->height())
        target = contentY + area.bottom() - m_page->height() + revealMargin;
    // Keeps the margin from scrolling past either end: with a content height of 1900, the 1174
    // above becomes 1100. The inner maximum holds the upper bound at 0 for content shorter than
    // the page, as std::clamp needs bounds in order.
    target = std::clamp<qreal>(target, 0, std::max<qreal>(0, contentHeight - m_page->height()));
    if (!qFuzzyCompare(target, contentY))
        m_page->setProperty("contentY", target);
}

} // namespace kestrava
