#pragma once

#include <QString>

namespace kestrava::epub {

// The text before the last "/"; "" when there is none.
QString directoryFromFile(const QString &path);

// Percent-decodes a URI component: escapes are read as UTF-8, "+" stays "+".
// A text with a broken escape, or escapes that do not form UTF-8, is returned
// unchanged.
QString decodeUri(const QString &text);

// Joins an href to the folder of the document that holds it, resolving only
// leading "./" and "../" segments.
QString combineHref(const QString &href, const QString &folder);

} // namespace kestrava::epub
