#pragma once

// The host's Windows side on Qt: the process preparation before the GUI
// starts, the window's place by the monitor's DPI and the title bar that
// follows the system's light or dark setting.

#include "windows/Win32Host.h"

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

class QWindow;

namespace kestrava {

// Lives for the whole run, created before the GUI application: output goes to
// the parent's console (or a new one under a debugger), and the main thread is
// a single-threaded COM apartment until it ends.
class WindowsProcess
{
public:
    WindowsProcess();

    // The program name followed by the command-line arguments in UTF-8, for
    // the host's own option parsing; they live as long as this object.
    int argc() const { return static_cast<int>(m_pointers.size()) - 1; }
    char **argv() { return m_pointers.data(); }

private:
    // In this order: the console (attached while reading the arguments), then COM.
    std::vector<std::string> m_arguments;
    win32::ComApartment m_apartment;
    std::vector<char *> m_pointers;
};

// Puts the still hidden window at origin and size in logical pixels scaled
// for the monitor nearest to the origin.
void placeWindow(QWindow &window, QPoint origin, QSize size);

// The window's outer rectangle in physical pixels, as Windows holds it.
PixelRect windowRectangle(QWindow &window);

// Keeps the window's title bar in step with "AppsUseLightTheme": applied at
// once and again on each colorisation change message.
class TitleBarTheme : public QAbstractNativeEventFilter
{
public:
    explicit TitleBarTheme(QWindow &window);
    ~TitleBarTheme() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWindow &m_window;
};

} // namespace kestrava
