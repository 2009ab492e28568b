#pragma once

namespace kestrava {

// Gives the Material style of the later screens (album, book, reader, legal
// pages, shelf) the application's dark colours (AppTheme) as its defaults.
// The first screen is built without the style, so no item above those screens
// carries the style's colours for them to inherit; the style reads its
// defaults from the environment when its plugin loads, which is after this
// call. Call it before any QML that imports the style is compiled.
void applyAppThemeToMaterialStyle();

} // namespace kestrava
