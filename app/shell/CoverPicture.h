#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

namespace kestrava {

// A picture that covers its area, cropping what stands out, with rounded
// corners. It loads `source` (over the application's network access for
// http and https) and shows `fallback` in its place when there is no source or
// the source cannot be loaded or decoded. While it loads, it counts as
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
    QSize pictureSize() const { return m_image.size(); }
    bool showsFallback() const { return !m_shownUrl.isEmpty() && m_shownUrl == m_fallback && m_source != m_fallback; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void fallbackChanged();
    void shapeChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void reload();
    void load(const QUrl &url);
    void decode(QByteArray bytes, const QUrl &url);
    void decodeFile(const QString &path, const QUrl &url);
    void finishDecoding(const QImage &image, const QUrl &url);
    void failed(const QUrl &url);
    void setStatus(Status status);
    void cancel();

    QUrl m_source;
    QUrl m_fallback;
    QUrl m_shownUrl;
    qreal m_topRadius = 0;
    qreal m_bottomRadius = 0;
    Status m_status = Status::Null;
    QImage m_image;
    QImage m_scaled; // m_image cropped and scaled to the item's size
    QPointer<QNetworkReply> m_reply;
    quint64 m_generation = 0; // tells a finished decoding whether it is still wanted
    bool m_counted = false;
};

} // namespace kestrava
