#pragma once

// The main window's place in physical pixels: its origin and size in logical
// pixels multiplied by the monitor's scaling and truncated toward zero, so that
// at 150 % (10, 10) and 1280 x 720 become (15, 15) and 1920 x 1080, and at
// 125 % (12, 12) and 1600 x 900; then fitted into the monitor's work area.
// Plain C++, shared by both kinds of host.

namespace kestrava {

struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr bool operator==(const PixelRect &) const = default;
};

constexpr PixelRect scaledPlacement(const PixelRect &logical, double scale)
{
    // A conversion to int truncates toward zero.
    return {static_cast<int>(logical.x * scale), static_cast<int>(logical.y * scale),
            static_cast<int>(logical.width * scale), static_cast<int>(logical.height * scale)};
}

// The placement within `area` (the monitor's work area, without the taskbar):
// the origin kept when it lies in the area, moved into it otherwise, and the
// size cut where it would reach beyond the area's right or bottom edge. So at
// 150 % on a screen of 1920 x 1080 the window of 1920 x 1080 at (15, 15) fits
// above the taskbar. An empty area leaves the placement as it is.
constexpr PixelRect fittedPlacement(const PixelRect &wanted, const PixelRect &area)
{
    if (area.width <= 0 || area.height <= 0)
        return wanted;
    const auto fit = [](int start, int length, int areaStart, int areaLength, int &fittedStart, int &fittedLength) {
        const int areaEnd = areaStart + areaLength;
        fittedStart = start < areaStart ? areaStart : (start >= areaEnd ? areaEnd - 1 : start);
        fittedLength = length < areaEnd - fittedStart ? length : areaEnd - fittedStart;
    };
    PixelRect fitted;
    fit(wanted.x, wanted.width, area.x, area.width, fitted.x, fitted.width);
    fit(wanted.y, wanted.height, area.y, area.height, fitted.y, fitted.height);
    return fitted;
}

} // namespace kestrava
