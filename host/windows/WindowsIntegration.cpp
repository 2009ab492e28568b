/*
 * Passes Qt windows to the Qt-free Win32 helpers by their native handles. Logical sizes are scaled
 * before a window moves; rectangles read back are in physical pixels. WindowsProcess gathers its
 * arguments first, attaching the console on the way, then points an argv array into them.
 */
#include "windows/WindowsIntegration.h"

#include <QCoreApplication>
#include <QWindow>

namespace kestrava {

namespace {

std::vector<std::string> programAndArguments()
{
    // The attached console comes first, so that anything later already reaches it.
    win32::attachConsole();
    std::vector<std::string> all{"kestrava_jugend"};
    for (std::string &argument : win32::commandLineArguments())
        all.push_back(std::move(argument));
    return all;
}

HWND handleOf(QWindow &window)
{
    // winId() creates the native window when there is none yet, so a still hidden window has a
    // handle too.
    return reinterpret_cast<HWND>(window.winId());
}

} // namespace

WindowsProcess::WindowsProcess()
    : m_arguments(programAndArguments())
{
    // The pointers lead into the strings of m_arguments, which must not change afterwards.
    for (std::string &argument : m_arguments)
        m_pointers.push_back(argument.data());
    m_pointers.push_back(nullptr);
}

void placeWindow(QWindow &window, QPoint origin, QSize size)
{
    const PixelRect logical{origin.x(), origin.y(), size.width(), size.height()};
    win32::moveWindow(handleOf(window), win32::physicalPlacement(logical));
}

PixelRect windowRectangle(QWindow &window)
{
    return win32::windowRectangle(handleOf(window));
}

PixelRect workArea(QWindow &window)
{
    const PixelRect place = windowRectangle(window);
    return win32::workArea(place.x, place.y);
}

} // namespace kestrava
