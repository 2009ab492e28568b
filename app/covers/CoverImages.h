#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class QJSEngine;
class QQmlEngine;

class QThreadPool;

namespace kestrava {

// A cover decoded for one size: scaled so that it just covers that size
// (never enlarged, not cropped), and the size of the picture as stored.
struct CoverImage
{
    QImage image;
    QSize sourceSize;
    // The picture has more pixels than a cover may have: not decoded.
    bool tooLarge = false;
};

// One picture that someone waits for. It reports once with `finished`,
// unless it is deleted first, which withdraws the wish: a download that
// nobody waits for any more is cancelled.
class CoverRequest : public QObject
{
    Q_OBJECT

public:
    ~CoverRequest() override;

signals:
    // The picture, or a null image when it cannot be shown.
    void finished(const kestrava::CoverImage &cover);

private:
    friend class CoverImages;
    using QObject::QObject;
    class Fetch *m_fetch = nullptr;
};

// The covers of one QML engine. Pictures come over the engine's network
// access (https on the deployment's hosts; with its disk cache, also when the
// server cannot be reached), at most six at a time per host as HTTP/1.1 has
// it, and local files and resources (the section pictures) straight from
// disk. Each is decoded on a worker at the size at which it is shown and kept
// decoded, shared by every picture that shows the same address at that size,
// in a memory cache of at most `memoryBudget` bytes. A picture larger than
// `maxCoverBytes` or with more than `maxCoverPixels` (told by its header,
// before it is decoded), one that has not come within `fetchDeadline`, or one
// whose copy in the disk cache is damaged and cannot be fetched again, cannot
// be shown. A request whose connection closes before any byte of its answer
// has come is sent again: once when it had gone out, whenever it had not
// (Qt fails the waiting requests of a host with an answer that broke off).
// Decoding runs on threads of its own, never on those that save files.
// The engine makes it as a singleton of the first module on first use and
// owns it; C++ reaches it through of(engine), QML does not use it.
class CoverImages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Enough for the cards of a few screens of a shelf (a card's cover at
    // 1280 px of width is about 300 KB decoded).
    static constexpr qint64 memoryBudget = 16 * 1024 * 1024;
    static constexpr qint64 maxCoverBytes = 20 * 1024 * 1024;
    static constexpr qint64 maxCoverPixels = 40'000'000;
    // Without a size to show at, a picture is decoded at most this large.
    static constexpr int maxDecodedSide = 1600;
    // From the request to the last byte, whatever the server does meanwhile.
    static constexpr std::chrono::milliseconds defaultFetchDeadline{30'000};

    // The engine's covers. The first module's types must be registered.
    static CoverImages &of(QQmlEngine &engine);
    static CoverImages *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    ~CoverImages() override;

    // The picture when it is decoded for these pixels already.
    std::optional<CoverImage> cached(const QUrl &url, QSize pixels) const;
    // Asks for the picture, decoded to cover `pixels` (its own size, at most
    // maxDecodedSide, when `pixels` is empty).
    CoverRequest *request(const QUrl &url, QSize pixels, QObject *parent);

    // How many pictures are being fetched or decoded.
    int pending() const { return int(m_fetches.size()); }

    std::chrono::milliseconds fetchDeadline() const { return m_fetchDeadline; }
    // For later requests.
    void setFetchDeadline(std::chrono::milliseconds deadline) { m_fetchDeadline = deadline; }
    // Until release(), the pictures asked for are neither fetched nor decoded
    // (while the application makes and draws its first frame, which shows
    // none of them yet).
    void hold();
    void release();

    // The threads that decode the pictures (tests wait for them).
    static QThreadPool &decodeThreads();

private:
    friend class Fetch;
    friend class CoverRequest;

    explicit CoverImages(QQmlEngine &engine);
    void finish(Fetch *fetch, const CoverImage &cover);
    void withdraw(CoverRequest *request);

    QQmlEngine &m_engine;
    QCache<QString, CoverImage> m_decoded; // cost in KiB
    QHash<QString, Fetch *> m_fetches;
    std::chrono::milliseconds m_fetchDeadline = defaultFetchDeadline;
    bool m_held = false;
    QList<QPointer<Fetch>> m_heldFetches;
};

} // namespace kestrava

Q_DECLARE_METATYPE(kestrava::CoverImage)
