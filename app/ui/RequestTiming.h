#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <chrono>
#include <vector>

namespace kestrava {

// Measures how long the application takes from a request to the first frame
// that shows its outcome (the entry screen of the start options, the
// now-playing bar of the first play), for the start-up benchmark. Each request
// ends in one line "NAME gezeigt nach MS ms" in the log category
// "kestrava.timing", which is off unless the environment turns it on
// (QT_LOGGING_RULES="kestrava.timing.debug=true"); while it is off, nothing is
// measured.
//
// A request names the item that shows its outcome by its object name. It
// counts as shown in the first frame at whose synchronisation such an item is
// visible (with its ancestors) and has
// a height; its time ends when that frame is on screen. Used on the
// user-interface thread; the window's render thread only reports its frames.
class RequestTiming : public QObject
{
    Q_OBJECT

public:
    static bool enabled();
    static RequestTiming &instance();

    // The application's root element; its window's frames end the requests.
    void setRoot(QQuickItem *root);
    // Starts timing the request whose outcome is an item named `objectName`.
    void begin(const QString &objectName);

private:
    using Clock = std::chrono::steady_clock;
    struct Request
    {
        QString objectName;
        Clock::time_point start;
        // The number of the frame that first showed it; 0 while none has.
        long shownInFrame = 0;
    };

    void follow(QQuickWindow *window);
    // Runs while the user-interface thread is blocked, on either thread.
    void synchronizing();
    void frameOnScreen(long frame, Clock::time_point time);

    QPointer<QQuickItem> m_root;
    QPointer<QQuickWindow> m_window;
    std::vector<Request> m_requests;
    // Counted on the thread that renders.
    long m_frames = 0;
};

} // namespace kestrava
