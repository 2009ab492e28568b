#pragma once

// Strict UTF-8 validation of a catalog document, ahead of its decoding: part
// of the youth catalog's parser, private to the catalog module.

#include <QByteArray>

namespace kestrava::detail {

// The offset of the first byte that is not part of a well-formed UTF-8
// sequence (no overlong forms, no surrogates, nothing above U+10FFFF); -1 when
// all of them are.
qsizetype malformedUtf8(const QByteArray &bytes);

} // namespace kestrava::detail
