#pragma once

// Internal to the HTML layer: the pre-scan that bounds the nesting depth of
// markup before it reaches gumbo (see Html.h).

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace kestrava::html::detail {

// Scans UTF-8 markup with a light model of the HTML tokenizer and tree
// builder (comments, raw text, void elements, self-closing foreign elements,
// implied end tags of p, li, dd, dt, table parts and similar, end tags within
// their scope). When the model's depth never exceeds maxDepth the result is
// none and the markup is to be parsed as it is. Otherwise the result is the
// markup with every start tag that would open an element deeper than maxDepth
// cut out, together with the end tag that closes it; all text stays.
//
// The model errs on the side of depth: it may count an element as open that
// the real parser has already closed, so ordinary markup never comes near
// the limit, while markup that really nests deeper is cut.
std::optional<QByteArray> limitNesting(QByteArrayView utf8, int maxDepth);

} // namespace kestrava::html::detail
