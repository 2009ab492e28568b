/*
 * Wraps the Windows calls behind the host's console, COM apartment, arguments, window place and
 * title bar. Arguments pass from the system's splitting through utf8FromUtf16(), and a logical
 * place passes through monitorScale() before moveWindow() can use it. Failed calls are not
 * reported: the caller gets a fallback such as an empty text or a scale of 1.0.
 */
#include "Win32Host.h"

#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace kestrava::win32 {

namespace {

// The window manager's immersive dark mode attribute.
constexpr DWORD immersiveDarkModeAttribute = 20;

void reopenOnConsole(FILE *stream)
{
    FILE *reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), _fileno(stream));
}

} // namespace

void attachConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS) || !IsDebuggerPresent())
        return;
    if (!AllocConsole())
        return;
    reopenOnConsole(stdout);
    reopenOnConsole(stderr);
    // The C++ streams follow the reopened C streams.
    std::ios::sync_with_stdio();
    // Error flags left by writes made before there was a console would keep the streams silent.
    std::cout.clear();
    std::cerr.clear();
}

ComApartment::ComApartment()
    : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
{
}

ComApartment::~ComApartment()
{
    // Only a successful CoInitializeEx may be balanced; that includes S_FALSE, when the thread was
    // already initialised.
    if (m_initialised)
        CoUninitialize();
}

std::string utf8FromUtf16(const std::wstring &text)
{
    if (text.empty())
        return {};
    // The first call only measures, in bytes and without a terminating zero: "Hö" gives 3. The
    // flag makes a lone surrogate fail with 0 instead of being replaced.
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
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(split[i]));
    // The pointers and their strings are one block, freed once after the texts have been
    // converted.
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
    // Dividing by a double keeps the fraction: 120 DPI gives 1.25, where integers would give 1.
    return dpiX / 96.0;
}

PixelRect physicalPlacement(const PixelRect &logical)
{
    // The origin alone picks the monitor, even when the window reaches onto another one.
    return scaledPlacement(logical, monitorScale(logical.x, logical.y));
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
    // RECT holds edges, not sizes: left 12 and right 1612 give a width of 1600.
    return {rectangle.left, rectangle.top, rectangle.right - rectangle.left, rectangle.bottom - rectangle.top};
}

void applyTheme(HWND window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size)
        != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, immersiveDarkModeAttribute, &dark, sizeof(dark));
}

bool isColorisationChange(UINT message)
{
    return message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

} // namespace kestrava::win32
