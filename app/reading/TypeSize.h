#pragma once

#include <array>
#include <optional>

namespace kestrava::typeSize {

// The reader's type sizes in logical pixels, from the smallest to the largest.
inline constexpr std::array<int, 7> steps{14, 16, 18, 21, 24, 28, 32};
inline constexpr int defaultSize = 18;

// Whether `pixelSize` is one of the steps.
bool isStep(int pixelSize);
// The next step up or down from `pixelSize`, or none at the end (or off the steps).
std::optional<int> larger(int pixelSize);
std::optional<int> smaller(int pixelSize);

} // namespace kestrava::typeSize
