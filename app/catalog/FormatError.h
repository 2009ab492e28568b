#pragma once

#include "core/Failure.h"

#include <QString>

namespace kestrava {

// A document that does not have the expected format: a catalog document
// that is rejected as a whole, bytes that are not UTF-8, text that
// is not JSON.
class FormatError : public Failure
{
public:
    explicit FormatError(QString message);

    // The message is the German message of the check that failed, or the
    // decoder's own message. The text form for diagnostic lines:
    // "FormatException: " and the message.
    QString toString() const override;

    void raise() const override { throw *this; }
    FormatError *clone() const override { return new FormatError(*this); }
};

} // namespace kestrava
