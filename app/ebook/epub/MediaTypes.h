#pragma once

#include <QString>

#include <optional>

namespace kestrava::epub {

// The media type for a file name's extension (the text after the last ".",
// compared in lower case), or none when the name is blank, has no extension or
// the extension is not a known one.
std::optional<QString> mediaTypeForName(const QString &name);

} // namespace kestrava::epub
