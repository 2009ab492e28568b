#pragma once

#include <QPainterPath>
#include <QStringView>

namespace kestrava {

// The path of an SVG path description ("M 19 12 A 7 7 0 1 1 16.95 7.05 Z"):
// the commands M, L, H, V, C, Q, A and Z, absolute or (in lower case)
// relative, with their numbers apart by spaces or commas. A description that
// cannot be read gives the path up to where it stops being readable.
QPainterPath svgPath(QStringView description);

} // namespace kestrava
