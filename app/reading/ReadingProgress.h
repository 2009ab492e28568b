#pragma once

#include "core/TitleStore.h"
#include "reading/ReadingPosition.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrava {

class FileSystemError;

// For one book, where the reader last was, in a small JSON file
// {"chapter":"…","paragraph":n} of the folder "Lesestand". There is no usable
// position without a file, without the folder, with something other than a
// small regular file in its place (with a diagnostic line), with text that is
// not JSON or JSON of another shape. Other errors (access denied, a locked
// file, bytes that are not UTF-8) fail the read.
struct ReadingFormat
{
    using Value = ReadingPosition;

    static QString folderName() { return QStringLiteral("Lesestand"); }
    static QString invalidTitle() { return QStringLiteral("Ungültige Buchkennung"); }
    // Compact JSON, "chapter" before "paragraph".
    static QByteArray encode(const ReadingPosition &position);
    // Throws FileSystemError when the bytes are not UTF-8.
    static std::optional<ReadingPosition> decode(const QByteArray &bytes, const QString &file);
    static bool readsAsNone(const FileSystemError &error);
};

// The reading position of one book (TitleStore::forTitle with the book's slug).
using ReadingProgress = TitleStore<ReadingFormat>;

} // namespace kestrava
