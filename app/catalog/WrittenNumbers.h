#pragma once

// How the numbers of a catalog document are written, kept through its
// decoding: part of the youth catalog's parser, private to the catalog module.

#include <QByteArray>

namespace kestrava::detail {

// QJsonDocument stores a number that is written with a fraction or an
// exponent as an integer when its value is integral (6.0 reads as 6, 1e1 as
// 10), and the decoded value no longer tells how it was written. In the
// catalog such a number is no integer. So, before decoding, each of them is
// replaced by the number 0.5: the catalog has no use for such a number's
// value, and a number token in its place changes no other value, nor the
// structure, nor any decoding error (whose messages name no position). A
// document without such numbers comes back as it is, without a copy.
QByteArray withFractionsKept(const QByteArray &utf8);

} // namespace kestrava::detail
