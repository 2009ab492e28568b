/*
 * Times requests from begin() to the swap of the first frame that shows the named item.
 * synchronizing() numbers each frame and stamps the waiting requests whose item is shown in it;
 * frameOnScreen() later logs and removes those whose frame has been swapped. The stamp links the
 * two steps, which may run on different threads.
 */
#include "ui/RequestTiming.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTiming, "kestrava.timing", QtWarningMsg)

namespace kestrava {

namespace {

// opacity() and the height are the item's own values, so the ancestors are walked for visibility
// and opacity, while the height is asked of the item alone.
bool shown(const QQuickItem *item)
{
    if (item->height() <= 0)
        return false;
    for (; item != nullptr; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() == 0)
            return false;
    }
    return true;
}

// Searches depth first; a hidden item of that name does not end the search, so a shown one
// elsewhere still counts.
bool showsItemNamed(const QQuickItem *root, const QString &objectName)
{
    if (root->objectName() == objectName && shown(root))
        return true;
    const QList<QQuickItem *> children = root->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&objectName](const QQuickItem *child) { return showsItemNamed(child, objectName); });
}

} // namespace

bool RequestTiming::enabled()
{
    return lcTiming().isDebugEnabled();
}

RequestTiming &RequestTiming::instance()
{
    static RequestTiming *const timing = new RequestTiming;
    return *timing;
}

void RequestTiming::setRoot(QQuickItem *root)
{
    if (!enabled())
        return;
    m_root = root;
    if (root->window() != nullptr)
        follow(root->window());
    connect(root, &QQuickItem::windowChanged, this, &RequestTiming::follow);
}

void RequestTiming::begin(const QString &objectName)
{
    if (!enabled())
        return;
    m_requests.push_back({objectName, Clock::now()});
    // Asks for a frame, as an unchanged scene might not produce one and the request would keep
    // waiting.
    if (m_window)
        m_window->update();
}

void RequestTiming::follow(QQuickWindow *window)
{
    if (window == nullptr || window == m_window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    // Direct, so that the item tree is read during the synchronisation itself; a queued call would
    // come after it.
    connect(window, &QQuickWindow::beforeSynchronizing, this, &RequestTiming::synchronizing, Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            // Taken at the swap, so a delay of the queued call does not lengthen the measured
            // time.
            const Clock::time_point now = Clock::now();
            const long frame = m_frames;
            QMetaObject::invokeMethod(
                this, [this, frame, now] { frameOnScreen(frame, now); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void RequestTiming::synchronizing()
{
    ++m_frames;
    if (!m_root)
        return;
    for (Request &request : m_requests) {
        if (request.shownInFrame == 0 && showsItemNamed(m_root, request.objectName))
            request.shownInFrame = m_frames;
    }
}

void RequestTiming::frameOnScreen(long frame, Clock::time_point time)
{
    std::erase_if(m_requests, [frame, time](const Request &request) {
        // A request first shown in frame 8 stays in the list when the swap of frame 7 is handled.
        if (request.shownInFrame == 0 || request.shownInFrame > frame)
            return false;
        const double ms = std::chrono::duration<double, std::milli>(time - request.start).count();
        qCDebug(lcTiming).noquote() << QStringLiteral("%1 gezeigt nach %2 ms").arg(request.objectName).arg(ms, 0, 'f', 1);
        return true;
    });
}

} // namespace kestrava
