#pragma once

#include <QString>

namespace kestrava {

// A chapter title as the chapter bar and its chooser show it: each run of
// white space (line breaks and tabs among it) as one space, none at the ends.
// The chapter keeps its title as extracted.
QString displayedChapterTitle(const QString &title);

} // namespace kestrava
