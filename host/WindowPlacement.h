#pragma once

// The main window's place in physical pixels: its origin and size in logical
// pixels multiplied by the monitor's scaling and truncated toward zero, so that
// at 150 % (10, 10) and 1280 x 720 become (15, 15) and 1920 x 1080, and at
// 125 % (12, 12) and 1600 x 900. Plain C++, shared by both kinds of host.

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

} // namespace kestrava
