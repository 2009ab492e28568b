#include "ui/VirtualGrid.h"

#include "ui/IdleSlices.h"
#include "ui/VisibleTiles.h"

#include "core/PendingWork.h"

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

VirtualGrid::~VirtualGrid()
{
    IdleSlices::instance().remove(this);
    setRefining(false);
}

void VirtualGrid::setRefining(bool refining)
{
    // Until every tile's height is known the layout may still move: the
    // application is not settled before (a screenshot waits for it).
    if (refining == m_refining)
        return;
    m_refining = refining;
    if (refining)
        PendingWork::instance().begin();
    else
        PendingWork::instance().end();
}

QAbstractListModel *VirtualGrid::items() const
{
    return m_items;
}

void VirtualGrid::setModel(const QVariant &model)
{
    m_model = plainValue(model);
    for (const QMetaObject::Connection &connection : std::exchange(m_sourceConnections, {}))
        disconnect(connection);
    auto *sourceModel = qobject_cast<QAbstractItemModel *>(m_model.value<QObject *>());
    // The rows' roles are the source model's (a plain list has "modelData"), and
    // a Repeater reads them once: another model gets rows of its own.
    const bool sameRoles = sourceModel == m_sourceModel;
    m_sourceModel = sourceModel;
    m_sourceList = sourceModel ? QVariantList() : m_model.toList();
    connectSource();
    if (!sameRoles) {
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
                    if (roles.isEmpty() || roles.contains(captionRole))
                        relayout();
                }),
    };
}

void VirtualGrid::setColumns(int columns)
{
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

int VirtualGrid::sourceCount() const
{
    return m_sourceModel ? m_sourceModel->rowCount() : int(m_sourceList.size());
}

qreal VirtualGrid::pictureHeight(qreal width) const
{
    // As the card: a picture of the tile's whole pixels at this aspect.
    return m_extraHeight + (m_pictureAspect > 0 ? std::round(width / m_pictureAspect) : 0);
}

void VirtualGrid::estimateHeights()
{
    const qreal width = tileWidth();
    m_caption = WrappedTextHeight(m_captionFont, m_captionPadding);
    const qreal lowest = pictureHeight(width) + (m_captionRole.isEmpty() ? 0 : m_caption.ofOneLine());
    m_heights = QList<qreal>(sourceCount(), lowest);
    m_exact = 0;
    m_geometry = TileGeometry(this->width(), m_columns, m_spacing, m_heights);
    // The rest as the application idles, a slice at a time and after the
    // frame that shows the new layout, so that typing and scrolling go on meanwhile.
    if (!m_heights.isEmpty())
        IdleSlices::instance().add(this, [this](const QDeadlineTimer &deadline) { return refineHeights(deadline); });
    else
        IdleSlices::instance().remove(this);
    IdleSlices::instance().holdUntilFrame(window());
    setRefining(!m_heights.isEmpty());
}

qreal VirtualGrid::exactHeight(int index, qreal width, int captionRole) const
{
    const qreal fixed = pictureHeight(width);
    if (m_captionRole.isEmpty())
        return fixed;
    const QString text = m_sourceModel ? m_sourceModel->data(m_sourceModel->index(index, 0), captionRole).toString()
                                       : m_sourceList[index].toMap().value(m_captionRole).toString();
    return fixed + m_caption.of(text, width);
}

qreal VirtualGrid::makeNextRowExact()
{
    const qreal width = tileWidth();
    const int role = m_sourceModel ? m_sourceModel->roleNames().key(m_captionRole.toUtf8(), -1) : -1;
    const int count = int(m_heights.size());
    const int rowStart = m_exact / m_columns * m_columns;
    const int rowEnd = std::min(count, rowStart + m_columns);
    qreal rowHeight = 0;
    for (int i = rowStart; i < rowEnd; ++i) {
        if (i >= m_exact)
            m_heights[i] = exactHeight(i, width, role);
        rowHeight = std::max(rowHeight, m_heights[i]);
    }
    m_exact = rowEnd;
    return rowHeight;
}

bool VirtualGrid::makeExactUpTo(qreal bottom)
{
    if (m_exact >= m_heights.size())
        return false;
    qreal top = m_geometry.tile(m_exact).top();
    const int before = m_exact;
    while (m_exact < m_heights.size() && top < bottom)
        top += makeNextRowExact() + m_spacing;
    if (m_exact == before)
        return false;
    m_geometry = TileGeometry(width(), m_columns, m_spacing, m_heights);
    return true;
}

void VirtualGrid::finishHeights()
{
    if (m_exact >= m_heights.size())
        return;
    while (m_exact < m_heights.size())
        makeNextRowExact();
    m_geometry = TileGeometry(width(), m_columns, m_spacing, m_heights);
    setImplicitHeight(m_geometry.height());
    m_items->move(m_geometry);
    IdleSlices::instance().remove(this);
    setRefining(false);
}

void VirtualGrid::settleAllHeights(const QRectF &visible)
{
    // The page has jumped past the tiles whose heights are known: all of
    // them now, and the page keeps what it showed: its end when it was at
    // the end, else the tile at the top of the screen where it was.
    const bool atEnd = visible.bottom() >= m_geometry.height() - 1;
    const int anchor = m_geometry.tilesBetween(visible.top(), visible.top() + 1).first;
    const qreal heightBefore = m_geometry.height();
    const qreal anchorBefore = anchor < m_geometry.count() ? m_geometry.tile(anchor).top() : 0;
    finishHeights();
    const qreal moved = atEnd ? m_geometry.height() - heightBefore
                              : (anchor < m_geometry.count() ? m_geometry.tile(anchor).top() - anchorBefore : 0);
    if (m_page && moved != 0)
        m_page->setProperty("contentY", m_page->property("contentY").toReal() + moved);
}

bool VirtualGrid::refineHeights(const QDeadlineTimer &deadline)
{
    if (!isComponentComplete() || m_exact >= m_heights.size()) {
        setRefining(m_exact < m_heights.size());
        return false;
    }
    do
        makeNextRowExact();
    while (m_exact < m_heights.size() && !deadline.hasExpired());
    m_geometry = TileGeometry(width(), m_columns, m_spacing, m_heights);
    setImplicitHeight(m_geometry.height());
    m_items->move(m_geometry);
    updateShown();
    if (m_exact < m_heights.size())
        return true;
    setRefining(false);
    return false;
}

void VirtualGrid::rebuild()
{
    if (!isComponentComplete())
        return;
    const int oldCount = m_geometry.count();
    m_focusedIndex = -1;
    estimateHeights();
    setImplicitHeight(m_geometry.height());
    // The tiles that exist show the new ones at their places: making a
    // card costs far more than filling it anew.
    if (m_items->source() == m_sourceModel)
        m_items->refill(m_sourceList, m_geometry);
    else
        m_items->reset(m_sourceModel, m_sourceList, m_geometry, {});
    if (m_geometry.count() != oldCount)
        emit countChanged();
    updateShown();
    // A filled tile that has the keyboard focus keeps it, and stays.
    followFocus();
}

void VirtualGrid::relayout()
{
    if (!isComponentComplete())
        return;
    estimateHeights();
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
    m_lastViewport = visible;
    if (visible.isEmpty())
        return;
    const qreal ahead = visible.height() * aheadShare;
    // The tiles about to be shown get their exact heights first.
    if (m_exact < m_geometry.count() && visible.top() > m_geometry.tile(m_exact).top()) {
        // The page may have moved: shown for where it is now.
        settleAllHeights(visible);
        updateShown();
        return;
    }
    if (makeExactUpTo(visible.bottom() + ahead)) {
        setImplicitHeight(m_geometry.height());
        m_items->move(m_geometry);
    }
    QList<int> shown;
    const auto [first, last] = m_geometry.tilesBetween(visible.top() - ahead, visible.bottom() + ahead);
    shown.reserve(last - first + 3);
    for (int i = first; i < last; ++i)
        shown.append(i);
    // The tile with the keyboard focus stays, wherever the page has scrolled,
    // with its neighbours, so that Tab and Backtab move on from it.
    if (m_focusedIndex >= 0) {
        for (int index = m_focusedIndex - 1; index <= m_focusedIndex + 1; ++index) {
            const auto at = std::lower_bound(shown.begin(), shown.end(), index);
            if (index >= 0 && index < m_geometry.count() && (at == shown.end() || *at != index))
                shown.insert(at, index);
        }
    }
    m_items->show(shown);
}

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
    findPage();
    rebuild();
}

void VirtualGrid::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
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
    while (tile && tile->parentItem() != this)
        tile = tile->parentItem();
    const int index = tile ? m_geometry.tileAt(tile->position() + QPointF(0.5, 0.5)) : -1;
    if (index == m_focusedIndex)
        return;
    m_focusedIndex = index;
    if (tile)
        reveal(tile);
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
    // A step may lead far: every tile at its place first.
    if (step != steps.cend() && plain && m_focusedIndex >= 0)
        finishHeights();
    const int target = step != steps.cend() && plain && m_focusedIndex >= 0
                           ? m_geometry.tileAfter(m_focusedIndex, *step, viewport().height())
                           : -1;
    if (target < 0) {
        event->ignore();
        return;
    }
    m_focusedIndex = target;
    updateShown();
    QQuickItem *tile = tileItem(target);
    if (!tile) {
        event->ignore();
        return;
    }
    event->accept();
    tile->forceActiveFocus(Qt::TabFocusReason);
    reveal(tile);
}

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
    const QRectF area = tile->mapRectToItem(m_page, QRectF(0, 0, tile->width(), tile->height()));
    const qreal contentY = m_page->property("contentY").toReal();
    const qreal contentHeight = m_page->property("contentHeight").toReal();
    qreal target = contentY;
    if (area.top() < 0)
        target = contentY + area.top() - revealMargin;
    else if (area.bottom() > m_page->height())
        target = contentY + area.bottom() - m_page->height() + revealMargin;
    target = std::clamp<qreal>(target, 0, std::max<qreal>(0, contentHeight - m_page->height()));
    if (!qFuzzyCompare(target, contentY))
        m_page->setProperty("contentY", target);
}

} // namespace kestrava
