#pragma once

// The host's preparations and window care that only the Windows API does.
// Nothing here uses Qt, so that it can be compiled on its own.

#include "WindowPlacement.h"

#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace kestrava::win32 {

// Standard output and standard error go to the console of the parent process
// (unless they are redirected). Without one, a console of its own is opened
// only while a debugger is present; otherwise there is none.
void attachConsole();

// The calling thread in a single-threaded COM apartment for its lifetime.
class ComApartment
{
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    bool m_initialised = false;
};

// Marks the program as running for its lifetime: a named mutex that the
// installer and the uninstaller look for, so that they refuse to replace or
// remove the files it has open (scripts/windows/installer.nsi).
class RunningMark
{
public:
    static constexpr const wchar_t *name = L"Local\\kestrava-jugend-laeuft";

    RunningMark();
    ~RunningMark();
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;

private:
    HANDLE m_mutex = nullptr;
};

// The text in UTF-8; empty when it is not valid UTF-16 (a lone surrogate).
std::string utf8FromUtf16(const std::wstring &text);

// The process's command-line arguments without the program name, split as the
// system splits them, each in UTF-8 (empty when it cannot be converted).
std::vector<std::string> commandLineArguments();

// The scaling of the monitor nearest to a point, from its DPI (96 is 1.0).
double monitorScale(int x, int y);

// The work area (the monitor without the taskbar) of the monitor nearest to
// a point, in physical pixels; empty when the system does not tell it.
PixelRect workArea(int x, int y);

// Where the top-level window is created: origin and size in logical pixels,
// scaled for the monitor nearest to the origin and fitted into its work area.
PixelRect physicalPlacement(const PixelRect &logical);

// Puts the window at a rectangle in physical pixels without activating it or
// changing its place in the z-order.
void moveWindow(HWND window, const PixelRect &physical);

// The window's outer rectangle (title bar and border included) in physical
// pixels, as the system holds it.
PixelRect windowRectangle(HWND window);

} // namespace kestrava::win32
