#pragma once

#include "covers/CoverImages.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// A picture that covers its area, cropping what stands out, with rounded
// corners. It loads `source` through the engine's CoverImages (over the
// application's network access for http and https), decoded at the size it is
// shown at and shared with every other picture of that address and size, and
// shows `fallback` in its place when there is no source or the source cannot
// be loaded or decoded. A picture that goes away cancels what it waits for;
// one that changes its size keeps showing its picture until the picture for
// the new size is there. While it loads, it counts as
// pending work (PendingWork), so that a screenshot waits until it shows.
class CoverPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QUrl fallback READ fallback WRITE setFallback NOTIFY fallbackChanged)
    Q_PROPERTY(qreal topRadius READ topRadius WRITE setTopRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY shapeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The picture that is shown or being loaded: the source or the fallback.
    Q_PROPERTY(QUrl shownUrl READ shownUrl NOTIFY statusChanged)
    // The size of the picture that is shown, for an item that follows its aspect ratio.
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY statusChanged)

public:
    enum class Status { Null, Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit CoverPicture(QQuickItem *parent = nullptr);
    ~CoverPicture() override;

    const QUrl &source() const { return m_source; }
    void setSource(const QUrl &source);
    const QUrl &fallback() const { return m_fallback; }
    void setFallback(const QUrl &fallback);
    qreal topRadius() const { return m_topRadius; }
    void setTopRadius(qreal radius);
    qreal bottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(qreal radius);
    Status status() const { return m_status; }
    const QUrl &shownUrl() const { return m_shownUrl; }
    QSize pictureSize() const { return m_cover.sourceSize; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void fallbackChanged();
    void shapeChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void reload();
    void load(const QUrl &url);
    // Asks for the shown address at the item's size in device pixels, once
    // the event loop turns: the size is settled by then.
    void scheduleRequest();
    void request();
    void received(const CoverImage &cover, QSize pixels);
    QSize pixelSize() const;
    void failed(const QUrl &url);
    void setStatus(Status status);
    void cancel();

    QUrl m_source;
    QUrl m_fallback;
    QUrl m_shownUrl;
    qreal m_topRadius = 0;
    qreal m_bottomRadius = 0;
    Status m_status = Status::Null;
    CoverImage m_cover;
    QSize m_coverPixels;     // the size in device pixels that m_cover was asked for
    QSize m_requestedPixels; // the size that the pending request asks for
    QPointer<CoverRequest> m_request;
    bool m_requestScheduled = false;
    bool m_counted = false;
};

} // namespace kestrava
