/*
 * Wraps Win32 calls for console output, the COM apartment, a named mutex, UTF-8 arguments and the
 * window's place on its monitor. Failed queries and conversions come back as neutral values (an
 * empty text or list, scale 1.0, a zero rectangle) instead of errors. A placement goes from
 * logical pixels through the monitor's scaling into its work area, and moveWindow() takes the
 * physical result.
 */
#include "Win32Host.h"

#include <objbase.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace kestrava::win32 {

namespace {

void reopenOnConsole(FILE *stream)
{
    FILE *reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), _fileno(stream));
}

// Whether the stream leads somewhere: a GUI program started from a console
// has none, one whose output is redirected into a file or a pipe has that.
bool leadsSomewhere(FILE *stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0)
        return false;
    // _get_osfhandle gives -1 for a bad descriptor and -2 for one without a system stream behind
    // it.
    const intptr_t handle = _get_osfhandle(descriptor);
    return handle != -1 && handle != -2 && handle != 0;
}

void followReopenedStreams()
{
    // The C++ streams follow the reopened C streams.
    std::ios::sync_with_stdio();
    // A write that failed earlier leaves error bits set, and the stream would drop all further
    // output until they are cleared.
    std::cout.clear();
    std::cerr.clear();
}

} // namespace

void attachConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Attached, the console is there, but the streams of a GUI program
        // still lead nowhere until they are opened on it; redirected ones stay.
        const bool out = leadsSomewhere(stdout);
        const bool error = leadsSomewhere(stderr);
        // With only stdout redirected into a file, out is true and error false: the file keeps its
        // output and stderr alone moves to the console.
        if (!out)
            reopenOnConsole(stdout);
        if (!error)
            reopenOnConsole(stderr);
        if (!out || !error)
            followReopenedStreams();
        return;
    }
    if (!IsDebuggerPresent() || !AllocConsole())
        return;
    reopenOnConsole(stdout);
    reopenOnConsole(stderr);
    followReopenedStreams();
}

// S_FALSE, for a thread already initialised this way, counts as success and needs its
// CoUninitialize too; a refused call must not be balanced by one.
ComApartment::ComApartment()
    : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
{
}

ComApartment::~ComApartment()
{
    if (m_initialised)
        CoUninitialize();
}

// The mutex is created without being owned; its name exists as long as some handle to it is open.
RunningMark::RunningMark()
    : m_mutex(CreateMutexW(nullptr, FALSE, name))
{
}

RunningMark::~RunningMark()
{
    if (m_mutex != nullptr)
        CloseHandle(m_mutex);
}

std::string utf8FromUtf16(const std::wstring &text)
{
    if (text.empty())
        return {};
    // The first call only measures: "ü" is one UTF-16 unit but gives length 2. An unpaired
    // surrogate makes it fail, and the result is empty.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), utf8.data(),
                            length, nullptr, nullptr)
        != length)
        return {};
    return utf8;
}

std::vector<std::string> commandLineArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR *split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr)
        return arguments;
    // Starts at 1 to leave out the program name; an argument that can't be converted keeps its
    // position as an empty string.
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(split[i]));
    LocalFree(split);
    return arguments;
}

double monitorScale(int x, int y)
{
    const HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return 1.0;
    // 96 dpi is 100 %, so 144 dpi gives 1.5.
    return dpiX / 96.0;
}

PixelRect workArea(int x, int y)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // The zero rectangle returned on failure counts as an empty area in fittedPlacement(), which
    // then leaves the placement uncut.
    if (!GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &info))
        return {};
    const RECT &work = info.rcWork;
    return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

PixelRect physicalPlacement(const PixelRect &logical)
{
    // At 150 % with a work area of 1920 x 1040 from (0, 0), 1280 x 720 at (10, 10) scales to 1920
    // x 1080 at (15, 15) and is cut to 1905 x 1025.
    return fittedPlacement(scaledPlacement(logical, monitorScale(logical.x, logical.y)), workArea(logical.x, logical.y));
}

void moveWindow(HWND window, const PixelRect &physical)
{
    SetWindowPos(window, nullptr, physical.x, physical.y, physical.width, physical.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

PixelRect windowRectangle(HWND window)
{
    RECT rectangle{};
    if (!GetWindowRect(window, &rectangle))
        return {};
    return {rectangle.left, rectangle.top, rectangle.right - rectangle.left, rectangle.bottom - rectangle.top};
}

} // namespace kestrava::win32
