#pragma once

#include <QString>

namespace kestrava {

// Where a reader was in a book: a chapter (its id) and a paragraph in it,
// counted from 0.
struct ReadingPosition
{
    QString chapter;
    qint64 paragraph = 0;

    bool operator==(const ReadingPosition &) const = default;
};

} // namespace kestrava
