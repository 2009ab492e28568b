/*
 * Loads a picture for a QML item and paints it cropped with rounded corners. A new address passes
 * through reload, load and scheduleRequest to request, which runs on a later turn of the event
 * loop; its result lands in received, or in failed, which may start load again with the fallback.
 * Changes of size, window or pixel ratio enter at scheduleRequest, so m_cover stays until its
 * successor arrives. m_counted pairs each begin of PendingWork with one end, given by setStatus or
 * cancel.
 */
#include "covers/CoverPicture.h"

#include "core/PendingWork.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cmath>

namespace kestrava {

CoverPicture::CoverPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Nothing to draw until a picture is there: no texture for an empty picture.
    setFlag(ItemHasContents, false);
}

CoverPicture::~CoverPicture()
{
    cancel();
}

void CoverPicture::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    // While QML is still setting properties nothing loads; componentComplete starts the first
    // load, when source and fallback are both known.
    if (isComponentComplete())
        reload();
}

void CoverPicture::setFallback(const QUrl &fallback)
{
    if (fallback == m_fallback)
        return;
    m_fallback = fallback;
    emit fallbackChanged();
    // A source that is still loading needs no reload, since failed() reads the fallback only when
    // it is needed. After a failure the source is tried again first.
    if (isComponentComplete() && (m_source.isEmpty() || m_status == Status::Failed))
        reload();
}

void CoverPicture::setTopRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_topRadius))
        return;
    m_topRadius = radius;
    emit shapeChanged();
    update();
}

void CoverPicture::setBottomRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_bottomRadius))
        return;
    m_bottomRadius = radius;
    emit shapeChanged();
    update();
}

void CoverPicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    reload();
}

void CoverPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // m_shownUrl is empty until the first load, so layout before completion asks for nothing. A
    // failed picture is not retried because of a new size.
    if (newGeometry.size() != oldGeometry.size() && !m_shownUrl.isEmpty() && m_status != Status::Failed)
        scheduleRequest();
}

void CoverPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if ((change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) && !m_shownUrl.isEmpty()
        && m_status != Status::Failed)
        scheduleRequest();
}

void CoverPicture::reload()
{
    // Must come first: it withdraws the request for the old address, whose result would otherwise
    // be taken for the new one, and closes its count before load opens another.
    cancel();
    m_cover = CoverImage{};
    m_coverPixels = QSize();
    update();
    load(m_source.isEmpty() ? m_fallback : m_source);
}

void CoverPicture::load(const QUrl &url)
{
    m_shownUrl = url;
    if (url.isEmpty()) {
        setStatus(Status::Null);
        return;
    }
    // When the fallback follows a source that failed while loading, the count still stands and is
    // carried on, so pending work does not end between the two.
    if (!m_counted) {
        m_counted = true;
        PendingWork::instance().begin();
    }
    setStatus(Status::Loading);
    scheduleRequest();
}

void CoverPicture::scheduleRequest()
{
    if (m_requestScheduled)
        return;
    // Several changes in one turn, such as width and then height, lead to one request.
    m_requestScheduled = true;
    QMetaObject::invokeMethod(this, &CoverPicture::request, Qt::QueuedConnection);
}

QSize CoverPicture::pixelSize() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so that the picture is not short of the area: a width of 100.5 at a ratio of 1.5
    // is 150.75, which asks for 151 pixels.
    return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

void CoverPicture::request()
{
    // Cleared before anything else, because failed() below may load the fallback, which has to
    // schedule again.
    m_requestScheduled = false;
    const QUrl url = m_shownUrl;
    const QSize pixels = pixelSize();
    if (url.isEmpty() || m_status == Status::Failed)
        return;
    // What is shown or on its way is already this picture at this size.
    if ((m_status == Status::Ready && pixels == m_coverPixels) || (m_request && pixels == m_requestedPixels))
        return;
    QQmlEngine *engine = qmlEngine(this);
    if (engine == nullptr) {
        failed(url);
        return;
    }
    CoverImages &covers = CoverImages::of(*engine);
    // Withdraws a request for another size, so that its late result cannot replace this one. The
    // QPointer becomes null by itself.
    delete m_request;
    if (const std::optional<CoverImage> cached = covers.cached(url, pixels)) {
        received(*cached, pixels);
        return;
    }
    m_requestedPixels = pixels;
    m_request = covers.request(url, pixels, this);
    // `pixels` is captured because the item may have another size by the time the picture comes;
    // m_coverPixels must tell what was asked for.
    connect(m_request, &CoverRequest::finished, this, [this, pixels](const CoverImage &cover) {
        // The request is still emitting its signal here, so it may not be deleted at once.
        m_request->deleteLater();
        m_request = nullptr;
        received(cover, pixels);
    });
}

void CoverPicture::received(const CoverImage &cover, QSize pixels)
{
    if (cover.image.isNull()) {
        failed(m_shownUrl);
        return;
    }
    m_cover = cover;
    m_coverPixels = pixels;
    setFlag(ItemHasContents);
    setStatus(Status::Ready);
    update();
}

// With source A and fallback B, a failure of A loads B, and a failure of B sets Failed. A source
// equal to the fallback is tried only once.
void CoverPicture::failed(const QUrl &url)
{
    // The fallback stands in for a source that cannot be shown; a broken fallback ends the attempt.
    if (url != m_fallback && !m_fallback.isEmpty()) {
        m_cover = CoverImage{};
        m_coverPixels = QSize();
        load(m_fallback);
        return;
    }
    setStatus(Status::Failed);
}

void CoverPicture::setStatus(Status status)
{
    if (status != Status::Loading && m_counted) {
        m_counted = false;
        PendingWork::instance().end();
    }
    // Loading is announced even when repeated: shownUrl shares this signal and has changed when
    // the fallback takes over.
    if (status == m_status && status != Status::Loading)
        return;
    m_status = status;
    emit statusChanged();
}

// Leaves the status alone and emits nothing, so the destructor can use it too.
void CoverPicture::cancel()
{
    delete m_request;
    m_request = nullptr;
    if (m_counted) {
        m_counted = false;
        PendingWork::instance().end();
    }
}

void CoverPicture::paint(QPainter *painter)
{
    const QSizeF area = size();
    const QImage &image = m_cover.image;
    if (image.isNull() || area.isEmpty())
        return;
    // Scaled to cover the area (1:1 when it was decoded for this size) and
    // centred, so that what stands out on two sides is cropped.
    const qreal scale = std::max(area.width() / image.width(), area.height() / image.height());
    QBrush picture(image);
    // An image of 200 x 300 in an area of 100 x 100 gets the scale 0.5, becomes 100 x 150 and is
    // moved by (0, -25), which cuts 25 off the top and the bottom.
    picture.setTransform(QTransform::fromTranslate((area.width() - image.width() * scale) / 2,
                                                   (area.height() - image.height() * scale) / 2)
                             .scale(scale, scale));

    const QRectF rect(QPointF(0, 0), area);
    // At most half of each side, so that arcs never overlap: a radius of 16 in an area of 100 x 20
    // becomes 10.
    const qreal top = std::min({m_topRadius, area.width() / 2, area.height() / 2});
    const qreal bottom = std::min({m_bottomRadius, area.width() / 2, area.height() / 2});
    QPainterPath outline;
    outline.moveTo(rect.left() + top, rect.top());
    outline.lineTo(rect.right() - top, rect.top());
    // The outline runs clockwise from the top left. Qt counts angles anticlockwise from three
    // o'clock, hence the sweeps of -90.
    outline.arcTo(QRectF(rect.right() - 2 * top, rect.top(), 2 * top, 2 * top), 90, -90);
    outline.lineTo(rect.right(), rect.bottom() - bottom);
    outline.arcTo(QRectF(rect.right() - 2 * bottom, rect.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    outline.lineTo(rect.left() + bottom, rect.bottom());
    outline.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    outline.lineTo(rect.left(), rect.top() + top);
    outline.arcTo(QRectF(rect.left(), rect.top(), 2 * top, 2 * top), 180, -90);
    outline.closeSubpath();

    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(picture);
    painter->drawPath(outline);
}

} // namespace kestrava
