#pragma once

// The host's Windows side on Qt: the process preparation before the GUI
// starts and the window's place by the monitor's DPI. (The title bar follows
// the system's light or dark setting through Qt's own handling.)

#include "windows/Win32Host.h"

#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

class QWindow;

namespace kestrava {

// Lives for the whole run, created before the GUI application: the program is
// marked as running, output goes to the parent's console (or a new one under a
// debugger), and the main thread is a single-threaded COM apartment until it
// ends.
class WindowsProcess
{
public:
    WindowsProcess();

    // The program name followed by the command-line arguments in UTF-8, for
    // the host's own option parsing; they live as long as this object.
    int argc() const { return static_cast<int>(m_pointers.size()) - 1; }
    char **argv() { return m_pointers.data(); }

private:
    win32::RunningMark m_running;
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

// The work area of the monitor that holds the window's origin, in physical pixels.
PixelRect workArea(QWindow &window);

} // namespace kestrava
