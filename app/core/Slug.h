#pragma once

#include <QStringView>

namespace kestrava {

// Whether text is a slug: non-empty, only a-z, 0-9 and "-". A catalog entry's
// slug names its files in the data folder, so a slug is safe as a file name.
bool isSlug(QStringView text);

} // namespace kestrava
