/*
 * Finds a size's neighbours by its position in the table: the size must match an entry exactly, so
 * 20 has neither a larger nor a smaller step.
 */
#include "reading/TypeSize.h"

#include <algorithm>

namespace kestrava::typeSize {

namespace {

std::optional<std::size_t> stepIndex(int pixelSize)
{
    const auto found = std::find(steps.begin(), steps.end(), pixelSize);
    if (found == steps.end())
        return std::nullopt;
    return std::size_t(found - steps.begin());
}

} // namespace

bool isStep(int pixelSize)
{
    return stepIndex(pixelSize).has_value();
}

std::optional<int> larger(int pixelSize)
{
    const std::optional<std::size_t> index = stepIndex(pixelSize);
    // The empty index is ruled out before it is dereferenced; 32 has index 6, and 6 + 1 == 7 ends
    // the steps.
    if (!index || *index + 1 == steps.size())
        return std::nullopt;
    return steps[*index + 1];
}

std::optional<int> smaller(int pixelSize)
{
    const std::optional<std::size_t> index = stepIndex(pixelSize);
    if (!index || *index == 0)
        return std::nullopt;
    return steps[*index - 1];
}

} // namespace kestrava::typeSize
