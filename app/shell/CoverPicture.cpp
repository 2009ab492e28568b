/*
 * Loads one picture at a time, decodes it on a pool thread and paints it cropped to the item with
 * rounded corners. A load runs from reload() through load() to a network reply or a local file,
 * then through decoding to finishDecoding(), or to failed(), which may start over with the
 * fallback. The generation number ties these asynchronous steps together: a result whose number is
 * no longer current is dropped. The counted flag keeps each begin() on PendingWork paired with
 * exactly one end(), whichever way the load finishes.
 */
#include "shell/CoverPicture.h"

#include "core/PendingWork.h"

#include <QBuffer>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtConcurrent>

namespace kestrava {

namespace {

// Covers are shown at most this large; bigger pictures are scaled down while decoding.
constexpr int maxDecodedSide = 1600;

// Runs on a pool thread and so touches no item state. A picture that cannot be read comes back as
// a null image, which finishDecoding() treats as a failure.
QImage decodePicture(QIODevice *device)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A 3200 x 2400 picture is decoded to 1600 x 1200. The bounding box is square, so a later
    // quarter turn by the auto transform cannot break the limit. A format that does not tell its
    // size in advance is decoded at full size.
    if (size.isValid() && (size.width() > maxDecodedSide || size.height() > maxDecodedSide))
        reader.setScaledSize(size.scaled(maxDecodedSide, maxDecodedSide, Qt::KeepAspectRatio));
    return reader.read();
}

// Turns "qrc:/menu/a.png" into ":/menu/a.png", the form QFile understands. A scheme that is
// neither qrc nor file gives an empty path, so opening fails and the load ends in failed().
QString localPath(const QUrl &url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return url.toLocalFile();
}

bool isRemote(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

} // namespace

CoverPicture::CoverPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { m_scaled = QImage(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { m_scaled = QImage(); });
}

CoverPicture::~CoverPicture()
{
    // Ends the pending count too; otherwise PendingWork would stay busy for an item that is gone.
    cancel();
}

void CoverPicture::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    // While QML is still assigning the initial properties nothing loads; componentComplete() then
    // starts a single load that knows both source and fallback.
    if (isComponentComplete())
        reload();
}

void CoverPicture::setFallback(const QUrl &fallback)
{
    if (fallback == m_fallback)
        return;
    m_fallback = fallback;
    emit fallbackChanged();
    // A source that is still loading needs no restart, because failed() reads the fallback only
    // when it is needed.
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

// Clears the old picture at once, so the item stays empty until the new one is decoded.
void CoverPicture::reload()
{
    cancel();
    m_image = QImage();
    m_scaled = QImage();
    update();
    load(m_source.isEmpty() ? m_fallback : m_source);
}

void CoverPicture::load(const QUrl &url)
{
    // Set before setStatus(), because shownUrl is announced by statusChanged.
    m_shownUrl = url;
    if (url.isEmpty()) {
        setStatus(Status::Null);
        return;
    }
    // When failed() moves on to the fallback, the count from the source is still open and is
    // carried over, so PendingWork does not turn idle between the two attempts.
    if (!m_counted) {
        m_counted = true;
        PendingWork::instance().begin();
    }
    setStatus(Status::Loading);
    const quint64 generation = ++m_generation;

    if (!isRemote(url)) {
        decodeFile(localPath(url), url);
        return;
    }
    QQmlEngine *engine = qmlEngine(this);
    QNetworkAccessManager *network = engine ? engine->networkAccessManager() : nullptr;
    if (network == nullptr) {
        failed(url);
        return;
    }
    QNetworkRequest request(url);
    // HTTP/1.1 only: with HTTP/2 allowed, Qt 6.4 sets a host's first connection
    // up for protocol negotiation, and a cover aborted then (a folder left while
    // its covers start loading) leaves every later cover of that host waiting.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    m_reply = network->get(request);
    // The reply is captured separately because m_reply may already be cleared or point to a newer
    // request. It is released even when its result is outdated.
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data(), url, generation] {
        reply->deleteLater();
        if (generation != m_generation)
            return;
        m_reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            failed(url);
            return;
        }
        decode(reply->readAll(), url);
    });
}

// Called right after the reply's generation check, so the current generation is the one this load
// started with.
void CoverPicture::decode(QByteArray bytes, const QUrl &url)
{
    const quint64 generation = m_generation;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url, generation] {
        watcher->deleteLater();
        if (generation == m_generation)
            finishDecoding(watcher->result(), url);
    });
    // The task owns the bytes and does not capture the item, so it can finish after the item is
    // destroyed.
    watcher->setFuture(QtConcurrent::run([bytes = std::move(bytes)]() mutable {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return decodePicture(&buffer);
    }));
}

void CoverPicture::decodeFile(const QString &path, const QUrl &url)
{
    const quint64 generation = m_generation;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url, generation] {
        watcher->deleteLater();
        if (generation == m_generation)
            finishDecoding(watcher->result(), url);
    });
    // The file is also opened and read on the pool thread, which keeps slow disks from blocking
    // the interface.
    watcher->setFuture(QtConcurrent::run([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        return decodePicture(&file);
    }));
}

void CoverPicture::finishDecoding(const QImage &image, const QUrl &url)
{
    if (image.isNull()) {
        failed(url);
        return;
    }
    // The image is stored before the status changes, since pictureSize is announced by the same
    // signal.
    m_image = image;
    m_scaled = QImage();
    setStatus(Status::Ready);
    update();
}

void CoverPicture::failed(const QUrl &url)
{
    // The fallback stands in for a source that cannot be shown; a broken fallback ends the attempt.
    if (url != m_fallback && !m_fallback.isEmpty()) {
        load(m_fallback);
        return;
    }
    setStatus(Status::Failed);
}

// Closes the pending count on leaving Loading, before listeners hear of it. A repeated Loading is
// still announced, because shownUrl changes from the source to the fallback without a change of
// status.
void CoverPicture::setStatus(Status status)
{
    if (status != Status::Loading && m_counted) {
        m_counted = false;
        PendingWork::instance().end();
    }
    if (status == m_status && status != Status::Loading)
        return;
    m_status = status;
    emit statusChanged();
}

void CoverPicture::cancel()
{
    // Must come before abort(), which can emit finished at once: the handler then sees an outdated
    // generation and does not load the fallback. A decoding already running is not stopped; its
    // result is ignored.
    ++m_generation;
    if (m_reply) {
        m_reply->abort();
        m_reply = nullptr;
    }
    if (m_counted) {
        m_counted = false;
        PendingWork::instance().end();
    }
}

void CoverPicture::paint(QPainter *painter)
{
    const QSizeF area = size();
    if (m_image.isNull() || area.isEmpty())
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The cache is measured in device pixels: a 200 x 100 item at ratio 1.5 needs 300 x 150. A
    // move to a screen with another ratio therefore also rebuilds it.
    const QSize pixels = (area * ratio).toSize();
    if (m_scaled.size() != pixels) {
        // Scale to cover the area, then crop what stands out, keeping the centre.
        const QImage scaled = m_image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // For a 600 x 600 picture in a 300 x 150 area, scaling gives 300 x 300 and the copy starts
        // at row 75, dropping 75 rows above and below.
        m_scaled = scaled.copy((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2,
                               pixels.width(), pixels.height());
        m_scaled.setDevicePixelRatio(ratio);
    }

    const QRectF rect(QPointF(0, 0), area);
    // Limits each radius to half the shorter side so that arcs cannot overlap: radius 30 in a 100
    // x 40 item becomes 20.
    const qreal top = std::min({m_topRadius, area.width() / 2, area.height() / 2});
    const qreal bottom = std::min({m_bottomRadius, area.width() / 2, area.height() / 2});
    QPainterPath outline;
    outline.moveTo(rect.left() + top, rect.top());
    outline.lineTo(rect.right() - top, rect.top());
    // Angles count anticlockwise from three o'clock, so 90 with a sweep of -90 runs clockwise from
    // the top to the right edge. The other corners continue in that direction; a zero radius
    // leaves a square corner.
    outline.arcTo(QRectF(rect.right() - 2 * top, rect.top(), 2 * top, 2 * top), 90, -90);
    outline.lineTo(rect.right(), rect.bottom() - bottom);
    outline.arcTo(QRectF(rect.right() - 2 * bottom, rect.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    outline.lineTo(rect.left() + bottom, rect.bottom());
    outline.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    outline.lineTo(rect.left(), rect.top() + top);
    outline.arcTo(QRectF(rect.left(), rect.top(), 2 * top, 2 * top), 180, -90);
    outline.closeSubpath();

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(m_scaled));
    painter->drawPath(outline);
}

} // namespace kestrava
